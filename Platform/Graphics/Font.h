#pragma once
// A typeface at a size in points: the system font, its bold face, or a face chosen by name
// ("DejaVu Sans", "DejaVuSans-Bold", "HelveticaNeue-Light"). Names resolve through fontconfig,
// including the fonts shipped in the bundle's "Fonts" folder; a name no installed or bundled
// face answers to falls back to the system family, keeping the weight and slant its style
// suffix asks for ("-Light", "-BoldItalic"). Fonts are small immutable values, copied freely and
// usable from any thread. Text is laid out and drawn by TextLayout.
#include <memory>
#include <string>
#include <vector>

namespace pf {

class Font {
public:
    Font(); // the system font at 17 points

    static Font systemFont(double size);
    static Font boldSystemFont(double size);
    static Font named(const std::string& name, double size);
    // True when an installed or bundled face answers to the name (no fallback involved).
    static bool isAvailable(const std::string& name);
    // Makes every font file in the folder usable by name; the bundle's "Fonts" folder is
    // registered on its own the first time a font is looked up by name.
    static bool registerFontsInDirectory(const std::string& path);
    static std::vector<std::string> familyNames();

    const std::string& name() const;       // as asked for ("HelveticaNeue-Light", "System-Bold")
    const std::string& familyName() const; // the family text is drawn with
    double pointSize() const;
    bool isBold() const;
    bool isItalic() const;
    Font withSize(double size) const; // same face, another size

    // Vertical metrics in points: ascender above the baseline (positive), descender below it
    // (negative), lineHeight the distance between baselines of wrapped lines.
    double ascender() const;
    double descender() const;
    double lineHeight() const;

    bool operator==(const Font& other) const;

    struct Impl; // Pango font description and cached metrics (graphics module only)
    const Impl& impl() const { return *m_impl; }

private:
    explicit Font(std::shared_ptr<const Impl> impl) : m_impl(std::move(impl)) {}
    std::shared_ptr<const Impl> m_impl;
};

} // namespace pf

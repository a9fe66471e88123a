#pragma once
// The app's localised texts: one strings table per language in the bundle,
// "<lang>.lproj/<table>.strings", in the classic format ("key" = "value"; with /* */ and //
// comments). A text is looked up in the user's preferred languages in order, then English; a key
// found nowhere answers itself. A resource bundle inside the app's bundle holds tables of the same
// layout, looked up the same way. Tables are read once (bounded) and kept. Thread-safe.
#include <cstddef>
#include <map>
#include <optional>
#include <string>

namespace pf {

class LocalizedStrings {
public:
    static constexpr std::size_t kMaxTableBytes = 1u << 20;

    static std::string localizedString(const std::string& key, const std::string& table = "Localizable");
    // The text for key in the tables of a folder laid out as the bundle ("<folder>/<lang>.lproj/"),
    // in the same languages; nothing when no table there has it.
    static std::optional<std::string> lookup(const std::string& folder, const std::string& key,
                                             const std::string& table = "Localizable");
    // Parses a strings table; nothing for text that is not one.
    static std::optional<std::map<std::string, std::string>> parse(const std::string& text);
    // Forget the tables read so far (tests, a changed bundle or language).
    static void clearCache();
};

inline std::string localizedString(const std::string& key) {
    return LocalizedStrings::localizedString(key);
}

} // namespace pf

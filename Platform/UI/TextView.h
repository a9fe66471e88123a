#pragma once
// A multi-line text area: wrapped text inside a small inset, read-only or editable, with an
// optional text shadow (hard or blurred). Text taller than the view scrolls: the content offset
// is the bounds' origin, and a finger drags it while scrolling is on. An editable one becomes
// first responder when tapped and takes typing from the keyboard (Keyboard.h), the return key
// making a new line. Owned by its superview; main thread only.
#include <memory>
#include <string>
#include <vector>

#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/TextLayout.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/View.h"

namespace pf {

class BlurCache;
class TextView;

class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) {}
    virtual void textViewDidEndEditing(TextView&) {}
    virtual bool textViewShouldChangeText(TextView&, std::size_t /*location*/, std::size_t /*length*/,
                                          const std::string& /*replacement*/) {
        return true;
    }
    virtual void textViewDidChange(TextView&) {}
};

class TextView : public View, public TextInput {
public:
    static constexpr const char* kTextDidChangeNotification = "pf.textView.textDidChange";

protected:
    friend class View;
    TextView();
    explicit TextView(const Rect& frame);

public:
    ~TextView() override;

    const std::string& text() const { return m_text; }
    void setText(const std::string& text);
    const Font& font() const { return m_font; }
    void setFont(const Font& f);
    Color textColor() const { return m_textColor; }
    void setTextColor(Color c);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment a);
    bool isEditable() const { return m_editable; }
    void setEditable(bool e);
    // Space between the bounds and the text.
    EdgeInsets textContainerInset() const { return m_inset; }
    void setTextContainerInset(EdgeInsets i);

    // A shadow under the text; blurred over shadowBlur() points when that is above 0.
    std::optional<TextShadow> textShadow() const { return m_shadow; }
    void setTextShadow(std::optional<TextShadow> shadow);
    double shadowBlur() const { return m_shadowBlur; }
    void setShadowBlur(double blur);

    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setScrollEnabled(bool on) { m_scrollEnabled = on; }
    // How far the text is scrolled up, between 0 and the text's overflow.
    double contentOffsetY() const { return bounds().y(); }
    void setContentOffsetY(double y);
    void scrollToEnd();

    // Underlined spans that open their address when tapped (in a read-only view); any change of
    // the text drops them, so set them after it.
    struct Link {
        TextRange range;
        std::string url;
    };
    void setLinks(std::vector<Link> links);
    const std::vector<Link>& links() const { return m_links; }
    // The height the whole text takes at the view's width, insets included.
    double contentHeight() const;

    void setDelegate(std::weak_ptr<TextViewDelegate> d) { m_delegate = std::move(d); }

    bool becomeFirstResponder();
    bool resignFirstResponder() override;
    bool isFirstResponder() const { return m_editing; }

    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void insertReturn() override;

    void touchesBegan(const TouchSet& touches, const Event* event) override;
    void touchesMoved(const TouchSet& touches, const Event* event) override;
    void touchesEnded(const TouchSet& touches, const Event* event) override;
    void draw(Canvas& canvas, const Rect& rect) override;
    Size sizeThatFits(Size size) const override;

private:
    void replace(std::size_t location, std::size_t length, const std::string& replacement);
    TextStyle style() const;

    std::string m_text;
    Font m_font = Font::systemFont(12);
    Color m_textColor = Color::black();
    TextAlignment m_alignment = TextAlignment::Left;
    bool m_editable = true;
    bool m_editing = false;
    EdgeInsets m_inset{8, 5, 8, 5};
    std::weak_ptr<TextViewDelegate> m_delegate;
    std::vector<Link> m_links;
    std::optional<TextShadow> m_shadow;
    double m_shadowBlur = 0;
    bool m_scrollEnabled = true;
    bool m_dragging = false;  // the touch may scroll the text
    bool m_dragMoved = false; // ... and has
    std::unique_ptr<BlurCache> m_shadowCache;
};

} // namespace pf

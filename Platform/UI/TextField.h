#pragma once
// A one-line editable text: text, placeholder, font, colour, alignment, an optional border, and
// the text and editing rectangles that subclasses may move. A tap makes it first responder,
// which shows the keyboard (Keyboard.h); typing changes the text through the delegate's
// consent. Owned by its superview; main thread only.
#include <memory>
#include <string>

#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/TextLayout.h"
#include "Platform/UI/Control.h"
#include "Platform/UI/Keyboard.h"

namespace pf {

class TextField;

// Every operation is optional; the defaults allow everything.
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) {}
    virtual bool textFieldShouldEndEditing(TextField&) { return true; }
    virtual void textFieldDidEndEditing(TextField&) {}
    // Replacing `length` bytes at byte offset `location` by `replacement`.
    virtual bool textFieldShouldChangeCharacters(TextField&, std::size_t /*location*/, std::size_t /*length*/,
                                                 const std::string& /*replacement*/) {
        return true;
    }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

enum class TextBorderStyle { None, Line, Bezel, RoundedRect };

class TextField : public Control, public TextInput {
public:
    static constexpr const char* kTextDidChangeNotification = "pf.textField.textDidChange";

protected:
    friend class View;
    TextField();
    explicit TextField(const Rect& frame);

public:
    ~TextField() override;

    const std::string& text() const { return m_text; }
    void setText(const std::string& text);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(const std::string& p);
    const Font& font() const { return m_font; }
    void setFont(const Font& f);
    Color textColor() const { return m_textColor; }
    void setTextColor(Color c);
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment a);
    TextBorderStyle borderStyle() const { return m_border; }
    void setBorderStyle(TextBorderStyle s);
    bool isSecureTextEntry() const { return m_secure; }
    void setSecureTextEntry(bool s);

    void setDelegate(std::weak_ptr<TextFieldDelegate> d) { m_delegate = std::move(d); }
    std::shared_ptr<TextFieldDelegate> delegate() const { return m_delegate.lock(); }

    bool isEditing() const { return m_editing; }
    bool becomeFirstResponder();
    bool resignFirstResponder() override;
    bool isFirstResponder() const { return m_editing; }

    // Where the text is drawn when not editing, while editing, and the placeholder.
    virtual Rect textRectForBounds(const Rect& bounds) const;
    virtual Rect editingRectForBounds(const Rect& bounds) const;
    virtual Rect placeholderRectForBounds(const Rect& bounds) const;

    // TextInput.
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void insertReturn() override;

    void draw(Canvas& canvas, const Rect& rect) override;

protected:
    void endTracking(const Touch* touch, const Event* event) override;

private:
    void replace(std::size_t location, std::size_t length, const std::string& replacement);
    void drawLine(Canvas& canvas, const std::string& text, const Rect& rect, Color color);

    std::string m_text;
    std::string m_placeholder;
    Font m_font = Font::systemFont(17);
    Color m_textColor = Color::black();
    TextAlignment m_alignment = TextAlignment::Left;
    TextBorderStyle m_border = TextBorderStyle::None;
    bool m_secure = false;
    bool m_editing = false;
    std::weak_ptr<TextFieldDelegate> m_delegate;
};

} // namespace pf

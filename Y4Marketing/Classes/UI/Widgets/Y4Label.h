#pragma once
// The app's label: it remembers its preferred font size and shrinks its font, one point at a
// time, until its text fits its frame, and also until every word fits on a line, except for
// Chinese, Japanese and Korean text, which wraps between characters. Fitted again with a shorter
// text it grows back to the preferred size. Owned by its superview; main thread only.
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/Label.h"

class Y4Label : public pf::Label {
public:
    // The centre that means "keep the frame's position".
    static constexpr double kKeepPosition = -1337;
    // The one-line fitting stops shrinking here (the smallest size the app's labels use).
    static constexpr double kSmallestOneLineFontSize = 8;

protected:
    friend class pf::View;
    Y4Label() = default;
    explicit Y4Label(const pf::Rect& frame) : pf::Label(frame) {}

public:
    // Every new font becomes the preferred size.
    void setFont(const pf::Font& font) override;
    double preferredFontSize() const { return m_preferredFontSize; }
    void setPreferredFontSize(double size) { m_preferredFontSize = size; }
    double fontSizeOrig() const { return m_fontSizeOrig; }
    const std::optional<std::string>& fontNameOrig() const { return m_fontNameOrig; }
    void setFontNameOrig(const std::optional<std::string>& name) { m_fontNameOrig = name; }

    // NO when the user's language begins with "zh", "ko", "ja", "ar" or "ru".
    static bool isWesternLanguage();
    // YES when it begins with "zh", "ko" or "ja".
    static bool isHanCharacterBasedLanguage();
    void setWesternLanguageFontOrOtherLanguageFont(const pf::Font& western, const pf::Font& other);

    // Shrinks the font from the preferred size until the text fits the frame (and its words the
    // width, for word-wrapped Western text); the preferred size is kept.
    void adjustFontSizeToFit();
    // Sets the text and fits it on one line from fontSizeOrig down (never below
    // kSmallestOneLineFontSize).
    void updateFontSizeForText(const std::string& text);

    // The full initialiser and its shorthands; a centre of (kKeepPosition, kKeepPosition) keeps
    // the frame's position, a shadow needs a colour and a non-zero offset.
    static std::shared_ptr<Y4Label>
    initWithFrameAndCenterAndFontAndTextAndTextColorAndLineBreakModeAndBackgroundColorAndTextAlignmentAndShadowColorAndShadowOffsetAndNumberOfLinesAndAdjustFontSizeToFit(
        const pf::Rect& frame, pf::Point center, const pf::Font& font, const std::string& text, pf::Color textColor,
        pf::LineBreakMode lineBreakMode, pf::Color backgroundColor, pf::TextAlignment alignment,
        std::optional<pf::Color> shadowColor, pf::Size shadowOffset, int numberOfLines, bool adjustFontSizeToFit);
    static std::shared_ptr<Y4Label>
    initCenterNoShadowWithFrameAndCenterAndFontAndTextAndTextColorAndTextAlignmentAndAdjustFontSizeToFit(
        const pf::Rect& frame, pf::Point center, const pf::Font& font, const std::string& text, pf::Color textColor,
        pf::TextAlignment alignment, bool adjustFontSizeToFit);
    static std::shared_ptr<Y4Label>
    initNoCenterNoShadowWithFrameAndFontAndTextAndTextColorAndTextAlignmentAndAdjustFontSizeToFit(
        const pf::Rect& frame, const pf::Font& font, const std::string& text, pf::Color textColor,
        pf::TextAlignment alignment, bool adjustFontSizeToFit);
    static std::shared_ptr<Y4Label>
    initNoCenterWithShadowWithFrameAndFontAndTextAndTextColorAndTextAlignmentAndShadowColorAndShadowOffsetAndAdjustFontSizeToFit(
        const pf::Rect& frame, const pf::Font& font, const std::string& text, pf::Color textColor,
        pf::TextAlignment alignment, std::optional<pf::Color> shadowColor, pf::Size shadowOffset,
        bool adjustFontSizeToFit);
    static std::shared_ptr<Y4Label>
    initFullCustomisableWithFrameAndCenterAndFontAndTextAndTextColorAndTextAlignmentAndShadowColorAndShadowOffsetAndAdjustFontSizeToFit(
        const pf::Rect& frame, pf::Point center, const pf::Font& font, const std::string& text, pf::Color textColor,
        pf::TextAlignment alignment, std::optional<pf::Color> shadowColor, pf::Size shadowOffset,
        bool adjustFontSizeToFit);
    static std::shared_ptr<Y4Label> initWithFrameAndMaxFontSizeAndFontName(const pf::Rect& frame, double size,
                                                                           const std::string& fontName);

    // Outlined text: the label's colour fills the glyphs, the colour strokes them; the outline
    // is a percentage of the font size, as the attributed-text stroke width is.
    static void setAttributtedStringForLabelWithOutlineAndColor(pf::Label& label, double outline, pf::Color color);

private:
    double m_preferredFontSize = 17;
    double m_fontSizeOrig = 0;
    std::optional<std::string> m_fontNameOrig;
};

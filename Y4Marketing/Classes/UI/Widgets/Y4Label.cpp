/*
 * Fits label text by two separate routes and builds labels ready configured. adjustFontSizeToFit()
 * fits a box starting from the preferred size, while updateFontSizeForText() fits one line
 * starting from an original size and font name kept in their own fields. Both apply their result
 * through setFont(), which records the size it is given as the preferred one, so the box route has
 * to put the old value back. The shorthand factories feed the full one, which configures the label
 * before fitting it.
 */
#include "Y4Marketing/Classes/UI/Widgets/Y4Label.h"

#include "Platform/Graphics/TextLayout.h"
#include "Y4Marketing/Classes/UI/NSString_Y4Additions.h"
#include "Y4Marketing/Classes/Utils/Y4LocalizationLib.h"

namespace {
bool languageStartsWithAny(std::initializer_list<const char*> prefixes) {
    const std::string lang = Y4LocalizationLib::getUserLanguageSetting();
    // rfind(p, 0) can match only at index 0, which makes this a prefix test: "zh-Hans" matches
    // "zh". An empty language setting matches nothing and so counts as Western.
    for (const char* p : prefixes)
        if (lang.rfind(p, 0) == 0)
            return true;
    return false;
}
} // namespace

void Y4Label::setFont(const pf::Font& font) {
    pf::Label::setFont(font);
    m_preferredFontSize = font.pointSize();
}

bool Y4Label::isWesternLanguage() {
    return !languageStartsWithAny({"zh", "ko", "ja", "ar", "ru"});
}

bool Y4Label::isHanCharacterBasedLanguage() {
    return languageStartsWithAny({"zh", "ko", "ja"});
}

void Y4Label::setWesternLanguageFontOrOtherLanguageFont(const pf::Font& western, const pf::Font& other) {
    setFont(isWesternLanguage() ? western : other);
}

void Y4Label::adjustFontSizeToFit() {
    if (text().empty())
        return;
    // Starting from the preferred size and not the current one lets text grow: a label now at 12
    // with a preferred size of 17 is fitted from 17 again.
    const pf::Font base = font().withSize(m_preferredFontSize);
    const pf::Size box = frame().size;
    pf::Font result = NSString_Y4Additions::computeMaxFontSizeForFontConstrainedToSizeLineBreakMode(text(), base, box,
                                                                                                    lineBreakMode());
    // The word check starts from the font that already fits the box and looks at the width alone.
    // Arabic and Russian go through it too, because just the Han languages are excluded.
    if (lineBreakMode() == pf::LineBreakMode::WordWrap && !isHanCharacterBasedLanguage())
        result = NSString_Y4Additions::computeMaxFontSizeForFontConstrainedWordsToWidth(text(), result, box.width);
    // m_preferredFontSize has not been touched at this point, so leaving early needs no restoring.
    if (result.pointSize() == font().pointSize())
        return;
    setFont(result);
    // setFont() has just recorded the shrunken size as preferred. Without this line a label of 17
    // fitted at 12 would start its next fit from 12 and could not return to 17.
    m_preferredFontSize = base.pointSize();
}

void Y4Label::updateFontSizeForText(const std::string& newText) {
    setText(newText);
    // Zero means no size captured yet. The first call takes the current font's size and later
    // calls keep it, so a font set in between does not move the starting point.
    if (m_fontSizeOrig == 0)
        m_fontSizeOrig = font().pointSize();
    // The name is captured apart from the size, so one given earlier through setFontNameOrig() is
    // kept.
    if (!m_fontNameOrig)
        m_fontNameOrig = font().name();
    double size = m_fontSizeOrig;
    const double width = frame().width();
    // The limit is tested before the step, so 9 may drop to 8 but 8.5 stays, since 7.5 is too
    // small. The loop can therefore end with text still wider than the frame, and a starting size
    // below 9 is used as it is.
    while (size - 1 >= kSmallestOneLineFontSize &&
           pf::TextLayout::measure(newText, pf::Font::named(*m_fontNameOrig, size)).width > width)
        size -= 1;
    // The fitted size becomes the preferred one here, but m_fontSizeOrig is unchanged, so the next
    // text is measured from the full size again.
    setFont(pf::Font::named(*m_fontNameOrig, size));
}

std::shared_ptr<Y4Label> Y4Label::
    initWithFrameAndCenterAndFontAndTextAndTextColorAndLineBreakModeAndBackgroundColorAndTextAlignmentAndShadowColorAndShadowOffsetAndNumberOfLinesAndAdjustFontSizeToFit(
        const pf::Rect& frame, pf::Point center, const pf::Font& font, const std::string& text, pf::Color textColor,
        pf::LineBreakMode lineBreakMode, pf::Color backgroundColor, pf::TextAlignment alignment,
        std::optional<pf::Color> shadowColor, pf::Size shadowOffset, int numberOfLines, bool fit) {
    auto label = pf::View::make<Y4Label>(frame);
    // One coordinate equal to kKeepPosition is enough to leave the frame where it is.
    if (center.x != kKeepPosition && center.y != kKeepPosition)
        label->setCenter(center);
    label->setFont(font);
    label->setText(text);
    label->setTextColor(textColor);
    label->setLineBreakMode(lineBreakMode);
    label->setBackgroundColor(backgroundColor);
    label->setTextAlignment(alignment);
    if (shadowColor && (shadowOffset.width != 0 || shadowOffset.height != 0)) {
        label->setShadowColor(shadowColor);
        label->setShadowOffset(shadowOffset);
    }
    label->setNumberOfLines(numberOfLines);
    // Fitting reads the frame, font, text and line break mode, so it must come after they are set.
    if (fit)
        label->adjustFontSizeToFit();
    return label;
}

// The shorthands always wrap at words, on a clear background, with any number of lines, and
// always fit, whatever their own fit argument says.
std::shared_ptr<Y4Label>
Y4Label::initCenterNoShadowWithFrameAndCenterAndFontAndTextAndTextColorAndTextAlignmentAndAdjustFontSizeToFit(
    const pf::Rect& frame, pf::Point center, const pf::Font& font, const std::string& text, pf::Color textColor,
    pf::TextAlignment alignment, bool) {
    return initWithFrameAndCenterAndFontAndTextAndTextColorAndLineBreakModeAndBackgroundColorAndTextAlignmentAndShadowColorAndShadowOffsetAndNumberOfLinesAndAdjustFontSizeToFit(
        frame, center, font, text, textColor, pf::LineBreakMode::WordWrap, pf::Color::clear(), alignment, std::nullopt,
        {0, 0}, 0, true);
}

std::shared_ptr<Y4Label>
Y4Label::initNoCenterNoShadowWithFrameAndFontAndTextAndTextColorAndTextAlignmentAndAdjustFontSizeToFit(
    const pf::Rect& frame, const pf::Font& font, const std::string& text, pf::Color textColor,
    pf::TextAlignment alignment, bool) {
    return initWithFrameAndCenterAndFontAndTextAndTextColorAndLineBreakModeAndBackgroundColorAndTextAlignmentAndShadowColorAndShadowOffsetAndNumberOfLinesAndAdjustFontSizeToFit(
        frame, {kKeepPosition, kKeepPosition}, font, text, textColor, pf::LineBreakMode::WordWrap, pf::Color::clear(),
        alignment, std::nullopt, {0, 0}, 0, true);
}

std::shared_ptr<Y4Label> Y4Label::
    initNoCenterWithShadowWithFrameAndFontAndTextAndTextColorAndTextAlignmentAndShadowColorAndShadowOffsetAndAdjustFontSizeToFit(
        const pf::Rect& frame, const pf::Font& font, const std::string& text, pf::Color textColor,
        pf::TextAlignment alignment, std::optional<pf::Color> shadowColor, pf::Size shadowOffset, bool) {
    return initWithFrameAndCenterAndFontAndTextAndTextColorAndLineBreakModeAndBackgroundColorAndTextAlignmentAndShadowColorAndShadowOffsetAndNumberOfLinesAndAdjustFontSizeToFit(
        frame, {kKeepPosition, kKeepPosition}, font, text, textColor, pf::LineBreakMode::WordWrap, pf::Color::clear(),
        alignment, shadowColor, shadowOffset, 0, true);
}

std::shared_ptr<Y4Label> Y4Label::
    initFullCustomisableWithFrameAndCenterAndFontAndTextAndTextColorAndTextAlignmentAndShadowColorAndShadowOffsetAndAdjustFontSizeToFit(
        const pf::Rect& frame, pf::Point center, const pf::Font& font, const std::string& text, pf::Color textColor,
        pf::TextAlignment alignment, std::optional<pf::Color> shadowColor, pf::Size shadowOffset, bool) {
    return initWithFrameAndCenterAndFontAndTextAndTextColorAndLineBreakModeAndBackgroundColorAndTextAlignmentAndShadowColorAndShadowOffsetAndNumberOfLinesAndAdjustFontSizeToFit(
        frame, center, font, text, textColor, pf::LineBreakMode::WordWrap, pf::Color::clear(), alignment, shadowColor,
        shadowOffset, 0, true);
}

std::shared_ptr<Y4Label> Y4Label::initWithFrameAndMaxFontSizeAndFontName(const pf::Rect& frame, double size,
                                                                         const std::string& fontName) {
    auto label = pf::View::make<Y4Label>(frame);
    // With size and name preset, updateFontSizeForText() starts from these values instead of
    // capturing the current font; a size of 0 would still count as not captured.
    label->m_fontSizeOrig = size;
    label->m_fontNameOrig = fontName;
    label->setFont(pf::Font::named(fontName, size));
    return label;
}

void Y4Label::setAttributtedStringForLabelWithOutlineAndColor(pf::Label& label, double outline, pf::Color color) {
    // An outline of 5 on a 20-point font gives a width of 1. The width is worked out once from the
    // current font, so set the font first.
    label.setTextOutline(pf::TextOutline{color, label.font().pointSize() * outline / 100.0});
}

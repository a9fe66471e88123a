/*
 * Shows three number words and lets the user pass by typing the same numbers on a keypad of 0 to
 * 5. viewSetUp draws the words at random and lays out the popup; key presses append to the label
 * text, which is the only record of what was typed. The third digit settles the result: a match
 * goes to the delegate's gateWaySuccess, while a mismatch or a press on the close button or
 * background goes to gateWayFailiureWithGate. Either outcome is logged before the delegate hears
 * of it.
 */
#include "Y4Marketing/Classes/UI/Dialogs/Y4ParentalGateView.h"

#include <cmath>
#include <sstream>

#include "Platform/Core/Device.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/Random.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Control.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/ResizableImageView.h"
#include "Y4Marketing/Classes/Events/Y4CatAnalitics.h"
#include "Y4Marketing/Classes/UI/Widgets/Y4Label.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"

namespace {

constexpr const char* kEventExit = "dialog-exit";
constexpr const char* kGroupGrownups = "dialog-grownups";

// Returned by reference so that setRandomSource can replace the stored function for every gate.
// Digits are drawn in viewSetUp, so a new source affects gates built after it is set.
std::function<unsigned()>& randomSource() {
    // The app's one random source: seeded from the system's entropy in normal use, fixed in a
    // headless run with an end so that a script can answer the gate.
    static std::function<unsigned()> source = [] { return static_cast<unsigned>(pf::Random::next()); };
    return source;
}

pf::Color grey50() {
    return pf::Color::rgb(50, 50, 50);
}

std::shared_ptr<pf::Image> image(const std::string& name) {
    return pf::Image::named(name);
}

pf::Size naturalSize(const std::shared_ptr<pf::Image>& img) {
    return img ? img->size() : pf::Size{0, 0};
}

// Half the image minus one point on each side, as the popup skins are cut.
pf::EdgeInsets halfCaps(const std::shared_ptr<pf::Image>& img) {
    // A 100 by 60 image gives caps of 29 and 49, leaving a 2 by 2 middle to stretch. A missing
    // image has size 0, and the max keeps its caps from becoming -1.
    const pf::Size s = naturalSize(img);
    const double v = std::max(0.0, s.height / 2 - 1), h = std::max(0.0, s.width / 2 - 1);
    return {v, h, v, h};
}

std::shared_ptr<Y4Label> gateLabel(const pf::Rect& frame, const pf::Font& font, const std::string& text, int lines) {
    auto label = pf::View::make<Y4Label>(frame);
    label->setFont(font);
    label->setText(text);
    label->setTextAlignment(pf::TextAlignment::Center);
    label->setBackgroundColor(pf::Color::clear());
    label->setTextColor(grey50());
    label->setShadowColor(pf::Color::white(0));
    label->setShadowOffset({0, 1});
    label->setNumberOfLines(lines);
    label->setLineBreakMode(pf::LineBreakMode::WordWrap);
    return label;
}

void touchDown(const std::shared_ptr<pf::Button>& button, pf::Subscriptions& actions, std::function<void()> action) {
    actions += button->addAction(pf::ControlEvent::TouchDown, std::move(action));
}

} // namespace

void Y4ParentalGateView::setRandomSource(std::function<unsigned()> source) {
    // An empty function would throw when called, so it stands for a return to the default source.
    if (!source)
        source = [] { return static_cast<unsigned>(pf::Random::next()); };
    randomSource() = std::move(source);
}

std::shared_ptr<Y4ParentalGateView>
Y4ParentalGateView::makeFullScreen(std::weak_ptr<Y4ParentalGateViewDelegate> delegate) {
    // The frame has to be set before viewSetUp, which lays everything out from bounds().
    auto gate = pf::View::make<Y4ParentalGateView>(
        pf::Rect(0, 0, Y4CatUtils::realScreenWidth(), Y4CatUtils::realScreenHeight()));
    gate->setDelegate(std::move(delegate));
    gate->viewSetUp();
    return gate;
}

void Y4ParentalGateView::viewSetUp() {
    const char* words[] = {"Zero", "One", "Two", "Three", "Four", "Five"};
    // Filled before the words are drawn: getRundomNumber looks its words up here, and
    // doesNumbersMatchWords uses the same table to turn typed digits into words.
    m_numbers.clear();
    for (int i = 0; i < 6; ++i)
        m_numbers[std::to_string(i)] = pf::localizedString(words[i]);

    const pf::Rect b = bounds();
    // A phone on its side: the popup drops from 400 to 320 points and the rows below tighten to
    // fit.
    const bool compact = !pf::Device::isPad() && b.width() > b.height();

    auto background = pf::Button::custom(b);
    background->setBackgroundColor(pf::Color::black(40.0 / 255));
    touchDown(background, m_actions, [this] { closePressed(); });
    addSubview(background);

    auto popupImage = image("general_popup.png");
    const double pw = 320, ph = compact ? 320 : 400;
    auto popup = pf::View::make<pf::ResizableImageView>(popupImage, halfCaps(popupImage));
    popup->setFrame(pf::Rect(std::floor((b.width() - pw) / 2), std::floor((b.height() - ph) / 2), pw, ph));
    // Without this, touches on the popup would fall through to the background button around it and
    // close the gate.
    popup->setUserInteractionEnabled(true);
    background->addSubview(popup);
    m_popup = popup;

    auto closeImage = image("about_close_button.png");
    const pf::Size cs = naturalSize(closeImage);
    m_closeButton = pf::Button::custom(pf::Rect(pw - 5 - cs.width, 5, cs.width, cs.height));
    m_closeButton->setBackgroundImage(closeImage);
    m_closeButton->setExclusiveTouch(true);
    touchDown(m_closeButton, m_actions, [this] { closePressed(); });
    popup->addSubview(m_closeButton);

    auto title =
        gateLabel(pf::Rect(30, 20, pw - 60, 50), pf::Font::boldSystemFont(25), pf::localizedString("For Grownups"), 0);
    title->adjustFontSizeToFit();
    popup->addSubview(title);

    auto splitterImage = image("popup_lineSplitter.png");
    const double splitterWidth = naturalSize(popupImage).width;
    auto splitter = pf::View::make<pf::ResizableImageView>(splitterImage, halfCaps(splitterImage));
    splitter->setFrame(pf::Rect(std::floor((pw - splitterWidth) / 2), title->frame().maxY(), splitterWidth,
                                naturalSize(splitterImage).height));
    popup->addSubview(splitter);

    auto instruction = gateLabel(pf::Rect(30, splitter->frame().maxY(), pw - 60, compact ? 40 : 60),
                                 pf::Font::systemFont(20), pf::localizedString("Enter the numbers below:"), 0);
    instruction->adjustFontSizeToFit();
    popup->addSubview(instruction);

    // Draws the three words and stores them for the later comparison, so the label and the
    // expected answer come from one call.
    auto wordsLabel = gateLabel(pf::Rect(62, instruction->frame().maxY(), pw - 124, compact ? 30 : 40),
                                pf::Font::boldSystemFont(28), generateRandomizedNumbersString(), 1);
    wordsLabel->setAdjustsFontSizeToFitWidth(true);
    popup->addSubview(wordsLabel);

    auto fieldImage = image("parental_textfield.png");
    const pf::Size fs = naturalSize(fieldImage);
    const double fieldCap = std::floor(fs.width / 2 - 1);
    const pf::Rect fieldFrame(wordsLabel->frame().x(), wordsLabel->frame().maxY(), wordsLabel->frame().width(),
                              fs.height);
    auto field = pf::View::make<pf::ResizableImageView>(fieldImage, pf::EdgeInsets{0, fieldCap, 0, fieldCap});
    field->setFrame(fieldFrame);
    popup->addSubview(field);

    m_selectedNumbers = pf::View::make<Y4Label>(fieldFrame);
    m_selectedNumbers->setText("");
    m_selectedNumbers->setFont(pf::Font::boldSystemFont(28));
    m_selectedNumbers->setTextAlignment(pf::TextAlignment::Center);
    m_selectedNumbers->setBackgroundColor(pf::Color::clear());
    m_selectedNumbers->setTextColor(pf::Color::white());
    m_selectedNumbers->setShadowColor(pf::Color::black());
    m_selectedNumbers->setShadowOffset({0, 1});
    // The clear button is a subview of this label, and labels ignore touches by default, which
    // would block the button as well.
    m_selectedNumbers->setUserInteractionEnabled(true);
    m_selectedNumbers->setNumberOfLines(0);
    popup->addSubview(m_selectedNumbers);

    auto clearImage = image("input_clear_btn.png");
    const pf::Size clearSize = naturalSize(clearImage);
    // Measured inside the label, so x starts from the field's width, not its right edge: a
    // 30-point button in the 196-point field sits at 166.
    m_clear = pf::Button::custom(pf::Rect(fieldFrame.width() - clearSize.width,
                                          std::floor((fieldFrame.height() - clearSize.height) / 2), clearSize.width,
                                          clearSize.height));
    m_clear->setImage(clearImage);
    m_clear->setExclusiveTouch(true);
    m_clear->setHidden(true);
    touchDown(m_clear, m_actions, [this] { clearNumbers(); });
    m_selectedNumbers->addSubview(m_clear);

    auto keyImage = image("square_btn.png");
    const pf::Size ks = naturalSize(keyImage);
    const double rowGap = compact ? 8 : 20;
    m_keys.clear();
    for (int digit = 0; digit < 6; ++digit) {
        const int row = digit / 3, column = digit % 3;
        // Digit 4 is row 1, column 1: with 50-point keys and the 20-point gap it lands at x 62 +
        // 69 = 131 and 90 points below the field.
        const double x = fieldFrame.x() + column * (ks.width + 19);
        const double y = fieldFrame.maxY() + rowGap + row * (ks.height + rowGap);
        auto key = pf::Button::custom(pf::Rect(x, y, ks.width, ks.height));
        key->setBackgroundImage(keyImage);
        key->setTitle(std::to_string(digit));
        key->setTitleColor(pf::Color::black());
        key->titleLabel()->setFont(pf::Font::boldSystemFont(20));
        key->setExclusiveTouch(true);
        const std::string title = std::to_string(digit);
        touchDown(key, m_actions, [this, title] { btnPressed(title); });
        popup->addSubview(key);
        // Pushed in digit order, which lets keyForDigit use the digit as index.
        m_keys.push_back(key);
    }
}

std::shared_ptr<pf::Button> Y4ParentalGateView::keyForDigit(int digit) const {
    return digit >= 0 && digit < static_cast<int>(m_keys.size()) ? m_keys[static_cast<std::size_t>(digit)] : nullptr;
}

std::string Y4ParentalGateView::getRundomNumber() {
    // The remainder maps any draw to 0 to 5, the digits in the table: 17 gives 5.
    const unsigned n = randomSource()() % 6;
    const auto it = m_numbers.find(std::to_string(n));
    return it == m_numbers.end() ? std::string() : it->second;
}

std::string Y4ParentalGateView::generateRandomizedNumbersString() {
    // Braced lists evaluate from left to right, so a fixed source fills the words in reading
    // order. The draws are independent and a word may repeat.
    m_generatedNumbers = {getRundomNumber(), getRundomNumber(), getRundomNumber()};
    return m_generatedNumbers[0] + "  " + m_generatedNumbers[1] + "  " + m_generatedNumbers[2];
}

std::vector<std::string> Y4ParentalGateView::typedDigits() const {
    std::vector<std::string> digits;
    if (!m_selectedNumbers)
        return digits;
    // The text has two spaces after each digit, so splitting at single spaces also yields empty
    // pieces, which are skipped: "3  0  " becomes 3 and 0.
    std::istringstream in(m_selectedNumbers->text());
    std::string piece;
    while (std::getline(in, piece, ' '))
        if (!piece.empty())
            digits.push_back(piece);
    return digits;
}

// Empties the typed digits; the drawn words stay the same.
void Y4ParentalGateView::clearNumbers() {
    if (m_clear)
        m_clear->setHidden(true);
    if (m_selectedNumbers)
        m_selectedNumbers->setText("");
}

void Y4ParentalGateView::btnPressed(const std::string& digit) {
    if (!m_selectedNumbers)
        return;
    m_clear->setHidden(false);
    // A full entry takes no further digits until it is cleared, so numberEntered sees at most
    // three.
    if (typedDigits().size() >= 3)
        return;
    m_selectedNumbers->setText(m_selectedNumbers->text() + digit + "  ");
    m_selectedNumbers->adjustFontSizeToFit();
    numberEntered();
}

void Y4ParentalGateView::numberEntered() {
    const auto digits = typedDigits();
    if (digits.size() <= 2)
        return;
    if (doesNumbersMatchWords(digits)) {
        numbersMatch();
        return;
    }
    // Set before closePressed, which picks the logged reason from it, and before the delegate
    // reads it from the gate.
    m_numbersDidNotMatch = true;
    closePressed();
}

// Order counts: for the words of 2, 5, 2 the entry 5, 2, 2 fails at the first position.
bool Y4ParentalGateView::doesNumbersMatchWords(const std::vector<std::string>& digits) const {
    for (std::size_t i = 0; i < m_generatedNumbers.size(); ++i) {
        if (i >= digits.size())
            return false;
        const auto it = m_numbers.find(digits[i]);
        if (it == m_numbers.end() || it->second != m_generatedNumbers[i])
            return false;
    }
    return true;
}

void Y4ParentalGateView::numbersMatch() {
    Y4CatAnalitics::logY4EventWithEidAndGidAndP1AndP2AndIsOnDemand(kEventExit, kGroupGrownups, "correct", std::nullopt,
                                                                   true);
    // Comes last because the delegate may remove the gate; the locked pointer keeps the delegate
    // alive during the call.
    if (auto d = m_delegate.lock())
        d->gateWaySuccess();
}

// Serves the close button, the background and a wrong entry; the flag alone tells the last from
// the others.
void Y4ParentalGateView::closePressed() {
    Y4CatAnalitics::logY4EventWithEidAndGidAndP1AndP2AndIsOnDemand(
        kEventExit, kGroupGrownups, m_numbersDidNotMatch ? "incorrect" : "force-close", std::nullopt, true);
    if (auto d = m_delegate.lock())
        d->gateWayFailiureWithGate(*this);
}

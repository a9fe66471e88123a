/*
 * Asks the player for a year of birth on a full-screen panel, stores the answer and passes the
 * outcome on to the ad manager, the publisher, the apps grid and the event log. The year comes
 * from a hand-drawn wheel: touches change its selected row, and when the finger lifts the wheel
 * reports the row to the screen, which turns it into an age and a year and enables OK. Pressing OK
 * saves both numbers first and then branches on age 14. Older players go on through the delegate,
 * while younger ones get an offer to save to Photos or have the screen closed, depending on the
 * location it was opened with. The static getters read the saved answer back later.
 */
#include "Classes/Sharing/Y4AgeScreeningView.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <utility>

#include "Classes/Game/AppsGridNews.h"
#include "Classes/Sharing/Views/Y4SharingButtonFactory.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/TextLayout.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Touch.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Marketing/Classes/Config/Y4ClientConfig.h"
#include "Y4Marketing/Classes/Events/Y4CatAnalitics.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"
#include "Y4Marketing/Classes/UI/UIImage_Y4UniversalResources.h"
#include "Y4Marketing/Classes/UI/Widgets/Y4Label.h"
#include "Y4Marketing/Classes/UI/Widgets/Y4NiceButton.h"
#include "Y4Marketing/Classes/UI/Y4BaseViewController.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"

namespace {
// Taking the longer side makes the test independent of rotation. The match is exact, so phones
// longer than 568 points get the ordinary phone spacing.
bool tallPhone() {
    const pf::Size s = pf::Screen::main().bounds().size;
    return !pf::Device::isPad() && std::max(s.width, s.height) == 568;
}
bool phoneLandscape() {
    return !pf::Device::isPad() && Y4CatUtils::realScreenWidth() > Y4CatUtils::realScreenHeight();
}
// The year follows the device's local time zone, so it can differ from the UTC year around New
// Year. tm_year counts from 1900, hence the addition.
int thisYear() {
    const std::time_t t = static_cast<std::time_t>(pf::Date::now().timeIntervalSince1970());
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_year + 1900;
}
} // namespace

// ---- Year wheel ------------------------------------------------------------------------------------

Y4YearPickerView::Y4YearPickerView(const pf::Rect& frame, RowView rowView, Selection selection)
    : pf::View(frame), m_rowView(std::move(rowView)), m_selection(std::move(selection)) {
    setClipsToBounds(true);
    setBackgroundColor(pf::Color::rgb(236, 236, 236));
    // The band marking the middle row goes in before the rows, so their text is drawn over it.
    auto band = pf::View::make<pf::View>(pf::Rect{0, (frame.height() - rowHeight()) / 2, frame.width(), rowHeight()});
    band->setBackgroundColor(pf::Color::rgb(200, 220, 245));
    band->setUserInteractionEnabled(false);
    addSubview(band);
    layoutRows();
}

// Five rows fit the height: 216 points give rows of 43, and 160 give 32. The wheel must be at
// least 5 points high, because drags and taps divide by this value.
double Y4YearPickerView::rowHeight() const {
    return std::floor(bounds().height() / 5);
}

// Rebuilds the rows around m_selected, keeping the views of rows that stay near the middle. Moving
// by one row away from the ends reuses six views, asks for one new one and removes the one that
// dropped out.
void Y4YearPickerView::layoutRows() {
    std::vector<std::shared_ptr<pf::View>> old = std::move(m_rows);
    std::vector<int> oldNumbers = std::move(m_rowNumbers);
    m_rows.clear();
    m_rowNumbers.clear();
    const double h = rowHeight();
    const double middle = (bounds().height() - h) / 2;
    // Seven rows are laid out for five places. The outermost two fall almost wholly beyond the
    // edges, where clipping hides them: at height 216 the first starts at 86.5 - 3 * 43 = -42.5.
    // Numbers outside the wheel leave a gap.
    for (int offset = -3; offset <= 3; ++offset) {
        const int row = m_selected + offset;
        if (row < 0 || row >= kRowCount)
            continue;
        // A matched view is taken out of the old list, so the clean-up at the end won't remove it.
        // The row callback must therefore return the view it was handed, or that view would stay
        // on the wheel untracked.
        std::shared_ptr<pf::View> reusing;
        for (std::size_t i = 0; i < old.size(); ++i)
            if (old[i] && oldNumbers[i] == row)
                reusing = std::exchange(old[i], nullptr);
        auto view = m_rowView ? m_rowView(row, reusing) : nullptr;
        if (!view)
            continue;
        view->setFrame(pf::Rect{0, middle + offset * h, bounds().width(), h});
        if (auto* label = dynamic_cast<pf::Label*>(view.get()))
            label->setTextColor(offset == 0 ? pf::Color::black() : pf::Color::rgb(120, 120, 120));
        view->setUserInteractionEnabled(false);
        if (view->superview().get() != this)
            addSubview(view);
        m_rows.push_back(view);
        m_rowNumbers.push_back(row);
    }
    for (auto& view : old)
        if (view)
            view->removeFromSuperview();
}

std::vector<std::string> Y4YearPickerView::visibleTitles() const {
    std::vector<std::string> titles;
    for (const auto& row : m_rows)
        if (auto* label = dynamic_cast<pf::Label*>(row.get()))
            titles.push_back(label->text());
    return titles;
}

// Rows out of range are ignored. The selection callback is not fired from here, so the screen can
// move the wheel from inside that callback without looping, but must set the OK button itself when
// it selects a row.
void Y4YearPickerView::selectRow(int row, bool /*animated*/) {
    if (row < 0 || row >= kRowCount)
        return;
    m_selected = row;
    layoutRows();
}

void Y4YearPickerView::touchesBegan(const pf::TouchSet& touches, const pf::Event* /*event*/) {
    m_startY = touches.front()->locationInView(this).y;
    m_startRow = m_selected;
    m_dragged = false;
}

// The row is worked out from where the touch began, not from the last move, so rounding errors
// don't add up. With rows of 43 points, a drag 60 points upwards is 60 / 43 = 1.4, rounded to one
// row further on. Clamping stops the wheel at its ends, where selectRow would otherwise ignore the
// request.
void Y4YearPickerView::touchesMoved(const pf::TouchSet& touches, const pf::Event* /*event*/) {
    const double dy = touches.front()->locationInView(this).y - m_startY;
    const int rows = static_cast<int>(std::lround(-dy / rowHeight()));
    // Once set, this stays set until the next touch, so a drag that returns to its starting row
    // isn't taken for a tap.
    if (rows != 0)
        m_dragged = true;
    selectRow(std::clamp(m_startRow + rows, 0, kRowCount - 1), false);
}

void Y4YearPickerView::touchesEnded(const pf::TouchSet& touches, const pf::Event* /*event*/) {
    if (!m_dragged) {
        // A tap chooses the row under the finger.
        const double y = touches.front()->locationInView(this).y;
        const double middle = (bounds().height() - rowHeight()) / 2;
        // Rounding down matters above the middle row. At height 216 the middle row starts at 86.5,
        // so a tap at 80 gives -6.5 / 43 = -0.15 and so row -1, where a plain cast would give 0. A
        // tap at 150 gives 1.48, the next row down.
        const int offset = static_cast<int>(std::floor((y - middle) / rowHeight()));
        selectRow(std::clamp(m_selected + offset, 0, kRowCount - 1), false);
    }
    // The owner hears of the choice once the finger lifts, not during the drag, and also when the
    // same row is chosen again.
    if (m_selection)
        m_selection(m_selected);
}

// ---- Stored answer ---------------------------------------------------------------------------------

int Y4AgeScreeningView::getUserSelectedAge() {
    return pf::clampToInteger<int>(pf::UserDefaults::standard().integerForKey(kUserSelectedAgeKey));
}

int Y4AgeScreeningView::getUserSelectedBirthYear() {
    return pf::clampToInteger<int>(pf::UserDefaults::standard().integerForKey(kUserSelectedBirthYearKey));
}

// Compares the age saved when the player answered; it is not worked out again from the birth year
// as time passes. The limit must agree with the test for under 14 in okPressed.
bool Y4AgeScreeningView::hasUserPassedAgeGate() {
    return getUserSelectedAge() > 13;
}

// The blank row sits among the ages without using one up, so rows after it shift back by one. Were
// it row 20, row 19 would mean age 19 and row 21 age 20. The blank row itself also gives 0, so
// callers have to test for it before relying on the age.
int Y4AgeScreeningView::ageForRow(int row) {
    if (row == kEmptyRow)
        return 0;
    return row < kEmptyRow ? row : row - 1;
}

// ---- The screen ------------------------------------------------------------------------------------

Y4AgeScreeningView::Y4AgeScreeningView(const pf::Rect& frame, const std::shared_ptr<pf::Image>& image,
                                       const std::shared_ptr<pf::Button>& button, int location)
    : pf::View(frame), m_selectedButton(button), m_loc(location) {
    viewSetUp(image);
}

void Y4AgeScreeningView::viewSetUp(const std::shared_ptr<pf::Image>& image) {
    auto event = Y4EventManager::eventWithIdAndGroudId("sharing-question", "game-features");
    Y4EventManager::addEvent(event);
    Y4EventManager::sendEventsNow();

    const double sw = Y4CatUtils::realScreenWidth(), sh = Y4CatUtils::realScreenHeight();
    // The whole screen is covered, whatever frame the constructor was given.
    setFrame({0, 0, sw, sh});
    setBackgroundColor(pf::Color::black(120.0 / 255.0));
    const bool landscape = phoneLandscape();

    auto panelImage = image ? image
                            : pf::Image::named(pf::Device::isPad() ? "share_content_background_ipad.png"
                                                                   : "general_about_background.jpg");
    const pf::Size ps = panelImage ? panelImage->size() : pf::Size{sw * 0.8, sh * 0.7};
    m_background = pf::View::make<pf::ImageView>(pf::Rect{0, 0, ps.width, ps.height});
    m_background->setImage(panelImage);
    m_background->setCenter({sw / 2, sh / 2});
    // On phones the panel fills the screen. On a pad it keeps the size of its image, centred.
    if (!pf::Device::isPad())
        m_background->setFrame(frame());
    m_background->setUserInteractionEnabled(true);
    const pf::Rect panel = m_background->frame();

    auto closeImage =
        pf::Image::named(pf::Device::isPad() ? "ButtonCloseIpad.png" : "Y4Resources.bundle/images/close.png");
    const pf::Size cs = closeImage ? closeImage->size() : pf::Size{44, 44};
    m_closeButton = pf::View::make<pf::Button>(pf::Rect{panel.width() - cs.width + (pf::Device::isPad() ? 10 : 0),
                                                        pf::Device::isPad() ? -10.0 : 0.0, cs.width, cs.height});
    m_closeButton->setBackgroundImage(closeImage);
    // At location 2 there is no close button, so the player has to answer to leave.
    m_closeButton->setHidden(m_loc == 2);
    m_actions += m_closeButton->addAction(pf::ControlEvent::TouchUpInside, [this] { closePressed(); });

    // The shift makes room for a picture passed in by the caller on a phone; the stock background
    // and pads need none. In landscape it is dropped for a fixed top of 10.
    const double offset = (!image || pf::Device::isPad()) ? 0 : (tallPhone() ? 46 : -8);
    double titleTop = m_closeButton->frame().maxY() + offset;
    if (landscape)
        titleTop = 10;
    // Leaving the close button's width free on both sides keeps the title centred and clear of the
    // button.
    m_titleLabel =
        pf::View::make<Y4Label>(pf::Rect{cs.width, titleTop, panel.width() - 2 * cs.width, panel.height() / 3 * 0.4});
    m_titleLabel->setText(pf::localizedString("Dear player, what year were you born in?"));
    m_titleLabel->setFont(pf::Font::systemFont(pf::Device::isPad() ? 50 : 25));
    m_titleLabel->setTextColor(pf::Color::rgb(50, 50, 50));
    m_titleLabel->setShadowColor(pf::Color::white(0));
    m_titleLabel->setShadowOffset({0, 1});
    m_titleLabel->setTextAlignment(pf::TextAlignment::Center);
    m_titleLabel->setNumberOfLines(0);
    m_titleLabel->setAdjustsFontSizeToFitWidth(true);

    // Must be set before the wheel is made, because the wheel asks for its row titles while it is
    // being constructed.
    m_currentYear = thisYear();
    const double px = std::floor(panel.width() / 3);
    double pickerTop = m_titleLabel->frame().maxY() + (pf::Device::isPad() ? 30 : tallPhone() ? 20 : 10);
    // Platforms with the flat look (Foundation above 993) draw the wheel with less padding.
    const bool flatLook = Y4BaseViewController::foundationVersionNumber() > 993;
    if (landscape)
        pickerTop = m_titleLabel->frame().maxY() + (flatLook ? -5 : 5);
    m_picker = pf::View::make<Y4YearPickerView>(
        pf::Rect{px, pickerTop, panel.width() - 2 * px, landscape ? 160.0 : 216.0},
        [this](int row, std::shared_ptr<pf::View> reusing) {
            return pickerViewViewForRowForComponentReusingView(row, 0, std::move(reusing));
        },
        [this](int row) { pickerViewDidSelectRowInComponent(row, 0); });

    auto okImage = UIImage_Y4UniversalResources::universalImageNamed("general_popup_button.png");
    const pf::Size os = okImage ? okImage->size() : pf::Size{200, 60};
    const double scale = pf::Device::isPad() ? 1.0 : 1.2;
    m_button = pf::View::make<pf::Button>(pf::Rect{0, 0, os.width * scale, os.height * scale});
    // Insets of half the size less one leave a centre of 2 by 2 points: an image 200 by 60 gets 99
    // at the sides and 29 at top and bottom.
    if (okImage)
        m_button->setBackgroundImage(okImage, pf::ControlState::Normal,
                                     {os.height / 2 - 1, os.width / 2 - 1, os.height / 2 - 1, os.width / 2 - 1});
    m_button->setTitle(pf::localizedString("OK"));
    m_button->setTitleColor(pf::Color::white());
    m_button->setTitleShadowColor(pf::Color::black(250.0 / 255));
    m_button->titleLabel()->setShadowOffset({0, 1});
    m_button->titleLabel()->setFont(pf::Font::named("HelveticaNeue-Bold", pf::Device::isPad() ? 44 : 20));
    m_button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    const double wheelBottom = m_picker->frame().maxY() - (flatLook ? 20 : 0);
    // Halfway between the wheel and the panel's bottom, then raised to clear the privacy link.
    // With the wheel ending at 300 on a 480-point panel, the middle is 390, and an ordinary phone
    // in portrait puts the button at 360. In landscape both phone sizes come to a raise of 20.
    const double m = wheelBottom + (panel.height() - wheelBottom) / 2;
    double d = pf::Device::isPad() ? 44 : tallPhone() ? 40 : 30;
    if (landscape)
        d -= tallPhone() ? 20 : 10;
    m_button->setCenter({panel.width() / 2, m - d});
    m_actions += m_button->addAction(pf::ControlEvent::TouchUpInside, [this] { okPressed(); });

    const std::string privacyText = pf::localizedString("Privacy Policy");
    const pf::Font linkFont = pf::Font::boldSystemFont(pf::Device::isPad() ? 20 : 14);
    const pf::Size text = pf::TextLayout::measure(privacyText, linkFont);
    m_privacy =
        Y4NiceButton::buttonLinkWithExpandableTextAndFrame(privacyText, pf::Rect{0, 0, text.width * 1.4, text.height});
    m_privacy->setTitleColor(pf::Color::rgb(213, 176, 168));
    m_privacy->setCenter({panel.width() / 2, panel.height() - (pf::Device::isPad() ? 54 : 20)});
    m_actions += m_privacy->addAction(pf::ControlEvent::TouchUpInside, [this] { privacyClicked(); });

    addSubview(m_background);
    m_background->addSubview(m_titleLabel);
    m_background->addSubview(m_closeButton);
    m_background->addSubview(m_privacy);
    m_background->addSubview(m_picker);
    m_background->addSubview(m_button);

    // The wheel starts on the blank row so that no year is suggested. Selecting it from code
    // doesn't reach the selection handler, so OK is disabled separately, which needs m_button to
    // exist already.
    m_picker->selectRow(kEmptyRow, true);
    enableOk(false);
}

void Y4AgeScreeningView::enableOk(bool on) {
    m_button->setEnabled(on);
    m_button->setAlpha(on ? 1.0 : 0.4);
}

// Gives the wheel its row labels, rewriting the text of a reused one. Years run backwards: with
// 2024 as the current year, age 10 reads 2014.
std::shared_ptr<pf::View>
Y4AgeScreeningView::pickerViewViewForRowForComponentReusingView(int row, int /*component*/,
                                                                std::shared_ptr<pf::View> view) const {
    auto label = std::dynamic_pointer_cast<pf::Label>(view);
    if (!label) {
        // The wheel's first requests arrive during its own construction, before m_picker is set.
        // The empty size used then does no harm, as layoutRows sets the frame of each row it gets.
        const double h = m_picker ? m_picker->rowHeight() : 0;
        label = pf::View::make<pf::Label>(pf::Rect{0, 0, m_picker ? m_picker->bounds().width() : 0, h});
        label->setTextAlignment(pf::TextAlignment::Center);
        label->setBackgroundColor(pf::Color::clear());
        label->setFont(pf::Font::systemFont(pf::Device::isPad() ? 30 : 26));
    }
    label->setText(row == kEmptyRow ? std::string("---") : std::to_string(m_currentYear - ageForRow(row)));
    return label;
}

void Y4AgeScreeningView::pickerViewDidSelectRowInComponent(int row, int /*component*/) {
    // Going back to the blank row leaves the earlier age and year in the members, but with OK
    // disabled they can't be saved.
    if (row == kEmptyRow) {
        enableOk(false);
        return;
    }
    enableOk(true);
    const int k = ageForRow(row);
    m_selectedAge = k;
    m_selectedBirthYear = m_currentYear - k;
    // Age 0 is saved as 1, which keeps it apart from the 0 that stands for no choice. The birth
    // year is left alone: choosing 2024 in 2024 saves age 1 and year 2024.
    if (m_selectedAge == 0)
        m_selectedAge = 1;
    pickerViewLoaded();
}

void Y4AgeScreeningView::pickerViewLoaded() {
    if (m_picker)
        m_picker->selectRow(5000 + m_picker->selectedRow() % 100, false);
}

// Saves the answer before anything is reported, so the delegate, called last, finds it in the
// defaults. The age is a difference of years without the month: in 2024, 2010 counts as 14 and
// goes on, while 2011 counts as 13 and does not.
void Y4AgeScreeningView::okPressed() {
    auto& defaults = pf::UserDefaults::standard();
    defaults.setInteger(kUserSelectedAgeKey, m_selectedAge);
    defaults.setInteger(kUserSelectedBirthYearKey, m_selectedBirthYear);
    defaults.synchronize();
    auto event = Y4EventManager::eventWithIdAndGroudId("sharing-enabled", "game-features");
    auto grid = AppsGridNews::sharedAppsGridNews();
    if (m_selectedAge < 14) {
        event->addStringParamForKey("no", "p1");
        Y4AdManager::setAgeGateResponse(2);
        // For a younger player the year stays in the defaults: the publisher gets -1 and the
        // grid's year parameter is not set.
        PlumoDefaultPublisher::sharedInstance().setAgeGateWithYear(false, -1);
        grid->analiticsSharingEnabled(false);
        Y4EventManager::addEvent(event);
        Y4EventManager::sendEventsNow();
        // Location 0 keeps the screen up and offers Photos instead; other locations just close it.
        if (m_loc == 0)
            showUnderAgeNotice();
        else
            closePressed();
        return;
    }
    event->addStringParamForKey("yes", "p1");
    Y4AdManager::setAgeGateResponse(1);
    PlumoDefaultPublisher::sharedInstance().setAgeGateWithYear(true, m_selectedBirthYear);
    grid->setAgeGateYearParameter(std::to_string(m_selectedBirthYear));
    grid->analiticsSharingEnabled(true);
    Y4EventManager::addEvent(event);
    Y4EventManager::sendEventsNow();
    if (auto d = m_delegate.lock())
        d->okButtonPressed(*this);
}

// Turns the question into the offer to save, on the same panel. The close button remains as the
// way out, since location 0, the one that leads here, doesn't hide it.
void Y4AgeScreeningView::showUnderAgeNotice() {
    m_picker->removeFromSuperview();
    const pf::Rect panel = m_background->frame();
    // Taken before the frame changes, so the longer text can be fitted to its size and then put
    // back around the same point.
    const pf::Point centre = m_titleLabel->center();
    m_titleLabel->setText(pf::localizedString("Sharing is not available but you can save your video to:"));
    m_titleLabel->setFrame(
        {m_titleLabel->frame().x(), panel.height() / 8, m_titleLabel->frame().width(), panel.height() / 2});
    m_titleLabel->sizeToFit();
    m_titleLabel->setCenter(centre);
    m_button->removeFromSuperview();
    m_button = Y4SharingButtonFactory::buttonWithTextAndIconName(
        pf::localizedString("Photos"),
        pf::Device::isPad() ? "share_button_photos_icon_ipad.png" : "share_button_photos_icon.png");
    m_actions += m_button->addAction(pf::ControlEvent::TouchUpInside, [this] { photosButtonPressed(); });
    const double bottom = panel.height() - (pf::Device::isPad() ? 40 : 20);
    // Centred between the end of the text and the bottom margin: on a 480-point phone panel with
    // the text ending at 120, that is (120 + 460) / 2 = 290.
    m_button->setCenter({std::floor(panel.width() / 2), std::floor((m_titleLabel->frame().maxY() + bottom) / 2)});
    m_background->addSubview(m_button);
}

void Y4AgeScreeningView::photosButtonPressed() {
    if (auto d = m_delegate.lock())
        d->shareToPhotos(*this);
}

// Serves both the close button and a younger player's answer outside location 0. The screen
// doesn't remove itself: that is left to the delegate, and if the delegate is gone nothing
// happens.
void Y4AgeScreeningView::closePressed() {
    if (auto d = m_delegate.lock())
        d->removeAgeScreenView(*this);
}

void Y4AgeScreeningView::privacyClicked() {
    const auto reach = Y4ReachabilityObserver::sharedObserver();
    // A missing observer counts as being offline. The click is logged when the page is about to
    // open, not when the alert is shown instead.
    if (reach && reach->hasInternetReachability()) {
        Y4CatAnalitics::logY4EventWithEidAndGidAndIsOnDemand("privacy-policy-click", "app-features", false);
        pf::Application::shared().openURL("https://" + Y4ClientConfig::primaryBackendHost() + "/privacy/");
        return;
    }
    pf::AlertView::make("", pf::localizedString("No internet connection"), {}, {pf::localizedString("OK")})->show();
}

/*
 * Builds the rate dialog's box and leads the user from rating to outcome. make attaches the
 * controller and runs setup, which lays the background, the close button and the rating screen.
 * Choosing a star records the rating and reveals the OK button; OK saves the rating and moves to
 * the store screen for five stars or the comment screen for one to four. Those two screens are
 * built at first need through switchToScreen, which hides the others. Keyboard notices set a
 * height that decides how far the box is lifted. Closing goes through closeView, which hands the
 * outcome to the delegate.
 */
#include "Classes/Shell/Y4RateThisAppView.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "Classes/Shell/Y4RateThisApp.h"
#include "Classes/Shell/Y4VHLabel.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Keyboard.h"
#include "Platform/UI/ResizableImageView.h"
#include "Y4Marketing/Classes/UI/Y4BaseViewController.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

// The centre goes to the point, then the frame to the smallest whole-point rectangle around it.
void centreAt(pf::View& view, pf::Point p) {
    // Rounding outwards can widen the view by a point: 75 wide, centred on 150, spans 112.5 to
    // 187.5 and becomes 112 to 188, so 76 wide.
    view.setCenter(p);
    view.setFrame(view.frame().integral());
}

using pf::sizeOf;

} // namespace

double Y4RateThisAppView::side() {
    return pf::Device::isPad() ? 600 : 300;
}

std::shared_ptr<pf::Image> Y4RateThisAppView::universalImageNamed(const std::string& fileName) {
    return Y4Utils::universalImageNamed("Y4Resources.bundle/rateapp/" + fileName);
}

std::shared_ptr<Y4RateThisAppView> Y4RateThisAppView::make(Y4RateThisApp& controller) {
    auto box = pf::View::make<Y4RateThisAppView>(pf::Rect{0, 0, side(), side()});
    // The controller must be set before setup, which reads the look from it. Setup runs here and
    // not in the constructor because onTap needs shared_from_this, which works once a shared
    // pointer owns the box.
    box->m_controller = controller.weak_from_this();
    box->m_delegate = box->m_controller;
    box->setup();
    return box;
}

std::shared_ptr<Y4RateThisAppView> Y4RateThisAppView::self() {
    return std::static_pointer_cast<Y4RateThisAppView>(shared_from_this());
}

void Y4RateThisAppView::setup() {
    // If the controller is gone the box is still built, with the default images, colours and
    // fonts.
    const auto controller = m_controller.lock();
    const double s = side();
    setFrame({0, 0, s, s});

    auto background = controller ? controller->backgroundImage() : nullptr;
    if (!background)
        background = universalImageNamed("rateBg.png");
    const pf::Size bg = sizeOf(background);
    // Insets of half the image put the stretched part at its middle, so the corners keep their
    // shape: a 40 by 40 image gets 20 on each edge.
    m_backView = pf::View::make<pf::ResizableImageView>(
        background, pf::EdgeInsets{bg.height / 2, bg.width / 2, bg.height / 2, bg.width / 2});
    m_backView->setFrame(bounds());
    addSubview(m_backView);

    if (!m_btnClose) {
        m_btnClose = pf::Button::custom();
        const auto image = pf::Image::named(pf::Device::isPad() ? "Y4Resources.bundle/images/ipad-close.png"
                                                                : "Y4Resources.bundle/images/close.png");
        m_btnClose->setImage(image);
        onTap(*m_btnClose, &Y4RateThisAppView::userClickedCloseButton);
        pf::Size offset = controller ? controller->closeButtonOffset() : pf::Size{};
        // An offset of zero in both directions counts as not set and is replaced by the default
        // for the device.
        if (offset.width == 0 && offset.height == 0)
            offset = pf::Device::isPad() ? pf::Size{-3, 19} : pf::Size{0, 3};
        const pf::Size is = sizeOf(image);
        // The button hangs from the top right corner. With a side of 300, an image 30 wide and the
        // offset {0, 3}, it starts at x 270, y 3; a negative width moves it left.
        m_btnClose->setFrame({s - is.width + offset.width, offset.height, is.width, is.height});
        addSubview(m_btnClose);
    }
    // Comes after the close button is made, since addScreen raises that button above the new
    // screen.
    showRateAppView();
}

void Y4RateThisAppView::onTap(pf::Button& button, void (Y4RateThisAppView::*action)()) {
    // The box holds its buttons, so an action with a strong pointer to the box would keep the box
    // alive for good.
    std::weak_ptr<Y4RateThisAppView> weak = self();
    // The action may close the box: it stays alive until the action returns.
    m_actions += button.addAction(pf::ControlEvent::TouchUpInside, [weak, action] {
        if (auto box = weak.lock())
            ((*box).*action)();
    });
}

// The controller's image, colour, font and shadow win over the defaults, one by one. The button
// takes its size from the image and stays at the origin, so the caller has to place it.
std::shared_ptr<pf::Button> Y4RateThisAppView::buttonWithTextAndImageName(const std::string& text,
                                                                          const std::string& imageName) {
    const auto controller = m_controller.lock();
    auto button = pf::Button::custom();
    button->setTitle(text);
    auto image = controller ? controller->buttonImage() : nullptr;
    if (!image)
        image = universalImageNamed(imageName);
    button->setBackgroundImage(image);
    button->setTitleColor(controller && controller->buttonLabelColor() ? *controller->buttonLabelColor()
                                                                       : pf::Color::black());
    const double size = pf::Device::isPad() ? 40 : 25;
    const auto fontName = controller ? controller->buttonFontName() : std::nullopt;
    button->titleLabel()->setFont(fontName ? pf::Font::named(*fontName, size) : pf::Font::systemFont(size));
    const pf::Size is = sizeOf(image);
    // A tenth of the width is kept free at both ends: an image 200 wide leaves 160 for the title,
    // which is held to one line and shrinks to fit.
    button->setTitleEdgeInsets({0, is.width / 10, 0, is.width / 10});
    button->titleLabel()->setNumberOfLines(1);
    // The controller's shadow offset is applied along with its shadow colour; without a colour the
    // offset is ignored.
    if (controller && controller->buttonShadowColor()) {
        button->setTitleShadowColor(*controller->buttonShadowColor());
        button->titleLabel()->setShadowOffset(controller->buttonShadowOffset());
    }
    button->setFrame({0, 0, is.width, is.height});
    button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    return button;
}

namespace {

// A label of the dialog's look: shadow, colours, centred text.
std::shared_ptr<Y4VHLabel> dialogLabel(const Y4RateThisApp* look, const pf::Rect& frame, const std::string& text,
                                       const pf::Font& font, bool wrap) {
    auto label = pf::View::make<Y4VHLabel>(frame);
    label->setShadowColor(look && look->labelShadowColor() ? *look->labelShadowColor() : pf::Color::black());
    label->setShadowOffset({1, 1});
    // Zero lines means no limit, so a wrapping label may use as many as it needs.
    label->setNumberOfLines(wrap ? 0 : 1);
    label->setLineBreakMode(wrap ? pf::LineBreakMode::WordWrap : pf::LineBreakMode::Clip);
    label->setText(text);
    label->setTextColor(look && look->labelColor() ? *look->labelColor() : pf::Color::white());
    label->setBackgroundColor(pf::Color::clear());
    label->setTextAlignment(pf::TextAlignment::Center);
    label->setFont(font);
    // Fitting measures the text in its font, so it has to follow the calls that set the text, font
    // and wrapping.
    if (wrap)
        label->adjustFontSizeToFit();
    return label;
}

} // namespace

void Y4RateThisAppView::showRateAppView() {
    // The rating screen is built once; a later call returns here and leaves the screen as it is,
    // hidden or not.
    if (m_viewRateApp)
        return;
    const auto controller = m_controller.lock();
    m_viewRateApp = pf::View::make<pf::View>(bounds());
    const pf::Rect f = m_viewRateApp->frame();
    const double midX = f.midX(), midY = f.midY();

    // Five stars go with the threshold in userRatedAppWithStars, where five leads to the store.
    // Change the two together.
    m_starsView = Y4RateThisAppStarsView::initWithStars(5);
    centreAt(*m_starsView, {midX, midY});
    m_starsView->setDelegate(this);
    m_viewRateApp->addSubview(m_starsView);

    m_viewRateAppButton = buttonWithTextAndImageName(pf::localizedString("OK"), "yellowBtn.png");
    onTap(*m_viewRateAppButton, &Y4RateThisAppView::userRatedApp);
    // OK stays hidden until starsSelectionChanged reports a star, so the rating is at least 1 when
    // it can be tapped.
    m_viewRateAppButton->setHidden(true);
    // Heights are fractions of the middle. In a box of 300 the question is centred at 75, the
    // stars at 150 and this button at 225.
    centreAt(*m_viewRateAppButton, {midX, midY * 1.5});
    m_viewRateApp->addSubview(m_viewRateAppButton);

    // The question is as wide as the row of stars, so the row must have been made by now.
    auto question = dialogLabel(controller.get(), {0, 0, m_starsView->frame().width(), f.height() / 3},
                                pf::localizedString("How much do you like this app?"),
                                pf::Font::systemFont(pf::Device::isPad() ? 45 : 24), true);
    centreAt(*question, {midX, midY * 0.5});
    m_viewRateApp->addSubview(question);
    addScreen(m_viewRateApp);
}

// Takes the member itself by reference: its address tells it apart from the other screens, and a
// new screen is stored straight into it. The caller fills a new screen and passes it to addScreen.
bool Y4RateThisAppView::switchToScreen(std::shared_ptr<pf::View>& screen) {
    for (auto* other : {&m_viewRateApp, &m_viewRateAppInStore, &m_viewRateComment})
        if (other != &screen && *other)
            (*other)->setHidden(true);
    // A screen built earlier comes back with its contents, such as a half-written comment, and the
    // caller must not build it again.
    if (screen) {
        screen->setHidden(false);
        return false;
    }
    screen = pf::View::make<pf::View>(bounds());
    return true;
}

void Y4RateThisAppView::addScreen(const std::shared_ptr<pf::View>& screen) {
    addSubview(screen);
    bringSubviewToFront(m_btnClose);
}

void Y4RateThisAppView::showRateAppInStoreView() {
    if (!switchToScreen(m_viewRateAppInStore))
        return;
    const auto controller = m_controller.lock();
    const pf::Rect f = m_viewRateAppInStore->frame();
    const double w = f.width(), h = f.height(), midX = f.midX(), midY = f.midY();

    // This star is decoration for the thanks line, so it is shown selected and takes no touches.
    auto star = Y4RateThisAppStarView::starWithTypeAndSelected(Y4RateThisAppStarView::Happy, true);
    star->setUserInteractionEnabled(false);
    const pf::Size ss = sizeOf(star->currentImage());
    star->setFrame({0, 0, ss.width, ss.height});

    auto thanks = dialogLabel(controller.get(), {0, 0, w * 0.75, ss.height}, pf::localizedString("Thanks!"),
                              pf::Font::boldSystemFont(pf::Device::isPad() ? 55 : 34), false);
    // Shrinks the label to its text, so that the star can sit right at the end of the words.
    thanks->sizeToFit();
    // Moving the label left by half the star's width centres the pair. With a middle of 150, a
    // label 100 wide and a star 40 wide, the label spans 80 to 180 and the star 180 to 220.
    centreAt(*thanks, {midX - ss.width / 2, midY * 0.5});
    const pf::Rect lf = thanks->frame();
    // The star's lower edge is lined up with the label's, whatever their heights.
    star->setFrame(pf::Rect{lf.maxX(), lf.maxY() - ss.height, ss.width, ss.height}.integral());
    m_viewRateAppInStore->addSubview(thanks);
    m_viewRateAppInStore->addSubview(star);

    auto question = dialogLabel(controller.get(), {0, 0, w * 0.75, h * 0.25},
                                pf::localizedString("Can you also rate it on the App Store?"),
                                pf::Font::systemFont(pf::Device::isPad() ? 45 : 25), true);
    centreAt(*question, {midX, midY * 0.95});
    m_viewRateAppInStore->addSubview(question);

    auto rate = buttonWithTextAndImageName(pf::localizedString("RATE"), "yellowBtn.png");
    onTap(*rate, &Y4RateThisAppView::userRateAppInStore);
    centreAt(*rate, {midX, midY * 1.5});
    m_viewRateAppInStore->addSubview(rate);
    addScreen(m_viewRateAppInStore);
}

void Y4RateThisAppView::showRateComment() {
    if (!switchToScreen(m_viewRateComment))
        return;
    const auto controller = m_controller.lock();
    const pf::Rect f = m_viewRateComment->frame();
    const double w = f.width(), h = f.height(), midX = f.midX(), midY = f.midY();

    auto question = dialogLabel(controller.get(), {0, 0, w * 0.75, h / 5},
                                pf::localizedString("Please let us know what you didn\u2019t like:"),
                                pf::Font::systemFont(pf::Device::isPad() ? 45 : 25), true);
    centreAt(*question, {midX, midY * 0.5});
    m_viewRateComment->addSubview(question);

    auto fieldBack = pf::View::make<pf::ImageView>(pf::Rect{0, 0, w * 0.75, h / 3});
    fieldBack->setImage(universalImageNamed("textField.png"));
    centreAt(*fieldBack, {midX, midY * 1.05});
    const pf::Rect bf = fieldBack->frame();
    // The text sits inside the border image. On the phone the image, 225 by 100 before rounding,
    // becomes 226 by 101 at 37, 107, so the field is 222 by 93 at 39, 111.
    const pf::Rect fieldFrame = pf::Device::isPad()
                                    ? pf::Rect{bf.x() + 5, bf.y() + 5, bf.width() - 10, bf.height() - 10}
                                    : pf::Rect{bf.x() + 2, bf.y() + 4, bf.width() - 4, bf.height() - 8};
    m_viewRateCommentText = pf::View::make<Y4RateThisAppCommentTextField>(fieldFrame);
    // Makes the box hear textViewDidChange, which switches the send button on and off.
    m_viewRateCommentText->setDelegate(std::static_pointer_cast<pf::TextViewDelegate>(self()));
    m_viewRateCommentText->setFont(pf::Font::systemFont(pf::Device::isPad() ? 30 : 16));
    m_viewRateCommentText->setTextColor(pf::Color::rgb(170, 170, 170));
    m_viewRateCommentText->setBackgroundColor(pf::Color::clear());
    // The border image goes in before the text field so that it lies beneath it.
    m_viewRateComment->addSubview(fieldBack);
    m_viewRateComment->addSubview(m_viewRateCommentText);

    m_viewRateCommentButton = buttonWithTextAndImageName(pf::localizedString("SEND"), "btn.png");
    m_viewRateCommentButton->setEnabled(false);
    onTap(*m_viewRateCommentButton, &Y4RateThisAppView::userSendComment);
    centreAt(*m_viewRateCommentButton, {midX, midY * 1.6});
    m_viewRateComment->addSubview(m_viewRateCommentButton);
    addScreen(m_viewRateComment);

    // Reached when the screen is first built and not when it is shown again, so the observers are
    // added once.
    auto& center = pf::NotificationCenter::defaultCenter();
    m_keyboardObservers += center.observe(pf::Keyboard::kWillShowNotification, nullptr,
                                          [this](const pf::Notification& n) { keyboardWillShow(n); });
    m_keyboardObservers += center.observe(pf::Keyboard::kWillHideNotification, nullptr,
                                          [this](const pf::Notification& n) { keyboardWillHide(n); });
    // Opening the keyboard comes last, when the observers can already hear its notice and the
    // field is in the box. On a phone in landscape the user has to tap the field to open it.
    if (!isiPhoneLandscape())
        m_viewRateCommentText->becomeFirstResponder();
}

void Y4RateThisAppView::starsSelectionChanged(int index) {
    m_viewRateAppButton->setHidden(false);
    // The index counts from 0 and the rating from 1, so the last of five stars, index 4, gives 5.
    m_lastStarRating = index + 1;
}

// The rating is saved before the next screen appears, so it is kept even if the user closes the
// dialog there. Zero or less, the value before a star is chosen, just closes.
void Y4RateThisAppView::userRatedAppWithStars(std::int32_t stars) {
    rateEventWithArgs("Rate2RatingScr", {{"action", "rate"}, {"rating", std::to_string(stars)}});
    auto& defaults = pf::UserDefaults::standard();
    defaults.setInteger(Y4RateThisApp::kStarsKey, stars);
    defaults.synchronize();
    if (stars >= 5)
        showRateAppInStoreView();
    else if (stars >= 1)
        showRateComment();
    else
        closeView(false);
}

void Y4RateThisAppView::userRateAppInStore() {
    rateEventWithArgs("Rate2StoreScr", {{"action", "rate"}});
    // Passes the wish to open the store to the delegate; the box itself opens nothing.
    closeView(true);
}

void Y4RateThisAppView::textViewDidChange(pf::TextView& textView) {
    // Any character counts, a space included; deleting the last one disables the button again.
    m_viewRateCommentButton->setEnabled(!textView.text().empty());
}

void Y4RateThisAppView::touchesBegan(const pf::TouchSet&, const pf::Event*) {
    parentFrameTouchBegan();
}

void Y4RateThisAppView::parentFrameTouchBegan() {
    // A height above zero means the keyboard is up. Giving up the focus makes it hide, and
    // keyboardWillHide then sets the height back to 0.
    if (m_keyboardHeight > 0 && m_viewRateCommentText)
        m_viewRateCommentText->resignFirstResponder();
}

bool Y4RateThisAppView::isLandscape() {
    const int o = pf::Application::shared().statusBarOrientation();
    // 3 and 4 are the two landscape values of the interface orientation; 1 and 2 are portrait.
    return o == 3 || o == 4;
}

bool Y4RateThisAppView::isiPhoneLandscape() {
    return isLandscape() && !pf::Device::isPad();
}

void Y4RateThisAppView::userSendComment() {
    // The comment goes out before closeView, while the text field is still in place. If the
    // delegate is gone, nothing is sent.
    if (auto delegate = m_delegate.lock())
        delegate->sendRateCommentWithRating(m_viewRateCommentText->text(), m_lastStarRating);
    rateEventWithArgs("Rate2CommentScr", {{"action", "sent"}});
    closeView(false);
}

void Y4RateThisAppView::keyboardWillShow(const pf::Notification& notice) {
    const auto& info = notice.userInfo();
    double height = 0;
    // The frame is a list of x, y, width and height, so the height is at index 3, or at index 2
    // when the sides are swapped: {0, 0, 162, 480} then gives 162. A missing or misshapen entry
    // leaves 0, which counts as no keyboard.
    if (auto it = info.find("frameEnd"); it != info.end() && it->is_array() && it->size() == 4) {
        const bool swapped =
            !Y4KeyOverlayView::isEnablediOS8Orientation() && Y4KeyOverlayView::isiOS8() && isLandscape();
        height = (*it)[swapped ? 2 : 3].get<double>();
    }
    m_keyboardHeight = std::int32_t(height);
    animateToKeyboard();
}

void Y4RateThisAppView::keyboardWillHide(const pf::Notification&) {
    m_keyboardHeight = 0;
    animateToKeyboard();
}

void Y4RateThisAppView::animateToKeyboard() {
    std::weak_ptr<Y4RateThisAppView> weak = self();
    // Starting from the current state lets a hide that follows quickly on a show turn the box
    // round where it is, without a jump.
    pf::View::animate(0.25, 0, pf::AnimationOption::BeginFromCurrentState, [weak] {
        if (auto box = weak.lock())
            box->parentFrameChanged();
    });
}

void Y4RateThisAppView::parentFrameChanged() {
    const std::int32_t k = m_keyboardHeight;
    // The box normally rises by half the keyboard's height: 216 gives 108. A phone in landscape
    // has less room and uses two thirds plus 5: 162 gives 113. The test for k keeps those 5 points
    // from being added when there is no keyboard.
    std::int32_t lift = k / 2;
    if (k >= 2 && isiPhoneLandscape())
        lift = std::int32_t(k * 2.0 / 3.0 + 5);
    pf::Rect r = Y4BaseViewController::currentOrientationScreenFrame();
    // Swaps the sides under the same condition as keyboardWillShow, so both work in the same
    // coordinates.
    if (!Y4KeyOverlayView::isEnablediOS8Orientation() && Y4KeyOverlayView::isiOS8() && isLandscape())
        r = {0, 0, r.height(), r.width()};
    centreAt(*this, {r.midX(), r.midY() - lift});
}

// The box does not remove itself: it reports the outcome and leaves the rest to the delegate. With
// the delegate gone, nothing happens.
void Y4RateThisAppView::closeView(bool rateInStore) {
    if (auto delegate = m_delegate.lock())
        delegate->rateDialogFinished(rateInStore);
}

void Y4RateThisAppView::userClickedCloseButton() {
    // The visible screen names the event. On the rating screen a hidden OK button means that no
    // star was chosen; a visible one means the user picked a star but left without confirming.
    if (m_viewRateApp && !m_viewRateApp->isHidden())
        rateEventWithArgs("Rate2RatingScr",
                          {{"action", m_viewRateAppButton->isHidden() ? "close" : "rated but closed"}});
    else if (m_viewRateAppInStore && !m_viewRateAppInStore->isHidden())
        rateEventWithArgs("Rate2StoreScr", {{"action", "close"}});
    else if (m_viewRateComment && !m_viewRateComment->isHidden())
        rateEventWithArgs("Rate2CommentScr", {{"action", "close"}});
    closeView(false);
}

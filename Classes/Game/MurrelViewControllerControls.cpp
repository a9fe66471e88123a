// The buttons over the game scene and their layout.
#include <algorithm>
#include <cmath>

#include "Classes/Game/AppsGridNews.h"
#include "Classes/Game/MurrelAppDelegate.h"
#include "Classes/Game/MurrelViewController.h"
#include "Classes/Shell/Y4AppsGridUtils.h"
#include "Classes/Shell/Y4UpdateAppBanner.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/ResizableImageView.h"
#include "Y4Marketing/Classes/AppsGrid/Y4HTMLAppsGridViewController.h"
#include "Y4Marketing/Classes/Promo/News/Y4NativePromoManager.h"
#include "Y4Marketing/Classes/UI/NSString_Y4Additions.h"
#include "Y4Marketing/Classes/UI/Widgets/Y4Label.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"
#include "Y4Marketing/Classes/VideoGallery/Y4MediaGalleryHelper.h"

namespace {

// Lays out the buttons that float over the game scene and decides when they may be seen.
// positionRecordAndAboutButton sets each frame for the normal layout and then has it mirrored;
// showGridButton and toggleAllControls call it last, because the about button's place depends on
// whether the grid button is hidden. Visibility hangs on shared state: m_basicControlsHidden,
// child mode and the gallery's readiness. The later part turns the about button through a list of
// images, using m_aboutImagesArrayIndex and delayed calls that schedule one another.
bool childMode() {
    auto delegate = MurrelAppDelegate::getDelegate();
    return delegate && delegate->childMode();
}

bool isGalleryReady() {
    return Y4MediaGalleryHelper::sharedGalleryHelper()->isGalleryReady();
}

} // namespace

void MurrelViewController::createMediaView() {
    if (!m_btnMedia) {
        auto button = pf::Button::custom();
        button->setExclusiveTouch(true);
        button->setImage(pf::Image::named(isTablet() ? "movieBlackIpad.png" : "movieBlack.png"));
        button->setHidden(true);
        setBtnMedia(std::move(button));
    }
    m_btnMedia->setFrame(isTablet() ? pf::Rect(120, 0, 120, 120) : pf::Rect(60, 0, 60, 60));
    auto root = view();
    // The button has to sit right above the animated view or the scene would cover it. Without
    // that view as a sibling it goes to the very back, and later calls leave it there.
    if (m_myAnimatedView && m_myAnimatedView->superview() == root)
        root->insertSubviewAboveSubview(m_btnMedia, m_myAnimatedView);
    else if (m_btnMedia->superview() != root)
        root->insertSubviewAtIndex(m_btnMedia, 0);
}

void MurrelViewController::positionRecordAndAboutButton() {
    createMediaView();
    if (m_aboutButton)
        m_aboutButton->setExclusiveTouch(true);
    if (m_recordVideoButton)
        m_recordVideoButton->setExclusiveTouch(true);

    const bool tablet = isTablet();
    const double width = Y4CatUtils::realScreenWidth();
    // With the grid button hidden, the about button may slide towards its corner. On a phone 320
    // wide, x goes from 220 to 273, so the right edge moves from 250, just left of the grid button
    // at 260, to 303.
    const double shift = (isGridButtonHidden(childMode()) && canPlaceInfoButtonOnGridButtonsPlaceIfGridButtonHidden())
                             ? (tablet ? 116 : 53)
                             : 0;
    if (m_recordVideoButton) {
        const auto image = m_recordVideoButton->currentBackgroundImage();
        const double h = image ? image->size().height : 0;
        m_recordVideoButton->setFrame(tablet ? pf::Rect(0, 0, 120, h) : pf::Rect(0, 0, 60, h));
    }
    if (m_aboutButton)
        m_aboutButton->setFrame(tablet ? pf::Rect(width - 190 + shift, 40, 40, 40)
                                       : pf::Rect(width - 100 + shift, 17, 30, 30));

    // Passing the current visibility means this call can hide the media button when its conditions
    // no longer hold, but cannot reveal a hidden one.
    showBtnMediaPreview(m_btnMedia && !m_btnMedia->isHidden());

    if (!m_countDownLabel) {
        m_countDownLabel = pf::View::make<pf::Label>();
        m_countDownLabel->setFont(pf::Font::boldSystemFont(20));
        m_countDownLabel->setTextColor(pf::Color::rgb(138, 1, 1));
        m_countDownLabel->setShadowColor(pf::Color::white());
        m_countDownLabel->setShadowOffset(pf::Size{1, 1});
        m_countDownLabel->setTextAlignment(pf::TextAlignment::Center);
        m_countDownLabel->setOpaque(false);
        m_countDownLabel->setBackgroundColor(pf::Color::clear());
    }
    if (m_recordVideoButton) {
        const pf::Rect r = m_recordVideoButton->frame();
        m_countDownLabel->setFrame(tablet ? pf::Rect(r.origin.x, r.origin.y + r.size.height - 20, r.size.width, 24)
                                          : pf::Rect(r.origin.x, r.origin.y + r.size.height - 5, r.size.width, 20));
        auto root = view();
        if (m_recordVideoButton->superview() == root)
            root->insertSubviewAboveSubview(m_countDownLabel, m_recordVideoButton);
    }
    mirrorButtonsPosIfNeeded();
}

void MurrelViewController::mirrorButtonsPosIfNeeded() {
    auto grid = AppsGridNews::sharedAppGrid();
    const bool mirror = grid && grid->mirroredGridButtonPosition();
    mirrorViewXPosIfNeededIsDefaultPosLeftShouldMirror(m_recordVideoButton, true, mirror);
    mirrorViewXPosIfNeededIsDefaultPosLeftShouldMirror(m_btnMedia, true, mirror);
    mirrorViewXPosIfNeededIsDefaultPosLeftShouldMirror(m_aboutButton, false, mirror);
    mirrorViewXPosIfNeededIsDefaultPosLeftShouldMirror(m_btnGrid, false, mirror);
}

// Flips a view about the middle of the screen when its centre lies in the wrong half. A view
// already on its proper side is left alone, so repeated calls don't toggle it.
void MurrelViewController::mirrorViewXPosIfNeededIsDefaultPosLeftShouldMirror(const std::shared_ptr<pf::View>& target,
                                                                              bool defaultLeft, bool mirror) {
    if (!target)
        return;
    pf::Rect f = target->frame();
    const double halfWidth = std::floor(f.size.width / 2);
    const double cx = f.origin.x + halfWidth;
    const double b = view()->bounds().size.width;
    // The media button, normally left, belongs right when mirrored. With x 60, width 60 and a view
    // 320 wide its centre is 90, below 160, so x becomes 320 - 90 - 30 = 200. A centre exactly in
    // the middle meets neither test and stays.
    const bool belongsLeft = defaultLeft != mirror;
    if ((belongsLeft && cx > b / 2) || (!belongsLeft && cx < b / 2)) {
        f.origin.x = b - cx - halfWidth;
        target->setFrame(f);
    }
}

// The grid button is a candidate when a native promo is active, or when the animated view exists
// and child mode doesn't rule out the HTML grid. Even then it stays hidden without an image or
// while the intro animation runs.
void MurrelViewController::showGridButton(bool mayShow) {
    if (!m_btnGrid)
        return;
    const bool child = childMode();
    if (Y4NativePromoManager::isEnabledAndActive() ||
        ((!child || Y4HTMLAppsGridViewController::canShowHTMLGrid()) && m_myAnimatedView)) {
        const double w = Y4CatUtils::realScreenWidth();
        m_btnGrid->setFrame(isTablet() ? pf::Rect(w - 120, 0, 120, 120) : pf::Rect(w - 60, 0, 60, 60));
        const bool hasImage = static_cast<bool>(m_btnGrid->backgroundImageForState(pf::ControlState::Normal));
        m_btnGrid->setHidden(!(mayShow && hasImage && !introAnimationInProgress()));
        // Must follow setHidden: the about button's shift reads the grid button's visibility, and
        // the grid frame just set still has to be mirrored.
        positionRecordAndAboutButton();
    } else {
        m_btnGrid->setHidden(true);
    }
}

void MurrelViewController::setGridButton() {
    if (m_myAnimatedView)
        positionRecordAndAboutButton();
    if (childMode() && Y4AppsGridUtils::shouldHideGridButtonIfChildMode()) {
        if (m_btnGrid)
            m_btnGrid->setHidden(true);
        return;
    }
    if (!Y4NativePromoManager::isEnabledAndActive())
        Y4AppsGridUtils::setGridButtonStyleAndImage(m_btnGrid, Y4AppsGridUtils::getGridButtonImage());
    if (m_basicControlsHidden && m_btnGrid)
        m_btnGrid->setHidden(true);
    showGridButton();
}

// Child mode with neither an active promo nor an HTML grid counts as hidden whatever the button's
// own flag says, and so does a missing button.
bool MurrelViewController::isGridButtonHidden(bool child) {
    if (!Y4NativePromoManager::isEnabledAndActive() && child && !Y4HTMLAppsGridViewController::canShowHTMLGrid())
        return true;
    return !m_btnGrid || m_btnGrid->isHidden();
}

bool MurrelViewController::isGridButtonHidden() {
    return isGridButtonHidden(childMode());
}

void MurrelViewController::gridIconChanged() {
    setGridButton();
    refreshAdProvidersFromGrid();
}

void MurrelViewController::gridHasBeenLoaded() {
    showBtnMediaPreview(!m_basicControlsHidden);
    if (m_isViewControllerVisible)
        showUpdateBanner();
    setGridButton();
    refreshAdProvidersFromGrid();
}

void MurrelViewController::toggleControls(bool show) {
    // Set first because canShowMediaPreview, reached through the next call, reads it: with the old
    // value a show request would leave the media button hidden.
    m_basicControlsHidden = !show;
    showBtnMediaPreview(show);
    toggleCharacterControls(show);
    if (m_aboutButton)
        m_aboutButton->setHidden(!show);
    if (!show) {
        if (m_btnGrid)
            m_btnGrid->setHidden(true);
        return;
    }
    setGridButton();
    showGridButton();
    showUpdateBanner();
}

void MurrelViewController::toggleAllControls(bool show) {
    if (m_recordVideoButton)
        m_recordVideoButton->setHidden(!show || childMode());
    toggleControls(show);
    // Hiding returns early from toggleControls without a new layout, so the positions are
    // refreshed here for both cases.
    positionRecordAndAboutButton();
}

bool MurrelViewController::canShowMediaPreview() {
    return isGalleryReady() && m_mediaPreviewEnabled && !childMode() && !m_basicControlsHidden;
}

// A show request can still be refused by canShowMediaPreview. Each call that leaves the button
// visible on a visible screen reports an impression, including calls that come from plain layout.
void MurrelViewController::showBtnMediaPreview(bool show) {
    if (m_btnMedia) {
        m_btnMedia->setHidden(!show || !canShowMediaPreview());
        if (!m_btnMedia->isHidden() && m_isViewControllerVisible)
            Y4MediaGalleryHelper::reportVideoGalleryButtonImpression(std::nullopt);
    }
    auto& defaults = pf::UserDefaults::standard();
    // The badge is rebuilt until the shown timestamp has caught up with the badge's own: shown 100
    // against badge 100 stops here, while a badge of 101 goes on. Without a stored shown timestamp
    // the comparison is skipped and the badge is rebuilt.
    if (defaults.objectForKey("video_gallery_badge_timestamp_shown") &&
        defaults.integerForKey("video_gallery_badge_timestamp_shown") >=
            defaults.integerForKey("video_gallery_badge_timestamp"))
        return;
    addVideoGalleryBadge();
}

void MurrelViewController::addVideoGalleryBadge() {
    const bool tablet = isTablet();
    const pf::Font font = pf::Font::boldSystemFont(tablet ? 22 : 12);
    // The old badge goes before the text is checked, so an empty or missing text clears it as
    // well.
    if (m_vgBadge) {
        m_vgBadge->removeFromSuperview();
        m_vgBadge.reset();
    }
    const auto text = pf::UserDefaults::standard().stringForKey("video_gallery_badge");
    if (!text || text->empty() || !m_btnMedia)
        return;
    const double tw = std::trunc(NSString_Y4Additions::y4SizeWithFont(*text, font).width);
    auto image = pf::Image::named(tablet ? "vg_badge_ipad.png" : "vg_badge.png");
    const pf::Size imageSize = image ? image->size() : pf::Size{};
    const double cap = imageSize.width / 2 - 1;
    auto badge = image ? pf::View::make<pf::ResizableImageView>(image, pf::EdgeInsets{0, cap, 0, cap})
                       : pf::View::make<pf::ResizableImageView>();
    // The badge grows with its text but doesn't shrink below the image: on a phone with an image
    // 20 wide, text of 30 gives 36 and text of 10 gives 20.
    const double badgeWidth = std::max(imageSize.width, tw + (tablet ? 10 : 6));
    badge->setFrame(pf::Rect(std::floor(m_btnMedia->frame().size.width - 1.5 * imageSize.width),
                             std::floor(imageSize.height / 2), badgeWidth, imageSize.height));
    m_vgBadge = badge;
    auto label = pf::View::make<Y4Label>(pf::Rect((badgeWidth - tw) / 2, 0, tw, imageSize.height));
    label->setLineBreakMode(pf::LineBreakMode::WordWrap);
    label->setBackgroundColor(pf::Color::clear());
    label->setTextAlignment(pf::TextAlignment::Center);
    label->setTextColor(pf::Color::white());
    label->setFont(font);
    label->setText(*text);
    label->setNumberOfLines(0);
    label->adjustFontSizeToFit();
    const pf::Rect lf = label->frame();
    label->setFrame(pf::Rect(std::round(lf.origin.x), std::round(lf.origin.y), std::round(lf.size.width),
                             std::round(lf.size.height)));
    badge->addSubview(label);
    m_btnMedia->addSubview(badge);
}

void MurrelViewController::showUpdateBanner() {
    if (m_updateBannerDisabled || m_isShowingMicPopup || m_isShowingAgeScreeningPopup)
        return;
    Y4UpdateAppBanner::showUpdateBannerOnViewShouldSwapViewSizesWithTopOffsetWithDelay(view(), false, 0, 0.2);
}

void MurrelViewController::closeUpdateBanner() {
    Y4UpdateAppBanner::removeUpdateBanner();
}

pf::ContentMode MurrelViewController::getAnimatedViewContentMode() {
    const pf::Rect b = view()->bounds();
    if (std::max(b.size.width, b.size.height) == 568)
        return pf::ContentMode::Top;
    return isTablet() ? pf::ContentMode::Top : pf::ContentMode::Center;
}

int MurrelViewController::preferredInterfaceOrientationForPresentation() const {
    return isTablet() ? pf::Application::shared().statusBarOrientation() : 1;
}

// Starts the rotation once: a non-zero index means it has already begun, and a further call then
// just puts the plain image back.
void MurrelViewController::scheduleAboutButtonImageRotation() {
    const std::string info = isTablet() ? "Info2Ipad.png" : "Info2.png";
    if (m_aboutButton)
        m_aboutButton->setBackgroundImage(pf::Image::named(info));
    if (m_aboutImagesArrayIndex != 0 || m_animationsPaused)
        return;
    auto grid = AppsGridNews::sharedAppsGridNews();
    const bool fb = grid && !grid->aboutFBLink().empty() && grid->aboutFBLink() != "0";
    const bool tw = grid && !grid->aboutTWLink().empty() && grid->aboutTWLink() != "0";
    m_aboutImagesArray.clear();
    if (!fb && !tw)
        return;
    const std::string fbImage = isTablet() ? "facebookT25Ipad.png" : "facebookT25.png";
    const std::string twImage = isTablet() ? "twitterT25Ipad.png" : "twitterT25.png";
    m_aboutImagesArray.push_back(info);
    // The info image lands on every even index. With both links the list is info followed twice by
    // fb, info, tw, info, which makes 9 entries; with one link it has 5.
    for (int pass = 0; pass < 2; ++pass) {
        if (fb) {
            m_aboutImagesArray.push_back(fbImage);
            m_aboutImagesArray.push_back(info);
        }
        if (tw) {
            m_aboutImagesArray.push_back(twImage);
            m_aboutImagesArray.push_back(info);
        }
    }
    if (m_aboutButton)
        m_aboutButton->setBackgroundImage(pf::Image::named(m_aboutImagesArray[0]));
    ++m_aboutImagesArrayIndex;
    scheduleAboutButtonSwitch();
}

void MurrelViewController::scheduleAboutButtonSwitch() {
    // A pause breaks the chain but keeps the index, so a later call resumes at the same image.
    if (m_animationsPaused)
        return;
    // An odd index is about to bring a link image, so the info image stays for 10.5 first; an even
    // index ends a link image after 1.5. With both links the eight switches take 4 x 10.5 + 4 x
    // 1.5 = 48.
    performAfterDelay("changeAboutButtonImage", (m_aboutImagesArrayIndex % 2 == 1) ? 10.5 : 1.5,
                      &MurrelViewController::changeAboutButtonImage);
}

void MurrelViewController::changeAboutButtonImage() {
    if (m_aboutImagesArrayIndex < 0 || m_aboutImagesArrayIndex >= static_cast<int>(m_aboutImagesArray.size()))
        return;
    const std::string image = m_aboutImagesArray[static_cast<std::size_t>(m_aboutImagesArrayIndex)];
    if (auto button = m_aboutButton)
        pf::View::transitionWithView(button, 0.5, pf::AnimationOption::TransitionFlipFromLeft,
                                     [button, image] { button->setBackgroundImage(pf::Image::named(image)); });
    ++m_aboutImagesArrayIndex;
    // The chain ends when the list is used up, which leaves its last entry, the info image, on the
    // button.
    if (m_aboutImagesArrayIndex < static_cast<int>(m_aboutImagesArray.size()))
        scheduleAboutButtonSwitch();
}

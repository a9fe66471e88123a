#pragma once
// The full-screen V2 game wall: a header with the title and a close button over a scroll view that
// holds the offers container (video cell, offer lists, banners) and a footer. It keeps the scroll
// content in step with the container, pauses and resumes the inline video as the user scrolls, as the
// app leaves and re-enters the foreground and around audio interruptions, reports its impressions and
// close to the publisher, lets the SDK's in-app banners show only while it is on screen, remembers the
// scroll position between openings, lays its popups (tutorial, no connection, locked game, rewards,
// spinner) over itself and routes a tapped offer to the store. Its owner (the delegate, not owned)
// presents it and dismisses it when asked through closePlumoGameWall. While it is open the shared
// audio session plays solo ambient; the owner's category comes back when the wall is dismissed.
// Main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Audio/AudioSession.h"
#include "Platform/Core/Lifetime.h"
#include "Platform/Core/Subscription.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/ViewController.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallOffersV2.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallPopups.h"
#include "PlumoSdk/Common/gamewall/classic/PlumoGameWall.h"
#include "PlumoSdk/Common/notifications/PlumoPublisherNotifications.h"
#include "PlumoSdk/Common/offers/PlumoAppOffersModel.h"

namespace pf {
class Button;
class ImageView;
class Label;
struct Notification;
} // namespace pf
class PlumoActivityView;
class PlumoAppLogMailViewController;
class PlumoGameWallOfferVideo;
class PlumoReward;
struct PlumoAppOffer;

class PlumoGameWallV2 : public pf::ViewController,
                        public PlumoGameWallScreenMark,
                        public PlumoAppOffersModelDelegate,
                        public PlumoGameWallOffersV2Delegate,
                        public PlumoGameWallPopupsDelegate,
                        public pf::ScrollViewDelegate {
public:
    static constexpr const char* kScrollViewContentOffsetKey = "kScrollViewContentOffset";
    static constexpr const char* kTutorialAlreadyShownKey = "tutorialAlreadyShown";

    static std::shared_ptr<PlumoGameWallV2>
    initWithDelegateAndAutoresizingMaskAndScrollToLastState(std::weak_ptr<PlumoGameWallDelegate> delegate,
                                                            std::uint32_t autoresizingMask, bool scrollToLastState);
    static std::shared_ptr<PlumoGameWallV2>
    initWithDelegateAndAutoresizingMask(std::weak_ptr<PlumoGameWallDelegate> delegate, std::uint32_t autoresizingMask);
    static std::shared_ptr<PlumoGameWallV2>
    initWithDelegateAndScrollToLastState(std::weak_ptr<PlumoGameWallDelegate> delegate, bool scrollToLastState);

protected:
    friend class pf::ViewController;
    PlumoGameWallV2(std::weak_ptr<PlumoGameWallDelegate> delegate, std::uint32_t autoresizingMask,
                    bool scrollToLastState);

public:
    ~PlumoGameWallV2() override;

    // The layout constants of the device class: header H, footer F, height of a watched-offer row.
    static double headerHeight();
    static double footerHeight();
    static double watchedOfferHeight();

    // ---- Screen life cycle -----------------------------------------------------------------------
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool prefersStatusBarHidden() const { return true; }
    bool shouldAutorotate() const override { return true; }
    unsigned supportedInterfaceOrientations() const override { return kMaskPortrait | kMaskPortraitUpsideDown; }
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;

    // ---- Content -----------------------------------------------------------------------------------
    void addContentOffers();
    void refreshContent();
    void closeOfferwall();
    void interruption(const pf::Notification& notification);
    void appBecameActive();
    void updateCustomNotifications(const std::optional<std::string>& json) { m_customizedNotificationsJ = json; }

    // Scroll view.
    void scrollViewDidScroll(pf::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(pf::ScrollView& scrollView) override;

    // Offers container (and the video cell's scroll request).
    void buttonViewDidChange(pf::View& buttonView) override;
    void contentScrollShouldAnimateToButtonViewSize(const pf::Rect& rect) override;
    void contentScrollAddedWatchedOffer() override;
    void scrollViewShouldScrollToSeeVideo() override;
    void xPromoOfferClicked(const std::shared_ptr<PlumoAppOffer>& offer) override;
    void appOfferClicked(const std::shared_ptr<PlumoAppOffer>& offer) override;

    // Offers model.
    void onAppOffersConnected(bool connected) override;

    // ---- Popups and store redirection --------------------------------------------------------------
    void appStoreRedirectionStart();
    void appStoreRedirectionFinished();
    void storeRedirectionError();
    // For the wall's owner.
    void pause() { appStoreRedirectionStart(); }
    void resume() { appStoreRedirectionFinished(); }
    void showNoConnectionPopup();
    void hideNoConnectionPopup();
    void showTutorialPopup();
    void hideTutorialView();
    void showRewardWithFactor(const std::shared_ptr<PlumoReward>& reward, float factor);
    void showRewardsWithFactor(const std::optional<std::vector<std::shared_ptr<PlumoReward>>>& rewards, float factor);
    void showRewardWithFactorWithDelayFactorIsFirstIsLast(const std::shared_ptr<PlumoReward>& reward, float factor,
                                                          double delayFactor, bool isFirst, bool isLast);
    void closedReward() override;
    void closedLocked() override;
    void showFullScreenSpinner();
    void hideFullScreenSpinner();
    void sendLogs();

    // ---- State -------------------------------------------------------------------------------------
    std::weak_ptr<PlumoGameWallDelegate> delegate() const { return m_delegate; }
    bool scrollToLastState() const { return m_scrollToLastState; }
    std::uint32_t autoresizingMask() const { return m_autoresizingMask; }
    int preferredOrientation() const { return m_preferredOrientation; }
    void setPreferredOrientation(int o) { m_preferredOrientation = o; }
    double screenWidth() const { return m_screenWidth; }
    double screenHeight() const { return m_screenHeight; }
    bool isWallVisible() const { return m_visible; }
    bool pendingActivate() const { return m_pendingActivate; }
    bool halfOfVideoIsInvisible() const { return m_halfOfVideoIsInvisible; }
    bool isAlreadyPaused() const { return m_isAlreadyPaused; }
    bool appStoreOverlayIsShown() const { return m_appStoreOverlayIsShown; }
    bool rewardBubbleShown() const { return m_rewardBubbleShown; }
    bool lockedBubbleShown() const { return m_lockedBubbleShown; }
    bool disableAds() const { return m_disableAds; }
    bool disableTutorial() const { return m_disableTutorial; }
    bool displayFooter() const { return m_displayFooter; }
    const std::optional<std::string>& customizedNotificationsJ() const { return m_customizedNotificationsJ; }

    const std::shared_ptr<pf::ImageView>& backgroundView() const { return m_backgroundView; }
    const std::shared_ptr<pf::View>& header() const { return m_header; }
    const std::shared_ptr<pf::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<pf::Button>& closeButton() const { return m_closeButton; }
    const std::shared_ptr<pf::ScrollView>& contentScroll() const { return m_contentScroll; }
    const std::shared_ptr<pf::View>& footer() const { return m_footer; }
    const std::shared_ptr<PlumoGameWallOffersV2>& offers() const { return m_offers; }
    const std::shared_ptr<pf::View>& tutorialPopupView() const { return m_tutorialPopupView; }
    const std::shared_ptr<pf::View>& overlayNoConnection() const { return m_overlayNoConnection; }
    const std::shared_ptr<PlumoActivityView>& spinner() const { return m_spinner; }
    const std::shared_ptr<PlumoAppLogMailViewController>& mail() const { return m_mail; }

private:
    std::shared_ptr<PlumoGameWallV2> self();
    PlumoGameWallOfferVideo* videoCell() const;
    // The video cell's pauseVideo:videoVisible: with the video visible unless half of it is scrolled away.
    void pauseVideo(bool pause);
    // The scroll content for a column h high (at least the visible area), with the footer at its bottom.
    void fitContentToHeight(double h);
    // The visible band of the scroll view in its content coordinates.
    pf::Rect visibleBand() const;
    void restoreAudioCategory();
    // A dimmed full-screen overlay with the popup background centred on `centre`, and the OK button,
    // its enlarged touch area and its label above it, both buttons calling `ok`. Answers the background.
    std::shared_ptr<pf::View> buildPopup(const std::shared_ptr<pf::View>& overlay, pf::Point centre, double okFontSize,
                                         void (PlumoGameWallV2::*ok)());
    void layoutTutorialTexts(pf::View& panel, int amount);

    std::weak_ptr<PlumoGameWallDelegate> m_delegate;
    bool m_scrollToLastState;
    std::uint32_t m_autoresizingMask;
    int m_preferredOrientation = 1;
    double m_screenWidth = 0;
    double m_screenHeight = 0;
    std::optional<pf::AudioSession::Category> m_savedAudioCategory;

    std::shared_ptr<pf::ImageView> m_backgroundView;
    std::shared_ptr<pf::View> m_header;
    std::shared_ptr<pf::Label> m_titleLabel;
    std::shared_ptr<pf::Button> m_closeButton;
    std::shared_ptr<pf::ScrollView> m_contentScroll;
    std::shared_ptr<pf::View> m_footer;
    std::shared_ptr<PlumoGameWallOffersV2> m_offers;
    std::shared_ptr<pf::View> m_tutorialPopupView;
    std::shared_ptr<pf::View> m_overlayNoConnection;
    std::shared_ptr<PlumoActivityView> m_spinner;
    std::shared_ptr<PlumoAppLogMailViewController> m_mail;
    std::optional<std::string> m_customizedNotificationsJ;

    bool m_visible = false;
    bool m_pendingActivate = false;
    bool m_halfOfVideoIsInvisible = false;
    bool m_isAlreadyPaused = false;
    bool m_appStoreOverlayIsShown = false;
    bool m_rewardBubbleShown = false;
    bool m_lockedBubbleShown = false;
    bool m_disableAds = false;
    bool m_disableTutorial = false;
    bool m_displayFooter = false;
    pf::Subscriptions m_observers;
    pf::Subscriptions m_controlActions;
    pf::Subscription m_addContentOffersTimer;
    pf::Lifetime m_lifetime;
};

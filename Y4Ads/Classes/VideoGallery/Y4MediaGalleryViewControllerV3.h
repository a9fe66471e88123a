#pragma once
// The native video gallery: a header, one video area with the current title under it and the list of
// the gallery's videos, which play one after the other with VAST ads between them. It reads the
// list and its settings from the cached content once, when its view loads (inside creation), and
// drives one VAST movie player at a time: an ad before a video until the first ad has finished, then
// every "numVideosBetweenAds" videos unless a timer blocks it; nothing around sponsored videos; an
// end overlay with "Up next" and autoplay; player errors retried up to three times in a row.
// Made by the gallery picker, presented and dismissed by the game screen; main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Color.h"
#include "Platform/UI/AlertView.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/ViewController.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXBrowser.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTAdManager.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayerDelegate.h"

namespace pf {
class ActivityIndicatorView;
class Button;
class ImageView;
class Label;
class ScrollView;
class View;
} // namespace pf

class MediaGalleryCell;
class Y4MediaGalleryViewControllerDelegate;
class Y4OutlinedLabel;
class Y4VastMoviePlayer;
class Y4VideoContainer;

// The screen's resource list ("Resources/vgResources.plist" in the "VideoGalleryResources" bundle): the
// look of its header, title and close button. Sizes are in points of a reference screen, scaled by
// calculateScaledSizeScreenWidthScreenHeight. A missing list leaves every value zero or empty.
struct Y4MediaGalleryResources {
    static constexpr const char* kPath = "VideoGalleryResources.bundle/Resources/vgResources.plist";
    bool isUnityApp = false;
    std::string titleFont;
    double titleFontSize = 0;
    double titleBorderWidth = 0;
    std::optional<pf::Color> titleColor;
    std::optional<pf::Color> titleBorderColor;
    bool titleAlignMiddle = false;
    double titleVerticalOffsetMultiplier = 0;
    double headerHeight = 0;
    double headerTitleHeight = 0;
    double closeButtonWidth = 0;
    double closeButtonHeight = 0;
    double closeButtonTopPadding = 0;
    double closeButtonRightPadding = 0;
    double titleLeftPadding = 0;
    // From the bundle's list; the defaults when it is missing or unreadable.
    static Y4MediaGalleryResources read();
};

// The gradient under the ad countdown: clear at the top to black at 35 % at the bottom.
class Y4MediaGalleryGradientView : public pf::View {
protected:
    friend class pf::View;
    Y4MediaGalleryGradientView() = default;

public:
    void draw(pf::Canvas& canvas, const pf::Rect& rect) override;
};

class Y4MediaGalleryViewControllerV3 : public pf::ViewController,
                                       public Y4QXBrowserDelegate,
                                       public Y4VASTADsManagerDelegate,
                                       public Y4VastMoviePlayerDelegate,
                                       public pf::AlertViewDelegate,
                                       public pf::TableViewDataSource,
                                       public pf::TableViewDelegate {
public:
    static constexpr const char* kMusicVideoPrefix = "y4vontalapp://video/";
    static constexpr int kNoInternetAlertTag = 437900;
    static constexpr double kErrorContinueDelay = 1.5;
    static constexpr int kMaxErrorsInARow = 3;

    static std::shared_ptr<Y4MediaGalleryViewControllerV3>
    initWithDelegateAndMusicVideoId(Y4MediaGalleryViewControllerDelegate* delegate,
                                    const std::optional<std::string>& musicVideoId);
    static std::shared_ptr<Y4MediaGalleryViewControllerV3>
    initWithDelegate(Y4MediaGalleryViewControllerDelegate* delegate) {
        return initWithDelegateAndMusicVideoId(delegate, std::nullopt);
    }
    ~Y4MediaGalleryViewControllerV3() override;

    void viewDidLoad() override;
    // After each layout pass the player follows its view's new size, at once and again once the pass is done.
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override { return kMaskAll; }
    static unsigned canBeRotatedToAllOrientations() { return kMaskAll; }

    // ---- Data and layout ----
    void readSettings();
    void readVideoList();
    void applyArrangement();
    // The title in its strip, below the ad countdown while that stands on the strip.
    void layoutVideoTitle();
    void reloadList();
    void goToCellIndex(int index);
    void closeGallery();
    // By height against 1350 points when width / height > 2:3, else by width against 900; cut toward zero.
    static int calculateScaledSizeScreenWidthScreenHeight(double size, double screenWidth, double screenHeight);
    // The same rule for the view's current size.
    int calculateScaledSize(double size);
    // "%@ - %01d:%02d" with the translated "Next video in".
    static std::string countdownText(int secondsLeft);
    // "#RRGGBB" (the "#" may be left out) with the given alpha; none for another form.
    static std::optional<pf::Color> colorFromHexStringAndAlpha(const std::string& hex, double alpha);
    // The bundle's "template.xml" with every "%VIDEO_ANCHOR%" replaced by anchor: a VAST document for one
    // of the maker's own videos. None when the template is missing.
    static std::optional<std::vector<std::uint8_t>> getTarvoltVASTContent(const std::string& anchor);
    const Y4MediaGalleryResources& resources() const { return m_resources; }

    // ---- Play queue ----
    bool canPlayAd() const;
    void loadAd();
    void playAd(const std::vector<std::uint8_t>& vast);
    void playVideo();
    void pauseForReplay();
    void resumeVideoQueue();
    void playNextVideo() { resumeVideoQueue(); }
    void invokePromo();
    void continueAfterError();
    void showAlert(const std::string& message);
    void displayStatus(const std::string& status);
    void rowTapped(int row);
    std::shared_ptr<Y4VideoContainer> getCurrentVideoContainer() const;
    std::shared_ptr<Y4VideoContainer> getFirstPaidCampaign() const;

    void startVideoPauseTimer();
    void stopVideoPauseTimer();
    void startTimerBetweedAds();
    void stopTimerBetweenAds();
    void startTimerBeforeFirstAd();
    void stopTimerBeforeFirstAd();
    void adBlockTimerEnded();
    void applicationDidEnterBackground();
    void applicationDidBecomeActive();

    // Y4VASTADsManagerDelegate
    void Y4VASTAdReady() override;
    void Y4VASTAdFailed() override;
    // Y4VastMoviePlayerDelegate
    void vastReady(Y4VastMoviePlayer& player) override;
    bool respondsToVastError() const override { return true; }
    void vastErrorError(Y4VastMoviePlayer& player, int code) override;
    void vastOpenBrowseWithUrl(const std::optional<std::string>& url) override;
    void vastTrackingEvent(const std::string& name) override;
    void vastTrackTimeToFinish(int seconds) override;
    void vastVideoStartedPlaying() override;
    void subtitlesChanged(const std::optional<std::string>& language) override;
    void willEnterFullscreen() override;
    void willExitFullscreen() override;
    // The in-app browser (promo link, ad click-through) has closed.
    void vandrelBrowserClosed();
    // Y4QXBrowserDelegate
    void vandrelBrowserClosed(Y4QXBrowser& browser) override;
    static void releaseQXBrowser(const std::shared_ptr<Y4QXBrowser>& browser);
    const std::shared_ptr<Y4QXBrowser>& browser() const { return m_browser; }
    // pf::AlertViewDelegate
    void alertViewDidDismissWithButtonIndex(pf::AlertView& alert, int index) override;

    // ---- State, read by the game screen and tests ----
    const std::vector<std::shared_ptr<Y4VideoContainer>>& videoGalleryArray() const { return m_videoGalleryArray; }
    const std::optional<std::string>& musicVideoId() const { return m_musicVideoId; }
    int videoIndex() const { return m_videoIndex; }
    int vastErrorCount() const { return m_vastErrorCount; }
    int viewedVideos() const { return m_viewedVideos; }
    bool playingAd() const { return m_playingAd; }
    bool isVideoLoading() const { return m_isVideoLoading; }
    bool adFinishedPlaying() const { return m_adFinishedPlaying; }
    bool timerBlocksAd() const { return m_timerBlocksAd; }
    bool videoPausedForReplay() const { return m_videoPausedForReplay; }
    bool firstVideoPlayed() const { return m_firstVideoPlayed; }
    const std::optional<std::string>& selectedSubtitle() const { return m_selectedSubtitle; }
    const std::shared_ptr<Y4VideoContainer>& previouslyPlayedVideo() const { return m_previouslyPlayedVideo; }
    int timeBetweenAds() const { return m_timeBetweenAds; }
    int showAdAfterVideos() const { return m_showAdAfterVideos; }
    int timeBeforeFirstAd() const { return m_timeBeforeFirstAd; }
    int videoPauseTime() const { return m_videoPauseTime; }
    int percentageToEnableClick() const { return m_percentageToEnableClick; }
    int videoHangTestDurationSeconds() const { return m_videoHangTestDurationSeconds; }
    bool enableVideosWhilePlayingAd() const { return m_enableVideosWhilePlayingAd; }
    bool forceAdFullscreen() const { return m_forceAdFullscreen; }
    bool isVideoPauseTimerRunning() const { return m_videoPauseTimer.isActive(); }
    const std::shared_ptr<Y4VastMoviePlayer>& mPlayer() const { return m_mPlayer; }
    const std::optional<std::string>& openedBrowserUrl() const { return m_browserUrl; }

    const std::shared_ptr<pf::View>& headerView() const { return m_headerView; }
    const std::shared_ptr<Y4OutlinedLabel>& mediaGalleryTitle() const { return m_mediaGalleryTitle; }
    const std::shared_ptr<pf::Button>& closeBtn() const { return m_closeBtn; }
    const std::shared_ptr<pf::View>& videoFrameView() const { return m_videoFrameView; }
    const std::shared_ptr<pf::View>& mplayerview() const { return m_mplayerview; }
    const std::shared_ptr<pf::Label>& videoTitle() const { return m_videoTitle; }
    const std::shared_ptr<pf::View>& tableFrameView() const { return m_tableFrameView; }
    const std::shared_ptr<pf::TableView>& tableView() const { return m_tableView; }
    // The rows as the list shows them now, in order.
    std::vector<std::shared_ptr<MediaGalleryCell>> cells() const;

    // The list: one section of "VideoCell" rows, 100 points high on tablets and 80 elsewhere.
    int tableViewNumberOfRowsInSection(pf::TableView& table, int section) override;
    std::shared_ptr<pf::TableViewCell> tableViewCellForRowAtIndexPath(pf::TableView& table,
                                                                      pf::IndexPath path) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(pf::TableView& table, pf::IndexPath path) override;
    void tableViewWillDisplayCellForRowAtIndexPath(pf::TableView& table, pf::TableViewCell& cell,
                                                   pf::IndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(pf::TableView& table, pf::IndexPath path) override;
    const std::shared_ptr<pf::View>& overlayView() const { return m_overlayView; }
    const std::shared_ptr<pf::View>& videoOverlayView() const { return m_videoOverlayView; }
    const std::shared_ptr<pf::Label>& upNextText() const { return m_upNextText; }
    const std::shared_ptr<pf::Label>& videoOverlayText() const { return m_videoOverlayText; }
    const std::shared_ptr<pf::Button>& playNextButton() const { return m_playNextButton; }
    const std::shared_ptr<pf::Button>& promoButton() const { return m_promoButton; }
    const std::shared_ptr<pf::Label>& adCountdownLabel() const { return m_adCountdownLabel; }
    const std::shared_ptr<pf::View>& gradientView() const { return m_gradientView; }
    const std::shared_ptr<pf::ActivityIndicatorView>& activityIndicator() const { return m_activityIndicator; }

private:
    Y4MediaGalleryViewControllerV3() = default;
    friend class pf::ViewController;
    std::shared_ptr<Y4MediaGalleryViewControllerV3> self();
    void buildViews();
    void removePlayer();
    void makePlayer();
    void stopAllTimers();
    void fillCell(MediaGalleryCell& cell, int row);
    void openBrowser(const std::string& url);
    bool isLandscape() const;
    void observeNotifications();
    void stopObserving();
    void layoutHeader(double width, double headerHeight, bool tabletLandscape);

    Y4MediaGalleryViewControllerDelegate* m_delegate = nullptr;
    std::shared_ptr<Y4VastMoviePlayer> m_mPlayer;
    std::vector<std::shared_ptr<Y4VideoContainer>> m_videoGalleryArray;
    std::optional<std::string> m_musicVideoId;

    int m_videoIndex = 0;
    std::shared_ptr<Y4VideoContainer> m_previouslyPlayedVideo;
    std::optional<std::string> m_selectedSubtitle;
    int m_vastErrorCount = 0;
    int m_viewedVideos = 0;
    bool m_playingAd = false;
    bool m_isVideoLoading = false;
    bool m_adFinishedPlaying = false;
    bool m_timerBlocksAd = false;
    bool m_videoPausedForReplay = false;
    bool m_firstVideoPlayed = false;

    int m_timeBetweenAds = 0;
    int m_showAdAfterVideos = 1;
    int m_timeBeforeFirstAd = 0;
    int m_videoPauseTime = 5;
    int m_percentageToEnableClick = 75;
    int m_videoHangTestDurationSeconds = 10;
    bool m_enableVideosWhilePlayingAd = false;
    bool m_forceAdFullscreen = false;
    bool m_isUnityApp = false;
    Y4MediaGalleryResources m_resources;

    pf::Subscription m_videoPauseTimer;
    pf::Subscription m_timerBetweenAds;
    pf::Subscription m_timerBeforeFirstAd;
    pf::Subscription m_continueTimer;
    bool m_observing = false;
    std::optional<std::string> m_browserUrl;
    std::shared_ptr<Y4QXBrowser> m_browser;
    bool m_closed = false;

    std::shared_ptr<pf::View> m_headerView;
    std::shared_ptr<Y4OutlinedLabel> m_mediaGalleryTitle;
    std::shared_ptr<pf::Button> m_closeBtn;
    std::shared_ptr<pf::View> m_videoFrameView;
    std::shared_ptr<pf::View> m_mplayerview;
    std::shared_ptr<pf::ActivityIndicatorView> m_activityIndicator;
    std::shared_ptr<pf::View> m_videoDataView;
    std::shared_ptr<pf::Label> m_videoTitle;
    std::shared_ptr<pf::View> m_tableFrameView;
    std::shared_ptr<pf::TableView> m_tableView;
    std::shared_ptr<pf::View> m_overlayView;
    std::shared_ptr<pf::View> m_videoOverlayView;
    std::shared_ptr<pf::Label> m_upNextText;
    std::shared_ptr<pf::Label> m_videoOverlayText;
    std::shared_ptr<pf::Button> m_playNextButton;
    std::shared_ptr<pf::Button> m_promoButton;
    std::shared_ptr<pf::Label> m_adCountdownLabel;
    std::shared_ptr<pf::View> m_gradientView;
    pf::Subscription m_orientationObserver;
    pf::Subscriptions m_appObservers;
    pf::Subscriptions m_buttonActions;
    pf::Subscription m_layoutCompletion;
};

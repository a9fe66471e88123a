#pragma once
// The V2 game wall's video cell: a header "Watch and earn N" over the video area, and below it a
// column of rows for offers whose video was watched (newest on top). Built in one of four start
// states: new videos to play, a restored watched row, watched rows under the collapsed bar, or the
// "No new videos" panel. It plays the offers' videos inline one after the other (load time-outs,
// bounded retries, rewards at the end of a rewarded video) and draws its states over the video as
// overlays (end creative with NEXT or "Download games below", reward, keep watching, video error,
// play, collapsed bar). The container (the delegate, not owned) hears taps, impressions and every
// change of the cell's height. Main thread.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Lifetime.h"
#include "Platform/Core/Subscription.h"
#include "Platform/UI/View.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallOfferVideoWatched.h"
#include "PlumoSdk/Common/videounit/PlumoGameWallVideoManager.h"

namespace pf {
class ActivityIndicatorView;
class Button;
class ImageView;
class Label;
class ScrollView;
} // namespace pf
struct PlumoAppOffer;
class PlumoGameWallAVPlayerView;
class PlumoGameWallOfferVideo;
class PlumoRewardedVideoProgress;

// Where the cell's video events go: the publisher, unless a test listens in its place.
class PlumoGameWallOfferVideoEvents {
public:
    virtual ~PlumoGameWallOfferVideoEvents() = default;
    virtual void onVideoStartEvent(const std::string& ident, bool autoPlay);
    virtual void onVideoReplayEvent(const std::string& ident);
    virtual void onVideoWatchedEvent(const std::string& ident, int progress, long rewardGiven);
    virtual void onVideoMuteEvent(const std::string& ident, bool muted);
    virtual void onVideoFailedEvent(const std::string& ident, const std::string& errorStr);
};

// The container's side. Operations it does not answer do nothing.
class PlumoGameWallOfferVideoDelegate {
public:
    virtual ~PlumoGameWallOfferVideoDelegate() = default;
    virtual void appOfferClicked(const std::shared_ptr<PlumoAppOffer>& /*offer*/) {}
    virtual void scrollViewShouldScrollToSeeVideo() {}
    virtual void enlargeVideoOfferView(PlumoGameWallOfferVideo& /*cell*/) {}
    virtual void noOffersToWatchInVideoOffer(PlumoGameWallOfferVideo& /*cell*/) {}
    virtual void noOffersToWatchInVideoOfferWithoutBanner(PlumoGameWallOfferVideo& /*cell*/) {}
    virtual void updateBannerButtonsCount(int /*count*/) {}
    virtual void sendVideoImpression(const std::shared_ptr<PlumoAppOffer>& /*offer*/) {}
    virtual void watchedViewShouldEnlarge(PlumoGameWallOfferVideo& /*cell*/) {}
    virtual void watchedOfferAdded() {}
    virtual void setRewardVideoIdent(const std::string& /*ident*/) {}
    virtual void showHeader(PlumoGameWallOfferVideo& /*cell*/) {}
    virtual void hideHeader(PlumoGameWallOfferVideo& /*cell*/) {}
    virtual void hideHeaderWithoutAnimation(PlumoGameWallOfferVideo& /*cell*/) {}
};

class PlumoGameWallOfferVideo : public pf::View,
                                public PlumoGameWallOfferVideoWatchedDelegate,
                                public PlumoGameWallVideoManager {
public:
    using Offers = std::vector<std::shared_ptr<PlumoAppOffer>>;

    struct Options {
        bool shouldPlay = false;
        bool startMuted = false;
        int lo = 0, lu = 0, lx = 0;
        int numberOfWatchedOffers = 0;
        bool recreateState = false;
        bool disableVideo = false;
    };

    static std::shared_ptr<PlumoGameWallOfferVideo>
    create(const pf::Rect& frame, PlumoGameWallOfferVideoDelegate* delegate, const Options& options);
    ~PlumoGameWallOfferVideo() override;

    // Set once by the wall when its content is in place: layout moves animate only from then on.
    static bool gameWallContentReady();
    static void setGameWallContentReady(bool ready);
    // nullptr: the publisher again.
    static void setEventsForTests(PlumoGameWallOfferVideoEvents* events);

    PlumoGameWallOfferVideoDelegate* delegate() const { return m_delegate; }
    void setDelegate(PlumoGameWallOfferVideoDelegate* d) { m_delegate = d; }
    int numberOfRandomOffers() const { return m_randomOffersOnScreen; }
    int position() const { return m_position; }
    void setPosition(int p) { m_position = p; }
    bool isHeaderShown() const { return m_headerShown; }
    bool shouldAutoplay() const { return m_shouldAutoplay; }
    const std::shared_ptr<PlumoAppOffer>& primaryOffer() const { return m_primaryOffer; }
    const Offers& videoOffers() const { return m_videoOffers; }
    const Offers& moviesWatched() const { return m_moviesWatched; }
    const std::shared_ptr<PlumoAppOffer>& lastWatchedOffer() const { return m_lastWatchedOffer; }
    const std::vector<std::string>& impressions() const { return m_impressions; }
    bool isClosingGameWall() const { return m_closingGameWall; }
    bool tutorialIsShown() const { return m_tutorialIsShown; }
    void setTutorialIsShown(bool shown) { m_tutorialIsShown = shown; }
    int lo() const { return m_lo; }
    int lu() const { return m_lu; }
    int lx() const { return m_lx; }
    void setAppStoreOverlayIsActive(bool active) { m_appStoreOverlayIsShown = active; }
    void pausedAppEvent() { m_didPauseApp = true; }

    // Offers of watched rows that came into the scroll view's visible area, each once (until force);
    // none without rows.
    std::optional<Offers> getImpressions(const pf::ScrollView& scrollView, const pf::View& parentView, bool force);
    // An offer of the cell was tapped (also a watched row's delegate call).
    void downloadButtonClicked(const std::shared_ptr<PlumoAppOffer>& offer) override;
    void videoFrameClicked();
    void creativeClicked();
    void addOfferWatchedBannerForOffer(const std::shared_ptr<PlumoAppOffer>& offer, bool animate = true,
                                       bool enlarge = false);
    void toggleHeaderIsShown(bool shown, bool fromReplay = false);
    void hideHeader();
    void updateTitle();
    void stopVideoBeforeRemoving();
    // NO (and the keep-watching prompt) only while a rewarded new video plays that the user has not
    // been asked to keep watching; a cell that plays nothing never holds the wall.
    bool canCloseGameWall();

    // The wall's pause and resume requests (scrolling, visibility, its tutorial popup).
    void pauseVideo(bool pause, bool visible, bool becauseOfScrolling = false);
    void pauseVideo(bool pause);
    // Detaches the player on an interruption and attaches it again when the app is active.
    void recreateStreamPlayer(bool active);
    // A cross-promotion icon's offer plays in the cell.
    void injectXPromoOffer(const std::shared_ptr<PlumoAppOffer>& offer) { playBadgeClicked(offer); }
    void playBadgeClicked(const std::shared_ptr<PlumoAppOffer>& offer);
    void replayButtonClicked(const std::shared_ptr<PlumoAppOffer>& offer);
    // Targets of the cell's own buttons and overlays.
    void playVideoClicked(bool isNew = false);
    void playNewVideoClicked() { playVideoClicked(true); }
    void muteButtonClicked();
    void keepWatchingButtonClicked();
    void closeMovieClicked();
    void retryConnectionClicked();

    // The collapsed "Download games below" bar is up.
    bool isOverlaySmallNoMoreOffers() const;
    // Any overlay is up over the video.
    bool overlayCurrentlyShown() const;

    // The player's reports.
    void onDidPlayToEndTime() override;
    void onTimeJumped() override;
    void onFailedToPlayToEndTime() override;
    void onPlaybackStalled() override {}
    void onMisingItemURI() override;
    void onVideoErrorErrorStr(bool timeout, const std::string& errorStr) override;
    void onAudioDeviceChange() override;
    void onProgressUpdated() override;
    void onStatusReadyToPlay() override;
    void onStatusError() override;
    void onStatusRate(float rate) override;
    void onPlaybackLikelyToKeepUp(bool likely) override;
    void onPlaybackBufferEmpty(bool empty) override;
    void onItemStatusReadyToPlay() override;
    void onItemStatusError() override;

    bool hasOfferBeenWatched(const PlumoAppOffer& offer) const;
    bool wasOfferAlreadyWatched(const PlumoAppOffer& offer) const;
    // The offer of the model's last recorded watched row, looked up among the cell's offers.
    std::shared_ptr<PlumoAppOffer> getLastWatchedOffer() const;

    const std::shared_ptr<pf::View>& movieOfferView() const { return m_movieOfferView; }
    const std::shared_ptr<pf::View>& offerHeaderView() const { return m_offerHeaderView; }
    const std::shared_ptr<pf::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<pf::ImageView>& titleImageView() const { return m_titleImageView; }
    const std::shared_ptr<pf::View>& moviePlayerView() const { return m_moviePlayerView; }
    const std::shared_ptr<pf::View>& watchedView() const { return m_watchedView; }
    const std::shared_ptr<PlumoGameWallAVPlayerView>& streamPlayerView() const { return m_streamPlayerView; }
    const std::shared_ptr<PlumoRewardedVideoProgress>& progressBar() const { return m_progressBar; }
    const std::shared_ptr<pf::ActivityIndicatorView>& spinner() const { return m_spinner; }
    const std::shared_ptr<pf::Button>& muteButton() const { return m_muteButton; }
    const std::shared_ptr<pf::Button>& playButton() const { return m_playButton; }
    const std::shared_ptr<pf::View>& overlayNextRewardedVideo() const { return m_overlayNextRewardedVideo; }
    const std::shared_ptr<pf::View>& overlayViewReward() const { return m_overlayViewReward; }
    const std::shared_ptr<pf::View>& overlayViewKeepPlaying() const { return m_overlayViewKeepPlaying; }
    const std::shared_ptr<pf::View>& overlayVideoError() const { return m_overlayVideoError; }
    const std::shared_ptr<pf::View>& overlayPlayButton() const { return m_overlayPlayButton; }
    const std::shared_ptr<pf::View>& overlaySmallNoMoreOffers() const { return m_overlaySmallNoMoreOffers; }
    // A close button of the host's; the cell never makes one.
    void setCloseButton(std::shared_ptr<pf::Button> button);
    const std::shared_ptr<pf::Button>& closeButton() const { return m_closeButton; }
    // The end creative is in the player area and not hidden.
    bool isEndCreativeVisible() const;
    int retryCount() const { return m_retryCount; }
    static bool wasKeepWatchingShown();

protected:
    PlumoGameWallOfferVideo(const pf::Rect& frame, PlumoGameWallOfferVideoDelegate* delegate, const Options& options);
    // Built once shared: playback and the delegate's deferred calls hold the cell weakly.
    void didConstruct() override;
    friend class pf::View;

private:
    void build(const Options& options);
    void buildHeader();
    // Arabic and Korean put the currency symbol before the header's text.
    static bool symbolBeforeTitle();
    void handleShowPreviouslyWatchedOffers(bool recreate, bool hasVideoOffers);
    void handleNoUnwatchedOffersOnStart();
    void handleNoOffersToWatch();
    void growBy(double height);
    void scrollToVideoFrame();
    void renumberWatched();
    // Marks the offer as tapped in the cell's placement, then handles the tap.
    void clickWithOrigin(const std::shared_ptr<PlumoAppOffer>& offer, std::uint32_t origin);
    void moveVideoAreaBy(double dy);
    std::uint32_t rewardAmount() const;
    double bannerHeight() const;
    double headerShift() const;
    // Calls the delegate on the next turn of the run loop, when the cell is still there.
    void deferred(double delay, std::function<void(PlumoGameWallOfferVideoDelegate&)> call);

    // Playback.
    void prepareMovieAndPlay(bool play);
    void prepareAndAddStreamPlayerView();
    // Gives the player the video (a player is made on the first one); without a URL the player is
    // left without one, and the load time-out moves past the offer.
    void loadVideo(const std::optional<std::string>& url);
    void updateMoviePlayerStuff(bool force = false);
    void timeoutForMoviePlayerStuff();
    void fireTimeoutForMovieStuff();
    void cancelTimeoutForMoviePlayerStuff();
    void newPlayerItemReadyToPlay();
    void toggleTimeleftHidden(bool hide);
    void updateTimeLeft();
    void movieDidEnd();
    bool createAndShowRewardOverlayView();
    void updatePrimaryOfferAndVideoOffers();
    void timeoutPlayingVideo();
    void recoverFromTimeout();
    void handleShowingNoConnectionIfNoUri();
    void errorPlayingVideo();
    void retryPlayingAfterDelay(double seconds);
    // A pick (playBadgeClicked) or a replay of the offer: it becomes primary and loads.
    void startOffer(const std::shared_ptr<PlumoAppOffer>& offer, bool pick, bool isNew);
    void closeButtonSetTargetCloseOfferView(bool toCloseOfferView);
    void closeOfferView() {}
    void cancelAllPerformSelectorAfterDelay();
    void createAndShowSpinner();
    void hideSpinner();
    bool isPlayerPaused() const;
    float currentItemTimeLeft() const;
    float currentProgressPercent() const;
    bool doesCurrentItemHaveUri() const;
    // Counts the offer's watched video in the model (a rewarded one only).
    void addOfferToUserDefaultsIfNeeded(PlumoAppOffer& offer, bool rewarded);
    // The watched event with the whole percent played of the primary offer; at 0 only when evenAtZero.
    void sendWatchedProgress(bool evenAtZero = false);
    bool isNewVideoOffer(const std::shared_ptr<PlumoAppOffer>& offer) const;
    // Runs a named step of the cell after a delay, replacing a pending one of that name.
    void perform(const std::string& name, double delay, std::function<void()> step);
    void cancel(const std::string& name);
    // The wall's tutorial is still due: the video waits for it.
    static bool tutorialDue();

    // Overlays.
    void prepareForOverlayDisplay();
    void hideShownOverlays();
    void animateShowingOverlay(const std::shared_ptr<pf::View>& view);
    void animateHidingOverlay(const std::shared_ptr<pf::View>& view);
    void prepareOverlayNextRewardedVideo() { prepareOverlayNextRewardedVideoLastOffer(false); }
    void prepareOverlayNextRewardedVideoLastOffer(bool last);
    void showEndVideoCreativeViewAndNoMoreOffers(bool noMore, bool next = true);
    void handleNewRewardedVideoReady();
    void createAndShowNoOffersOverlay();
    void createAndShowSmallNoOffersOverlay();
    void showRewardOverlay(std::uint32_t amount);
    void createAndShowNoConnectionOverlay();
    void createAndShowPlayButton();
    void hidePlayButton();
    void movieWasInterrupted();
    void setKeepWatchingShown();
    void hideEndCreative();
    static bool isShown(const std::shared_ptr<pf::View>& view);

    PlumoGameWallOfferVideoDelegate* m_delegate;
    Offers m_videoOffers;
    Offers m_moviesWatched;
    std::shared_ptr<PlumoAppOffer> m_primaryOffer;
    std::shared_ptr<PlumoAppOffer> m_lastWatchedOffer;
    std::vector<std::string> m_impressions;
    int m_position = 0;
    int m_lo = 0, m_lu = 0, m_lx = 0;
    int m_numberOfFinalOffers = 0;
    int m_randomOffersOnScreen = 0;
    bool m_startMuted = false;
    bool m_disableOffers = false;
    bool m_xPromoIconsEnabled = false;
    bool m_shouldAutoplay = false;
    bool m_headerShown = false;
    bool m_closingGameWall = false;
    bool m_tutorialIsShown = false;
    bool m_appStoreOverlayIsShown = false;
    bool m_didPauseApp = false;
    bool m_videoVisible = false;
    bool m_playingFirst = false;
    bool m_recoverFromErrorState = false;
    bool m_shouldUnpause = false;
    bool m_didReplay = false;
    bool m_congratzAnimInProgress = false;
    int m_retryCount = 0;
    int m_progressCnt = 0;

    std::shared_ptr<pf::View> m_movieOfferView;
    std::shared_ptr<pf::View> m_offerHeaderView;
    std::shared_ptr<pf::Label> m_titleLabel;
    std::shared_ptr<pf::ImageView> m_titleImageView;
    std::shared_ptr<pf::View> m_moviePlayerView;
    std::shared_ptr<pf::View> m_watchedView;
    std::shared_ptr<PlumoGameWallAVPlayerView> m_streamPlayerView;
    std::shared_ptr<PlumoRewardedVideoProgress> m_progressBar;
    std::shared_ptr<pf::ActivityIndicatorView> m_spinner;
    std::shared_ptr<pf::Button> m_muteButton;
    std::shared_ptr<pf::Button> m_playButton;
    std::shared_ptr<pf::Button> m_closeButton;
    std::shared_ptr<pf::View> m_overlayNextRewardedVideo;
    std::shared_ptr<pf::View> m_overlayViewReward;
    std::shared_ptr<pf::View> m_overlayViewKeepPlaying;
    std::shared_ptr<pf::View> m_overlayVideoError;
    std::shared_ptr<pf::View> m_overlayPlayButton;
    std::shared_ptr<pf::View> m_overlaySmallNoMoreOffers;
    Options m_options;
    // The cell's action on the host's close button: the button outlives the cell.
    pf::Subscription m_closeButtonAction;
    pf::Subscriptions m_controlActions;
    std::map<std::string, pf::Subscription> m_steps;
    pf::Subscriptions m_delegateCalls;
    pf::Lifetime m_lifetime;
};

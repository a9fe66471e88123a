#pragma once
// The V2 game wall's video cell: a header "Watch and earn N" over the video area, and below it a
// column of rows for offers whose video was watched (newest on top). Built in one of four start
// states: new videos to play, a restored watched row, watched rows under the collapsed bar, or the
// "No new videos" panel. The container (the delegate, not owned) hears taps, impressions and every
// change of the cell's height. Main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/View.h"
#include "PlumoSdk/Publisher/GameWall/PlumoGameWallOfferVideoWatched.h"

namespace pf {
class ImageView;
class Label;
class ScrollView;
} // namespace pf
struct PlumoAppOffer;
class PlumoGameWallOfferVideo;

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

class PlumoGameWallOfferVideo : public pf::View, public PlumoGameWallOfferVideoWatchedDelegate {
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
    PlumoGameWallOfferVideo(const pf::Rect& frame, PlumoGameWallOfferVideoDelegate* delegate, const Options& options);
    ~PlumoGameWallOfferVideo() override;

    // Set once by the wall when its content is in place: layout moves animate only from then on.
    static bool gameWallContentReady();
    static void setGameWallContentReady(bool ready);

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
    void setTutorialIsShown(bool shown) { m_tutorialIsShown = shown; }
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

    // Requests of the wall that the player serves; they change nothing until it is in the cell.
    void pauseVideo(bool /*pause*/, bool visible, bool /*becauseOfScrolling*/ = false) { m_videoVisible = visible; }
    void pauseVideo(bool /*pause*/) {}
    void recreateStreamPlayer(bool /*active*/) {}
    void injectXPromoOffer(const std::shared_ptr<PlumoAppOffer>& /*offer*/) {}
    // The collapsed bar; false until the overlays are in the cell.
    bool isOverlaySmallNoMoreOffers() const { return false; }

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
    // The end creative overlay's visibility; false until the overlays are built.
    bool isEndCreativeVisible() const { return m_endCreativeVisible; }

private:
    void build(const Options& options);
    void buildHeader();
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

    // Playback and overlays hang on these; they do nothing until the player is in the cell.
    void prepareMovieAndPlay(bool /*play*/) {}
    void updateMoviePlayerStuff(bool /*force*/ = false) {}
    void cancelTimeoutForMoviePlayerStuff() {}
    void timeoutForMoviePlayerStuff() {}
    void prepareOverlayNextRewardedVideo() {}
    void prepareForOverlayDisplay() {}
    bool isPlayerPaused() const { return true; }
    bool wasKeepWatchingShown() const { return false; }
    void closeMovieClicked() {}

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
    bool m_endCreativeVisible = false;
    bool m_recoverFromErrorState = false;
    int m_retryCount = 0;

    std::shared_ptr<pf::View> m_movieOfferView;
    std::shared_ptr<pf::View> m_offerHeaderView;
    std::shared_ptr<pf::Label> m_titleLabel;
    std::shared_ptr<pf::ImageView> m_titleImageView;
    std::shared_ptr<pf::View> m_moviePlayerView;
    std::shared_ptr<pf::View> m_watchedView;
};

#pragma once
// Plays one video inside a view its owner provides: a VAST ad (bytes or a URL, parsed into a model)
// or a gallery video (ready-made media files and tracking). It picks the media file, makes the
// platform player, tells its delegate when it is ready, starts playback when told and then tracks
// it: impressions and "start" once, one quartile per tick, "complete", "pause", "resume", "close";
// a stalled or failed playback and a load that does not finish in time are reported through
// vastErrorError. It also shows SRT subtitles and lays its screen elements (tap button, play symbol,
// spinner, control bar) over the owner's view. Owned by its creator, which calls close() once before
// dropping it. Main thread; the steps that the control bar and the notices can interleave hold one
// recursive lock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Platform/Core/Error.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Net/Reachability.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTModel.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastPlatformPlayer.h"

namespace pf {
class View;
class Button;
class Control;
class ImageView;
class ActivityIndicatorView;
class Label;
} // namespace pf

class Y4AsyncHttpRequest;
class Y4VASTControls;
class Y4VASTEventProcessor;
class Y4VastMoviePlayerDelegate;
class Y4VideoContainer;

// A VAST source: the response's bytes or the URL to fetch it from.
using Y4VastSource = std::variant<std::vector<std::uint8_t>, std::string>;

// One SRT cue.
struct Y4VastSubtitleCue {
    std::string index;
    double start = 0;
    double end = 0;
    std::string text;
};

class Y4VastMoviePlayer : public std::enable_shared_from_this<Y4VastMoviePlayer> {
public:
    static constexpr double kLoadTimeout = 15;
    static constexpr double kPlaybackTick = 0.25;
    static constexpr int kDefaultHangTestSeconds = 10;
    static constexpr double kSubtitleRefresh = 1.0;
    // What a subtitle track may hold: no screen shows more, and the refresh filters every cue once a
    // second. Past these the rest of a track, or of a cue, is dropped (one log line a track). A film's
    // track holds about 100 KB in 1,500 cues of two lines of 42 characters.
    static constexpr std::size_t kMaxSubtitleFileBytes = 1024 * 1024;
    static constexpr std::size_t kMaxSubtitleCues = 10'000;
    static constexpr std::size_t kMaxSubtitleCueBytes = 400;
    static constexpr int kMaxSubtitleCueLines = 6;

    static std::shared_ptr<Y4VastMoviePlayer>
    initWithDelegateWithViewControllerWithData(std::weak_ptr<Y4VastMoviePlayerDelegate> delegate,
                                               const void* viewController, std::optional<Y4VastSource> data);
    ~Y4VastMoviePlayer();

    // How platform players are made; the default makes the platform's own.
    static void setPlatformPlayerFactory(Y4VastPlatformPlayer::Factory factory);
    static std::shared_ptr<Y4VastPlatformPlayer> makePlatformPlayer(const std::optional<std::string>& url);

    // Content.
    void updateContent(const Y4VastSource& source);
    void updateContentUsingMediaFilesImpressionsTrackingEvents(const std::vector<Y4QXVASTMediaFile>& mediaFiles,
                                                               const std::vector<Y4QXVASTUrlWithId>& impressions,
                                                               const Y4QXVASTTrackingEvents& trackingEvents);
    void loadVideoUsingSource(const Y4VastSource& source);
    void loadVideoUsingMediaFilesImpressionsTrackingEvents(const std::vector<Y4QXVASTMediaFile>& mediaFiles,
                                                           const std::vector<Y4QXVASTUrlWithId>& impressions,
                                                           const Y4QXVASTTrackingEvents& trackingEvents);
    void parseVAST(const std::vector<std::uint8_t>& data);
    // The platform web view's User-Agent (read once per process, from the first ask); until it is
    // known, the app's own. Tracking waits for it instead (Y4VASTEventProcessor::useWebViewUserAgent).
    static std::string getUserAgent();

    // Playback.
    void playVideoContent();
    void pauseClicked();
    void resumeClicked();
    void handlePauseState();
    void handleResumeState();
    bool isPlaying() const { return m_isPlaying; }
    bool hasStarted() const { return m_hasPlayerStarted; }
    void videoStartedPlaying();
    void updatePlayedSeconds();
    void addObserversAvPlayer();
    void removeObservers();
    void moviePlayBackDidFinish(const std::optional<pf::Error>& error);
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void processNotificationResignActive();
    void setupReachability();
    void startVideoLoadTimeoutTimer();
    void stopVideoLoadTimeoutTimer();
    void videoLoadTimerFired();
    void startPlaybackTimer();
    void stopPlaybackTimer();
    void killTimers();
    void close();

    // Screen.
    void addPlayer();
    void prepareVideo();
    void updateElementLayouts();
    void clearScreen();
    // What an owner does before close(): pause, and take the language list with its shade, the bar,
    // the tap button and the picture out of their views.
    void removeOwnerViews();
    void showActivityIndicator();
    void hideActivityIndicator();
    void screenTapped();
    void setFullscreen(bool fullscreen);
    void eventFullScreenEnabled();

    // Subtitles.
    void fetchSubtitles(const std::string& url);
    void gotSubtitlesFromCDN(Y4AsyncHttpRequest& request);
    void openWithSRTStringCompletionFailure(const std::string& srt, const std::function<void(bool)>& completion,
                                            const std::function<void(const pf::Error&)>& failure);
    void parseStringParsed(const std::string& srt,
                           const std::function<void(bool, const std::optional<pf::Error>&)>& parsed);
    static double timeFromString(const std::string& text);
    void searchAndShowSubtitle();
    // Shows the cue that covers the position (seconds); the label is set only when that cue changes.
    void showSubtitleAt(double position);
    void invalidateSubtitleTimer();
    void showSubtitles(bool show);
    void showSubtitles() { showSubtitles(true); }
    void hideSubtitles() { showSubtitles(false); }
    void updateLabelConstraints(double offset);
    void updateLabelConstraints();
    void setSubtitles(const std::optional<std::string>& languageKey);
    void eventForSubtitles(bool on);

    // Properties.
    bool controlsHidden() const { return m_controlsHidden; }
    void setControlsHidden(bool v) { m_controlsHidden = v; }
    bool isSeeking() const { return m_isSeeking; }
    void setIsSeeking(bool v) { m_isSeeking = v; }
    bool isPlayingAd() const { return m_isPlayingAd; }
    void setIsPlayingAd(bool v) { m_isPlayingAd = v; }
    // Kept for owners; the player itself neither reads nor uses these two.
    bool allowRotation() const { return m_allowRotation; }
    void setAllowRotation(bool v) { m_allowRotation = v; }
    // The control that takes an owner's taps (our stand-in for a tap recogniser).
    const std::shared_ptr<pf::Control>& touchGestureRecognizer() const { return m_touchGestureRecognizer; }
    void setTouchGestureRecognizer(std::shared_ptr<pf::Control> v) { m_touchGestureRecognizer = std::move(v); }
    // The plain setters below change the fields only; nothing is laid out or restarted.
    bool isLoadCalled() const { return m_isLoadCalled; }
    void setIsLoadCalled(bool v) { m_isLoadCalled = v; }
    bool enableControls() const { return m_enableControls; }
    void setEnableControls(bool v) { m_enableControls = v; }
    bool isFullscreen() const { return m_isFullscreen; }
    void setIsFullscreen(bool v) { m_isFullscreen = v; }
    bool blockVideoPlay() const { return m_blockVideoPlay; }
    void setBlockVideoPlay(bool v) { m_blockVideoPlay = v; }
    bool networkCurrentlyReachable() const { return m_networkCurrentlyReachable.load(); }
    void setNetworkCurrentlyReachable(bool v) { m_networkCurrentlyReachable.store(v); }
    bool disabledAutoplay() const { return m_disabledAutoplay; }
    void setDisabledAutoplay(bool v) { m_disabledAutoplay = v; }
    bool usePercentageToEnableClick() const { return m_usePercentageToEnableClick; }
    void setUsePercentageToEnableClick(bool v) { m_usePercentageToEnableClick = v; }
    int percentageToEnableClick() const { return m_percentageToEnableClick; }
    void setPercentageToEnableClick(int v) { m_percentageToEnableClick = v; }
    int videoHangTestDurationSeconds() const { return m_videoHangTestDurationSeconds; }
    void setVideoHangTestDurationSeconds(int v) { m_videoHangTestDurationSeconds = v; }
    bool disableUserAgentOverride() const { return m_disableUserAgentOverride; }
    void setDisableUserAgentOverride(bool v) { m_disableUserAgentOverride = v; }
    const std::shared_ptr<Y4VastPlatformPlayer>& avPlayer() const { return m_avPlayer; }
    void setAvPlayer(std::shared_ptr<Y4VastPlatformPlayer> v) { m_avPlayer = std::move(v); }
    const std::shared_ptr<pf::View>& avPlayerLayer() const { return m_avPlayerLayer; }
    void setAvPlayerLayer(std::shared_ptr<pf::View> v) { m_avPlayerLayer = std::move(v); }
    std::shared_ptr<pf::View> playerView() const { return m_playerView.lock(); }
    void setPlayerView(const std::shared_ptr<pf::View>& view) { m_playerView = view; }
    std::shared_ptr<Y4VastMoviePlayerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<Y4VastMoviePlayerDelegate> d) { m_delegate = std::move(d); }
    const std::optional<std::string>& clickThrough() const { return m_clickThrough; }
    void setClickThrough(std::optional<std::string> v) { m_clickThrough = std::move(v); }
    const std::shared_ptr<Y4VASTControls>& controls() const { return m_controls; }
    void setControls(std::shared_ptr<Y4VASTControls> v) { m_controls = std::move(v); }
    const std::shared_ptr<pf::Button>& screenTapButton() const { return m_screenTapButton; }
    void setScreenTapButton(std::shared_ptr<pf::Button> v) { m_screenTapButton = std::move(v); }
    const std::shared_ptr<pf::ActivityIndicatorView>& activityIndicator() const { return m_activityIndicator; }
    void setActivityIndicator(std::shared_ptr<pf::ActivityIndicatorView> v) { m_activityIndicator = std::move(v); }
    const std::shared_ptr<pf::ImageView>& playImageView() const { return m_playImageView; }
    void setPlayImageView(std::shared_ptr<pf::ImageView> v) { m_playImageView = std::move(v); }
    const std::shared_ptr<pf::Label>& subtitleLabel() const { return m_subtitleLabel; }
    void setSubtitleLabel(std::shared_ptr<pf::Label> v) {
        m_subtitleLabel = std::move(v);
        m_shownSubtitle.reset();
    }
    const std::map<std::string, std::string>& subtitlesDict() const { return m_subtitlesDict; }
    void setSubtitlesDict(std::map<std::string, std::string> v) { m_subtitlesDict = std::move(v); }
    // The gallery video's chosen subtitle language (its video container's only field read here).
    // The gallery record being played (none for ads): its chosen language is preselected, and it is
    // the subject of the player's analytics calls.
    const std::shared_ptr<Y4VideoContainer>& videoContainer() const { return m_videoContainer; }
    void setVideoContainer(std::shared_ptr<Y4VideoContainer> v) { m_videoContainer = std::move(v); }
    std::optional<std::string> selectedSubtitle() const;
    const std::optional<Y4QXVASTMediaFile>& mediaFile() const { return m_mediaFile; }
    void setMediaFile(std::optional<Y4QXVASTMediaFile> v) { m_mediaFile = std::move(v); }
    const std::shared_ptr<Y4VASTEventProcessor>& eventProcessor() const { return m_eventProcessor; }
    void setEventProcessor(std::shared_ptr<Y4VASTEventProcessor> v) { m_eventProcessor = std::move(v); }
    // The hang test's recent positions, tenths of a second.
    const std::vector<int>& videoHangTest() const { return m_videoHangTest; }
    void setVideoHangTest(std::vector<int> v) { m_videoHangTest = std::move(v); }
    // The subtitle download in flight.
    const std::shared_ptr<Y4AsyncHttpRequest>& req() const { return m_req; }
    void setReq(std::shared_ptr<Y4AsyncHttpRequest> v) { m_req = std::move(v); }
    const std::map<std::string, Y4VastSubtitleCue>& subtitlesParts() const { return m_subtitlesParts; }
    void setSubtitlesParts(std::map<std::string, Y4VastSubtitleCue> v) {
        m_subtitlesParts = std::move(v);
        m_shownSubtitle.reset();
    }
    // Stored only; updateLabelConstraints with an offset also places the label.
    double controlsOffset() const { return m_controlsOffset; }
    void setControlsOffset(double v) { m_controlsOffset = v; }
    double movieDuration() const { return m_movieDuration; }
    double playedSeconds() const { return m_playedSeconds; }
    float currentPlayedPercentage() const { return m_currentPlayedPercentage; }
    int currentQuartile() const { return m_currentQuartile; }
    bool vastReady() const { return m_vastReady; }
    bool isPlaybackTimerRunning() const;
    bool isVideoLoadTimeoutRunning() const;
    bool isSubtitleTimerRunning() const;
    // Bottom distance of the subtitle label from the player view's bottom edge.
    double subtitleBottomDistance() const { return m_subtitleBottom; }
    // The label's placement rules as visual-format texts; "controlsHeight" is subtitleBottomDistance().
    const std::vector<std::string>& verticalConstraints() const { return m_verticalConstraints; }
    void setVerticalConstraints(std::vector<std::string> v) { m_verticalConstraints = std::move(v); }
    const std::vector<std::string>& horizontalConstraints() const { return m_horizontalConstraints; }
    void setHorizontalConstraints(std::vector<std::string> v) { m_horizontalConstraints = std::move(v); }
    const pf::Subscription& subtitleTimer() const { return m_subtitleTimer; }
    // A timer given in place of the running one stops that one.
    void setSubtitleTimer(pf::Subscription timer) { m_subtitleTimer = std::move(timer); }

private:
    Y4VastMoviePlayer() = default;
    void reportError(int code);
    // The ad did not play: the report, then the Error URLs of its whole chain, once per content.
    void failPlayback(int code);
    // The platform could not open the item (refused protocol, missing file, no server): a failure at once.
    void itemFailed();
    bool delegateTakesErrors() const;
    void adoptModel(const std::shared_ptr<Y4QXVASTModel>& model);
    void createPlatformPlayer(const std::vector<Y4QXVASTMediaFile>& files, double width, double height);
    void finishLoad();
    void observeStatus(Y4VastPlatformPlayer::Status status);
    void observeRate(double rate);
    int hangWindow() const;

    std::vector<Y4QXVASTUrlWithId> m_clickTracking;
    std::vector<Y4QXVASTUrlWithId> m_vastErrors;
    bool m_vastErrorsSent = false;
    // The current item failed to open; its later rate changes are not a start.
    bool m_itemFailed = false;
    std::vector<Y4QXVASTUrlWithId> m_impressions;
    pf::Subscription m_playbackTimer;
    pf::Subscription m_videoLoadTimeoutTimer;
    double m_movieDuration = 0;
    double m_playedSeconds = 0;
    float m_currentPlayedPercentage = 0;
    bool m_isPlaying = false;
    bool m_hasPlayerStarted = false;
    bool m_pauseAftetBecameActive = false;
    bool m_vastReady = false;
    int m_currentQuartile = 0;
    std::optional<Y4VastSource> m_videoData;

    bool m_controlsHidden = false;
    bool m_isSeeking = false;
    bool m_isPlayingAd = false;
    bool m_allowRotation = false;
    bool m_isLoadCalled = false;
    bool m_enableControls = false;
    bool m_isFullscreen = false;
    bool m_blockVideoPlay = false;
    std::atomic<bool> m_networkCurrentlyReachable{false};
    bool m_disabledAutoplay = false;
    bool m_usePercentageToEnableClick = false;
    bool m_disableUserAgentOverride = false;
    std::shared_ptr<Y4VastPlatformPlayer> m_avPlayer;
    std::shared_ptr<pf::View> m_avPlayerLayer;
    std::weak_ptr<pf::View> m_playerView;
    std::weak_ptr<Y4VastMoviePlayerDelegate> m_delegate;
    std::optional<std::string> m_clickThrough;
    std::shared_ptr<Y4VASTControls> m_controls;
    std::shared_ptr<pf::Button> m_screenTapButton;
    std::shared_ptr<pf::ActivityIndicatorView> m_activityIndicator;
    std::map<std::string, std::string> m_subtitlesDict;
    std::shared_ptr<Y4VideoContainer> m_videoContainer;
    std::shared_ptr<pf::ImageView> m_playImageView;
    int m_percentageToEnableClick = 0;
    int m_videoHangTestDurationSeconds = 0;
    std::optional<Y4QXVASTMediaFile> m_mediaFile;
    std::shared_ptr<pf::Control> m_touchGestureRecognizer;
    std::shared_ptr<Y4VASTEventProcessor> m_eventProcessor;
    std::vector<int> m_videoHangTest;
    std::shared_ptr<Y4AsyncHttpRequest> m_req;
    std::shared_ptr<pf::Label> m_subtitleLabel;
    double m_controlsOffset = 0;
    double m_subtitleBottom = 0;
    std::vector<std::string> m_verticalConstraints;
    std::vector<std::string> m_horizontalConstraints;
    std::map<std::string, Y4VastSubtitleCue> m_subtitlesParts;
    // The cue the label shows (null: none) since the table or the label was last set; unset before the
    // first refresh.
    std::optional<const Y4VastSubtitleCue*> m_shownSubtitle;
    pf::Size m_subtitlePlacedIn; // the player's view's size when the label was last placed
    pf::Subscription m_subtitleTimer;
    pf::Subscription m_reachabilityForVAST;
    pf::Subscriptions m_appObservers;
    pf::Subscription m_screenTapAction;

    mutable std::recursive_mutex m_lock;
};

/*
 * Runs one server-to-server video or playable ad from request to close. requestAd gets a template
 * page, the script interface runs it, and the ad data that comes back goes either to the VAST
 * movie player or, for a non-video clip, to a playable interstitial. For video, displayAd builds
 * the views and vastReady presents them and starts playback; player events are passed on to the
 * template's script as function calls, while the enable and disable methods show or hide the
 * buttons. Closing a presented clip dismisses its container, frees what the clip holds and then
 * tells the owner. Callbacks can run owner code, so many of them hold a strong reference to the
 * clip while they work.
 */
#include "Y4Ads/Classes/S2S/Y4VideoClip.h"

#include <cstdio>

#include <nlohmann/json.hpp>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Window.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"
#include "Y4Ads/Classes/Mediation/Y4FingerprintUtil.h"
#include "Y4Ads/Classes/RichMedia/MRAID/Y4QXMRAIDSupport.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTControls.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VastMoviePlayer.h"
#include "Y4Ads/Classes/S2S/Y4InterstitialAdsS2S.h"
#include "Y4Ads/Classes/S2S/Y4S2SConfig.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"

namespace {
constexpr const char* kOrientationChanged = pf::Application::kDidChangeStatusBarOrientationNotification;
} // namespace

void Y4PlayerContainerView::viewDidLoad() {
    pf::ViewController::viewDidLoad();
    pf::Application::shared().attemptRotationToDeviceOrientation();
}

void Y4VideoClip::log(const std::string& line) {
    Y4AdLogSystem::logInfo("== Y4VideoClip == " + line);
}

std::shared_ptr<pf::Image> Y4VideoClip::image(const std::string& name) {
    // Without the resource bundle there is no image at all, and callers pass that null straight on
    // to the button or image view.
    const std::string bundle = pf::Sandbox::pathForResource("Y4VideosResources", "bundle");
    if (bundle.empty())
        return nullptr;
    return pf::Image::fromFile(pf::joinPath(bundle, name));
}

std::shared_ptr<Y4VideoClip> Y4VideoClip::initVideoClipForTypeParams(const std::string& type,
                                                                     const std::optional<std::string>& params) {
    // The clip must already belong to a shared_ptr before the steps below: setupS2STemplate and
    // initPlayer call shared_from_this, which throws when no shared_ptr owns the object. This is
    // why the wiring is done here and not in a constructor.
    auto clip = std::make_shared<Y4VideoClip>();
    clip->m_clipType = type;
    clip->m_s2sInterface = std::make_shared<Y4S2SInterface>();
    clip->m_s2sInterface->setDelegate(std::weak_ptr<Y4S2SInterfaceDelegate>(clip));
    clip->m_s2sInterface->setAdRect(pf::Screen::main().bounds());
    // A clip's template has no time limit.
    clip->m_s2sInterface->setJsExecuteTimerDisabled(true);
    clip->setupS2STemplate(params);
    // Has to follow setupS2STemplate, which splits the parameter string. For "acme:2:x:y" the
    // provider is "acme", the version is "2", and only the remainder "x:y" reaches the script
    // interface.
    clip->m_s2sInterface->setS2sParams(clip->m_s2sTemplate->params());
    clip->initPlayer();
    log("created for " + type);
    return clip;
}

Y4VideoClip::~Y4VideoClip() {
    // cleanUp also runs from here, so it must not call shared_from_this, nor call anything that
    // does: by this point no shared_ptr owns the clip and the call would throw.
    cleanUp();
}

void Y4VideoClip::setupS2STemplate(const std::optional<std::string>& params) {
    // A template being replaced loses its delegate first and its download second, so a late answer
    // from it cannot be taken for the new one's.
    if (m_s2sTemplate) {
        m_s2sTemplate->setDelegate({});
        m_s2sTemplate->cancelLoading();
    }
    const auto p = Y4S2SParams::split(params);
    m_s2sTemplate = Y4S2STemplate::initWithTypeProviderVersionParamsDelegate(
        m_clipType, p.provider, p.version, p.params, std::weak_ptr<Y4S2STemplateDelegate>(shared_from_this()));
}

void Y4VideoClip::initPlayer() {
    m_player = Y4VastMoviePlayer::initWithDelegateWithViewControllerWithData(
        std::weak_ptr<Y4VastMoviePlayerDelegate>(shared_from_this()), nullptr, std::nullopt);
    m_player->setIsPlayingAd(true);
    // Autoplay stays off until replayButtonPressed or the "start" event turns it on, and
    // vastVideoDidFinish turns it off again. Taps on the video are likewise disabled until
    // enableClick.
    m_player->setDisabledAutoplay(true);
    if (m_player->screenTapButton())
        m_player->screenTapButton()->setEnabled(false);
    long seconds = 0;
    // The hang test duration comes from the server's ad attributes. A missing key, a value that
    // gives no int, zero and a negative number all end up as 10 seconds; a value of 25 is used as
    // it is.
    if (auto grid = Y4AppsGrid::sharedAppsGrid())
        if (auto ad = grid->adAttributes(); ad && ad->is_object())
            if (auto v = ad->find("vHTDS"); v != ad->end())
                seconds = pf::integerFromJson<int>(*v).value_or(0);
    m_player->setVideoHangTestDurationSeconds(seconds > 0 ? int(seconds) : 10);
}

void Y4VideoClip::setIsRewardedClip(bool rewarded) {
    m_isRewardedType = true;
    if (m_s2sInterface)
        m_s2sInterface->setIsRewardedClip(rewarded);
}

// Refused only while a clip is playing, a state vastReady enters and a close, a player error or a
// failed ad leaves. A result of true does not mean an ad was found: that is reported later through
// the owner's videoClipReady or videoClipFailedWithError.
bool Y4VideoClip::requestAd() {
    if (m_isPlaying)
        return false;
    auto& center = pf::NotificationCenter::defaultCenter();
    // The observer holds the clip weakly, so being registered does not keep it alive. cleanUp ends
    // the observation, guided by m_observingOrientation.
    std::weak_ptr<Y4VideoClip> weak = weak_from_this();
    m_orientationObserver = center.observe(kOrientationChanged, nullptr, [weak](const pf::Notification& n) {
        if (auto self = weak.lock())
            self->deviceOrientationDidChangeNotification(n);
    });
    m_observingOrientation = true;
    // What the previous ad left behind is reset before the template is requested, because
    // requestTemplate can answer within the call: a page kept on the device arrives in
    // templateRetrieved at once, and a bad provider or version leads straight to noTemplatesFound.
    // Resetting afterwards could wipe the new ad's data.
    m_clipData.reset();
    m_appstoreClickUrl.reset();
    m_hasFinished = false;
    m_isPlaying = false;
    m_closeVideoAfterResume = false;
    log("requestAd");
    if (m_s2sTemplate)
        m_s2sTemplate->requestTemplate();
    return true;
}

bool Y4VideoClip::displayAd() {
    // A playable brings its own screen, so none of the player views below are built for it.
    if (m_playableInterstitial)
        return m_playableInterstitial->displayAd();
    log("displayAd");
    auto parent = delegate() ? delegate()->applicationViewController() : nullptr;
    m_playerView = pf::View::make<pf::View>();
    m_playerView->setBackgroundColor(pf::Color{1, 1, 1, 1});
    m_playerContainer = pf::ViewController::make<Y4PlayerContainerView>();
    m_playerContainer->view()->setFrame(parent ? parent->view()->frame() : pf::Rect{});
    m_playerContainer->view()->setBackgroundColor(pf::Color{0, 0, 0, 1});
    // Added before the buttons and the counter, which therefore lie above the video.
    m_playerContainer->view()->addSubview(m_playerView);

    std::weak_ptr<Y4VideoClip> weak = weak_from_this();
    // Each button starts hidden and is revealed by its enable method. The action is a member
    // function pointer run through a weak reference, so a button that outlives the clip does
    // nothing when touched.
    auto makeButton = [&](const std::string& imageName, void (Y4VideoClip::*action)()) {
        auto button = pf::Button::custom();
        button->setImage(image(imageName));
        button->setHidden(true);
        m_buttonActions += button->addAction(pf::ControlEvent::TouchDown, [weak, action] {
            if (auto self = weak.lock())
                ((*self).*action)();
        });
        m_playerContainer->view()->addSubview(button);
        return button;
    };
    m_closeBtn = makeButton("Images/Y4_btn_close.png", &Y4VideoClip::closeButtonPressed);
    m_replayBtn = makeButton("Images/Y4_btn_reload.png", &Y4VideoClip::replayButtonPressed);
    m_muteBtn = makeButton("Images/Y4_btn_sound_on.png", &Y4VideoClip::muteButtonPressed);

    m_counterCircleImageView = pf::View::make<pf::ImageView>(image("Images/Y4_counter_circle.png"));
    m_playerContainer->view()->addSubview(m_counterCircleImageView);
    m_adCountdownLabel = pf::View::make<pf::Label>();
    m_adCountdownLabel->setFont(pf::Font::systemFont(pf::Device::isPad() ? 28 : 14));
    m_adCountdownLabel->setTextColor(pf::Color{1, 1, 1, 1});
    m_adCountdownLabel->setTextAlignment(pf::TextAlignment::Center);
    m_counterCircleImageView->addSubview(m_adCountdownLabel);

    // processClip parsed this text to learn whether the ad is usable; here the player gets it
    // again, now that the container exists. vastReady ignores any call that comes before the
    // container is made.
    if (m_clipData)
        m_player->updateContent(std::vector<std::uint8_t>(m_clipData->begin(), m_clipData->end()));
    m_player->showActivityIndicator();
    setConstraints();
    return true;
}

// Scales a button with the screen, whichever way it is turned, and yields the smaller of two
// sizes: 96 per 900 of the short side or 96 per 1350 of the long side. The two agree at a ratio of
// 2/3. For 768 by 1024 the ratio is 0.75, so the long side counts: 96 * 1024 / 1350 gives 72. For
// 320 by 568 the short side counts: 96 * 320 / 900 gives 34. An empty size returns 0 before the
// division.
int Y4VideoClip::buttonSide(pf::Size size) {
    const double w = std::min(int(size.width), int(size.height));
    const double h = std::max(int(size.width), int(size.height));
    if (h <= 0)
        return 0;
    return w / h > 0.6666667 ? int(96 * h / 1350) : int(96 * w / 900);
}

// Places everything by hand from the container's current bounds, with a margin of 10 to the edges.
// On a 320 by 568 screen a button side is 34, so the close button starts at x = 320 - 10 - 34 =
// 276. It runs from displayAd and again from vastReady, so it must bear being repeated.
void Y4VideoClip::setConstraints() {
    if (!m_playerContainer)
        return;
    auto root = m_playerContainer->view();
    const pf::Rect b = root->bounds();
    const double W = b.width(), H = b.height();
    const double S = buttonSide(b.size);
    m_playerView->setFrame({0, 0, W, H});
    m_closeBtn->setFrame({W - 10 - S, 10, S, S});
    m_replayBtn->setFrame({10, 10, S, S});
    m_muteBtn->setFrame({10, H - 10 - S, S, S});
    m_counterCircleImageView->setFrame({W - 10 - S, H - 10 - S, S, S});
    m_adCountdownLabel->setFrame({0, 0, S, S});
    m_player->setPlayerView(m_playerView);
    m_player->addPlayer();
    if (m_player->avPlayerLayer())
        m_player->avPlayerLayer()->setFrame(m_playerView->frame());
}

void Y4VideoClip::deviceOrientationDidChangeNotification(const pf::Notification&) {
    updateLayouts();
}

void Y4VideoClip::updateLayouts() {
    if (!m_playerContainer || !m_playerView)
        return;
    auto root = m_playerContainer->view();
    if (y4qx::systemVersionBelow("7.0")) {
        // On these older systems the layout waits for the next turn of the main loop. The view is
        // held weakly because the clip may be closed, and the view gone, before that turn comes.
        std::weak_ptr<pf::View> weakRoot = root;
        pf::RunLoop::main().post([weakRoot] {
            if (auto r = weakRoot.lock())
                r->layoutIfNeeded();
        });
    } else {
        root->setNeedsLayout();
        root->layoutIfNeeded();
    }
    pf::Rect frame = m_playerView->frame();
    // The frame may still have the shape of the previous orientation, so its sides are sorted and
    // assigned anew: 320 by 568 under orientation 3 or 4 becomes 568 by 320, and under the others
    // it stays 320 by 568. The origin is left alone.
    const double small = std::min(frame.width(), frame.height()), large = std::max(frame.width(), frame.height());
    const int orientation = pf::Application::shared().statusBarOrientation();
    const bool landscape = orientation == 3 || orientation == 4;
    frame.size = landscape ? pf::Size{large, small} : pf::Size{small, large};
    if (auto view = m_player->playerView())
        view->setFrame(frame);
    if (m_player->avPlayerLayer())
        m_player->avPlayerLayer()->setFrame(frame);
    if (auto view = m_player->playerView())
        view->layoutSubviews();
}

void Y4VideoClip::addFingerprint(int index) {
    Y4S2SConfig::placeFingerprint(m_fingerprintView, index, m_isRewardedType ? 3 : 2);
}

// Ends a presented clip. When the container was never presented, or is already gone, this only
// clears the playing state and removes the controls: nothing is freed and the owner does not hear
// videoClipClosed. Callers that need the owner to know must report it themselves, as
// vastErrorError does.
void Y4VideoClip::closeVideoClipAnimated(bool animated) {
    auto keep = shared_from_this();
    log("closeVideoClipAnimated");
    m_isPlaying = false;
    // The controls go at once and not with the container, so none can be pressed while the
    // dismissal is animated.
    for (const auto& view : std::vector<std::shared_ptr<pf::View>>{m_adCountdownLabel, m_counterCircleImageView,
                                                                   m_closeBtn, m_muteBtn, m_replayBtn})
        if (view)
            view->removeFromSuperview();
    auto presenter = m_playerContainer ? m_playerContainer->presentingViewController() : nullptr;
    if (!presenter)
        return;
    // Through the presenter, so the container goes even while it still shows the end card; a second
    // close during that dismissal is dropped.
    presenter->dismissViewControllerAnimated(animated, [keep] {
        // The order matters here. The web view is released while the interface still exists, since
        // cleanUp drops it; the owner is told last, when the clip holds nothing more, so it may
        // let go of the clip in its callback. The captured reference keeps the clip alive until
        // then.
        if (keep->m_s2sInterface)
            keep->m_s2sInterface->releaseScriptWebView();
        auto owner = keep->delegate();
        keep->cleanUp();
        if (owner)
            owner->videoClipClosed();
    });
}

void Y4VideoClip::cancelLoading() {
    if (m_s2sTemplate)
        m_s2sTemplate->cancelLoading();
    if (m_s2sInterface)
        m_s2sInterface->cancelLoading();
}

// Can be run repeatedly: each part is checked before use and reset afterwards, so the destructor
// finds nothing left to do after a normal close. A new helper object that reports back to the clip
// needs the same treatment here.
void Y4VideoClip::cleanUp() {
    log("clean up");
    if (m_observingOrientation) {
        m_orientationObserver.cancel();
        m_observingOrientation = false;
    }
    // Drops the pending browser release and the delayed closes, so that none of them acts on a
    // clip already taken apart.
    m_delayedCalls.cancelAll();
    cancelLoading();
    if (m_player) {
        m_player->removeOwnerViews();
        m_player->close();
        m_player->setDelegate({});
        m_player.reset();
    }
    if (m_playableInterstitial) {
        // The playable, the end card and the browser are given the plain this pointer as delegate.
        // It must be cleared before the reference is dropped, because such an object may live on
        // elsewhere and would then call a destroyed clip.
        m_playableInterstitial->setDelegate(nullptr);
        m_playableInterstitial.reset();
    }
    if (m_fingerprintView) {
        m_fingerprintView->removeFromSuperview();
        m_fingerprintView.reset();
    }
    if (m_mraidController) {
        m_mraidController->setDelegate(nullptr);
        m_mraidController.reset();
    }
    if (m_browser) {
        m_browser->setDelegate(nullptr);
        m_browser.reset();
    }
    if (m_s2sTemplate) {
        m_s2sTemplate->setDelegate({});
        m_s2sTemplate.reset();
    }
    if (m_s2sInterface) {
        m_s2sInterface->setDelegate({});
        m_s2sInterface.reset();
    }
    m_clipData.reset();
    m_appstoreClickUrl.reset();
    m_playerContainer.reset();
    m_adCountdownLabel.reset();
    m_closeBtn.reset();
    m_replayBtn.reset();
    m_muteBtn.reset();
    m_counterCircleImageView.reset();
    m_playerView.reset();
}

void Y4VideoClip::reportFailure(int code) {
    log("failed with error " + std::to_string(code));
    if (auto owner = delegate())
        owner->videoClipFailedWithError(code);
}

// Folds the player's error codes into the clip's own: 10 becomes a hang, 5 a network error and
// whatever else the general error.
int Y4VideoClip::clipErrorForPlayerError(int code) {
    return code == 10 ? kErrorHang : code == 5 ? kErrorNetwork : kErrorOther;
}

// Gives the remaining time with a font size that fits the counter circle; the longer form with
// minutes gets the smaller font. 125 seconds read "2:05" at 20 on a tablet or 10 on a phone, and
// 45 seconds read "45" at 28 or 14. Hours are not shown: 3725 seconds read "2:05" as well.
Y4VideoClip::Countdown Y4VideoClip::countdownFor(int seconds, bool tablet) {
    const int minutes = (seconds / 60) % 60;
    char text[32];
    if (minutes >= 1) {
        std::snprintf(text, sizeof text, "%01d:%02d", minutes, seconds % 60);
        return {text, tablet ? 20.0 : 10.0};
    }
    std::snprintf(text, sizeof text, "%d", seconds % 60);
    return {text, tablet ? 28.0 : 14.0};
}

// --- Buttons ---

void Y4VideoClip::closeButtonPressed() {
    closeVideoClipAnimated(true);
}

// Starts the same video again from the beginning. m_hasFinished stays set, so a replay after a
// full view sends the script no second impression or completion, though the quartile calls do go
// out again. The counter is shown again because the end of the video hid it.
void Y4VideoClip::replayButtonPressed() {
    if (!m_player)
        return;
    m_player->setDisabledAutoplay(false);
    if (m_s2sInterface)
        m_s2sInterface->callJSFunction("replay()");
    if (auto av = m_player->avPlayer()) {
        av->seekToTime(0, {});
        av->play();
    }
    if (m_counterCircleImageView)
        m_counterCircleImageView->setHidden(false);
}

void Y4VideoClip::muteButtonPressed() {
    m_muted = !m_muted;
    if (m_player && m_player->avPlayer())
        m_player->avPlayer()->setMuted(m_muted);
    if (m_muteBtn)
        m_muteBtn->setImage(image(m_muted ? "Images/Y4_btn_sound_off.png" : "Images/Y4_btn_sound_on.png"));
}

// --- Template and bridge ---

void Y4VideoClip::templateRetrieved(const std::optional<std::string>& page) {
    if (m_s2sInterface)
        m_s2sInterface->loadHTMLContent(page);
}

void Y4VideoClip::noTemplatesFound() {
    // The owner may drop its last reference to the clip while handling the failure; this one keeps
    // the object valid until the method returns.
    auto keep = shared_from_this();
    reportFailure(kErrorNoTemplate);
}

void Y4VideoClip::adDataReceived(const std::optional<std::string>& data) {
    auto keep = shared_from_this();
    // "undefined" is the text a script's missing value turns into, so it counts as no ad, just
    // like absent data.
    if (!data || *data == "undefined") {
        adFailed();
        return;
    }
    if (m_s2sInterface && m_s2sInterface->isNonVideoClip())
        processPlayableInterstitial(*data);
    else
        processClip(*data);
}

void Y4VideoClip::processPlayableInterstitial(const std::string& html) {
    log("processPlayableInterstitial");
    if (m_playableInterstitial)
        m_playableInterstitial->setDelegate(nullptr);
    m_playableInterstitial = std::make_shared<Y4InterstitialAdsS2SMP>();
    // Parameters and delegate are set before the content is prepared, so that whatever the
    // playable reports from then on reaches this clip.
    m_playableInterstitial->setS2sParams(m_s2sInterface ? m_s2sInterface->s2sParams() : std::nullopt);
    m_playableInterstitial->setDelegate(this);
    m_playableInterstitial->prepareAdView(html);
}

void Y4VideoClip::processClip(const std::string& vast) {
    log("processClip");
    // Kept because displayAd needs the text again; parsing at this point leads to vastParsed,
    // which tells the owner that the clip is ready.
    m_clipData = vast;
    if (m_player)
        m_player->parseVAST(std::vector<std::uint8_t>(vast.begin(), vast.end()));
}

void Y4VideoClip::adFailed() {
    auto keep = shared_from_this();
    m_isPlaying = false;
    reportFailure(kErrorOther);
}

void Y4VideoClip::finished() {
    if (m_s2sInterface)
        m_s2sInterface->releaseScriptWebView();
}

void Y4VideoClip::displayEndCardWidthHeight(const std::string& html, int width, int height) {
    log("displayEndCard");
    if (m_mraidController)
        m_mraidController->setDelegate(nullptr);
    m_mraidController = Y4MRAIDInterstitialViewController::initWithFrame(pf::Rect{0, 0, double(width), double(height)});
    m_mraidController->setDelegate(this);
    // A card taller than it is wide gets mask 2, any other gets 8: 320 by 480 gives 2, while 480
    // by 320 and a square give 8. Rotation is switched off so the card keeps that orientation.
    m_mraidController->setSupportedOrientationMask(width < height ? 2u : 8u);
    m_mraidController->disableAutorotate(true);
    m_mraidController->disableAnimationOnClose(true);
    // The store address is handed over once, before loading starts, so setClickUrl has to be
    // called before the end card is requested to have an effect on it.
    if (m_appstoreClickUrl)
        m_mraidController->setAppstoreUrl(*m_appstoreClickUrl);
    m_mraidController->startLoadingWithContent(html);
}

void Y4VideoClip::setClickUrl(const std::string& url) {
    m_appstoreClickUrl = url;
}

void Y4VideoClip::close() {
    closeVideoClipAnimated(true);
}

void Y4VideoClip::setCloseUponCompletion() {
    // Takes effect in vastVideoDidFinish, which closes the clip there. requestAd does not clear
    // it.
    m_closeUponCompletion = true;
}

void Y4VideoClip::issueReward() {
    auto keep = shared_from_this();
    if (auto owner = delegate(); owner && owner->respondsToVideoClipRewardedComplete())
        owner->videoClipRewardedComplete();
}

void Y4VideoClip::enableCloseButton() {
    // The buttons exist only from displayAd until cleanUp. Outside that span this call and the
    // similar ones below do nothing, and they are not remembered for a later display.
    if (m_closeBtn)
        m_closeBtn->setHidden(false);
}

void Y4VideoClip::enableClick() {
    if (m_player && m_player->screenTapButton())
        m_player->screenTapButton()->setEnabled(true);
}

void Y4VideoClip::enableReplayButton() {
    if (m_replayBtn)
        m_replayBtn->setHidden(false);
}

void Y4VideoClip::disableReplayButton() {
    if (m_replayBtn)
        m_replayBtn->setHidden(true);
}

void Y4VideoClip::enableMuteButton() {
    if (m_muteBtn)
        m_muteBtn->setHidden(false);
}

void Y4VideoClip::disableMuteButton() {
    if (m_muteBtn)
        m_muteBtn->setHidden(true);
}

// --- Movie player ---

void Y4VideoClip::vastParsed() {
    auto keep = shared_from_this();
    log("vastParsed");
    if (auto owner = delegate())
        owner->videoClipReady();
}

void Y4VideoClip::vastReady(Y4VastMoviePlayer&) {
    auto keep = shared_from_this();
    log("vastReady");
    if (!m_playerContainer)
        return;
    // The container's orientation follows the video: 640 by 360 and a square count as landscape,
    // 360 by 640 as portrait. This is set before the container is presented.
    if (const auto& media = m_player->mediaFile())
        m_playerContainer->setIsLandscapeMode(media->width() >= media->height());
    setConstraints();
    if (auto controls = m_player->controls())
        controls->setHidden(true);
    m_player->setControlsHidden(true);
    m_player->setIsPlayingAd(true);
    // From here on requestAd refuses a new request.
    m_isPlaying = true;
    updateLayouts();
    if (auto parent = delegate() ? delegate()->applicationViewController() : nullptr)
        parent->presentViewController(m_playerContainer, true);
    addFingerprint(m_s2sInterface ? m_s2sInterface->fingerprintIndexValue() : 0);
    m_player->playVideoContent();
    if (auto owner = delegate())
        owner->videoClipWillBeShown();
}

void Y4VideoClip::vastErrorError(Y4VastMoviePlayer&, int code) {
    auto keep = shared_from_this();
    log("vastError " + std::to_string(code));
    m_isPlaying = false;
    // Closing comes first but finishes only with the dismissal; if the container was not presented
    // it ends at once without telling the owner. The failure is reported either way.
    closeVideoClipAnimated(true);
    reportFailure(clipErrorForPlayerError(code));
}

void Y4VideoClip::vastTrackTimeToFinish(int seconds) {
    if (!m_adCountdownLabel)
        return;
    const auto c = countdownFor(seconds, pf::Device::isPad());
    m_adCountdownLabel->setText(c.text);
    m_adCountdownLabel->setFont(pf::Font::systemFont(c.fontSize));
}

void Y4VideoClip::vastTrackingEvent(const std::string& name) {
    if (!m_s2sInterface)
        return;
    if (name == "start") {
        m_player->setDisabledAutoplay(false);
        // A replay raises "start" again; once the video has been completed, no further impression
        // is counted for the same ad.
        if (!m_hasFinished)
            m_s2sInterface->callJSFunction("impression()");
    } else if (name == "firstQuartile" || name == "midpoint" || name == "thirdQuartile") {
        // The script's functions carry the same names as the events, so "midpoint" becomes the
        // call "midpoint()".
        m_s2sInterface->callJSFunction(name + "()");
    } else if (name == "complete") {
        log("complete");
        if (m_adCountdownLabel)
            m_adCountdownLabel->setText("");
        if (!m_hasFinished) {
            m_s2sInterface->callJSFunction("completed()");
            m_hasFinished = true;
            m_player->killTimers();
        }
    }
}

void Y4VideoClip::vastVideoStartedPlaying() {
    updateLayouts();
    if (m_s2sInterface)
        m_s2sInterface->callJSFunction("playerStarted()");
}

void Y4VideoClip::vastVideoDidFinish() {
    auto keep = shared_from_this();
    if (m_player)
        m_player->setDisabledAutoplay(true);
    if (m_s2sInterface)
        m_s2sInterface->callJSFunction("playerStopped()");
    if (m_counterCircleImageView)
        m_counterCircleImageView->setHidden(true);
    if (m_player && m_player->activityIndicator())
        m_player->hideActivityIndicator();
    // Closing comes last, after the script has heard that the player stopped.
    if (m_closeUponCompletion)
        closeVideoClipAnimated(true);
}

void Y4VideoClip::vastOpenBrowseWithUrl(const std::optional<std::string>& url) {
    if (!url)
        return;
    if (m_browser)
        m_browser->setDelegate(nullptr);
    m_browser = Y4QXBrowser::initWithDelegateWithFeatures(
        this, {"disableStatusBar", "supportInlineMediaPlayback", "scalePagesToFit"});
    m_browser->loadRequest(*url);
}

void Y4VideoClip::appDidBecomeActive() {
    // Applies only after the browser has sent the user to another program. Returning to the app
    // for other reasons leaves the clip open.
    if (m_closeVideoAfterResume)
        closeVideoClipAnimated(false);
}

// --- Browser ---

void Y4VideoClip::releaseBrowserLater() {
    if (!m_browser)
        return;
    std::weak_ptr<Y4VideoClip> weak = weak_from_this();
    // The browser is still running the callback that led here, so dropping the last reference now
    // could destroy it in the middle of its own method. It is released a second later instead.
    m_delayedCalls += pf::RunLoop::main().after(1, [weak] {
        if (auto self = weak.lock(); self && self->m_browser) {
            self->m_browser->setDelegate(nullptr);
            self->m_browser.reset();
        }
    });
}

void Y4VideoClip::vandrelBrowserClosed(Y4QXBrowser&) {
    log("vandrelBrowserClosed");
    releaseBrowserLater();
    // A browser that handed the app to another program closes too; the clip then waits for the
    // user's return.
    if (m_closeVideoAfterResume)
        return;
    // The close waits for the next turn of the loop, so the browser's callback has returned before
    // the clip is dismissed.
    std::weak_ptr<Y4VideoClip> weak = weak_from_this();
    m_delayedCalls += pf::RunLoop::main().after(0, [weak] {
        if (auto self = weak.lock())
            self->closeVideoClipAnimated(true);
    });
}

void Y4VideoClip::vandrelBrowserWillExitApp(Y4QXBrowser&) {
    log("vandrelBrowserWillExitApp");
    releaseBrowserLater();
    m_closeVideoAfterResume = true;
    // The user's return closes the clip. Where the app keeps the focus (a headless run, a browser that
    // never takes it) no return comes: the clip goes once the wait is over, else it would stay with
    // perhaps no way to close it.
    std::weak_ptr<Y4VideoClip> weak = weak_from_this();
    // The app must be active when the wait ends. If the user is still in the other program the
    // clip stays, and appDidBecomeActive closes it on return.
    m_delayedCalls += pf::RunLoop::main().after(kReturnWaitSeconds, [weak] {
        if (auto self = weak.lock();
            self && self->m_closeVideoAfterResume && pf::Application::shared().state() == pf::ApplicationState::Active)
            self->closeVideoClipAnimated(false);
    });
}

// --- End card ---

void Y4VideoClip::interstitialDidLoadAd(Y4MRAIDInterstitialViewController& card) {
    Y4AdLogSystem::logInfo("== S2S == end card loaded");
    // The card is presented from the clip's own container and therefore lies above the video. If
    // the clip was cleaned up while the card loaded, there is nothing to present it from and it is
    // not shown.
    if (m_playerContainer)
        card.presentInterstitialFromViewController(m_playerContainer);
}

void Y4VideoClip::interstitialDidFailToLoadAd(Y4MRAIDInterstitialViewController&) {
    Y4AdLogSystem::logInfo("== S2S == end card failed to load");
    // A card that cannot load ends the clip as an ordinary close; the owner gets no failure, since
    // the ad itself was available.
    closeVideoClipAnimated(true);
}

void Y4VideoClip::interstitialWillAppear(Y4MRAIDInterstitialViewController&) {
    Y4AdLogSystem::logInfo("== S2S == end card will appear");
}

void Y4VideoClip::interstitialWillDisappear(Y4MRAIDInterstitialViewController&) {
    Y4AdLogSystem::logInfo("== S2S == end card will disappear");
}

void Y4VideoClip::interstitialWillLeaveApplication(Y4MRAIDInterstitialViewController& card) {
    Y4AdLogSystem::logInfo("== S2S == end card leaves the app");
    card.dismissInterstitialAnimated(false);
    closeVideoClipAnimated(true);
}

void Y4VideoClip::interstitialDidAppear(Y4MRAIDInterstitialViewController&) {
    Y4AdLogSystem::logInfo("== S2S == end card did appear");
    // Counted when the card is on screen, not when it has loaded, as a loaded card may never be
    // shown.
    if (m_s2sInterface)
        m_s2sInterface->fireEndcardImpressionTrackers();
}

void Y4VideoClip::interstitialDidDisappear(Y4MRAIDInterstitialViewController&) {
    Y4AdLogSystem::logInfo("== S2S == end card did disappear");
    closeVideoClipAnimated(true);
}

void Y4VideoClip::interstitialDidReceiveTapEvent(Y4MRAIDInterstitialViewController&) {
    Y4AdLogSystem::logInfo("== S2S == end card tapped");
    if (m_s2sInterface)
        m_s2sInterface->fireEndcardClickTrackers();
}

// --- Playable ---

void Y4VideoClip::interstitalAdReady(Y4InterstitialAdsProviderBase&) {
    auto keep = shared_from_this();
    Y4AdLogSystem::logInfo("== S2S == playable ready");
    if (auto owner = delegate())
        owner->videoClipReady();
}

void Y4VideoClip::interstitalAdFailed(Y4InterstitialAdsProviderBase&) {
    auto keep = shared_from_this();
    Y4AdLogSystem::logInfo("== S2S == playable failed");
    reportFailure(kErrorOther);
}

void Y4VideoClip::interstitalAdWillBeShown(Y4InterstitialAdsProviderBase&) {
    Y4AdLogSystem::logInfo("== S2S == playable will be shown");
    auto keep = shared_from_this();
    if (auto owner = delegate())
        owner->videoClipWillBeShown();
}

void Y4VideoClip::interstitialAdWasShown(Y4InterstitialAdsProviderBase&) {
    Y4AdLogSystem::logInfo("== S2S == playable was shown");
    if (!m_playableInterstitial)
        return;
    m_playableInterstitial->toggleCloseButtonHidden(true);
    // The close button stays hidden for the number of seconds the interface gives, or 30 when that
    // is zero or less or there is no interface. The timer is not among m_delayedCalls; it holds
    // the playable weakly and does nothing if that has gone.
    const int delay = m_s2sInterface ? m_s2sInterface->playableInterstitialCloseDelaySeconds() : 0;
    std::weak_ptr<Y4InterstitialAdsS2SMP> playable = m_playableInterstitial;
    pf::RunLoop::main().schedule(delay > 0 ? delay : 30, [playable] {
        if (auto p = playable.lock())
            p->toggleCloseButtonHidden(false);
    });
}

void Y4VideoClip::interstitalAdWasDismissed(Y4InterstitialAdsProviderBase&) {
    Y4AdLogSystem::logInfo("== S2S == playable dismissed");
    auto keep = shared_from_this();
    // The playable dismisses itself, so closeVideoClipAnimated and its cleanup are not involved
    // and the owner is told directly: the reward first, then the close.
    auto owner = delegate();
    if (!owner)
        return;
    // A playable pays its reward whenever it closes.
    if (owner->respondsToVideoClipRewardedComplete())
        owner->videoClipRewardedComplete();
    owner->videoClipClosed();
}

std::shared_ptr<pf::ViewController> Y4VideoClip::fullScreenAdControllerParent() {
    auto owner = delegate();
    return owner ? owner->applicationViewController() : nullptr;
}

bool Y4VideoClip::interstitalAdIsChildDirected(Y4InterstitialAdsProviderBase&) {
    auto grid = Y4AppsGrid::sharedAppsGrid();
    auto flag = grid ? grid->childModeAdsEnabled() : std::nullopt;
    // With no configuration, or none that says either way, the answer is true, so an unknown
    // audience is treated as children.
    return flag.value_or(true);
}

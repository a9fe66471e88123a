/*
 * Plays a recording's frames and sound together and closes the screen when they end.
 * viewWillAppear shows a paused first frame, viewDidAppear calls startPlayback, and the sound's
 * start notice releases the waiting frames through playbackQueueStarted. The stop button, the
 * animation's end and the app resigning active meet in stopPlayback, which undoes what
 * startPlayback set up. m_playing ties the two together: it blocks a second start and makes a
 * repeated stop harmless.
 */
#include "Classes/Sharing/Y4SharingPlaybackViewController.h"

#include "Classes/Engine/Audio/AQPlayer.h"
#include "Classes/Engine/Audio/AQRecorder.h"
#include "Classes/Engine/Audio/SpeakHereController.h"
#include "Classes/Engine/Recording/AnimRecording.h"
#include "Classes/Engine/Recording/RecordingAnimation.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"

// The image view is made here rather than in loadView, so animationView() has a view to return
// before the screen loads. Its empty frame lasts until loadView sizes it.
Y4SharingPlaybackViewController::Y4SharingPlaybackViewController()
    : m_animationView(pf::View::make<pf::ImageView>(pf::Rect{})) {
    m_animationView->setClipsToBounds(true);
    m_animationView->setUserInteractionEnabled(true);
}

// The returned pointer shares ownership of the whole controller but points at its
// SoundAnimationDelegate base. The controller must already be held by a shared_ptr, or
// shared_from_this() throws.
std::shared_ptr<SoundAnimationDelegate> Y4SharingPlaybackViewController::asDelegate() {
    return std::shared_ptr<SoundAnimationDelegate>(shared_from_this(), static_cast<SoundAnimationDelegate*>(this));
}

void Y4SharingPlaybackViewController::stopObserving() {
    m_playbackObservers.cancelAll();
}

void Y4SharingPlaybackViewController::loadView() {
    Y4ViewController::loadView();
    auto root = view();
    root->setBackgroundColor(pf::Color::black());
    m_animationView->setFrame({0, 0, Y4CatUtils::realScreenWidth(), Y4CatUtils::realScreenHeight()});
    root->addSubview(m_animationView);
    // A repeated loadView reuses the button instead of adding a second action to it.
    if (!m_stopButton) {
        auto image = pf::Image::named(pf::Device::isPad() ? "RecButton3-120.png" : "RecButton3.png");
        // With no image the button still gets a 60 by 60 area to tap.
        const pf::Size s = image ? image->size() : pf::Size{60, 60};
        m_stopButton = pf::View::make<pf::Button>(pf::Rect{0, 0, s.width, s.height});
        m_stopButton->setBackgroundImage(image);
        m_stopButton->setExclusiveTouch(true);
        m_stopAction = m_stopButton->addAction(pf::ControlEvent::TouchUpInside, [this] { stopPlayback(); });
    }
    root->addSubview(m_stopButton);
}

// The frames fill the real screen whatever size the view is given.
void Y4SharingPlaybackViewController::viewWillLayoutSubviews() {
    Y4ViewController::viewWillLayoutSubviews();
    m_animationView->setFrame({0, 0, Y4CatUtils::realScreenWidth(), Y4CatUtils::realScreenHeight()});
}

void Y4SharingPlaybackViewController::viewWillAppear(bool animated) {
    Y4ViewController::viewWillAppear(animated);
    if (!m_recordingAnimation)
        return;
    // The first frame stands still while the screen slides in.
    m_recordingAnimation->setDelegate(asDelegate());
    m_recordingAnimation->play(m_animationView);
    m_recordingAnimation->setAnimationPaused(true);
    // No delegate stays attached between this still frame and startPlayback, which sets it again.
    m_recordingAnimation->setDelegate(nullptr);
}

void Y4SharingPlaybackViewController::viewDidAppear(bool animated) {
    Y4ViewController::viewDidAppear(animated);
    startPlayback();
}

void Y4SharingPlaybackViewController::startPlayback() {
    if (!m_recordingAnimation || m_playing)
        return;
    m_playing = true;
    auto& app = pf::Application::shared();
    // The idle timer setting belongs to the whole app, so its old value is kept for stopPlayback.
    m_prevIdleTimerDisabled = app.isIdleTimerDisabled();
    app.setIdleTimerDisabled(true);
    auto& center = pf::NotificationCenter::defaultCenter();
    m_playbackObservers += center.observe(pf::Application::kWillResignActiveNotification, nullptr,
                                          [this](const pf::Notification& n) { applicationWillResignActive(n); });
    m_recordingAnimation->setDelegate(asDelegate());
    m_recordingAnimation->play(m_animationView);
    m_recordingAnimation->setWaitingForSoundSync(true);
    // The guarded callback, not a bare this, goes into the observer and the posted task, because
    // the task may run after the screen has gone.
    auto started = m_lifetime.guard([this](double start) { playbackQueueStarted(start); });
    m_playbackObservers += center.observe("playbackQueueStarted", nullptr, [started](const pf::Notification& n) {
        // The time is taken before posting, so a busy main loop does not shift the sync: sound
        // starting at 100.00 and handled at 100.03 still passes 100.00. A date in the payload
        // takes precedence.
        double start = pf::RunLoop::main().now();
        if (const auto* date = std::any_cast<pf::Date>(&n.payload))
            start = date->secondsSinceReference;
        pf::RunLoop::main().post([started, start]() mutable { started(start); });
    });
    if (!m_audioController || !m_audioController->player())
        return;
    AQPlayer* player = m_audioController->player();
    // The old queue is released before the player gets its new source. The observers above are
    // already in place when play() runs, so the start notice finds them.
    player->releaseQueue(true);
    if (auto* recorder = m_audioController->recorder())
        player->setupWithBufferSource(m_recordingAnimation->animRecording().get(), recorder->recordFormat());
    player->setListenWhilePlaying(false);
    m_audioController->play();
}

// This runs from a posted task, so playback may have stopped meanwhile; the checks then drop the
// late notice.
void Y4SharingPlaybackViewController::playbackQueueStarted(double startTime) {
    if (m_playing && m_recordingAnimation && m_recordingAnimation->waitingForSoundSync())
        m_recordingAnimation->doSoundSyncWithTimeInterval(startTime);
}

void Y4SharingPlaybackViewController::stopPlayback() {
    if (!m_playing)
        return;
    // Cleared before the teardown, so a stop arriving during it returns at once and the screen is
    // dismissed once per playback.
    m_playing = false;
    // Switching the timer off and on restarts its count. If it was disabled before playback, it
    // stays disabled.
    if (!m_prevIdleTimerDisabled) {
        pf::Application::shared().setIdleTimerDisabled(true);
        pf::Application::shared().setIdleTimerDisabled(false);
    }
    stopObserving();
    if (m_recordingAnimation) {
        m_recordingAnimation->setAnimationPaused(true);
        m_recordingAnimation->setDelegate(nullptr);
    }
    if (m_audioController)
        m_audioController->stopPlayQueue();
    dismissCompatibleViewControllerAnimatedCompletion(true);
}

void Y4SharingPlaybackViewController::animationDidFinish(SoundAnimation& /*animation*/) {
    stopPlayback();
}

void Y4SharingPlaybackViewController::applicationWillResignActive(const pf::Notification& /*notification*/) {
    stopPlayback();
}

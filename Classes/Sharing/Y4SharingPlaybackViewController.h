#pragma once
// Replays the recording before it is shared: the frames full-screen and the sound through the
// game's audio controller, the frames held until the sound starts, with a stop button in the
// corner. Stopping (the button, the end of the replay or the app leaving the foreground) dismisses
// the screen. Made by the parrot scene for each sharing screen, which presents it; main thread
// (the player's start notice arrives on the audio thread and is moved to the main loop).
#include <memory>

#include "Classes/Engine/Animation/SoundAnimation.h"
#include "Platform/Core/Lifetime.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Subscription.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ImageView.h"
#include "Y4Marketing/Classes/UI/Y4ViewController.h"

class RecordingAnimation;
class SpeakHereController;

class Y4SharingPlaybackViewController : public Y4ViewController, public SoundAnimationDelegate {
public:
    const std::shared_ptr<pf::ImageView>& animationView() const { return m_animationView; }
    void setRecordingAnimation(std::shared_ptr<RecordingAnimation> animation) {
        m_recordingAnimation = std::move(animation);
    }
    const std::shared_ptr<RecordingAnimation>& recordingAnimation() const { return m_recordingAnimation; }
    // The controller outlives this screen (the game screen owns it).
    void setAudioController(SpeakHereController* controller) { m_audioController = controller; }
    const std::shared_ptr<pf::Button>& stopButton() const { return m_stopButton; }
    bool isPlaying() const { return m_playing; }

    void loadView() override;
    void viewWillLayoutSubviews() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void startPlayback();
    void stopPlayback();
    void animationDidFinish(SoundAnimation& animation) override;
    void playbackQueueStarted(double startTime);
    // The app leaving the foreground ends the playback.
    void applicationWillResignActive(const pf::Notification& notification);

private:
    std::shared_ptr<SoundAnimationDelegate> asDelegate();
    void stopObserving();

    bool m_prevIdleTimerDisabled = false;
    std::shared_ptr<pf::Button> m_stopButton;
    std::shared_ptr<pf::ImageView> m_animationView;
    std::shared_ptr<RecordingAnimation> m_recordingAnimation;
    SpeakHereController* m_audioController = nullptr;
    bool m_playing = false;
    pf::Subscription m_stopAction;
    pf::Subscriptions m_playbackObservers; // while playing
    pf::Lifetime m_lifetime;

protected:
    friend class pf::ViewController;
    Y4SharingPlaybackViewController();
};

// The record button and the recording of the scene.
#include <cmath>
#include <cstdio>

#include "Classes/Engine/Animation/TalkAnimation.h"
#include "Classes/Engine/Audio/AQRecorder.h"
#include "Classes/Engine/Audio/SoundProcessing.h"
#include "Classes/Engine/Recording/AnimRecording.h"
#include "Classes/Engine/Recording/RecordingAnimation.h"
#include "Classes/Game/MurrelViewController.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Y4Ads/Classes/Mediation/Y4PremiumAdManager.h"
#include "Y4Marketing/Classes/Events/Y4CatAnalitics.h"

namespace {
// Seconds between ticks that blink the button and check the length, so the limit is noticed on the
// first tick at or after it.
constexpr double kRecTimerInterval = 0.5;
// The talk frames appended at a stop end after the talk animation has run out of levels this
// many times more; the count also bounds the loop should it never run out.
constexpr int kExtraTalkFrameBudget = 2;
constexpr int kMaxExtraTalkFrames = 10 * 60 * 5;
} // namespace

// Taps are ignored while m_recAnimation runs, so recording cannot be switched in the middle of
// that animation.
void MurrelViewController::toggleRecording() {
    if (m_recAnimation && m_recAnimation->isRunning())
        return;
    Y4PremiumAdManager::closeRichMediaFloaterAdIfShown();
    if (AnimRecording::sharedRecording()->isRecording())
        stopAnimationRecording();
    else
        startAnimationRecording();
}

void MurrelViewController::startAnimationRecording() {
    Y4CatAnalitics::logY4EventWithEidAndGidAndIsOnDemand("recording-start", "video-share", true);
    // Starting at -1 makes the increment in animateRecButtonImage land on 0, so the first picture
    // shows at once instead of half a second later.
    m_recButtonAnimImageIndex = -1;
    animateRecButtonImage();
    auto recording = AnimRecording::sharedRecording();
    recording->startRecording();
    // If the listening animation is already playing, its start came before the recording did, so
    // the mark is set here.
    auto current = currAnimation();
    if (current && current == m_listeningAnim)
        recording->markListeningStart();
    startCharacterAnimationRecording();
    // A timer that is still set is reused, so a second start does not add a second loop.
    if (!m_recTimer) {
        m_recTimer = pf::RunLoop::main().every(kRecTimerInterval, [this] { animationRecordingLoop(); });
    }
}

void MurrelViewController::animationRecordingLoop() {
    auto recording = AnimRecording::sharedRecording();
    if (recording->recordingPaused()) {
        // While paused, a button on picture 0 moves on to picture 1 and then stays there, because
        // the next tick finds index 1. Blinking thus rests on one fixed picture.
        if (m_recButtonAnimImageIndex == 0)
            animateRecButtonImage();
        return;
    }
    // Must come before the count-down text is set: changing the button picture empties
    // m_countDownLabel.
    animateRecButtonImage();
    if (!recording->isRecording())
        return;
    const double t = recording->recordingTime();
    const int maximum = AnimRecording::recordingMaxSeconds();
    // The limit is tested before the count-down, since a time past the maximum also lies past the
    // count-down start.
    if (t >= maximum) {
        stopAnimationRecording();
    } else if (t >= AnimRecording::recordingCountdownStartSeconds()) {
        showCountDown();
        if (m_countDownLabel) {
            char text[16];
            // Rounds to the nearest second. With a maximum of 60, a time of 57.4 leaves 2.6 and
            // shows 3, while 57.9 leaves 2.1 and shows 2. The 16 bytes hold any 32-bit int with
            // its sign and terminator.
            std::snprintf(text, sizeof text, "%d", static_cast<int>(std::lround(maximum - t)));
            m_countDownLabel->setText(text);
        }
    } else {
        resetCountDown();
    }
}

void MurrelViewController::stopAnimationRecording(bool openSharing) {
    Y4CatAnalitics::logY4EventWithEidAndGidAndIsOnDemand("recording-stop", "video-share", true);
    stopAnimationRecordingStopAudio(openSharing, true);
}

// Shared end of every stop. The order matters: the stop is marked before the scene pauses, and
// buffered sound and its frames are added while the recording is still open. When nothing is being
// recorded, it still pauses the scene and resets the timer and the button.
void MurrelViewController::stopAnimationRecordingStopAudio(bool /*openSharing*/, bool stopAudio) {
    m_recTimer.cancel();
    // Read before pauseAnimations, which can change the current animation. What was playing
    // decides whether buffered sound is added.
    auto remembered = currAnimation();
    auto recording = AnimRecording::sharedRecording();
    recording->markRecordingStop();
    pauseAnimations(stopAudio);
    if (recording->isRecording()) {
        processBufferedAnimationRecording(remembered);
        recording->stopRecording();
    }
    stopCharacterAnimationRecording();
    setRecButtonDefaultImage();
    resetCountDown();
}

// Bypasses stopAnimationRecording, so no recording-stop event is logged and pauseAnimations
// receives false. The scene is left paused. Without a recording nothing happens, the scene
// included.
void MurrelViewController::stopRecording() {
    if (AnimRecording::sharedRecording()->isRecording())
        stopAnimationRecordingStopAudio(false, false);
}

// Both branches reach pauseAnimations(false), the first one through the stop routine, so the scene
// is paused whether or not a recording was running.
void MurrelViewController::stopRecAndPauseAnimations() {
    if (AnimRecording::sharedRecording()->isRecording())
        stopAnimationRecordingStopAudio(false, false);
    else
        pauseAnimations(false);
}

// Brings sound that is still in the processing buffer into the recording and adds talk frames to
// go with it. It applies only when the listening or talk animation was playing; for any other
// animation, or without a recorder, the recording stays as it is.
void MurrelViewController::processBufferedAnimationRecording(const std::shared_ptr<SoundAnimation>& animation) {
    if (!animation || !m_talkAnimation)
        return;
    const auto talk = std::static_pointer_cast<SoundAnimation>(m_talkAnimation);
    if (animation != m_listeningAnim && animation != talk)
        return;
    auto* rec = recorder();
    if (!rec)
        return;
    SoundProcessing* processor = rec->soundProcessing();
    auto recording = AnimRecording::sharedRecording();
    // Listening was cut off by the stop, so the utterance and the listening mark are closed first.
    // The talk animation is reset so that its frames start afresh for this sound. All of this
    // comes before the audio is added.
    if (animation == m_listeningAnim) {
        processor->finishUtterance();
        recording->markListeningStop();
        m_talkAnimation->resetTalkAnimation();
    }
    // Extra frames are drawn only if some audio was really added; otherwise the video would grow
    // without sound.
    if (recording->addAudioFromSoundProcessingBufferToSoundStartMark(*processor, getAppAudioUpSampleFactor()) > 0) {
        processor->deliverAudioChunks();
        handleAnimationRecordingExtraImages();
    }
}

// Adds at least one frame, then goes on until the budget of 2 falls below zero. If the talk
// animation first reports being out of levels on frame 5 and stays so, frames 5, 6 and 7 take the
// budget to 1, 0 and -1, and the result is 7. If it does not run out, the loop ends at 3000
// frames.
int MurrelViewController::handleAnimationRecordingExtraImages() {
    if (!m_talkAnimation)
        return 0;
    auto recording = AnimRecording::sharedRecording();
    int budget = kExtraTalkFrameBudget;
    int count = 0;
    do {
        recording->addImage(m_talkAnimation->nextFramePath());
        recording->seekRecordingOneFrameForward();
        if (m_talkAnimation->isTalkAnimationOutOfSoundBins())
            --budget;
        ++count;
    } while (budget >= 0 && count < kMaxExtraTalkFrames);
    return count;
}

void MurrelViewController::addRecordingEndingFrame() {
    auto recording = AnimRecording::sharedRecording();
    const auto ending = recording->videoEndingFrame();
    if (!ending)
        return;
    // Steps forward first so the ending picture gets a frame of its own after the last recorded
    // one. The old sublayers are removed before the picture is added.
    recording->seekRecordingOneFrameForward();
    recording->removeSublayersAtTheEnd();
    recording->addImage(ending);
}

void MurrelViewController::updateRecButtonAnimImages() {
    if (isTablet())
        m_recButtonAnimImages = {"RecButton0-120.png", "RecButton2-120.png"};
    else
        m_recButtonAnimImages = {"RecButton0.png", "RecButton2.png"};
}

void MurrelViewController::setRecButtonDefaultImage() {
    setRecButtonImageAnimated(isTablet() ? "RecButton1-120.png" : "RecButton1.png", false);
}

// Every picture change also clears the button title and the count-down text, so a caller that
// wants text must set it afterwards. Passing false for animated brings the button back to full
// opacity.
void MurrelViewController::setRecButtonImageAnimated(const std::string& imageName, bool animated) {
    if (m_recordVideoButton) {
        m_recordVideoButton->setBackgroundImage(pf::Image::named(imageName));
        m_recordVideoButton->setTitle(std::string());
    }
    if (m_countDownLabel)
        m_countDownLabel->setText("");
    if (animated)
        startRecButtonAnimation();
    else
        stopRecButtonAnimation();
}

void MurrelViewController::animateRecButtonImage() {
    if (m_recButtonAnimImages.empty())
        updateRecButtonAnimImages();
    const int n = static_cast<int>(m_recButtonAnimImages.size());
    // Wraps round the list: with two pictures the index goes 0, 1, 0. The list must not be empty
    // here, or the remainder would divide by zero; the fill above provides two entries.
    m_recButtonAnimImageIndex = (m_recButtonAnimImageIndex + 1) % n;
    setRecButtonImageAnimated(m_recButtonAnimImages[static_cast<std::size_t>(m_recButtonAnimImageIndex)], false);
}

void MurrelViewController::stopRecButtonAnimation() {
    // The local copy is what the animation block captures, so the block does not depend on the
    // controller's member.
    auto button = m_recordVideoButton;
    if (!button)
        return;
    pf::View::animate(0.1, [button] { button->setAlpha(1.0); });
}

void MurrelViewController::startRecButtonAnimation() {
    auto button = m_recordVideoButton;
    if (!button)
        return;
    // Heads for the opposite end from the current alpha: a fully opaque button fades to 0.4, and
    // one at 0.4 goes up to 1.0. Autoreverse then brings it back on each repeat.
    const double target = button->alpha() == 0.4 ? 1.0 : 0.4;
    pf::View::animateRepeated(1.0, 0, pf::AnimationOption::Autoreverse, 3600,
                              [button, target] { button->setAlpha(target); });
}

void MurrelViewController::animatedButtonFlipFromFileForViewAnimID(const std::string& imageName,
                                                                   const std::shared_ptr<pf::Button>& button,
                                                                   const std::string& /*animationId*/) {
    if (!button)
        return;
    // The picture is swapped inside the transition block, so the flip turns from the old picture
    // to the new one.
    pf::View::transitionWithView(button, 0.5,
                                 pf::AnimationOption::TransitionFlipFromLeft | pf::AnimationOption::CurveEaseInOut,
                                 [button, imageName] { button->setBackgroundImage(pf::Image::named(imageName)); });
}

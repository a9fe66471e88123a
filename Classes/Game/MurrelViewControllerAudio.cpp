// The listen-and-repeat loop and the animation dispatch of the game screen.
#include "Classes/Engine/Animation/TalkAnimation.h"
#include "Classes/Engine/Audio/AQPlayer.h"
#include "Classes/Engine/Audio/AQPlayerFile.h"
#include "Classes/Engine/Audio/AQRecorder.h"
#include "Classes/Engine/Audio/SoundProcessing.h"
#include "Classes/Engine/Recording/AnimRecording.h"
#include "Classes/Engine/Recording/RecordingAnimation.h"
#include "Classes/Game/MurrelViewController.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/RunLoop.h"

// ---- Listening -----------------------------------------------------------------------------------------

void MurrelViewController::startAudioRecordingSession() {
    // recordAudio() sets the flag once it gets past its first checks, so later calls here do
    // nothing.
    if (m_audioController && !m_didStartAudioRecording)
        startAudioRecording();
}

void MurrelViewController::startAudioRecording() {
    if (m_audioRecordingDisabled)
        return;
    signalClearSoundProcessingBuffer();
    if (!m_audioController)
        return;
    // A recorder that already runs needs only its polling restarted; record() would switch it off.
    if (isRecorderRunning())
        startRecordingLoop();
    else
        record();
}

// Pending checks are cancelled first, so that two chains of polling never run side by side.
void MurrelViewController::startRecordingLoop() {
    cancelRecordingLoop();
    checkIfDoneRecording();
}

// The loop consists of these two delayed calls, which hand over to each other: one waits for a
// take, the other for the end of its playback.
void MurrelViewController::cancelRecordingLoop() {
    cancelPerform("checkIfDoneRecording");
    cancelPerform("checkIfDonePlaying");
}

void MurrelViewController::stopAudioRecording() {
    cancelRecordingLoop();
    // A restart scheduled by checkForListeningAnimationInteruption() would otherwise switch the
    // recorder on again up to two seconds later.
    cancelPerform("startRecordingAfterInt");
    if (isRecorderRunning())
        m_audioController->record();
}

void MurrelViewController::recordAudio(bool runIdleCheck) {
    if (m_animationsPaused || m_audioRecordingDisabled || !m_audioController)
        return;
    m_didStartAudioRecording = true;
    // Input is needed only to start; a running recorder can still be stopped after the input has
    // gone.
    if (!isRecorderRunning() && !m_audioController->audioInputAvailable())
        return;
    // The controller's record() works as a toggle, so the recorder's state is read again below
    // instead of being assumed.
    m_audioController->record();
    auto current = currAnimation();
    // Listening is allowed when no animation is current, or the current one has no sounds or is
    // paused. Otherwise the recorder could pick up the character's own voice.
    setShouldListenFlag(!current || current->soundFilenames().empty() || current->animationPaused());
    if (isRecorderRunning()) {
        if (runIdleCheck)
            appLoop();
        checkIfDoneRecording();
    }
    updateStatus();
}

// One step of the listening half of the loop, repeated every 0.1 seconds. It waits while the input
// is interrupted or a buffer clear is pending, switches to the listening animation when speech
// starts, and plays the take once it is done. When the scene is paused or the recorder is off it
// ends without scheduling another step.
void MurrelViewController::checkIfDoneRecording() {
    if (m_animationsPaused || !m_audioController)
        return;
    if (m_audioController->recordingWasInterrupted()) {
        performAfterDelay("checkIfDoneRecording", 0.1, &MurrelViewController::checkIfDoneRecording);
        return;
    }
    if (!isRecorderRunning()) {
        updateStatus();
        return;
    }
    // Until the clear has been carried out, the talk and take states may still describe sound that
    // is about to be dropped.
    if (isPendinglClearSoundProcessingBuffer()) {
        performAfterDelay("checkIfDoneRecording", 0.1, &MurrelViewController::checkIfDoneRecording);
        return;
    }
    characterCheckIfDoneRecording();
    auto* processor = recorder()->soundProcessing();
    auto current = currAnimation();
    // Speech has begun and is not over, and neither the listening nor the talk animation is
    // current: this is the moment to show the character listening. On later steps the listening
    // animation is current, so it is not started again.
    if (processor->talkStarted() && !processor->utteranceFinished() && current != m_listeningAnim &&
        current != std::static_pointer_cast<SoundAnimation>(m_talkAnimation)) {
        // The character may refuse to listen. The recorder is then stopped, and
        // checkIfDonePlaying() starts it again once the player is idle.
        if (!characterWillStartListening()) {
            if (isRecorderRunning())
                m_audioController->record();
            performAfterDelay("checkIfDonePlaying", 0.1, &MurrelViewController::checkIfDonePlaying);
            return;
        }
        playListenAnimation();
    }
    if (!recorder()->takeDone()) {
        performAfterDelay("checkIfDoneRecording", 0.1, &MurrelViewController::checkIfDoneRecording);
        updateStatus();
        return;
    }
    AnimRecording::sharedRecording()->markListeningStop();
    m_talkBufferReadyToPlay = true;
    // On success the recorder has been stopped and the loop moves on to wait for playback. On
    // failure the take is dropped and listening goes on.
    if (playTalkAnimation()) {
        performAfterDelay("checkIfDonePlaying", 0.1, &MurrelViewController::checkIfDonePlaying);
    } else {
        signalClearSoundProcessingBuffer();
        performAfterDelay("checkIfDoneRecording", 0.1, &MurrelViewController::checkIfDoneRecording);
    }
    updateStatus();
}

// Returns false when there is no listening animation or canPlayAnimation() refuses it; the
// recording then gets no start mark.
bool MurrelViewController::playListenAnimation() {
    if (!m_listeningAnim || !canPlayAnimation(m_listeningAnim))
        return false;
    playAnimation(m_listeningAnim);
    resetIdleTimer();
    AnimRecording::sharedRecording()->markListeningStart();
    return true;
}

bool MurrelViewController::playTalkAnimation() {
    if (m_animationsPaused) {
        m_talkBufferReadyToPlay = false;
        return false;
    }
    stopPlayingAudio();
    // Read before record(), which stops the recorder. The result therefore tells whether a take
    // was handed to the player.
    const bool running = isRecorderRunning();
    if (running) {
        // The recorder stops first, then its buffer goes to the player, and playback starts only
        // after the talk animation has been set going.
        m_audioController->record();
        m_audioController->setupPlayerWithRecordBuffer();
        playAnimation(m_talkAnimation);
        m_audioController->play();
    }
    m_talkBufferReadyToPlay = false;
    return running;
}

// The playback half of the loop. It polls every 0.1 seconds while the player is busy, then puts
// the talk animation to rest and goes back to recording.
void MurrelViewController::checkIfDonePlaying() {
    if (!m_audioController)
        return;
    if (isPlayerBusy()) {
        performAfterDelay("checkIfDonePlaying", 0.1, &MurrelViewController::checkIfDonePlaying);
        updateStatus();
        return;
    }
    // Kept before the talk animation is paused and reset, so the test below refers to what was
    // current when the sound ended.
    auto remembered = currAnimation();
    if (m_talkAnimation) {
        m_talkAnimation->setAnimationPaused(true);
        m_talkAnimation->resetAnimation();
    }
    resetIdleAnimationTimer(false);
    // While characterTalkDidFinish() returns false, the recorder stays as it is and the question
    // is put again 0.1 seconds later.
    if (remembered && remembered == std::static_pointer_cast<SoundAnimation>(m_talkAnimation) &&
        !characterTalkDidFinish()) {
        performAfterDelay("checkIfDonePlaying", 0.1, &MurrelViewController::checkIfDonePlaying);
        return;
    }
    // record() on a running recorder would stop it.
    if (!isRecorderRunning())
        record();
    updateStatus();
}

void MurrelViewController::setShouldListenFlag(bool listen) {
    // A pending resume must go first. With true at 0 seconds and false at 0.1, the old call would
    // otherwise open the input again at 0.3.
    cancelPerform("resumeListeningFlag");
    m_shouldListenFlag = listen;
    // Switching off acts at once and drops what was heard. Switching on sets the flag now but
    // opens the input only 0.3 seconds later.
    if (!listen) {
        if (auto* rec = recorder())
            rec->setSkipInput(true);
        signalClearSoundProcessingBuffer();
    } else {
        performAfterDelay("resumeListeningFlag", 0.3, &MurrelViewController::resumeListeningFlag);
    }
}

void MurrelViewController::resumeListeningFlag() {
    if (m_animationsPaused)
        return;
    if (auto* rec = recorder())
        rec->setSkipInput(false);
}

// Must run before m_currAnimation changes, because it looks at the animation being replaced.
void MurrelViewController::checkForListeningAnimationInteruption(const std::shared_ptr<SoundAnimation>& next) {
    auto current = currAnimation();
    if (!current || current != m_listeningAnim)
        return;
    AnimRecording::sharedRecording()->markListeningStop();
    // Another animation is taking over while the recorder runs, so it is stopped and restarted
    // after two seconds. When the talk animation follows, playTalkAnimation() has already stopped
    // the recorder and no restart is scheduled.
    if (next != m_listeningAnim && isRecorderRunning()) {
        record();
        performAfterDelay("startRecordingAfterInt", 2.0, &MurrelViewController::startRecordingAfterInt);
    }
}

void MurrelViewController::startRecordingAfterInt() {
    // The loop may have started the recorder again in the meantime, and record() would then switch
    // it off.
    if (isRecorderRunning() || m_animationsPaused)
        return;
    record();
}

void MurrelViewController::audioInputChanged(SpeakHereController& controller) {
    if (m_animationsPaused)
        return;
    const bool recorderRunning = isRecorderRunning();
    // Starts recording when input appears, unless a sound is playing, and stops it when input
    // disappears. In the other cases the state already fits, and a call to record() would reverse
    // it.
    if (controller.audioInputAvailable() && !recorderRunning && !isPlayerBusy())
        record();
    else if (!controller.audioInputAvailable() && recorderRunning)
        record();
}

bool MurrelViewController::didDetectTalk() const {
    auto* rec = recorder();
    return rec && rec->soundProcessing()->talkStarted();
}

void MurrelViewController::stopListeningUntilNextSoundStops() {
    if (auto* rec = recorder())
        rec->pauseListening();
    // Sound heard before the pause is dropped too, so it cannot be taken for the start of a talk.
    signalClearSoundProcessingBuffer();
}

void MurrelViewController::resumeListeningAfterDelay() {
    auto* rec = recorder();
    if (rec && rec->skipInput())
        rec->resumeListening();
}

// Only marks the take as done; the next step of checkIfDoneRecording(), at most about 0.1 seconds
// later, plays it.
void MurrelViewController::audioControllerShouldStopRecording(SpeakHereController* /*controller*/) {
    if (auto* rec = recorder())
        rec->setTakeDone(true);
}

void MurrelViewController::setSoundMode(int mode) {
    if (auto* rec = recorder())
        rec->soundProcessing()->setSoundMode(mode);
}

// ---- Animation dispatch --------------------------------------------------------------------------------

bool MurrelViewController::canPlayAnimation(const std::shared_ptr<SoundAnimation>& animation) {
    const auto recAnim = std::static_pointer_cast<SoundAnimation>(m_recAnimation);
    // While the scene is paused only m_recAnimation may play.
    if (animation != recAnim && m_animationsPaused)
        return false;
    if (!m_audioController)
        return false;
    auto current = currAnimation();
    const auto talk = std::static_pointer_cast<SoundAnimation>(m_talkAnimation);
    // Talking and listening must not cut off a running animation that has sounds and does not
    // allow listening. What was recorded meanwhile is dropped with the refusal.
    if (animation && (animation == talk || animation == m_listeningAnim) && current && current->isRunning() &&
        !current->soundFilenames().empty() && !current->canListen()) {
        signalClearSoundProcessingBuffer();
        return false;
    }
    if (animation && animation == m_listeningAnim && isPendinglClearSoundProcessingBuffer())
        return false;
    if (!canPlayCharacterAnimation(animation))
        return false;
    // A running m_recAnimation can be replaced only by a forced call.
    if (recAnim && current == recAnim && current->isRunning())
        return false;
    return true;
}

void MurrelViewController::playAnimationAndForce(const std::shared_ptr<SoundAnimation>& animation, bool force) {
    if (!force && !canPlayAnimation(animation))
        return;
    // force skips only canPlayAnimation(). The character can still put another animation in place
    // of the requested one, or return null to cancel; from here on only next counts.
    auto next = playCharacterAnimation(animation);
    if (!next)
        return;
    const bool hasSounds = !next->soundFilenames().empty();
    const bool listenDuring = shouldListenDuringAnimation(next);
    // The old sound stops before next starts its own, and the interruption check still needs the
    // former current animation.
    stopPlayingAudio();
    checkForListeningAnimationInteruption(next);
    if (shouldResetIdleAnimationTimer(next))
        resetIdleAnimationTimer(false);
    if (auto* p = player())
        p->setListenWhilePlaying(next->canListen());
    // An animation that can listen never stops listening. Of the others, one with sounds does, and
    // so does a silent one unless shouldListenDuringAnimation() allows it.
    stopListening((hasSounds || !listenDuring) && !next->canListen());
    // If the character answers false, the current animation stays current and is not paused, and
    // next plays all the same.
    if (stopCharacterAnimation(next)) {
        if (auto current = currAnimation(); current && current != next)
            current->setAnimationPaused(true);
        m_currAnimation = next;
    }
    next->play(m_myAnimatedView);
    updateStatus();
    updateGlassVisible();
}

void MurrelViewController::animationPlaySound(const std::string& soundPath) {
    if (!m_audioController)
        return;
    if (m_talkAnimation)
        m_talkAnimation->setAnimationPaused(true);
    auto* p = player();
    if (!p)
        return;
    if (p->mIsRunning())
        play();
    // The old queue is released before the new file is opened, and playback starts only when the
    // file is in place.
    p->releaseQueue(true);
    p->openFile(soundPath);
    play();
}

void MurrelViewController::play() {
    if (m_audioController)
        m_audioController->play();
    updateStatus();
}

void MurrelViewController::playbackQueueStarted(double startTime) {
    auto current = currAnimation();
    if (current && current->waitingForSoundSync())
        current->doSoundSyncWithTimeInterval(startTime);
}

void MurrelViewController::doAnimationSoundSyncIfAudioPlayerRunning() {
    auto* p = player();
    // The player's start has already passed here, so the present moment serves as the start time
    // for the sync.
    if (p && p->mIsRunning())
        playbackQueueStarted(pf::Date::now().secondsSinceReference);
}

void MurrelViewController::stopPlayingAudio() {
    // With an idle player the recording's audio is left alone; it is cleared only when a sound is
    // really cut off.
    if (!isPlayerBusy())
        return;
    m_audioController->stopPlayQueue();
    AnimRecording::sharedRecording()->clearAudioBufferFromRecordingTime(false);
}

void MurrelViewController::stopPlayingAllAudioTracks() {
    stopPlayingAudio();
    // Stops the queue even when isPlayerBusy() reports nothing to stop, a case in which
    // stopPlayingAudio() returns early.
    if (m_audioController)
        m_audioController->stopPlayQueue();
}

void MurrelViewController::animationDidFinish(SoundAnimation& animation) {
    auto current = currAnimation();
    // If the current animation is still running, the one that ended was another, and the screen
    // must not be reset under it.
    if (!current || current->isRunning())
        return;
    // Cleared so that the test after characterAnimationDidFinish() can notice a new start, even
    // when the same animation was started again and currAnimation() has not changed. Going on then
    // would stop the new animation's sound and cover its picture.
    m_didPlayNewAnimation = false;
    const bool showStartImage = characterAnimationDidFinish(animation);
    if (currAnimation() != current || m_didPlayNewAnimation)
        return;
    if (shouldStopPlayingAudioAfterAnimation(animation))
        stopPlayingAudio();
    if (showStartImage && !dynamic_cast<RecordingAnimation*>(&animation)) {
        if (m_myAnimatedView)
            m_myAnimatedView->setImage(SoundAnimation::animationStartImage());
        AnimRecording::sharedRecording()->addImage(SoundAnimation::animationStartImagePath());
    }
    updateGlassVisible();
    // Only a closed flag is looked at again; setting an open one once more would restart its 0.3
    // second delay.
    if (!m_shouldListenFlag)
        setShouldListenFlag(shouldSetListeningFlag());
    scheduleAppLoop();
}

// Asks about the main sound only: a player still running with added sources counts as silent once
// m_rootSoundFile is done.
bool MurrelViewController::animationIsAudioPlaying() {
    auto* p = player();
    return p && p->mIsRunning() && m_rootSoundFile && !m_rootSoundFile->isDone();
}

// The stage is read from the looping switch, so it begins with setLoopingStartEndEnabled(false).
// Without a player it is false.
bool MurrelViewController::animationIsAudioFinishingStage() {
    auto* p = player();
    return p && !p->loopingStartEndEnabled();
}

void MurrelViewController::playAdditionalSound(const std::shared_ptr<AQPlayerFile>& source) {
    auto* p = player();
    if (!p || !source)
        return;
    auto current = currAnimation();
    // The added sound could be heard by the recorder and taken for speech, so the buffer is
    // cleared while the listening animation runs.
    if (current && current == m_listeningAnim && current->isRunning())
        signalClearSoundProcessingBuffer();
    source->setDivAmplitudeFactor(1);
    p->addSource(source);
}

void MurrelViewController::stopPlayingAdditionalSound(const std::shared_ptr<AQPlayerFile>& source) {
    if (auto* p = player(); p && source)
        p->removeSource(source);
}

// Without a player the call has no effect and the value is not kept.
void MurrelViewController::setLoopingStartEndEnabled(bool enabled) {
    if (auto* p = player())
        p->setLoopingStartEndEnabled(enabled);
}

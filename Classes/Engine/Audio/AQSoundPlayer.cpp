/*
 * Plays one sound file at a time through an AQPlayer it owns and keeps the audio session active
 * for it. A new file passes through stop, release, open and volume before startPlayQueue, which
 * makes sure the session is active and then posts playbackQueueResumed. Activating the session
 * also registers the object as the shared interruption delegate, so interruptions come back to
 * asInterruptionListener. The paused and interrupted flags decide whether playback is later
 * resumed.
 */
#include "Classes/Engine/Audio/AQSoundPlayer.h"

#include "Classes/Engine/Audio/AQPlayer.h"
#include "Classes/Engine/Audio/AppAudioFormat.h"
#include "Platform/Audio/AudioSession.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Sandbox.h"

AQSoundPlayer::AQSoundPlayer() {
    initAudio();
}

AQSoundPlayer::~AQSoundPlayer() {
    // Another controller may have become the delegate since, so the slot is cleared just when it
    // still points here; a leftover pointer would be called after destruction.
    if (AudioSessionListener::sharedListener().delegate() == this)
        AudioSessionListener::setSharedDelegate(nullptr);
    m_player.reset();
}

void AQSoundPlayer::initAudio() {
    m_player = std::make_unique<AQPlayer>();
    m_player->setStreamFormat(getRecordFormat());
    AudioSessionListener::setCorrectSessionType(false);
    AudioSessionListener::fixAudioRouteIfNeeded();
    activateAudioSession(true);
    m_playbackWasInterrupted = false;
    m_playbackWasPaused = false;
}

void AQSoundPlayer::playSoundFromFileWithVolume(const std::string& path, float volume) {
    if (m_player->mIsRunning())
        stopPlayQueue();
    // The old queue is released before the next file is opened, even when nothing was running.
    m_player->releaseQueue(true);
    m_player->openFile(path);
    m_player->setVolume(volume);
    startPlayQueue(false);
}

void AQSoundPlayer::startPlayQueue(bool resume) {
    if (!m_audioSessionActive) {
        activateAudioSession(true);
        if (!m_audioSessionActive)
            return;
    }
    m_playbackWasPaused = false;
    const pf::AudioStatus status = m_player->beginPlayback(resume);
    if (status == pf::kAudioNoError)
        pf::NotificationCenter::defaultCenter().post("playbackQueueResumed", this);
    else
        pf::Log::error("ERROR STARTING AUDIO QUEUE! " + std::to_string(status));
}

void AQSoundPlayer::stopPlayQueue() {
    if (m_player->mIsRunning())
        m_player->haltPlayback();
    m_player->releaseQueue(true);
    m_playbackWasPaused = false;
}

void AQSoundPlayer::pausePlayQueue() {
    if (!m_player->mIsRunning())
        return;
    m_player->pausePlayback();
    m_playbackWasPaused = true;
}

void AQSoundPlayer::playToggle() {
    if (m_player->mIsRunning()) {
        // The pause flag matters while the queue still reports running: a paused queue resumes and
        // a playing one stops.
        if (m_playbackWasPaused)
            startPlayQueue(true);
        else
            stopPlayQueue();
    } else {
        startPlayQueue(false);
    }
}

void AQSoundPlayer::setQueueVolume(float volume) {
    if (m_player)
        m_player->setVolume(volume);
}

void AQSoundPlayer::activateAudioSession(bool active) {
    AudioSessionListener::setSharedDelegate(active ? this : nullptr);
    if (pf::AudioSession::shared().setActive(active) == pf::kAudioNoError) {
        m_audioSessionActive = active;
        if (active)
            pf::NotificationCenter::defaultCenter().post("AQInterruptionListenerChanged", this);
    } else {
        // A refused change leaves the earlier state: a failed activation reads as inactive, a
        // failed deactivation as still active.
        m_audioSessionActive = !active;
    }
}

void AQSoundPlayer::asInterruptionListener(std::uint32_t state) {
    if (state == pf::AudioSession::BeginInterruption) {
        if (m_player->mIsRunning()) {
            pf::NotificationCenter::defaultCenter().post("playbackQueueStopped", this);
            // Remembers that sound was playing, so the end of an interruption that found silence
            // starts nothing.
            m_playbackWasInterrupted = true;
        }
    } else if (state == pf::AudioSession::EndInterruption && m_playbackWasInterrupted) {
        m_player->beginPlayback(true);
        m_playbackWasInterrupted = false;
    }
}

std::string AQSoundPlayer::dataFilePath(const std::string& fileName) {
    return pf::joinPath(pf::Sandbox::documentsPath(), fileName);
}

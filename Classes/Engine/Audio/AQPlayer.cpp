/*
 * Feeds an output queue from one main source and mixes further sources into the same buffers.
 * Setup replaces the queue, beginPlayback fills the buffers and starts it, and from then on the
 * queue calls fillBuffer until a buffer comes out empty. onRunningChanged then gives the
 * microphone back to the recorder, and the main thread starts again if mixed sources still wait.
 * Mixed sources are shared between the threads under m_sourcesLock, which must not be held while a
 * queue is disposed.
 */
#include "Classes/Engine/Audio/AQPlayer.h"

#include <algorithm>
#include <cstring>

#include "Classes/Engine/Audio/AQBufferSource.h"
#include "Classes/Engine/Audio/AQPlayerFile.h"
#include "Classes/Engine/Audio/AQRecorder.h"
#include "Classes/Engine/Audio/AppAudioFormat.h"
#include "Classes/Engine/Audio/SoundProcessing.h"
#include "Classes/Engine/Recording/AnimRecording.h"
#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/AudioQueue.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"

namespace {

std::mutex s_liveMutex;
std::vector<const AQPlayer*> s_liveAQPlayers;

} // namespace

std::string AQAudioError::printed() const {
    return std::string("Error: ") + what() + " (" + formatAudioError(m_status) + ")";
}

// Only compares addresses and never follows the pointer, so it can be asked about a player that is
// already destroyed.
bool AQPlayer::isLive(const AQPlayer* player) {
    std::lock_guard lock(s_liveMutex);
    return std::find(s_liveAQPlayers.begin(), s_liveAQPlayers.end(), player) != s_liveAQPlayers.end();
}

AQPlayer::AQPlayer() {
    // Room for ten sources before push_back has to allocate while holding the lock that fillBuffer
    // needs.
    m_sources.reserve(10);
    std::lock_guard lock(s_liveMutex);
    s_liveAQPlayers.push_back(this);
}

AQPlayer::~AQPlayer() {
    {
        // The player leaves the live list before it is taken apart, and the lock is released
        // before releaseQueue waits for a callback.
        std::lock_guard lock(s_liveMutex);
        std::erase(s_liveAQPlayers, this);
    }
    releaseQueue(true);
}

void AQPlayer::setStreamFormat(const pf::AudioStreamDescription& format) {
    m_dataFormat = format;
}

std::size_t AQPlayer::sourceCount() const {
    std::lock_guard lock(m_sourcesLock);
    return m_sources.size();
}

float AQPlayer::volume() const {
    return m_queue ? m_queue->volume() : 0.0f;
}

// ---- Main sources --------------------------------------------------------------------------------

void AQPlayer::openFile(const std::string& path) {
    m_bufferSource = nullptr;
    m_soundProcessing = nullptr;
    releaseQueue(true);
    if (path.empty()) {
        pf::Log::error("can't parse file path");
        return;
    }
    try {
        // The sources mix app-format samples into the main source's buffers, and the recording takes
        // them as app-format sound: the file is read in that format whatever it holds.
        std::unique_ptr<pf::AudioFile> file;
        const pf::AudioStatus status = pf::AudioFile::open(path, file, appSampleRate(), 1);
        if (status != pf::kAudioNoError)
            throw AQAudioError("can't open file", status);
        const pf::AudioStreamDescription format = file->dataFormat();
        if (format.mSampleRate <= 0 || format.mChannelsPerFrame == 0)
            throw AQAudioError("couldn't get file's data format", pf::kAudioFileInvalidFileError);
        m_dataFormat = format;
        // Stored before createQueue, which releases the previous queue but keeps the file.
        m_audioFile = std::move(file);
        m_filePath = path;
        createQueue();
    } catch (const AQAudioError& e) {
        pf::Log::error(e.printed());
        m_queue.reset();
        m_isInitialized = false;
    }
}

void AQPlayer::setupMainSource(SoundProcessing* processor, AQBufferSource* source,
                               const pf::AudioStreamDescription& format) {
    m_bufferSource = nullptr;
    m_soundProcessing = nullptr;
    // The old queue goes before the new source and format are set, so its callback cannot read
    // from them. This also drops an open file, which fillBuffer would prefer to either source.
    releaseQueue(true);
    m_soundProcessing = processor;
    m_bufferSource = source;
    m_dataFormat = format;
    try {
        createQueue();
    } catch (const AQAudioError& e) {
        // A player without a queue answers the failure when it is asked to play.
        pf::Log::error(e.printed());
        // createQueue can throw after the queue object exists; a half-prepared one is dropped here
        // so that beginPlayback finds none and returns an error.
        m_queue.reset();
        m_isInitialized = false;
    }
}

void AQPlayer::setupWithSoundProcessing(SoundProcessing* processor, const pf::AudioStreamDescription& format) {
    setupMainSource(processor, nullptr, format);
}

void AQPlayer::setupWithBufferSource(AQBufferSource* source, const pf::AudioStreamDescription& format) {
    setupMainSource(nullptr, source, format);
}

// ---- Queue -------------------------------------------------------------------------------------------

void AQPlayer::outputCallback(void* user, pf::AudioOutputQueue* queue, pf::AudioQueueBuffer* buffer) {
    static_cast<AQPlayer*>(user)->fillBuffer(queue, buffer);
}

void AQPlayer::runningListener(void* user, pf::AudioOutputQueue* queue) {
    static_cast<AQPlayer*>(user)->onRunningChanged(queue);
}

void AQPlayer::createQueue() {
    m_loopingStartEndEnabled = false;
    m_isRunning = 0;
    // Passing false keeps the file that openFile has just stored. Mixed sources are closed and
    // removed all the same, so a source has to be added after this call.
    releaseQueue(false);
    pf::AudioStatus status = pf::AudioOutputQueue::create(m_dataFormat, &AQPlayer::outputCallback, this, m_queue);
    if (status != pf::kAudioNoError)
        throw AQAudioError("AudioQueueNew failed", status);
    // A packet is one mono 16-bit sample of 2 bytes, so a buffer of 2048 bytes holds 1024 of them.
    m_numPacketsToRead = m_bufferByteSize / 2;
    // Files are read as linear PCM: there is no magic cookie or channel layout to hand over.
    status = m_queue->addRunningListener(&AQPlayer::runningListener, this);
    if (status != pf::kAudioNoError)
        throw AQAudioError("adding property listener", status);
    const bool variablePackets = m_dataFormat.mBytesPerPacket == 0 || m_dataFormat.mFramesPerPacket == 0;
    for (auto& buffer : m_buffers) {
        status = m_queue->allocateBuffer(m_bufferByteSize, &buffer, variablePackets ? m_numPacketsToRead : 0);
        if (status != pf::kAudioNoError)
            throw AQAudioError("AudioQueueAllocateBuffer failed", status);
    }
    status = m_queue->setVolume(1.0f);
    if (status != pf::kAudioNoError)
        throw AQAudioError("set queue volume", status);
    m_isInitialized = true;
}

pf::AudioStatus AQPlayer::beginPlayback(bool resume) {
    // The microphone is paused before any sound can start; onRunningChanged gives it back on the
    // stop.
    if (m_recorder)
        m_recorder->pauseListening();
    // Has to be cleared before the buffers are filled, since fillBuffer returns at once while it
    // is set. A resume keeps the read position; otherwise the main source starts from sample 0.
    m_isDone = false;
    if (!resume)
        m_currentPacket = 0;
    // Comes before the filling below, because fillBuffer adds those samples to the same recording.
    AnimRecording::sharedRecording()->clearAudioBufferFromRecordingTime(false);
    // This stays the result when there is no queue, and leads to the failure branch below.
    pf::AudioStatus status = pf::kAudioParamError;
    if (m_queue) {
        for (auto* buffer : m_buffers)
            fillBuffer(m_queue.get(), buffer);
        // Makes isPlaying true in the gap between the request and the queue's own report. It is
        // set before start because onRunningChanged clears it from the other thread.
        m_playbackRequested = true;
        status = m_queue->start();
    }
    if (status != pf::kAudioNoError) {
        m_playbackRequested = false;
        // Nothing will play, so nothing will give the microphone back: give it back now.
        if (m_recorder)
            m_recorder->resumeListening();
    }
    return status;
}

void AQPlayer::pausePlayback() {
    if (m_queue)
        m_queue->pause();
}

pf::AudioStatus AQPlayer::haltPlayback() {
    const pf::AudioStatus status = m_queue ? m_queue->stop(true) : pf::kAudioParamError;
    // The parameter error is not logged, as it is also the answer for a player without a queue.
    if (status != pf::kAudioNoError && status != pf::kAudioParamError)
        pf::Log::error("ERROR STOPPING QUEUE! " + std::to_string(status));
    closeAllSources();
    return status;
}

void AQPlayer::releaseQueue(bool closeFile) {
    // Disposing waits for a callback in progress; no lock of ours is held here.
    m_queue.reset();
    // The buffers were allocated by the queue just disposed, so the pointers must not outlive it.
    for (auto& buffer : m_buffers)
        buffer = nullptr;
    if (closeFile) {
        m_audioFile.reset();
        m_filePath.clear();
    }
    closeAllSources();
    // Still nonzero means that onRunningChanged has not reported a stop, so the microphone is
    // given back here. The flag must be read before it is cleared.
    if (m_isRunning && m_recorder)
        m_recorder->resumeListening();
    m_isRunning = 0;
    m_isInitialized = false;
    m_playbackRequested = false;
}

// ---- Mixed sources -----------------------------------------------------------------------------------

void AQPlayer::addSource(const std::shared_ptr<AQPlayerFile>& source) {
    if (!source)
        return;
    {
        std::lock_guard lock(m_sourcesLock);
        // While other sources are waiting or playing, the new one just joins them at the next
        // buffer. An empty list takes the longer way below, which rebuilds the queue without a
        // main source and starts it.
        if (!m_sources.empty()) {
            m_sources.push_back(source);
            return;
        }
    }
    // The queue is rebuilt outside the list's lock: disposing the old queue waits for its callback,
    // which may be waiting for that lock.
    setupWithSoundProcessing(nullptr, m_dataFormat);
    // Added only after the setup, which empties the list.
    std::lock_guard lock(m_sourcesLock);
    m_sources.push_back(source);
    // fillBuffer takes the same lock again on this thread while the first buffers are filled,
    // which is why the mutex is recursive.
    beginPlayback(false);
}

void AQPlayer::removeSource(const std::shared_ptr<AQPlayerFile>& source) {
    bool emptied = false;
    {
        std::lock_guard lock(m_sourcesLock);
        const bool had = !m_sources.empty();
        std::erase(m_sources, source);
        // True only if this call removed the last source; a removal from an already empty list
        // does not stop a main source that is playing.
        emptied = had && m_sources.empty();
    }
    // Stopped after the lock is released, because a callback in progress may be waiting for it.
    if (emptied)
        haltPlayback();
}

void AQPlayer::closeAllSources() {
    // Held while the files are closed, so fillBuffer cannot be reading from one of them.
    std::lock_guard lock(m_sourcesLock);
    for (auto& s : m_sources)
        s->closeFile();
    m_sources.clear();
}

void AQPlayer::setVolume(float volume) {
    if (m_queue)
        m_queue->setVolume(volume);
}

// ---- Queue thread ------------------------------------------------------------------------------------

void AQPlayer::fillBuffer(pf::AudioOutputQueue* queue, pf::AudioQueueBuffer* buffer) {
    if (m_isDone || !queue || !buffer)
        return;
    // The mixed sources are laid over what the buffer holds, so it has to start as silence when
    // there is no main source or it delivers too little.
    std::memset(buffer->mAudioData, 0, buffer->mAudioDataBytesCapacity);
    auto* samples = static_cast<std::int16_t*>(buffer->mAudioData);
    const int n = int(std::min<std::uint32_t>(m_numPacketsToRead, buffer->mAudioDataBytesCapacity / 2));
    int count = 0;
    // A file comes before a buffer source, and that before the processor. A failed read leaves
    // count at 0, and the mixed sources can still fill the buffer.
    if (m_audioFile) {
        std::uint32_t packets = std::uint32_t(n);
        const pf::AudioStatus status = m_audioFile->readPackets(m_currentPacket, packets, samples);
        if (status != pf::kAudioNoError)
            pf::Log::error("AudioFileReadPackets failed: " + std::to_string(status));
        else
            count = int(packets);
    } else if (m_bufferSource) {
        count = m_bufferSource->readAudioFromBufferStartIndexNumOfFrames(samples, unsigned(m_currentPacket), n);
    } else if (m_soundProcessing) {
        count = m_soundProcessing->readOutput(samples, m_currentPacket, n);
    }
    {
        std::lock_guard lock(m_sourcesLock);
        // The longest contribution sets the length: if the main source gives 300 samples and a
        // mixed one 1024, the buffer has 1024 and the main source is silent in the rest.
        for (auto& s : m_sources)
            count = std::max(count, s->readSamplesPacketsToRead(samples, n));
        // Finished sources are dropped only when nothing at all was delivered. Going backwards
        // keeps the remaining indexes valid after an erase; sources that are not done stay for
        // restartIfSourcesPending.
        if (count == 0)
            for (auto i = m_sources.size(); i-- > 0;)
                if (m_sources[i]->isDone())
                    m_sources.erase(m_sources.begin() + std::ptrdiff_t(i));
    }
    count = std::min(count, n);
    if (count > 0) {
        AnimRecording::sharedRecording()->addAudioNumOfFrames(samples, count);
        buffer->mAudioDataByteSize = std::uint32_t(count) * 2;
        queue->enqueueBuffer(buffer);
        // Advances by the mixed length, so the position may run past the end of a shorter main
        // source.
        m_currentPacket += count;
    } else {
        // Later callbacks return at once from here on, until beginPlayback clears the flag.
        m_isDone = true;
        queue->stop(false);
    }
}

void AQPlayer::onRunningChanged(pf::AudioOutputQueue* queue) {
    std::uint32_t running = 0;
    const pf::AudioStatus status = queue->getIsRunning(running);
    // Cleared even when the state cannot be read, as the request has been answered by then.
    m_playbackRequested = false;
    if (status != pf::kAudioNoError)
        return;
    m_isRunning = running;
    auto& center = pf::NotificationCenter::defaultCenter();
    if (running) {
        center.postWithPayload("playbackQueueStarted", nullptr, pf::Date::now());
        return;
    }
    if (m_recorder)
        m_recorder->resumeListening();
    center.post("playbackQueueStopped");
    // This runs on the queue's thread, while starting playback belongs to the main thread, so the
    // check is posted there.
    pf::RunLoop::main().post(m_lifetime.guard([this] { restartIfSourcesPending(); }));
}

void AQPlayer::restartIfSourcesPending() {
    std::lock_guard lock(m_sourcesLock);
    // Playback may have been started again between the stop and this call, so both flags are
    // tested as well as the list. The lock is kept through beginPlayback, whose fillBuffer calls
    // take it again.
    if (!m_sources.empty() && !m_playbackRequested && !m_isRunning)
        beginPlayback(false);
}

/*
 * Runs the microphone queue and hands each filled buffer to the voice processor, until an
 * utterance ends and its answer is built. beginRecording() gives the queue three buffers, and
 * onInputBuffer() returns each one after use for as long as m_isRunning is set. endRecording()
 * clears that flag before it stops the queue. Pausing and resuming leave the queue running and
 * only decide, through m_skipInput and a countdown, whether its sound is used.
 */
#include "Classes/Engine/Audio/AQRecorder.h"

#include <cmath>
#include <mutex>

#include "Classes/Engine/Audio/AQPlayer.h"
#include "Classes/Engine/Audio/AppAudioFormat.h"
#include "Classes/Engine/Audio/SoundProcessing.h"
#include "Platform/Audio/AudioQueue.h"
#include "Platform/Core/Log.h"

AQRecorder::AQRecorder()
    : m_soundProcessing(std::make_unique<SoundProcessing>(15 * appSampleRate(), 2048)),
      m_recordFormat(getRecordFormat()) {}

AQRecorder::~AQRecorder() {
    // With the flag down, a late callback no longer returns its buffer. The queue goes here, while
    // the processor its callback uses still exists.
    m_isRunning = false;
    m_queue.reset();
}

int AQRecorder::bufferSizeForSeconds(const pf::AudioStreamDescription& format, float seconds) {
    // 0.1f is slightly more than 0.1, so at 22050 Hz the product lies just above 2205 and rounds
    // up to 2206. With 2 bytes per frame that is 4412 bytes.
    const int frames = int(std::ceil(double(seconds) * format.mSampleRate));
    if (format.mBytesPerFrame > 0)
        return frames * int(format.mBytesPerFrame);
    // For formats without a fixed frame size the buffer is counted in whole packets, rounded down
    // but at least one: 2206 frames at 1024 per packet make 2. Without a packet size either, no
    // byte count can be given.
    int packets = format.mFramesPerPacket > 0 ? frames / int(format.mFramesPerPacket) : frames;
    packets = std::max(packets, 1);
    if (format.mBytesPerPacket == 0)
        throw AQAudioError("couldn't get queue's maximum output packet size",
                           pf::kAudioFormatUnsupportedDataFormatError);
    return packets * int(format.mBytesPerPacket);
}

void AQRecorder::inputCallback(void* user, pf::AudioInputQueue* queue, pf::AudioQueueBuffer* buffer,
                               std::uint32_t numPackets) {
    // user is the recorder that beginRecording() passed to create().
    static_cast<AQRecorder*>(user)->onInputBuffer(queue, buffer, numPackets);
}

void AQRecorder::beginRecording(const std::string& fileName) {
    // Done before the queue exists, so no input thread can be using the processor or the flag yet.
    m_soundProcessing->reset(true);
    m_takeDone = false;
    m_fileName = fileName;
    try {
        pf::AudioStatus status = pf::AudioInputQueue::create(m_recordFormat, &AQRecorder::inputCallback, this, m_queue);
        if (status != pf::kAudioNoError)
            throw AQAudioError("AudioQueueNewInput failed", status);
        // A queue that reports no usable format cannot size its buffers.
        const pf::AudioStreamDescription format = m_queue->format();
        if (format.mSampleRate <= 0 || format.mBytesPerFrame == 0)
            throw AQAudioError("couldn't get queue's format", pf::kAudioFormatUnsupportedDataFormatError);
        // The queue's own format replaces the requested one, and the buffers are sized from it.
        m_recordFormat = format;
        const int bytes = bufferSizeForSeconds(m_recordFormat, 0.1f);
        // Every buffer is queued before the start, so the microphone has somewhere to write from
        // the first moment.
        for (auto& buffer : m_buffers) {
            status = m_queue->allocateBuffer(std::uint32_t(bytes), &buffer);
            if (status != pf::kAudioNoError)
                throw AQAudioError("AudioQueueAllocateBuffer failed", status);
            status = m_queue->enqueueBuffer(buffer);
            if (status != pf::kAudioNoError)
                throw AQAudioError("AudioQueueEnqueueBuffer failed", status);
        }
        // Set before start(), because the first callback may come before start() returns. With the
        // flag still false, that buffer would not go back to the queue.
        m_isRunning = true;
        status = m_queue->start();
        if (status != pf::kAudioNoError)
            throw AQAudioError("AudioQueueStart failed", status);
    } catch (const AQAudioError& e) {
        pf::Log::error(e.printed());
        // Left stopped, so the next record: starts it again instead of stopping a dead queue.
        m_isRunning = false;
        m_queue.reset();
    } catch (...) {
        pf::Log::error("An unknown error occurred");
        m_isRunning = false;
        m_queue.reset();
    }
}

void AQRecorder::endRecording() {
    // Cleared first, so callbacks that arrive during the stop do not queue their buffers again. A
    // failed stop is only logged, and the clean-up goes on.
    m_isRunning = false;
    if (m_queue) {
        const pf::AudioStatus status = m_queue->stop(true);
        if (status != pf::kAudioNoError)
            pf::Log::error(AQAudioError("AudioQueueStop failed", status).printed());
    }
    m_fileName.clear();
    m_queue.reset();
    for (auto& buffer : m_buffers)
        buffer = nullptr;
    // Ending by hand also marks the take done, although no answer is built on this path.
    m_takeDone = true;
}

void AQRecorder::onInputBuffer(pf::AudioInputQueue* queue, pf::AudioQueueBuffer* buffer, std::uint32_t numPackets) {
    SoundProcessing& processor = *m_soundProcessing;
    if (numPackets > 0) {
        // Stays empty when no receiver is set. Otherwise it is held through the processing and the
        // building of the answer, and released before the buffer is queued again.
        std::unique_lock<std::recursive_mutex> receiverLock;
        if (SoundChunkReceiver* receiver = processor.chunkReceiver())
            receiverLock = std::unique_lock(receiver->chunkReceiverLock());
        if (!processor.utteranceFinished()) {
            // After resumeListening() sets 5, four buffers, about 0.4 s, are dropped. The fifth
            // brings the count to 0, switches the input on and is itself processed.
            if (m_skipCountdown > 0 && --m_skipCountdown == 0)
                m_skipInput = false;
            if (!m_skipInput)
                processor.processInput(static_cast<const std::int16_t*>(buffer->mAudioData), int(numPackets));
        } else if (!m_takeDone) {
            // The answer is built before the take is marked done: the game screen plays it as soon
            // as it sees takeDone.
            processor.finishUtterance();
            m_takeDone = true;
        }
    }
    // Empty and skipped buffers go back too, or the queue would soon run out of its three.
    if (m_isRunning) {
        const pf::AudioStatus status = queue->enqueueBuffer(buffer);
        if (status != pf::kAudioNoError)
            pf::Log::error(AQAudioError("AudioQueueEnqueueBuffer failed", status).printed());
    }
}

void AQRecorder::pauseListening() {
    m_soundProcessing->setClearRequested(true);
    // A countdown left over from an earlier resume must be cancelled, or it would run out and
    // switch the input on again during the pause.
    m_skipCountdown = 0;
    m_skipInput = true;
}

void AQRecorder::resumeListening() {
    // m_skipInput stays set here; onInputBuffer() clears it when the countdown runs out.
    m_skipCountdown = 5;
    m_soundProcessing->setOutputConsumed(true);
}

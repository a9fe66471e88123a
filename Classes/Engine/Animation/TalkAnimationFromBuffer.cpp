/*
 * Computes mouth levels from a sound held in memory and passes that same sound to the delegate for
 * playing. The buffer pointer is copied under its mutex, so each method works on one buffer even
 * if setPlayerBuffer replaces it meanwhile.
 */
#include "Classes/Engine/Animation/TalkAnimationFromBuffer.h"

std::shared_ptr<AQPlayerBuffer> TalkAnimationFromBuffer::playerBuffer() const {
    std::lock_guard lock(m_bufferMutex);
    return m_playerBuffer;
}

void TalkAnimationFromBuffer::setPlayerBuffer(std::shared_ptr<AQPlayerBuffer> buffer) {
    std::lock_guard lock(m_bufferMutex);
    m_playerBuffer = std::move(buffer);
}

void TalkAnimationFromBuffer::calcAudioChunks() {
    const auto buffer = playerBuffer();
    if (buffer && buffer->isReady())
        calcAudioChunksFromBufferWithLength(buffer->audioBuffer(), buffer->audioBufferLen());
}

void TalkAnimationFromBuffer::playSound() {
    if (auto buffer = playerBuffer())
        audioQueuePlayAQPlayerFile(buffer);
}

void TalkAnimationFromBuffer::audioQueuePlayAQPlayerFile(const std::shared_ptr<AQPlayerFile>& source) {
    auto d = liveDelegate();
    if (!d || !d->answersAnimationPlayAQPlayerFile())
        return;
    // The request serves one playback. The waiting flag goes up before the source is handed over,
    // so a start notice that comes quickly already finds it set.
    if (m_waitForSoundSync) {
        m_waitingForSoundSync.store(true);
        m_waitForSoundSync = false;
    }
    d->animationPlayAQPlayerFile(source);
}

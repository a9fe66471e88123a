// The cat's cameo: after a take the repetition split in two, the cat now and then walks in, repeats
// the take in his own voice (converted in the background while the parrot speaks) and walks out.
#include <mutex>

#include "Classes/Engine/Animation/TalkAnimationFromBuffer.h"
#include "Classes/Engine/Audio/AQPlayerBuffer.h"
#include "Classes/Engine/Audio/AQRecorder.h"
#include "Classes/Engine/Audio/SoundProcessing.h"
#include "Classes/Game/Scene/ParlinoViewController.h"

int ParlinoViewController::qozTakeLength(int rawCount, int sampleRate) {
    return rawCount - sampleRate / 4;
}

bool ParlinoViewController::qozMayCome(int splitPoint, int rawCount, int sampleRate, std::uint32_t random) {
    if (splitPoint == 0)
        return false;
    const int length = qozTakeLength(rawCount, sampleRate);
    // Between one and five seconds, and three times in four.
    return length >= sampleRate && length <= 5 * sampleRate && (random & 3) != 0;
}

bool ParlinoViewController::playTalkAnimation() {
    stopProcessingQozNoNoNo();
    auto* r = audioController() ? recorder() : nullptr;
    if (SoundProcessing* processor = r ? r->soundProcessing() : nullptr) {
        // The input thread may still be writing the processor's buffers: read them under its lock.
        std::lock_guard lock(processor->lock());
        const int rate = getRecordSampleRate();
        const int split = processor->splitPoint();
        const int raw = processor->rawCount();
        if (split != 0) {
            const int length = qozTakeLength(raw, rate);
            if (length >= rate && length <= 5 * rate && qozMayCome(split, raw, rate, random32())) {
                m_qozNoNoNoBuffer = AQPlayerBuffer::initWithAudioWithLength(processor->rawSamples(), length);
                m_qozNoNoNoBuffer->convertAudioToQozsVoice();
            }
        }
    }
    return MurrelViewController::playTalkAnimation();
}

bool ParlinoViewController::characterTalkDidFinish() {
    if (m_qozNoNoNoBuffer)
        playAnimation(m_animQozEnters);
    return true;
}

void ParlinoViewController::playQozTalkAfterNoNoNo() {
    if (m_qozNoNoNoBuffer && m_qozNoNoNoBuffer->isProcessed() && m_qozNoNoNoBuffer->isReady()) {
        m_animQozTalks->setPlayerBuffer(m_qozNoNoNoBuffer);
        playAnimation(m_animQozTalks);
    } else if (currAnimation() == m_animQozEnters) {
        playAnimation(m_animQozEntersDelay);
    } else {
        stopProcessingQozNoNoNo();
        playAnimation(m_animQozLeaves);
    }
}

void ParlinoViewController::stopProcessingQozNoNoNo() {
    if (m_qozNoNoNoBuffer) {
        m_qozNoNoNoBuffer->cancelProcessing();
        m_qozNoNoNoBuffer.reset();
    }
    if (m_animQozTalks)
        m_animQozTalks->setPlayerBuffer(nullptr);
}

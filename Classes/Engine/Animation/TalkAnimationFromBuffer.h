#pragma once
// A talk animation over a memory sound source: it computes its levels from the source's samples
// when it starts and, at its sound frame, hands the source to its delegate to mix into the output
// player (the player's start notice then aligns the frames). Ends once its levels are used up.
// Main thread only.
#include "Classes/Engine/Animation/TalkAnimationFromFile.h"
#include "Classes/Engine/Audio/AQPlayerBuffer.h"

class TalkAnimationFromBuffer : public TalkAnimationFromFile {
public:
    // Levels from the source when it is ready (no conversion running); else they stay as they are.
    void calcAudioChunks() override;
    void playSound() override;
    void audioQueuePlayAQPlayerFile(const std::shared_ptr<AQPlayerFile>& source);

    std::shared_ptr<AQPlayerBuffer> playerBuffer() const;
    void setPlayerBuffer(std::shared_ptr<AQPlayerBuffer> buffer);

private:
    mutable std::mutex m_bufferMutex;
    std::shared_ptr<AQPlayerBuffer> m_playerBuffer;
};

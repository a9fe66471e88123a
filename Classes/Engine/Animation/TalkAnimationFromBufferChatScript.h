#pragma once
// A buffer talk animation with its own level-to-frame rule: quiet (below 500) shows frame 0,
// louder levels step through the frames faster or slower by maxTalkFrameMode. Main thread only.
#include "Classes/Engine/Animation/TalkAnimationFromBuffer.h"

class TalkAnimationFromBufferChatScript : public TalkAnimationFromBuffer {
public:
    int getTalkAnimIndexFromAudioVal(int level) const override;

    int maxTalkFrameMode() const { return m_maxTalkFrameMode; }
    void setMaxTalkFrameMode(int v) { m_maxTalkFrameMode = v; }

private:
    int m_maxTalkFrameMode = 0;
};

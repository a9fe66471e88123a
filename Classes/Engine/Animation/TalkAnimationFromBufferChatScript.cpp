/*
 * Maps the size of a level, its sign ignored, to a mouth frame from 0 to 15.
 */
#include "Classes/Engine/Animation/TalkAnimationFromBufferChatScript.h"

#include <algorithm>
#include <cstdlib>

int TalkAnimationFromBufferChatScript::getTalkAnimIndexFromAudioVal(int level) const {
    const long long a = std::llabs(static_cast<long long>(level));
    if (a < 500)
        return 0;
    // Level 12500 gives frame 3 with the step of 6000 and frame 4 with 4000.
    const long long step = m_maxTalkFrameMode >= 2 && m_maxTalkFrameMode <= 6 ? 6000 : 4000;
    return static_cast<int>(std::min<long long>(1 + (a - 500) / step, 15));
}

/*
 * Holds the frame marks and the one-shot requests that steer a restartable span. The owner sets
 * the marks after init, which resets several of them, and raises the requests after play(), which
 * clears them. Frame numbers are zero-based indexes into the loaded frame list.
 */
#pragma once
// A frame animation whose span restarts from repeatStartFrame when it is triggered again while it
// plays, with optional sounds before and after the span. Main thread only.
#include "Classes/Engine/Animation/SoundAnimation.h"

class RepeatedAnimation : public SoundAnimation {
public:
    static std::shared_ptr<RepeatedAnimation> animationWithFolderWithSounds(const std::string& name,
                                                                            const SoundList& sounds);
    void initWithFolderWithSounds(const std::string& name, const SoundList& sounds) override;

    void play(const std::shared_ptr<pf::ImageView>& view) override;
    std::optional<std::string> nextFramePath() override;
    void checkIfBetweenOtherAnimation(const SoundAnimation& other) override;
    // True as soon as the end frame is the next to show, one step earlier than the jump made for
    // repeatAgainAfterEndFrame, which needs an index beyond it.
    bool isPastRepeatEndingFrame() const { return m_currentFrame >= m_repeatEndFrame; }

    bool isRepeatedAnimation() const { return m_isRepeatedAnimation; }
    bool repeatStartFrameMode() const { return m_repeatStartFrameMode; }
    // Decides the border case in play(): when on, an index left exactly at repeatStartFrame counts
    // as a restart too.
    void setRepeatStartFrameMode(bool v) { m_repeatStartFrameMode = v; }
    int repeatStartFrame() const { return m_repeatStartFrame; }
    void setRepeatStartFrame(int v) { m_repeatStartFrame = v; }
    int repeatSoundStartFrame() const { return m_repeatSoundStartFrame; }
    void setRepeatSoundStartFrame(int v) { m_repeatSoundStartFrame = v; }
    bool repeatAgain() const { return m_repeatAgain; }
    // Takes effect at the next frame, wherever the index stands, and is then cleared.
    void setRepeatAgain(bool v) { m_repeatAgain = v; }
    bool repeatAgainAfterEndFrame() const { return m_repeatAgainAfterEndFrame; }
    void setRepeatAgainAfterEndFrame(bool v) { m_repeatAgainAfterEndFrame = v; }
    int repeatEndFrame() const { return m_repeatEndFrame; }
    void setRepeatEndFrame(int v) { m_repeatEndFrame = v; }
    int beforeRepeatSoundStart() const { return m_beforeRepeatSoundStart; }
    void setBeforeRepeatSoundStart(int v) { m_beforeRepeatSoundStart = v; }
    int afterRepeatSoundStart() const { return m_afterRepeatSoundStart; }
    void setAfterRepeatSoundStart(int v) { m_afterRepeatSoundStart = v; }
    const SoundName& beforeRepeatSoundPath() const { return m_beforeRepeatSoundPath; }
    // The value goes to the delegate as it is, without the name lookup used for the sound lists,
    // so it has to be a path the delegate can play. An empty value plays nothing.
    void setBeforeRepeatSoundPath(SoundName p) { m_beforeRepeatSoundPath = std::move(p); }
    const SoundName& afterRepeatSoundPath() const { return m_afterRepeatSoundPath; }
    void setAfterRepeatSoundPath(SoundName p) { m_afterRepeatSoundPath = std::move(p); }

protected:
    // Set by play() and consumed by the first nextFramePath() after it, so it reads false once
    // that frame has been chosen.
    bool m_isRepeatedAnimation = false;
    bool m_repeatStartFrameMode = false;
    int m_repeatStartFrame = 0;
    int m_repeatSoundStartFrame = 0;
    bool m_repeatAgain = false;
    bool m_repeatAgainAfterEndFrame = false;
    int m_repeatEndFrame = 0;
    int m_beforeRepeatSoundStart = 0;
    int m_afterRepeatSoundStart = 0;
    SoundName m_beforeRepeatSoundPath;
    SoundName m_afterRepeatSoundPath;
};

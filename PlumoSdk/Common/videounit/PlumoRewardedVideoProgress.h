#pragma once
// The thin progress bar of the video screens: a red fill from the left that only grows until it is
// reset. Owned by its screen. Main thread.
#include <memory>

#include "Platform/UI/View.h"

class PlumoRewardedVideoProgress : public pf::View {
public:
protected:
    friend class pf::View;
    explicit PlumoRewardedVideoProgress(const pf::Rect& frame);

public:
    // fraction: 0 to 1; a smaller one than shown changes nothing.
    void updateProgress(float fraction);
    void resetState();
    float getProgress() const { return m_currentProgress; }
    const std::shared_ptr<pf::View>& progressLayer() const { return m_progressLayer; }

private:
    std::shared_ptr<pf::View> m_progressLayer;
    float m_currentProgress = 0;
};

#pragma once
// The red "Download" button of the video unit, with its arrow to the right of the text, in the end
// screen's normal size or the small size shown during playback. The owner adds its own action.
// Main thread.
#include <memory>

#include "Platform/UI/Button.h"

class PlumoRewardedVideoDownloadButton : public pf::Button {
public:
protected:
    friend class pf::View;
    explicit PlumoRewardedVideoDownloadButton(const pf::Rect& frame, bool isSmall = false);

public:
    bool isSmall() const { return m_small; }
    // The spacing between icon and title as laid out.
    double spacing() const { return m_spacing; }
    void layoutSubviews() override;
    void draw(pf::Canvas& canvas, const pf::Rect& rect) override;

private:
    bool m_small;
    double m_spacing = 0;
    double m_titleTop = 0;
};

#pragma once
// A white bold label with a soft dark shadow (offset (0, 1), blur 3, black at 80 %) whose font
// shrinks to fit its width. Owned by its superview; main thread only.
#include "Platform/UI/Label.h"

class Y4ShadowLabel : public pf::Label {
public:
    static constexpr double kShadowBlur = 3;
    static constexpr double kShadowAlpha = 0.8;

protected:
    friend class pf::View;
    explicit Y4ShadowLabel(const pf::Rect& frame = {}, int fontSize = 18);
};

#pragma once
// A text field whose text sits 8 points in from the left and right edges, vertically centred.
// Owned by its superview; main thread only.
#include "Platform/UI/TextField.h"

class Y4TextField : public pf::TextField {
public:
    static constexpr double kMargin = 8;

    explicit Y4TextField(const pf::Rect& frame = {});

    // (8, 0, bounds width - 16, bounds height), whatever the bounds' origin.
    pf::Rect textRectForBounds(const pf::Rect& bounds) const override;
    pf::Rect editingRectForBounds(const pf::Rect& bounds) const override;
};

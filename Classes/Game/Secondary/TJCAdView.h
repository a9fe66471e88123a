#pragma once
// An empty view class of the ad layer: it only sets its frame. Owned by its superview; main thread.
#include "Platform/UI/View.h"

class TJCAdView : public pf::View {
public:
protected:
    friend class pf::View;
    explicit TJCAdView(const pf::Rect& frame) : pf::View(frame) {}
};

#pragma once
// An empty screen kept for its orientation rule: on a tablet portrait either way up, elsewhere
// portrait only. Nothing in the app's start path opens it. Main thread.
#include "Platform/UI/ViewController.h"

class DeleteVideo : public pf::ViewController {
protected:
    friend class pf::ViewController;
    DeleteVideo() = default;

public:
    unsigned supportedInterfaceOrientations() const override;
    bool shouldAutorotateToInterfaceOrientation(int orientation) const override;
};

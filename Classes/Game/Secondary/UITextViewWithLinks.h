#pragma once
// A text view that keeps no touches: every ended touch goes on to the view behind it in the
// responder chain. Owned by its superview; main thread.
#include "Platform/UI/TextView.h"

class UITextViewWithLinks : public pf::TextView {
protected:
    friend class pf::View;
    UITextViewWithLinks() = default;
    using pf::TextView::TextView;

public:
    void touchesBegan(const pf::TouchSet&, const pf::Event*) override {}
    void touchesMoved(const pf::TouchSet&, const pf::Event*) override {}
    void touchesEnded(const pf::TouchSet& touches, const pf::Event* event) override {
        if (auto next = superview())
            next->touchesEnded(touches, event);
    }
    void touchesCancelled(const pf::TouchSet&, const pf::Event*) override {}
};

#pragma once
// The interface through which long-running work reports its course to whoever started it: a
// start, optionally progress, and exactly one end (a cancellation, a result or an error), then
// optionally a clean-up. Tasks call it from any thread; an implementation says on which thread
// it runs its reactions. The optional operations do nothing unless the implementation answers
// them (respondsTo... tells whether it does).
#include <any>

#include "Platform/Core/Error.h"

class Y4TaskFeedback {
public:
    virtual ~Y4TaskFeedback() = default;

    virtual void onStart() = 0;
    virtual void onCancel() = 0;
    // The result may be empty (no result object).
    virtual void onFinish(const std::any& result) = 0;
    virtual void onError(const pf::Error& error) = 0;

    // Optional: progress from 0 to 1.
    virtual bool respondsToOnProgressChange() const { return false; }
    virtual void onProgressChange(float /*progress*/) {}
    // Optional: after the end, drop what the feedback holds.
    virtual bool respondsToCleanUpOnDone() const { return false; }
    virtual void cleanUpOnDone() {}
};

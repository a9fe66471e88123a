#pragma once
// The interface through which every asynchronous operation of the SDK reports: onStart when the
// work begins, then one of onCancel, onFinish (the final result) or onError; onResults carries an
// intermediate result for the few operations that have one. Results are opaque objects (std::any),
// empty for "no result".
#include <any>

#include "Platform/Core/Error.h"

class PlumoTaskFeedback {
public:
    virtual ~PlumoTaskFeedback() = default;
    virtual void onStart() = 0;
    virtual void onCancel() = 0;
    virtual void onResults(const std::any& results) = 0;
    virtual void onFinish(const std::any& result) = 0;
    virtual void onError(const pf::Error& error) = 0;
};

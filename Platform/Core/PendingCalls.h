#pragma once
// An owner's delayed calls by operation name, for code that cancels them by name (a screen's named
// delays, a network adapter's polling loop, its deferred reports). The owner keeps it as a member
// declared after what its calls use: every call still pending is cancelled when it goes. Main thread.
#include <functional>
#include <map>
#include <string>

#include "Platform/Core/Subscription.h"

namespace pf {

class PendingCalls {
public:
    // call on the main loop after delay seconds, unless cancelled first.
    void later(const std::string& operation, double delay, std::function<void()> call);
    void cancel(const std::string& operation);
    void cancelAll();
    // Calls of that name still to run.
    std::size_t pending(const std::string& operation) const;

private:
    std::map<std::string, Subscriptions> m_calls;
};

} // namespace pf

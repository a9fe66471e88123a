#include "Y4Ads/Classes/Mediation/Y4PendingCalls.h"

#include "Platform/Core/RunLoop.h"

void Y4PendingCalls::later(const std::string& operation, double delay, std::function<void()> call) {
    m_calls[operation] += pf::RunLoop::main().after(delay, std::move(call));
}

void Y4PendingCalls::cancel(const std::string& operation) {
    // Kept in the map: a cancelled call may be the one running, and its set with it.
    if (auto it = m_calls.find(operation); it != m_calls.end())
        it->second.cancelAll();
}

void Y4PendingCalls::cancelAll() {
    for (auto& [operation, calls] : m_calls)
        calls.cancelAll();
}

std::size_t Y4PendingCalls::pending(const std::string& operation) const {
    auto it = m_calls.find(operation);
    return it == m_calls.end() ? 0 : it->second.size();
}

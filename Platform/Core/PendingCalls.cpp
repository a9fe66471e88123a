#include "Platform/Core/PendingCalls.h"

#include "Platform/Core/RunLoop.h"

namespace pf {

void PendingCalls::later(const std::string& operation, double delay, std::function<void()> call) {
    m_calls[operation] += RunLoop::main().after(delay, std::move(call));
}

void PendingCalls::cancel(const std::string& operation) {
    // Kept in the map: a cancelled call may be the one running, and its set with it.
    if (auto it = m_calls.find(operation); it != m_calls.end())
        it->second.cancelAll();
}

void PendingCalls::cancelAll() {
    for (auto& [operation, calls] : m_calls)
        calls.cancelAll();
}

std::size_t PendingCalls::pending(const std::string& operation) const {
    auto it = m_calls.find(operation);
    return it == m_calls.end() ? 0 : it->second.size();
}

} // namespace pf

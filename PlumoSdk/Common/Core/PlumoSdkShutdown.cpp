#include "PlumoSdk/Common/Core/PlumoSdkShutdown.h"

#include <mutex>

#include "Platform/Core/ExitHooks.h"
#include "Platform/Net/BlockingTransfers.h"
#include "PlumoSdk/Common/Utils/PlumoOperationQueue.h"

namespace {
// The queues' own wait follows; this one only lets the cancelled transfers clean up first.
constexpr double kPlumoSdkShutdownTransferWait = 2.0;
} // namespace

void PlumoSdkShutdown::shutdown() {
    // Transfers first: a worker blocked in one returns at once rather than at its deadline.
    pf::cancelBlockingTransfers(kPlumoSdkShutdownTransferWait);
    PlumoOperationQueue::shutdownAll();
}

void PlumoSdkShutdown::installExitHook() {
    static std::once_flag once;
    std::call_once(once, [] { pf::addExitHook(&PlumoSdkShutdown::shutdown); });
}

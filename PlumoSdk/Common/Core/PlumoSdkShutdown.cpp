#include "PlumoSdk/Common/Core/PlumoSdkShutdown.h"

#include <mutex>

#include "Platform/Core/ExitHooks.h"
#include "PlumoSdk/Common/Network/PlumoHttpConnection.h"
#include "PlumoSdk/Common/Utils/PlumoOperationQueue.h"

void PlumoSdkShutdown::shutdown() {
    // Transfers first: a worker blocked in one returns at once rather than at its deadline.
    PlumoHttpConnection::cancelAll();
    PlumoOperationQueue::shutdownAll();
}

void PlumoSdkShutdown::installExitHook() {
    static std::once_flag once;
    std::call_once(once, [] { pf::addExitHook(&PlumoSdkShutdown::shutdown); });
}

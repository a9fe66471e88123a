/*
 * Turns a call from another thread into an exception, so callers have no result to check.
 */
#include "Classes/Game/Utils/NSThread_Utils.h"

#include "Platform/Core/RunLoop.h"

void NSThread_Utils::ensureMainThread() {
    if (!pf::RunLoop::main().isMainThread())
        throw InternalInconsistencyException("Not running on main thread");
}

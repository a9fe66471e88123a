#pragma once
// The timers of the VAST players and bars: each calls one operation of its owner while the owner
// lives, and is dropped when stopped. Main thread.
#include <memory>

#include "Platform/Core/RunLoop.h"

template <class Owner>
std::shared_ptr<pf::Timer> vastScheduleTimer(const std::shared_ptr<Owner>& owner, double interval, bool repeats,
                                             void (Owner::*operation)()) {
    std::weak_ptr<Owner> weak = owner;
    return pf::Timer::scheduled(interval, repeats, [weak, operation](pf::Timer&) {
        if (auto self = weak.lock())
            (self.get()->*operation)();
    });
}

inline void vastStopTimer(std::shared_ptr<pf::Timer>& timer) {
    if (timer)
        timer->invalidate();
    timer.reset();
}

#pragma once
// The timers of the VAST players and bars: each calls one operation of its owner, which keeps the
// handle as a member, so a timer ends when it is stopped or its owner goes. The owner is held for
// the length of a call, since the operation may report to a delegate that lets go of it. Main thread.
#include <memory>

#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Subscription.h"

template <class Owner>
pf::Subscription vastScheduleTimer(const std::shared_ptr<Owner>& owner, double interval, bool repeats,
                                   void (Owner::*operation)()) {
    std::weak_ptr<Owner> weak = owner;
    auto fire = [weak, operation] {
        if (auto self = weak.lock())
            (self.get()->*operation)();
    };
    auto& loop = pf::RunLoop::main();
    return repeats ? loop.every(interval > 0 ? interval : 0.0001, std::move(fire))
                   : loop.after(interval, std::move(fire));
}

inline void vastStopTimer(pf::Subscription& timer) {
    timer.cancel();
}

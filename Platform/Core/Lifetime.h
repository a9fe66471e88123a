#pragma once
// An object's lifetime, for the callbacks it hands out. Declare it as the owner's last member: it
// is valid from the constructor on and, destroyed first, it is invalidated before any other
// member goes. guard(fn) wraps a callback so that it does nothing once the owner is gone, which
// makes a timer, an observer or a posted task that outlives its owner harmless:
//
//     pf::RunLoop::main().post(m_lifetime.guard([this] { refresh(); }));
//
// A lifetime belongs to the thread that made it (moveToThread() hands it on). A guarded callback
// runs on that thread; builds without NDEBUG check it (setThreadChecks() turns the check on or
// off), since a callback racing its owner's destructor on another thread is not made safe by a
// flag. Hop threads first (RunLoop::post, a main-loop notification observer), then guard.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

namespace pf {

class Lifetime {
public:
    Lifetime();
    ~Lifetime();
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    bool isAlive() const { return m_state->alive.load(std::memory_order_acquire); }
    std::thread::id thread() const { return m_state->thread; }
    // For an owner made on one thread and then given to another.
    void moveToThread(std::thread::id thread) { m_state->thread = thread; }

    // A callback that runs fn while the owner lives and does nothing after. A callback with a
    // result gives a default-constructed one once the owner is gone.
    template <class F> auto guard(F fn) const {
        return [state = m_state, fn = std::move(fn)](auto&&... args) mutable {
            using Result = decltype(fn(std::forward<decltype(args)>(args)...));
            if (!state->enter()) {
                if constexpr (std::is_void_v<Result>)
                    return;
                else
                    return Result{};
            }
            return fn(std::forward<decltype(args)>(args)...);
        };
    }

    // What a guarded callback shares with its owner's lifetime.
    struct State {
        std::atomic<bool> alive{true};
        std::thread::id thread;
        // True when the owner lives; checks the thread first when checks are on.
        bool enter() const;
    };
    const std::shared_ptr<State>& state() const { return m_state; }

    // Whether guarded callbacks check their thread (default: on in builds without NDEBUG).
    static void setThreadChecks(bool on);
    static bool threadChecks();
    // What a failed check does: by default it logs and aborts. Tests install their own.
    using ThreadCheckFailure = std::function<void(std::thread::id expected, std::thread::id actual)>;
    static void setThreadCheckFailureHandler(ThreadCheckFailure handler);

private:
    std::shared_ptr<State> m_state;
};

} // namespace pf

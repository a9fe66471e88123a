#pragma once
// A registration that ends with its handle. Registrations (run-loop delays and repeats,
// notification observers, control targets, player and web-view observers) return a move-only
// Subscription; when it is destroyed, reset or reassigned, the registration is cancelled, so an
// owner that keeps its subscriptions as members undoes them all by going. A Subscriptions member
// (declared after what its callbacks use) holds an object's whole set. release() lets a
// registration run on its own (a fire-and-forget delay).
//
// Cancelling from within the callback itself, or twice, is harmless. Main thread, like the
// registrations, unless the registry says otherwise (NotificationCenter and RunLoop accept any
// thread).
#include <cstddef>
#include <functional>
#include <vector>

namespace pf {

class Subscription {
public:
    Subscription() = default;
    // cancel ends the registration; isActive (optional) answers whether it can still run (a
    // one-shot timer that fired cannot), so sets can drop spent handles.
    explicit Subscription(std::function<void()> cancel, std::function<bool()> isActive = {});
    ~Subscription();
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    void cancel();
    // Forgets the registration without cancelling it.
    void release();
    bool isActive() const;
    explicit operator bool() const { return isActive(); }

private:
    std::function<void()> m_cancel;
    std::function<bool()> m_isActive;
};

// An owner's set of subscriptions, cancelled together (newest first) when it goes.
class Subscriptions {
public:
    Subscriptions() = default;
    ~Subscriptions();
    Subscriptions(const Subscriptions&) = delete;
    Subscriptions& operator=(const Subscriptions&) = delete;

    void add(Subscription subscription);
    Subscriptions& operator+=(Subscription subscription) {
        add(std::move(subscription));
        return *this;
    }
    void cancelAll();
    // Active ones only (spent ones are dropped as new ones come).
    std::size_t size() const;
    bool empty() const { return size() == 0; }

private:
    std::vector<Subscription> m_items;
};

} // namespace pf

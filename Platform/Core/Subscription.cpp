/*
 * Each handle owns a callback that ends a registration and, optionally, one that tells whether it
 * can still run. Clearing the first marks the handle spent, so cancelling again does nothing. The
 * set keeps handles, pruning spent ones on each add, and cancels from the back of its list.
 */
#include "Platform/Core/Subscription.h"

#include <algorithm>
#include <utility>

namespace pf {

Subscription::Subscription(std::function<void()> cancel, std::function<bool()> isActive)
    : m_cancel(std::move(cancel)), m_isActive(std::move(isActive)) {}

Subscription::~Subscription() {
    cancel();
}

// Exchanging with nullptr leaves the source surely empty, which a plain std::function move does
// not promise; otherwise its destructor could cancel the registration just handed over.
Subscription::Subscription(Subscription&& other) noexcept
    : m_cancel(std::exchange(other.m_cancel, nullptr)), m_isActive(std::exchange(other.m_isActive, nullptr)) {}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        // The registration held so far ends before the new one is taken.
        cancel();
        m_cancel = std::exchange(other.m_cancel, nullptr);
        m_isActive = std::exchange(other.m_isActive, nullptr);
    }
    return *this;
}

void Subscription::cancel() {
    // Cleared first: the cancel may destroy a callback whose captures cancel this handle again.
    auto fn = std::exchange(m_cancel, nullptr);
    m_isActive = nullptr;
    if (fn)
        fn();
}

void Subscription::release() {
    m_cancel = nullptr;
    m_isActive = nullptr;
}

bool Subscription::isActive() const {
    if (!m_cancel)
        return false;
    // Without an isActive callback, the handle counts as active until cancelled, released or moved
    // from.
    return m_isActive ? m_isActive() : true;
}

Subscriptions::~Subscriptions() {
    cancelAll();
}

void Subscriptions::add(Subscription subscription) {
    std::erase_if(m_items, [](const Subscription& s) { return !s.isActive(); });
    if (subscription.isActive())
        m_items.push_back(std::move(subscription));
}

void Subscriptions::cancelAll() {
    // Taken out first: a cancel may destroy a callback that adds to or clears this set.
    auto items = std::move(m_items);
    m_items.clear();
    while (!items.empty()) {
        items.back().cancel();
        items.pop_back();
    }
}

std::size_t Subscriptions::size() const {
    return std::size_t(
        std::count_if(m_items.begin(), m_items.end(), [](const Subscription& s) { return s.isActive(); }));
}

} // namespace pf

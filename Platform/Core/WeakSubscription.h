#pragma once
// Subscriptions to a registration kept by an owner that may go first (a player, a delegate's table
// of observers): the handle holds the owner weakly, so cancelling after the owner went does nothing.
#include <memory>

#include "Platform/Core/Subscription.h"

namespace pf {

// remove(owner, key) cancels; has(owner, key) answers whether the registration is still there.
template <class Owner, class Key, class Remove, class Has>
Subscription weakSubscription(std::weak_ptr<Owner> owner, Key key, Remove remove, Has has) {
    return Subscription(
        [owner, key, remove] {
            if (auto o = owner.lock())
                remove(*o, key);
        },
        [owner, key, has] {
            auto o = owner.lock();
            return o && has(*o, key);
        });
}

// An entry of a keyed table (observers by token) that the handle erases.
template <class Table>
Subscription weakSubscription(const std::shared_ptr<Table>& table, typename Table::key_type key) {
    return weakSubscription(
        std::weak_ptr<Table>(table), key, [](Table& t, const typename Table::key_type& k) { t.erase(k); },
        [](Table& t, const typename Table::key_type& k) { return t.count(k) != 0; });
}

} // namespace pf

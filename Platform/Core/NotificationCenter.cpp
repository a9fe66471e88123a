/*
 * Keeps a list of observers under a mutex and delivers each posted notification to those whose
 * name and sender match. Posting works on a snapshot of the matches, so handlers run without the
 * lock and may add, remove or post themselves. Tokens tie the snapshot back to the list: each is
 * looked up again just before its handler is called. The other post overloads build a Notification
 * and go through the same path.
 */
#include "Platform/Core/NotificationCenter.h"

#include <nlohmann/json.hpp>

#include "Platform/Core/RunLoop.h"

namespace pf {

const nlohmann::json& Notification::userInfo() const {
    static const nlohmann::json empty = nlohmann::json::object();
    return info ? *info : empty;
}

NotificationCenter& NotificationCenter::defaultCenter() {
    // Allocated and never deleted, so it can still be used by static destructors and by threads
    // running at exit.
    static NotificationCenter* c = new NotificationCenter();
    return *c;
}

NotificationCenter::Token NotificationCenter::addObserver(const void* observer, const std::string& name,
                                                          const void* object, Handler handler, Delivery delivery) {
    std::lock_guard lock(m_mutex);
    Token t = m_next++;
    // The handler is shared so that a post can hold it outside the lock: a call already under way
    // keeps its function alive even if the entry is erased meanwhile.
    m_entries.push_back({t, observer, name, object, std::make_shared<Handler>(std::move(handler)), delivery});
    return t;
}

Subscription NotificationCenter::observe(const std::string& name, const void* object, Handler handler,
                                         Delivery delivery) {
    // Keyed by an address of the center's own, so no removeObserver(pointer) takes it.
    static const char kNotificationSubscriptionKey = 0;
    const Token token = addObserver(&kNotificationSubscriptionKey, name, object, std::move(handler), delivery);
    // The token is unique to this registration, so ending one subscription leaves others made
    // through observe() alone, though all share the same observer key.
    return Subscription([this, token] { removeToken(token); }, [this, token] { return isLive(token); });
}

bool NotificationCenter::isLive(Token token) {
    std::lock_guard lock(m_mutex);
    return std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.token == token; });
}

void NotificationCenter::removeObserver(const void* observer) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const Entry& e) { return e.observer == observer; });
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const Entry& e) { return e.observer == observer && e.name == name; });
}

void NotificationCenter::removeToken(Token token) {
    std::lock_guard lock(m_mutex);
    std::erase_if(m_entries, [&](const Entry& e) { return e.token == token; });
}

void NotificationCenter::post(const Notification& n) {
    struct Target {
        Token token;
        std::shared_ptr<Handler> handler;
        Delivery delivery;
    };
    // Observers added by a handler during this post are not in the snapshot and first hear the
    // next one.
    std::vector<Target> targets;
    {
        std::lock_guard lock(m_mutex);
        // An observer with a sender set does not match a post without one: its object is non-null
        // and n.object is null.
        for (const auto& e : m_entries)
            if (e.name == n.name && (!e.object || e.object == n.object))
                targets.push_back({e.token, e.handler, e.delivery});
    }
    RunLoop& loop = RunLoop::main();
    std::shared_ptr<const Notification> copy; // one for every hop of this post
    for (auto& target : targets) {
        if (target.delivery == Delivery::MainThread && !loop.isMainThread()) {
            // The caller's notification may be gone by the time the main loop runs the call, so
            // the queued calls share ownership of a copy, made when the first of them needs it.
            if (!copy)
                copy = std::make_shared<const Notification>(n);
            // An observer removed before the main thread gets to it hears nothing.
            loop.post([this, token = target.token, handler = target.handler, copy] {
                if (isLive(token))
                    (*handler)(*copy);
            });
            continue;
        }
        // An observer removed by an earlier handler of this post is not called.
        if (isLive(target.token))
            (*target.handler)(n);
    }
}

void NotificationCenter::post(const std::string& name, const void* object) {
    post(Notification{name, object, {}, {}});
}

void NotificationCenter::post(const std::string& name, const void* object, const nlohmann::json& userInfo) {
    post(Notification{name, object, {}, std::make_shared<const nlohmann::json>(userInfo)});
}

void NotificationCenter::postWithPayload(const std::string& name, const void* object, std::any payload) {
    post(Notification{name, object, std::move(payload), {}});
}

void NotificationCenter::resetForTests() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

} // namespace pf

#include "Platform/Core/NotificationCenter.h"

#include <nlohmann/json.hpp>

namespace pf {

const nlohmann::json& Notification::userInfo() const {
    static const nlohmann::json empty = nlohmann::json::object();
    return info ? *info : empty;
}

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* c = new NotificationCenter();
    return *c;
}

NotificationCenter::Token NotificationCenter::addObserver(const void* observer, const std::string& name,
                                                          const void* object, Handler handler) {
    std::lock_guard lock(m_mutex);
    Token t = m_next++;
    m_entries.push_back({t, observer, name, object, std::make_shared<Handler>(std::move(handler))});
    return t;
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
    std::vector<std::pair<Token, std::shared_ptr<Handler>>> targets;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& e : m_entries)
            if (e.name == n.name && (!e.object || e.object == n.object))
                targets.emplace_back(e.token, e.handler);
    }
    for (auto& [token, handler] : targets) {
        // An observer removed by an earlier handler of this post is not called.
        bool live;
        {
            std::lock_guard lock(m_mutex);
            live = std::any_of(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.token == token; });
        }
        if (live)
            (*handler)(n);
    }
}

void NotificationCenter::post(const std::string& name, const void* object) { post(Notification{name, object, {}, {}}); }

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

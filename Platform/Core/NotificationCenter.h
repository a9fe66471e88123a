#pragma once
// Named notifications with an optional sender and payload, delivered in the order observers were
// added. Each observer chooses at registration where it hears them: synchronously on the posting
// thread, or on the main thread (synchronously when posted there, else at the next turn of the
// main run loop, and not at all once the observer is removed). Any thread may post, add and remove.
//
// observe() returns a Subscription that removes the observer when it goes; addObserver() is the
// same registration keyed by an observer pointer, for removeObserver().
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Core/Subscription.h"

namespace pf {

struct Notification {
    std::string name;
    const void* object = nullptr;               // the sender, for observers that filter by sender
    std::any payload;                           // a typed object (a Date, a setting item...)
    std::shared_ptr<const nlohmann::json> info; // the dictionary payload, when there is one

    const nlohmann::json& userInfo() const; // an empty object when there is none
};

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;
    using Token = std::uint64_t;

    enum class Delivery { PostingThread, MainThread };

    static NotificationCenter& defaultCenter();

    // object == nullptr: any sender.
    [[nodiscard]] Subscription observe(const std::string& name, const void* object, Handler handler,
                                       Delivery delivery = Delivery::PostingThread);

    // observer identifies the registration for removeObserver; object == nullptr: any sender.
    Token addObserver(const void* observer, const std::string& name, const void* object, Handler handler,
                      Delivery delivery = Delivery::PostingThread);
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const std::string& name);
    void removeToken(Token token);

    void post(const Notification& n);
    void post(const std::string& name, const void* object = nullptr);
    void post(const std::string& name, const void* object, const nlohmann::json& userInfo);
    void postWithPayload(const std::string& name, const void* object, std::any payload);

    void resetForTests();

private:
    struct Entry {
        Token token;
        const void* observer;
        std::string name;
        const void* object;
        std::shared_ptr<Handler> handler;
        Delivery delivery;
    };
    bool isLive(Token token);
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
    Token m_next = 1;
};

} // namespace pf

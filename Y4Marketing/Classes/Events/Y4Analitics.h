#pragma once
// The app's analytics facade: it answers the analytics opt-out setting; its other operations are
// hooks kept for their callers (animations, screens, the application delegate) and record nothing.
// Event reporting itself is switched through Y4EventManager::enableReporting / disableReporting.
// Class operations (and two instance hooks); main thread.
#include <any>
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

class Y4Analitics {
public:
    virtual ~Y4Analitics() = default;

    static constexpr const char* kOptOutSettingKey = "opt_out_all_analytics";
    // The value of the setting "opt_out_all_analytics"; false when there is no such setting.
    static bool analyticsOptOut();

    // There is no shared instance: always none, and setting one keeps nothing.
    static std::shared_ptr<Y4Analitics> sharedY4Analitics();
    static void setSharedY4Analitics(const std::shared_ptr<Y4Analitics>& analitics);

    // Hooks that record nothing. Tests watch the animation hooks through an observer that exists
    // for that purpose only ("start" or "finish", the animation's name).
    using AnimationEventObserver = std::function<void(const std::string& kind, const std::string& name)>;
    static void setAnimationEventObserverForTests(AnimationEventObserver observer);
    static void event(const std::string& name);
    static void eventWithArgs(const std::string& name, const nlohmann::json& args);
    static void animStartEvent(const std::string& animationName);
    static void animFinishedEvent(const std::string& animationName);
    static void logOneTimeEvent(const std::string& name);
    static void logReward(const std::any& reward);
    static void logNewsletterSubscription(const std::string& text);
    static void logNewsletterSubscriptionEmailSent(const std::string& text);
    static void logPushNotificationsSubscription(const std::any& status);
    void logAppStats();
    void logCustomAppStats();
};

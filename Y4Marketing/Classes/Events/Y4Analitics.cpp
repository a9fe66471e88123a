/*
 * Turns the opt-out setting into a plain yes or no and gives analytics callers operations with
 * empty bodies, except that the two animation hooks pass their name to an observer when one is
 * installed.
 */
#include "Y4Marketing/Classes/Events/Y4Analitics.h"

#include "Y4Marketing/Classes/Settings/Y4SettingsController.h"
#include "Y4Marketing/Classes/Settings/Y4SettingsItemBool.h"

bool Y4Analitics::analyticsOptOut() {
    // A setting of another type fails the cast and counts as not opted out, just like a missing
    // one.
    auto item = std::dynamic_pointer_cast<Y4SettingsItemBool>(Y4SettingsController::settingForKey(kOptOutSettingKey));
    return item && item->value();
}

std::shared_ptr<Y4Analitics> Y4Analitics::sharedY4Analitics() {
    // Callers have to check for null before using the two instance hooks.
    return nullptr;
}

void Y4Analitics::setSharedY4Analitics(const std::shared_ptr<Y4Analitics>&) {}

void Y4Analitics::event(const std::string&) {}
void Y4Analitics::eventWithArgs(const std::string&, const nlohmann::json&) {}
namespace {
Y4Analitics::AnimationEventObserver& y4AnaliticsAnimationObserver() {
    // Starts empty; an empty std::function tests false, which keeps the hooks below from calling
    // it and throwing.
    static Y4Analitics::AnimationEventObserver observer;
    return observer;
}
} // namespace

void Y4Analitics::setAnimationEventObserverForTests(AnimationEventObserver observer) {
    // Passing an empty observer switches the watching off again.
    y4AnaliticsAnimationObserver() = std::move(observer);
}

void Y4Analitics::animStartEvent(const std::string& name) {
    if (auto& observer = y4AnaliticsAnimationObserver())
        observer("start", name);
}

void Y4Analitics::animFinishedEvent(const std::string& name) {
    if (auto& observer = y4AnaliticsAnimationObserver())
        observer("finish", name);
}
void Y4Analitics::logOneTimeEvent(const std::string&) {}
void Y4Analitics::logReward(const std::any&) {}
void Y4Analitics::logNewsletterSubscription(const std::string&) {}
void Y4Analitics::logNewsletterSubscriptionEmailSent(const std::string&) {}
void Y4Analitics::logPushNotificationsSubscription(const std::any&) {}
void Y4Analitics::logAppStats() {}
void Y4Analitics::logCustomAppStats() {}

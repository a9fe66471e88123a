/*
 * Adds the automatic news's bookkeeping to opening and closing, after the base class step, whose
 * result is returned unchanged. An opening is recorded with its session and the upcoming
 * creative's time stamp; a closing withdraws readiness.
 */
#include "Y4Marketing/Classes/Promo/News/Y4AutoNewsInteraction.h"

Y4AutoNewsInteraction::Y4AutoNewsInteraction(std::shared_ptr<Y4AutoNewsManager> manager,
                                             std::shared_ptr<Y4NewsEventReporter> reporter)
    : Y4NewsInteraction(std::move(manager), std::move(reporter)) {}

std::shared_ptr<Y4AutoNewsManager> Y4AutoNewsInteraction::autoManager() const {
    // The constructor takes only a Y4AutoNewsManager, so the unchecked cast holds.
    return std::static_pointer_cast<Y4AutoNewsManager>(newsManager());
}

bool Y4AutoNewsInteraction::opened(const ContextPtr& context) {
    const bool valid = Y4NewsInteraction::opened(context);
    auto manager = autoManager();
    manager->setNewsShownWithShown(context, true);
    // Without an upcoming creative or a time stamp, the last shown time stays as it was.
    if (auto upcoming = getUpcomingCreativeHandler(context))
        if (const auto& ts = upcoming->creativeData()->timeStamp())
            manager->setLastNewsShownTimeDefaults(*ts);
    return valid;
}

bool Y4AutoNewsInteraction::closed(const ContextPtr& context) {
    const bool valid = Y4NewsInteraction::closed(context);
    // The automatic news is spent once it was seen.
    autoManager()->setNewsReadyWithReadyAndFireEvent(context, false, true);
    return valid;
}

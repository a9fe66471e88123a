/*
 * Decides which creative and grid button of a manual news come next, and records openings,
 * showings and button events. The stored position of the last creative shown next drives the
 * choice: findNextCreativeHandler() reads it, and the upcoming creative and button are derived
 * from that. Opening raises the open count, showing may move the position, and closing starts
 * preparing the next button. Both counters are changed through the manager, not directly on the
 * context.
 */
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsInteraction.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "Platform/Core/DispatchQueue.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsButtonHandler.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsData.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoEnumerations.h"

Y4ManualNewsInteraction::Y4ManualNewsInteraction(std::shared_ptr<Y4ManualNewsManager> manager,
                                                 std::shared_ptr<Y4ManualNewsEventReporter> reporter)
    : Y4NewsInteraction(std::move(manager), std::move(reporter)) {}

// The static cast relies on the constructor, which accepts no other kind of manager.
std::shared_ptr<Y4ManualNewsManager> Y4ManualNewsInteraction::manualManager() const {
    return std::static_pointer_cast<Y4ManualNewsManager>(newsManager());
}

// Gives null for a null context or one of another kind, so callers must check the result.
std::shared_ptr<Y4ManualNewsContext> Y4ManualNewsInteraction::manualContext(const ContextPtr& context) {
    return std::dynamic_pointer_cast<Y4ManualNewsContext>(context);
}

bool Y4ManualNewsInteraction::opened(const ContextPtr& context) {
    const bool valid = Y4NewsInteraction::opened(context);
    // An opening that the base finds invalid is not counted.
    if (auto manual = manualContext(context); valid && manual)
        manualManager()->setContextOpenCount(manual, manual->openCount() + 1);
    return valid;
}

bool Y4ManualNewsInteraction::shownWithHandler(const ContextPtr& context, const HandlerPtr& handler) {
    const bool valid = Y4NewsInteraction::shownWithHandler(context, handler);
    auto manual = manualContext(context);
    auto data = std::dynamic_pointer_cast<Y4ManualNewsData>(dataOf(context));
    if (!valid || !manual || !data || data->showPolicy() == Y4NewsShowPolicy::None)
        return valid;
    const auto next = findNextCreativeHandler(context);
    // The position moves when the expected creative is shown, or when none is left. With positions
    // 1, 2, 3 and last = 1, showing 2 stores 2, but showing 3 leaves 1. With last = 3 there is no
    // next, so showing 1 stores 1 and a new round begins.
    if (!next || next == handler)
        manualManager()->setContextLastNextShownCreativePosition(manual, handler->creativeData()->position());
    return valid;
}

bool Y4ManualNewsInteraction::closed(const ContextPtr& context) {
    const bool valid = Y4NewsInteraction::closed(context);
    // Prepares the button that will be wanted next, as a forced preparation; the empty callback
    // means nobody is told when it ends.
    if (auto manual = manualContext(context); valid && manual)
        if (auto button = getUpcomingButtonHandler(context))
            manual->buttonsPreparer()->startPreparingHandlerForShowOnQueueWithCallback(button,
                                                                                       pf::DispatchQueue::main(), {});
    return valid;
}

Y4NewsInteraction::HandlerPtr Y4ManualNewsInteraction::getUpcomingCreativeHandler(const ContextPtr& context) {
    auto data = std::dynamic_pointer_cast<Y4ManualNewsData>(dataOf(context));
    // The base choice applies under the None policy, and also when the round has reached its last
    // creative.
    if (data && data->showPolicy() != Y4NewsShowPolicy::None)
        if (auto next = findNextCreativeHandler(context))
            return next;
    return Y4NewsInteraction::getUpcomingCreativeHandler(context);
}

Y4NewsInteraction::HandlerPtr Y4ManualNewsInteraction::findNextCreativeHandler(const ContextPtr& context) const {
    auto manual = manualContext(context);
    if (!manual)
        return nullptr;
    const auto& handlers = manual->preparer()->creativeHandlers();
    if (handlers.empty())
        return nullptr;
    const auto last = manual->lastNextShownCreativePosition();
    // Zero means that nothing has been recorded yet, so the round starts at the first handler.
    if (last == 0)
        return handlers.front();
    // Searches by the creative's position, not by index. Null after the last handler marks the end
    // of the round, which shownWithHandler() depends on.
    for (std::size_t i = 0; i < handlers.size(); ++i)
        if (handlers[i]->creativeData()->position() == last)
            return i + 1 < handlers.size() ? handlers[i + 1] : nullptr;
    // The recorded creative is no longer among the handlers, so the round starts again.
    return handlers.front();
}

std::string Y4ManualNewsInteraction::adjustBackendLink(const std::string& url) const {
    if (!nonClassicEnabled() || !placementId())
        return url;
    std::string id = *placementId();
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF.
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::tolower(c); });
    // For the id "Main", a URL without a query gains "?o=main" and one that has a query gains
    // "&o=main".
    return url + (url.find('?') != std::string::npos ? "&" : "?") + "o=" + id;
}

Y4ManualNewsInteraction::ButtonHandlerPtr Y4ManualNewsInteraction::getUpcomingButtonHandler(const ContextPtr& context) {
    auto manual = manualContext(context);
    if (!manual)
        return nullptr;
    auto upcoming = getUpcomingCreativeHandler(context);
    // May be null even with an upcoming creative, because the buttons preparer can have skipped
    // it.
    return upcoming ? manual->buttonsPreparer()->getButtonHandler(upcoming->creativeData().get()) : nullptr;
}

Y4ManualNewsInteraction::ButtonHandlerPtr
Y4ManualNewsInteraction::getRecommendedUpcomingButtonHandler(const ContextPtr& context) {
    auto manual = manualContext(context);
    auto button = getUpcomingButtonHandler(context);
    if (!manual || !button)
        return nullptr;
    // Before the first opening the button is offered once its preparation is done; afterwards it
    // is offered regardless. Done does not imply ready, so the image may still be absent.
    return manual->openCount() > 0 || button->isDone() ? button : nullptr;
}

void Y4ManualNewsInteraction::buttonShown(const ButtonHandlerPtr& handler) {
    if (!handler)
        return;
    const auto& url = handler->creativeData()->buttonImpressionUrl();
    // The order of the tests matters: setButtonImpression() is called just for a button with a
    // URL, and its result decides whether the request goes out.
    if (url && !url->empty() && manualManager()->setButtonImpression(*handler))
        makeImpressionToBackend(*url);
}

void Y4ManualNewsInteraction::buttonClicked(const ButtonHandlerPtr& handler) {
    if (!handler)
        return;
    const auto& url = handler->creativeData()->buttonClickUrl();
    // Unlike impressions, clicks pass no such check, so repeated clicks each make a request.
    if (url && !url->empty())
        makeClickToBackend(*url);
}

bool Y4ManualNewsInteraction::buttonTextureLoadFailed(const ContextPtr& context, const ButtonHandlerPtr& handler) {
    // Must come first: it throws for a null or foreign handler, which is dereferenced below. The
    // returned index is not needed.
    validateNewsButtonHandler(context, handler);
    // An invalid context does not stop the report; the result travels with the event and goes back
    // to the caller.
    const bool valid = newsManager()->validateNewsContext(context);
    std::static_pointer_cast<Y4ManualNewsEventReporter>(newsEventReporter())
        ->onButtonTextureErrorWithHandlerAndValidContext(dataOf(context), *handler, valid);
    return valid;
}

// Returns the zero-based index of the handler, compared by pointer. A null handler, a context of
// another kind and a handler from elsewhere all end in the exception.
std::size_t Y4ManualNewsInteraction::validateNewsButtonHandler(const ContextPtr& context,
                                                               const ButtonHandlerPtr& handler) const {
    if (auto manual = manualContext(context); manual && handler) {
        const auto& handlers = manual->buttonsPreparer()->buttonHandlers();
        const auto it = std::find(handlers.begin(), handlers.end(), handler);
        if (it != handlers.end())
            return static_cast<std::size_t>(it - handlers.begin());
    }
    throw std::invalid_argument("Handler " + (handler ? handler->description() : std::string("(null)")) +
                                " not found in context " + contextDescription(context));
}

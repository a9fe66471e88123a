/*
 * Turns the steps of a news screen into events, preparation work and backend calls. Each step
 * first asks the manager whether the context is valid; the answer goes into the event and back to
 * the caller but does not stop the work. Steps about a creative also require its handler to belong
 * to the context and throw otherwise. The close-on-pause flag and the set of sent impressions last
 * for one opening: both opening and closing reset them, so a screen must open before it shows and
 * close at the end.
 */
#include "Y4Marketing/Classes/Promo/News/Y4NewsInteraction.h"

#include <algorithm>
#include <stdexcept>

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Net/HttpClient.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsContext.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsCreativeData.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsEventReporter.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"

namespace {

pf::DispatchQueue& newsInteractionBackgroundQueue() {
    return pf::DispatchQueue::global(pf::QueuePriority::Background);
}

} // namespace

// Goes through the setters so that none is refused here too; the other methods use both pointers
// unchecked.
Y4NewsInteraction::Y4NewsInteraction(std::shared_ptr<Y4NewsManager> manager,
                                     std::shared_ptr<Y4NewsEventReporter> reporter) {
    setNewsManager(std::move(manager));
    setNewsEventReporter(std::move(reporter));
}

void Y4NewsInteraction::setNewsManager(std::shared_ptr<Y4NewsManager> manager) {
    if (!manager)
        throw std::invalid_argument("newsManager must not be nil");
    m_newsManager = std::move(manager);
}

void Y4NewsInteraction::setNewsEventReporter(std::shared_ptr<Y4NewsEventReporter> reporter) {
    if (!reporter)
        throw std::invalid_argument("newsEventReporter must not be nil");
    m_newsEventReporter = std::move(reporter);
}

std::string Y4NewsInteraction::contextDescription(const ContextPtr& context) {
    if (!context)
        return "(null)";
    if (auto manual = std::dynamic_pointer_cast<Y4ManualNewsContext>(context))
        return manual->description();
    return "[NewsContext: Data=" + context->data()->description() + "]";
}

std::shared_ptr<Y4NewsData> Y4NewsInteraction::dataOf(const ContextPtr& context) {
    return context ? context->data() : nullptr;
}

// Forgetting the sent positions lets a news that is opened again send its impressions again.
void Y4NewsInteraction::resetOpeningState() {
    m_shouldUiCloseOnPause = false;
    m_creativeImpressionCallBits.clear();
}

// Accepts no context: the event is still sent, without data, and only the preparation is left out.
bool Y4NewsInteraction::opened(const ContextPtr& context) {
    const bool valid = m_newsManager->validateNewsContext(context);
    resetOpeningState();
    m_newsEventReporter->onNewsOpenWithValidContext(dataOf(context), valid);
    if (context) {
        auto preparer = context->preparer();
        // The task holds the preparer and not this interaction, so it does not depend on the
        // interaction's lifetime.
        newsInteractionBackgroundQueue().async(
            [preparer] { preparer->startPreparingHandlersForOpenOnQueue(newsInteractionBackgroundQueue()); });
    }
    return valid;
}

bool Y4NewsInteraction::shownWithHandler(const ContextPtr& context, const HandlerPtr& handler) {
    // Comes first because it throws for a missing context or handler: nothing is reported then,
    // and the lines below can use both unchecked.
    validateNewsCreativeHandler(context, handler);
    const bool valid = m_newsManager->validateNewsContext(context);
    // Showing another creative withdraws the close-on-pause wish that an earlier click left.
    m_shouldUiCloseOnPause = false;
    m_newsEventReporter->onCreativeShowWithHandlerAndValidContext(dataOf(context), *handler, valid);
    auto preparer = context->preparer();
    newsInteractionBackgroundQueue().async([preparer, handler] {
        preparer->startPreparingHandlerForShowOnQueue(handler, newsInteractionBackgroundQueue());
    });
    checkAndMakeImpressionToBackend(*handler->creativeData());
    return valid;
}

bool Y4NewsInteraction::clickedWithHandler(const ContextPtr& context, const HandlerPtr& handler) {
    validateNewsCreativeHandler(context, handler);
    const bool valid = m_newsManager->validateNewsContext(context);
    // Stays in force until the next creative is shown or the news is opened or closed.
    m_shouldUiCloseOnPause = context->data()->shouldCloseOnClick();
    m_newsEventReporter->onCreativeClickWithHandlerAndValidContext(dataOf(context), *handler, valid);
    const auto& creative = *handler->creativeData();
    std::optional<std::string> target;
    // With both URLs set, the click URL gets a background GET and the action URL is opened. With
    // only a click URL, that one is opened itself and no GET is sent, so the click is not called
    // twice. An empty URL counts as unset.
    if (creative.actionUrl() && !creative.actionUrl()->empty()) {
        if (creative.clickUrl() && !creative.clickUrl()->empty())
            makeClickToBackend(*creative.clickUrl());
        target = creative.actionUrl();
    } else {
        target = creative.clickUrl();
    }
    if (target && !target->empty())
        makeAction(*target);
    return valid;
}

bool Y4NewsInteraction::textureLoadFailedWithHandlerAndOverlayImage(const ContextPtr& context,
                                                                    const HandlerPtr& handler, bool overlay) {
    validateNewsCreativeHandler(context, handler);
    const bool valid = m_newsManager->validateNewsContext(context);
    m_newsEventReporter->onCreativeTextureErrorWithHandlerWithOverlayImageAndValidContext(dataOf(context), *handler,
                                                                                          overlay, valid);
    return valid;
}

bool Y4NewsInteraction::closed(const ContextPtr& context) {
    const bool valid = m_newsManager->validateNewsContext(context);
    resetOpeningState();
    m_newsEventReporter->onNewsCloseAndValidContext(dataOf(context), valid);
    return valid;
}

// The context plays no part: the flag belongs to the interaction and reflects its latest step.
bool Y4NewsInteraction::shouldCloseOnPause(const ContextPtr&) const {
    return m_shouldUiCloseOnPause;
}

// Does not consume the handler: repeated calls give the same one while the preparer's list starts
// with it.
Y4NewsInteraction::HandlerPtr Y4NewsInteraction::getUpcomingCreativeHandler(const ContextPtr& context) {
    if (!context || context->preparer()->creativeHandlers().empty())
        return nullptr;
    return context->preparer()->creativeHandlers().front();
}

// Compares pointers, not contents, so an equal handler made for another context is not found. The
// result is the index in the preparer's list: the third handler gives 2.
std::size_t Y4NewsInteraction::validateNewsCreativeHandler(const ContextPtr& context, const HandlerPtr& handler) const {
    if (context && handler) {
        const auto& handlers = context->preparer()->creativeHandlers();
        const auto it = std::find(handlers.begin(), handlers.end(), handler);
        if (it != handlers.end())
            return static_cast<std::size_t>(it - handlers.begin());
    }
    throw std::invalid_argument("Handler " + (handler ? handler->description() : std::string("(null)")) +
                                " not found in context " + contextDescription(context));
}

bool Y4NewsInteraction::checkAndMakeImpressionToBackend(const Y4PromoCreativeData& creative) {
    if (!creative.impressionUrl() || creative.impressionUrl()->empty())
        return false;
    // The position is marked before the request goes out, so a failed call is not repeated in this
    // opening. Creatives sharing a position share one impression: if position 2 was sent, a second
    // show of position 2 returns false. The URL check above comes first so that a creative without
    // a URL does not use up its position.
    if (!m_creativeImpressionCallBits.insert(creative.position()).second)
        return false;
    makeImpressionToBackend(*creative.impressionUrl());
    return true;
}

// Failures are dropped on purpose by the empty completion: no retry and no event follow.
void Y4NewsInteraction::makeImpressionToBackend(const std::string& url) {
    callBackendWithAction(url, [](const pf::Error&) {});
}

void Y4NewsInteraction::makeClickToBackend(const std::string& url) {
    callBackendWithAction(url, [](const pf::Error&) {});
}

void Y4NewsInteraction::makeAction(const std::string& url) {
    Y4HttpProxyHelper::openUrl(url);
}

void Y4NewsInteraction::callBackendWithAction(const std::string& url, BackendCompletion completion) {
    pf::HttpRequest request;
    // The scheme is changed first, so an override of adjustBackendLink receives the changed URL
    // and its result is sent as it is.
    request.url = adjustBackendLink(Y4URLUtils::changeURLStringSchemeToHTTPS(url));
    pf::HttpCallbacks callbacks;
    // Holds its own copy of the completion, because it may run after this method has returned and
    // because the refusal path below still needs the original.
    callbacks.onComplete = [completion](pf::HttpResult& result) {
        if (result.isSuccess() || !completion)
            return;
        // Prefers the client's own error; without one the status makes it, so a 404 gives code 404
        // and the text "status 404".
        completion(
            result.error.value_or(pf::Error{"HTTP status", result.status, "status " + std::to_string(result.status)}));
    };
    // A request the client refuses to send reports through the completion at once, before this
    // method returns.
    pf::Error refusal;
    if (!pf::HttpClient::shared().send(std::move(request), std::move(callbacks), &refusal) && completion)
        completion(refusal);
}

// Hook for derived interactions; the base sends the link unchanged.
std::string Y4NewsInteraction::adjustBackendLink(const std::string& url) const {
    return url;
}

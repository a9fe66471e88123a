#include "Y4Marketing/Classes/Promo/News/Y4NewsInteraction.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Net/HttpClient.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsEventReporter.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoEnumerations.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"

namespace {

pf::DispatchQueue& newsInteractionBackgroundQueue() {
    return pf::DispatchQueue::global(pf::QueuePriority::Background);
}

} // namespace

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

void Y4NewsInteraction::resetOpeningState() {
    m_shouldUiCloseOnPause = false;
    m_creativeImpressionCallBits.clear();
}

bool Y4NewsInteraction::opened(const ContextPtr& context) {
    const bool valid = m_newsManager->validateNewsContext(context);
    resetOpeningState();
    m_newsEventReporter->onNewsOpenWithValidContext(dataOf(context), valid);
    if (context) {
        auto preparer = context->preparer();
        newsInteractionBackgroundQueue().async(
            [preparer] { preparer->startPreparingHandlersForOpenOnQueue(newsInteractionBackgroundQueue()); });
    }
    return valid;
}

bool Y4NewsInteraction::shownWithHandler(const ContextPtr& context, const HandlerPtr& handler) {
    validateNewsCreativeHandler(context, handler);
    const bool valid = m_newsManager->validateNewsContext(context);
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
    m_shouldUiCloseOnPause = context->data()->shouldCloseOnClick();
    m_newsEventReporter->onCreativeClickWithHandlerAndValidContext(dataOf(context), *handler, valid);
    const auto& creative = *handler->creativeData();
    std::optional<std::string> target;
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

bool Y4NewsInteraction::shouldCloseOnPause(const ContextPtr&) const {
    return m_shouldUiCloseOnPause;
}

Y4NewsInteraction::HandlerPtr Y4NewsInteraction::getUpcomingCreativeHandler(const ContextPtr& context) {
    if (!context || context->preparer()->creativeHandlers().empty())
        return nullptr;
    return context->preparer()->creativeHandlers().front();
}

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
    if (!m_creativeImpressionCallBits.insert(creative.position()).second)
        return false;
    makeImpressionToBackend(*creative.impressionUrl());
    return true;
}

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
    request.url = adjustBackendLink(Y4URLUtils::changeURLStringSchemeToHTTPS(url));
    pf::HttpCallbacks callbacks;
    callbacks.onComplete = [completion](pf::HttpResult& result) {
        if (result.isSuccess() || !completion)
            return;
        completion(
            result.error.value_or(pf::Error{"HTTP status", result.status, "status " + std::to_string(result.status)}));
    };
    pf::Error refusal;
    if (!pf::HttpClient::shared().send(std::move(request), std::move(callbacks), &refusal) && completion)
        completion(refusal);
}

std::string Y4NewsInteraction::adjustBackendLink(const std::string& url) const {
    return url;
}

// --- automatic news

Y4AutoNewsInteraction::Y4AutoNewsInteraction(std::shared_ptr<Y4AutoNewsManager> manager,
                                             std::shared_ptr<Y4NewsEventReporter> reporter)
    : Y4NewsInteraction(std::move(manager), std::move(reporter)) {}

std::shared_ptr<Y4AutoNewsManager> Y4AutoNewsInteraction::autoManager() const {
    return std::static_pointer_cast<Y4AutoNewsManager>(newsManager());
}

bool Y4AutoNewsInteraction::opened(const ContextPtr& context) {
    const bool valid = Y4NewsInteraction::opened(context);
    auto manager = autoManager();
    manager->setNewsShownWithShown(context, true);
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

// --- manual news (the native grid)

Y4ManualNewsInteraction::Y4ManualNewsInteraction(std::shared_ptr<Y4ManualNewsManager> manager,
                                                 std::shared_ptr<Y4ManualNewsEventReporter> reporter)
    : Y4NewsInteraction(std::move(manager), std::move(reporter)) {}

std::shared_ptr<Y4ManualNewsManager> Y4ManualNewsInteraction::manualManager() const {
    return std::static_pointer_cast<Y4ManualNewsManager>(newsManager());
}

std::shared_ptr<Y4ManualNewsContext> Y4ManualNewsInteraction::manualContext(const ContextPtr& context) {
    return std::dynamic_pointer_cast<Y4ManualNewsContext>(context);
}

bool Y4ManualNewsInteraction::opened(const ContextPtr& context) {
    const bool valid = Y4NewsInteraction::opened(context);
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
    if (!next || next == handler)
        manualManager()->setContextLastNextShownCreativePosition(manual, handler->creativeData()->position());
    return valid;
}

bool Y4ManualNewsInteraction::closed(const ContextPtr& context) {
    const bool valid = Y4NewsInteraction::closed(context);
    if (auto manual = manualContext(context); valid && manual)
        if (auto button = getUpcomingButtonHandler(context))
            manual->buttonsPreparer()->startPreparingHandlerForShowOnQueueWithCallback(button,
                                                                                       pf::DispatchQueue::main(), {});
    return valid;
}

Y4NewsInteraction::HandlerPtr Y4ManualNewsInteraction::getUpcomingCreativeHandler(const ContextPtr& context) {
    auto data = std::dynamic_pointer_cast<Y4ManualNewsData>(dataOf(context));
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
    if (last == 0)
        return handlers.front();
    for (std::size_t i = 0; i < handlers.size(); ++i)
        if (handlers[i]->creativeData()->position() == last)
            return i + 1 < handlers.size() ? handlers[i + 1] : nullptr;
    return handlers.front();
}

std::string Y4ManualNewsInteraction::adjustBackendLink(const std::string& url) const {
    if (!nonClassicEnabled() || !placementId())
        return url;
    std::string id = *placementId();
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::tolower(c); });
    return url + (url.find('?') != std::string::npos ? "&" : "?") + "o=" + id;
}

Y4ManualNewsInteraction::ButtonHandlerPtr Y4ManualNewsInteraction::getUpcomingButtonHandler(const ContextPtr& context) {
    auto manual = manualContext(context);
    if (!manual)
        return nullptr;
    auto upcoming = getUpcomingCreativeHandler(context);
    return upcoming ? manual->buttonsPreparer()->getButtonHandler(upcoming->creativeData().get()) : nullptr;
}

Y4ManualNewsInteraction::ButtonHandlerPtr
Y4ManualNewsInteraction::getRecommendedUpcomingButtonHandler(const ContextPtr& context) {
    auto manual = manualContext(context);
    auto button = getUpcomingButtonHandler(context);
    if (!manual || !button)
        return nullptr;
    return manual->openCount() > 0 || button->isDone() ? button : nullptr;
}

void Y4ManualNewsInteraction::buttonShown(const ButtonHandlerPtr& handler) {
    if (!handler)
        return;
    const auto& url = handler->creativeData()->buttonImpressionUrl();
    if (url && !url->empty() && manualManager()->setButtonImpression(*handler))
        makeImpressionToBackend(*url);
}

void Y4ManualNewsInteraction::buttonClicked(const ButtonHandlerPtr& handler) {
    if (!handler)
        return;
    const auto& url = handler->creativeData()->buttonClickUrl();
    if (url && !url->empty())
        makeClickToBackend(*url);
}

bool Y4ManualNewsInteraction::buttonTextureLoadFailed(const ContextPtr& context, const ButtonHandlerPtr& handler) {
    validateNewsButtonHandler(context, handler);
    const bool valid = newsManager()->validateNewsContext(context);
    std::static_pointer_cast<Y4ManualNewsEventReporter>(newsEventReporter())
        ->onButtonTextureErrorWithHandlerAndValidContext(dataOf(context), *handler, valid);
    return valid;
}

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

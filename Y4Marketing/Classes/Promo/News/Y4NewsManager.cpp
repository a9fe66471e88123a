/*
 * Takes grid data through the stages that end in a "NEWS_READY" post. Data arrives by the proxy's
 * notification or through loadNews, and both lead to the virtual initNewsDataWithTimeAndFreshData,
 * which is empty here; the node lookup, parsing, validation and preparation steps are there for an
 * override to use. Preparation starts on a background queue and its end returns to the main queue,
 * where onNewsDone decides whether the context is ready. The current context is guarded by a mutex
 * and the ready flag is atomic, and a change of readiness is accepted only for the current
 * context.
 */
#include "Y4Marketing/Classes/Promo/News/Y4NewsManager.h"

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsCreativeData.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsDataParser.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsEventReporter.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsGridDataProxy.h"
#include "Y4Marketing/Classes/Promo/News/Y4PromoJsonValues.h"

namespace {
pf::DispatchQueue& newsManagerBackgroundQueue() {
    return pf::DispatchQueue::global(pf::QueuePriority::Background);
}

// Returns a reference, so the null node used when the key is absent is static and outlives the
// call.
const nlohmann::json& nodeOf(const pf::Notification& n) {
    static const nlohmann::json none;
    const auto& info = n.userInfo();
    return info.contains("jsonNodeKey") ? info["jsonNodeKey"] : none;
}
} // namespace

// Only stores the parts and builds the cache path, the caches directory plus "/promocreatives".
// Observing starts in setUp, once there is a parser to observe.
Y4NewsManager::Y4NewsManager(std::shared_ptr<Y4NewsGridDataProxy> proxy, std::shared_ptr<Y4NewsEventReporter> reporter,
                             std::shared_ptr<Y4PromoCreativeImageHandlerPool> pool)
    : m_proxy(std::move(proxy)), m_reporter(std::move(reporter)), m_pool(std::move(pool)),
      m_cacheDirPath(pf::Sandbox::cachesPath() + "/" + kCacheDirName) {}

void Y4NewsManager::setUp(std::shared_ptr<Y4NewsDataParser> parser, bool handleAppUpdate) {
    // Runs before the new observers exist. On a fresh manager the context is none and the flag
    // already false, so this clears the cache without posting a readiness change.
    if (handleAppUpdate && m_proxy && m_proxy->isAppUpdate())
        clear(true);
    // Stored before the subscriptions, which use the address of this parser and of its creative
    // parser to select the sender.
    m_parser = std::move(parser);
    auto& center = pf::NotificationCenter::defaultCenter();
    // Only this manager's own parsers: every parse error is reported once, by its news kind.
    m_subscriptions += center.observe(Y4NewsDataParser::kDataParseErrorNotification, m_parser.get(),
                                      [this](const pf::Notification& n) { onDataParseError(n); });
    const void* creativeParser = m_parser->creativeDataParser().get();
    m_subscriptions += center.observe(Y4PromoCreativeDataParser::kCreativeParseErrorNotification, creativeParser,
                                      [this](const pf::Notification& n) { onCreativeParseError(n); });
    m_subscriptions += center.observe(Y4PromoCreativeDataParser::kButtonParseErrorNotification, creativeParser,
                                      [this](const pf::Notification& n) { onButtonTextParseError(n); });
    m_subscriptions += center.observe(Y4NewsGridDataProxy::kDataLoadNotification, m_proxy.get(),
                                      [this](const pf::Notification& n) { initNewsDataNotification(n); });
}

void Y4NewsManager::loadNews() {
    // Picks up data the proxy loaded before this manager began to observe it, for which no further
    // notification need come. Without data nothing happens.
    if (m_proxy && m_proxy->data())
        initNewsDataWithTimeAndFreshData(m_proxy->data(), m_proxy->dataTime(), m_proxy->isFreshData());
}

void Y4NewsManager::initNewsDataNotification(const pf::Notification& notification) {
    // The pointer form of any_cast gives null for a payload of another type instead of throwing,
    // so such a notification is ignored.
    if (const auto* load = std::any_cast<Y4NewsGridDataLoad>(&notification.payload))
        initNewsDataWithTimeAndFreshData(load->jsonNode, load->dataTime, load->isFreshData);
}

void Y4NewsManager::initNewsDataWithTimeAndFreshData(const JsonPtr&, pf::Date, bool) {}

// The result points into the grid, so the caller must keep the grid alive while using it. With key
// "a", {"pc":{"a":{"b":1}}} gives {"b":1}, while {"pc":{"a":null}} and a grid without "pc" give
// none.
const nlohmann::json* Y4NewsManager::newsNode(const JsonPtr& grid, const char* key) {
    if (!grid || !grid->is_object())
        return nullptr;
    const auto pc = grid->find("pc");
    if (pc == grid->end() || !pc->is_object())
        return nullptr;
    const auto node = pc->find(key);
    return node == pc->end() || node->is_null() ? nullptr : &*node;
}

std::shared_ptr<Y4NewsData> Y4NewsManager::parseNewsData(const nlohmann::json* node) {
    // Only an absent node is reported here; errors inside a node reach the reporter through the
    // observers installed by setUp, which must have run before this call.
    if (!node) {
        if (m_reporter)
            m_reporter->onMissingNewsData();
        return nullptr;
    }
    return m_parser->parseData(*node);
}

// Counts the creatives whose app is installed and rejects the news only when that is all of them.
// With three creatives and two installed, 2 differs from 3 and the news stays, the two being
// marked but not removed. A missing or empty list compares 0 with 0 and is rejected too. The data
// itself must not be null.
bool Y4NewsManager::validateNewsData(const std::shared_ptr<Y4NewsData>& data) {
    std::size_t installed = 0;
    const auto& creatives = data->creatives();
    if (creatives) {
        for (const auto& creative : *creatives) {
            // A creative of another type, or one without an app ID, never counts as installed, so
            // a single one keeps the news valid.
            auto* news = dynamic_cast<Y4NewsCreativeData*>(creative.get());
            const auto& app = news ? news->advertisedAppId() : std::nullopt;
            if (app && !app->empty() && pf::Application::shared().canOpenURL(*app + "://")) {
                news->setIsAdvertisedAppInstalled(true);
                ++installed;
            }
        }
    }
    if (installed == (creatives ? creatives->size() : 0)) {
        if (m_reporter)
            m_reporter->onNoValidCreatives(data);
        return false;
    }
    return true;
}

void Y4NewsManager::prepareNewsCreatives(const ContextPtr& context) {
    // Reported before the work is queued, so the start always precedes the result.
    if (m_reporter)
        m_reporter->onPrepareCreativesStart(context->data());
    startPreparer(context);
}

void Y4NewsManager::startPreparer(const ContextPtr& context) {
    // Needs a manager already owned by a shared_ptr, so this cannot be called from a constructor.
    std::weak_ptr<Y4NewsManager> weakSelf = shared_from_this();
    // The preparer keeps its done callback until it finishes: a context it held would keep itself alive. A context
    // that went meanwhile is no longer the manager's, so its end has nothing to report.
    std::weak_ptr<Y4NewsContext> weakContext = context;
    // The queued block owns the context until the preparer has been started; after that, the done
    // callback does not keep it alive.
    newsManagerBackgroundQueue().async([weakSelf, context, weakContext] {
        context->preparer()->startPreparingHandlersOnQueue(
            [weakSelf, weakContext] {
                if (const auto context = weakContext.lock())
                    onPreparerDone(weakSelf, context);
            },
            newsManagerBackgroundQueue());
    });
}

// A worker that took the manager could be its last owner and destroy it there, while the main thread still calls its
// observers: only the main thread takes it.
void Y4NewsManager::onPreparerDone(const std::weak_ptr<Y4NewsManager>& weakSelf, const ContextPtr& context) {
    // The context is held strongly across the hop, so its preparer can still be read on the main
    // thread.
    pf::DispatchQueue::main().async([weakSelf, context] {
        if (auto self = weakSelf.lock())
            self->onNewsDone(context);
    });
}

void Y4NewsManager::onNewsDone(const ContextPtr& context) {
    // After clear() there is no current context, and a preparation that ends late is dropped
    // without a report.
    if (!currentNewsContext())
        return;
    // One prepared handler is enough to be ready.
    if (!context->preparer()->creativeHandlers().empty())
        onNewsReadyWithStateDesctription(context, std::nullopt);
    else if (m_reporter)
        m_reporter->onNoValidCreatives(context->data());
}

void Y4NewsManager::onNewsReadyWithStateDesctription(const ContextPtr& context,
                                                     const std::optional<std::string>& description) {
    if (m_reporter)
        m_reporter->onNewsReadyWithAppStateDescription(context->data(), description);
    setNewsReadyWithReadyAndFireEvent(context, true, true);
}

bool Y4NewsManager::setNewsReadyWithReadyAndFireEvent(const ContextPtr& context, bool ready, bool fire) {
    // Repeating the present state is refused as well, so observers hear of changes only.
    if (context != currentNewsContext() || m_isNewsReady == ready)
        return false;
    // Set before posting, so an observer that asks isNewsReady() sees the new state.
    m_isNewsReady = ready;
    if (fire) {
        pf::Notification n;
        n.name = kNewsReadyNotification;
        // Stored as a Y4NewsManager pointer even when the object is a subclass, so a receiver's
        // any_cast must name exactly that type.
        n.payload = this;
        n.info = std::make_shared<const nlohmann::json>(nlohmann::json{{"readyKey", ready}});
        pf::NotificationCenter::defaultCenter().post(n);
    }
    return true;
}

bool Y4NewsManager::validateNewsContext(const ContextPtr&) const {
    return currentNewsContext() != nullptr;
}

void Y4NewsManager::clear(bool deleteCache) {
    if (deleteCache)
        deleteCacheDir();
    // Has to come first: the next call passes no context, which matches only once the current one
    // is none. In the other order a ready manager would stay ready and post nothing.
    setCurrentNewsContext(nullptr);
    setNewsReadyWithReadyAndFireEvent(nullptr, false, true);
}

void Y4NewsManager::clearPrefs() {
    deleteCacheDir();
}

void Y4NewsManager::deleteCacheDir() {
    pf::removeAll(createCacheDirPath());
}

// Returns the stored path and creates no directory.
std::string Y4NewsManager::createCacheDirPath() const {
    return m_cacheDirPath;
}

// Like the two handlers below, still reports an error whose notification carries no node, passing
// a null node.
void Y4NewsManager::onDataParseError(const pf::Notification& n) {
    if (m_reporter)
        m_reporter->onNewsParseError(nodeOf(n), y4promo::errorOf(n));
}

void Y4NewsManager::onCreativeParseError(const pf::Notification& n) {
    if (m_reporter)
        m_reporter->onCreativeParseError(nodeOf(n), y4promo::errorOf(n));
}

void Y4NewsManager::onButtonTextParseError(const pf::Notification& n) {
    if (m_reporter)
        m_reporter->onButtonTextParseError(nodeOf(n), y4promo::errorOf(n));
}

// Returns its own shared reference taken under the lock, so the context stays alive for the caller
// even if it is replaced meanwhile.
Y4NewsManager::ContextPtr Y4NewsManager::currentNewsContext() const {
    std::lock_guard lock(m_mutex);
    return m_currentNewsContext;
}

void Y4NewsManager::setCurrentNewsContext(ContextPtr context) {
    std::lock_guard lock(m_mutex);
    // The previous context may be destroyed here with the lock held. Its destruction must not ask
    // for the current context, because the mutex is not recursive.
    m_currentNewsContext = std::move(context);
}

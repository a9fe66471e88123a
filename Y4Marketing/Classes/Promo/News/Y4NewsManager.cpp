#include "Y4Marketing/Classes/Promo/News/Y4NewsManager.h"

#include <algorithm>
#include <stdexcept>

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/Events/Y4SessionCounter.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsDataParser.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsEventReporter.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsGridDataProxy.h"

namespace {
pf::DispatchQueue& newsManagerBackgroundQueue() {
    return pf::DispatchQueue::global(pf::QueuePriority::Background);
}

pf::Error newsManagerErrorOf(const pf::Notification& n) {
    if (const auto* e = std::any_cast<pf::Error>(&n.payload))
        return *e;
    return pf::Error{};
}
const nlohmann::json& nodeOf(const pf::Notification& n) {
    static const nlohmann::json none;
    const auto& info = n.userInfo();
    return info.contains("jsonNodeKey") ? info["jsonNodeKey"] : none;
}
} // namespace

Y4NewsContext::Y4NewsContext(std::shared_ptr<Y4NewsData> data, std::shared_ptr<Y4NewsPreparer> preparer)
    : m_data(std::move(data)), m_preparer(std::move(preparer)) {
    if (!m_data)
        throw std::invalid_argument("data must not be nil");
    if (!m_preparer)
        throw std::invalid_argument("preparer must not be nil");
}

Y4ManualNewsContext::Y4ManualNewsContext(std::shared_ptr<Y4NewsData> data, std::shared_ptr<Y4NewsPreparer> preparer,
                                         std::shared_ptr<Y4ManualNewsButtonsPreparer> buttonsPreparer)
    : Y4NewsContext(std::move(data), std::move(preparer)), m_buttonsPreparer(std::move(buttonsPreparer)) {}

std::string Y4ManualNewsContext::description() const {
    return "[ManualNewsContext: OpenCount=" + std::to_string(openCount()) +
           ", LastNextShownCreativePosition=" + std::to_string(lastNextShownCreativePosition()) +
           ", Data=" + data()->description() + "]";
}

Y4NewsManager::Y4NewsManager(std::shared_ptr<Y4NewsGridDataProxy> proxy, std::shared_ptr<Y4NewsEventReporter> reporter,
                             std::shared_ptr<Y4PromoCreativeImageHandlerPool> pool)
    : m_proxy(std::move(proxy)), m_reporter(std::move(reporter)), m_pool(std::move(pool)),
      m_cacheDirPath(pf::Sandbox::cachesPath() + "/" + kCacheDirName) {}

void Y4NewsManager::setUp(std::shared_ptr<Y4NewsDataParser> parser, bool handleAppUpdate) {
    if (handleAppUpdate && m_proxy && m_proxy->isAppUpdate())
        clear(true);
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
    if (m_proxy && m_proxy->data())
        initNewsDataWithTimeAndFreshData(m_proxy->data(), m_proxy->dataTime(), m_proxy->isFreshData());
}

void Y4NewsManager::initNewsDataNotification(const pf::Notification& notification) {
    if (const auto* load = std::any_cast<Y4NewsGridDataLoad>(&notification.payload))
        initNewsDataWithTimeAndFreshData(load->jsonNode, load->dataTime, load->isFreshData);
}

void Y4NewsManager::initNewsDataWithTimeAndFreshData(const JsonPtr&, pf::Date, bool) {}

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
    if (!node) {
        if (m_reporter)
            m_reporter->onMissingNewsData();
        return nullptr;
    }
    return m_parser->parseData(*node);
}

bool Y4NewsManager::validateNewsData(const std::shared_ptr<Y4NewsData>& data) {
    std::size_t installed = 0;
    const auto& creatives = data->creatives();
    if (creatives) {
        for (const auto& creative : *creatives) {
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
    if (m_reporter)
        m_reporter->onPrepareCreativesStart(context->data());
    startPreparer(context);
}

void Y4NewsManager::startPreparer(const ContextPtr& context) {
    std::weak_ptr<Y4NewsManager> weakSelf = shared_from_this();
    // The preparer keeps its done callback until it finishes: a context it held would keep itself alive. A context
    // that went meanwhile is no longer the manager's, so its end has nothing to report.
    std::weak_ptr<Y4NewsContext> weakContext = context;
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
    pf::DispatchQueue::main().async([weakSelf, context] {
        if (auto self = weakSelf.lock())
            self->onNewsDone(context);
    });
}

void Y4NewsManager::onNewsDone(const ContextPtr& context) {
    if (!currentNewsContext())
        return;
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
    if (context != currentNewsContext() || m_isNewsReady == ready)
        return false;
    m_isNewsReady = ready;
    if (fire) {
        pf::Notification n;
        n.name = kNewsReadyNotification;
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
    setCurrentNewsContext(nullptr);
    setNewsReadyWithReadyAndFireEvent(nullptr, false, true);
}

void Y4NewsManager::clearPrefs() {
    deleteCacheDir();
}

void Y4NewsManager::deleteCacheDir() {
    pf::removeAll(createCacheDirPath());
}

std::string Y4NewsManager::createCacheDirPath() const {
    return m_cacheDirPath;
}

void Y4NewsManager::onDataParseError(const pf::Notification& n) {
    if (m_reporter)
        m_reporter->onNewsParseError(nodeOf(n), newsManagerErrorOf(n));
}

void Y4NewsManager::onCreativeParseError(const pf::Notification& n) {
    if (m_reporter)
        m_reporter->onCreativeParseError(nodeOf(n), newsManagerErrorOf(n));
}

void Y4NewsManager::onButtonTextParseError(const pf::Notification& n) {
    if (m_reporter)
        m_reporter->onButtonTextParseError(nodeOf(n), newsManagerErrorOf(n));
}

Y4NewsManager::ContextPtr Y4NewsManager::currentNewsContext() const {
    std::lock_guard lock(m_mutex);
    return m_currentNewsContext;
}

void Y4NewsManager::setCurrentNewsContext(ContextPtr context) {
    std::lock_guard lock(m_mutex);
    m_currentNewsContext = std::move(context);
}

// Automatic news.

std::shared_ptr<Y4AutoNewsManager> Y4AutoNewsManager::create(std::shared_ptr<Y4NewsGridDataProxy> proxy,
                                                             std::shared_ptr<Y4NewsEventReporter> reporter,
                                                             std::shared_ptr<Y4PromoCreativeImageHandlerPool> pool) {
    std::shared_ptr<Y4AutoNewsManager> m(new Y4AutoNewsManager(std::move(proxy), std::move(reporter), std::move(pool)));
    if (m->newsGridDataProxy() && m->newsGridDataProxy()->isAppUpdate())
        m->clear(true);
    auto& defaults = pf::UserDefaults::standard();
    const auto session = defaults.integerForKey(kLastShownSessionIdKey);
    m->m_lastNewsShownSessionId = session == 0 ? 1 : static_cast<std::int32_t>(session);
    m->m_lastNewsShownTime = defaults.dateForKey(kLastShownTimeKey).value_or(pf::Date::distantPast());
    auto parser = std::make_shared<Y4AutoNewsDataParser>();
    // The update was handled above, before the stored values were read.
    m->setUp(parser, false);
    m->m_newSessionObserver = pf::NotificationCenter::defaultCenter().observe(
        Y4SessionCounter::kNewSessionNotification, nullptr,
        [raw = m.get()](const pf::Notification&) { raw->onNewSession(); });
    m->setNewsPendingWithPendingAndFireEvent(nullptr, true, true);
    m->loadNews();
    return m;
}

bool Y4AutoNewsManager::setNewsShownWithShown(const ContextPtr& context, bool shown) {
    if (shown)
        setNewsLastShownSessionId(Y4SessionCounter::getCount());
    if (context != currentNewsContext())
        return false;
    pf::UserDefaults::standard().setBool(kShownKey, shown);
    return true;
}

bool Y4AutoNewsManager::setLastNewsShownTimeDefaults(pf::Date date) {
    Y4NewsGridDataProxy::updateNewsTimestamp(date);
    std::lock_guard lock(m_autoMutex);
    if (date.secondsSinceReference <= m_lastNewsShownTime.secondsSinceReference)
        return false;
    m_lastNewsShownTime = date;
    pf::UserDefaults::standard().setObject(kLastShownTimeKey, pf::Plist(date));
    return true;
}

bool Y4AutoNewsManager::setNewsLastShownSessionId(std::int32_t session) {
    if (m_lastNewsShownSessionId.exchange(session) == session)
        return false;
    pf::UserDefaults::standard().setInteger(kLastShownSessionIdKey, session);
    return true;
}

bool Y4AutoNewsManager::setNewsPendingWithPendingAndFireEvent(const ContextPtr& context, bool pending, bool fire) {
    if (context != currentNewsContext() || m_isNewsPending == pending)
        return false;
    m_isNewsPending = pending;
    if (fire)
        pf::NotificationCenter::defaultCenter().post(kNewsPendingNotification, nullptr,
                                                     nlohmann::json{{"pendingKey", pending}});
    return true;
}

bool Y4AutoNewsManager::checkAndHandleNewsAlreadyShown(bool fresh) {
    auto& defaults = pf::UserDefaults::standard();
    if (!defaults.boolForKey(kShownKey))
        return true;
    if (fresh) {
        defaults.removeObjectForKey(kShownKey);
        return true;
    }
    if (auto* reporter = dynamic_cast<Y4AutoNewsEventReporter*>(newsEventReporter().get()))
        reporter->onNewsAlreadyShown();
    clear(false);
    return false;
}

void Y4AutoNewsManager::onNewSession() {
    {
        std::lock_guard lock(m_autoMutex);
        m_sessionNewsReadyContext.reset();
    }
    setNewsReadyWithReadyAndFireEvent(currentNewsContext(), false, true);
}

void Y4AutoNewsManager::initNewsDataWithTimeAndFreshData(const JsonPtr& grid, pf::Date, bool fresh) {
    if (!fresh && currentNewsContext())
        return;
    if (!checkAndHandleNewsAlreadyShown(fresh))
        return;
    auto data = parseNewsData(newsNode(grid, "nC"));
    if (!data || !validateNewsData(data)) {
        clear(false);
        return;
    }
    const auto rewarded = grid->find("rewardedPushRequest");
    if (rewarded != grid->end() && rewarded->is_boolean() && rewarded->get<bool>())
        setNewsLastShownSessionId(1);
    auto preparer = std::make_shared<Y4NewsPreparer>(data, newsEventReporter(), imageHandlerPool(), cacheDirPath());
    auto context = std::make_shared<Y4NewsContext>(data, preparer);
    setCurrentNewsContext(context);
    setNewsReadyWithReadyAndFireEvent(context, false, true);
    setNewsPendingWithPendingAndFireEvent(context, true, true);
    prepareNewsCreatives(context);
}

void Y4AutoNewsManager::onNewsDone(const ContextPtr& context) {
    setNewsPendingWithPendingAndFireEvent(context, false, true);
    Y4NewsManager::onNewsDone(context);
}

void Y4AutoNewsManager::onNewsReadyWithStateDesctription(const ContextPtr& context,
                                                         const std::optional<std::string>& description) {
    if (newsEventReporter())
        newsEventReporter()->onNewsReadyWithAppStateDescription(context->data(), description);
    const auto lastShown = m_lastNewsShownSessionId.load();
    if (Y4SessionCounter::getCount() == lastShown) {
        {
            std::lock_guard lock(m_autoMutex);
            m_sessionNewsReadyContext = context;
        }
        if (newsEventReporter())
            newsEventReporter()->onShowSkipWithSkipReasonAndIgnoreOnSamePreviousSkipReason(
                context->data(), lastShown < 2 ? "first-session" : "same-session", false);
        return;
    }
    setNewsReadyWithReadyAndFireEvent(context, true, true);
}

void Y4AutoNewsManager::removeKeys() {
    auto& defaults = pf::UserDefaults::standard();
    for (const char* key : {kShownKey, kLastShownSessionIdKey, kLastShownTimeKey})
        defaults.removeObjectForKey(key);
}

void Y4AutoNewsManager::clear(bool all) {
    if (all) {
        m_lastNewsShownSessionId = 1;
        {
            std::lock_guard lock(m_autoMutex);
            m_lastNewsShownTime = pf::Date::distantPast();
        }
        removeKeys();
    }
    Y4NewsManager::clear(all);
    {
        std::lock_guard lock(m_autoMutex);
        m_sessionNewsReadyContext.reset();
    }
    setNewsPendingWithPendingAndFireEvent(currentNewsContext(), false, true);
}

void Y4AutoNewsManager::clearPrefs() {
    Y4NewsManager::clearPrefs();
    removeKeys();
}

Y4NewsManager::ContextPtr Y4AutoNewsManager::sessionNewsReadyContext() const {
    std::lock_guard lock(m_autoMutex);
    return m_sessionNewsReadyContext;
}

pf::Date Y4AutoNewsManager::lastNewsShownTime() const {
    std::lock_guard lock(m_autoMutex);
    return m_lastNewsShownTime;
}

// Manual news.

std::shared_ptr<Y4ManualNewsManager>
Y4ManualNewsManager::create(std::shared_ptr<Y4NewsGridDataProxy> proxy, std::shared_ptr<Y4NewsEventReporter> reporter,
                            std::shared_ptr<Y4PromoCreativeImageHandlerPool> pool) {
    std::shared_ptr<Y4ManualNewsManager> m(
        new Y4ManualNewsManager(std::move(proxy), std::move(reporter), std::move(pool)));
    m->setUp(std::make_shared<Y4ManualNewsDataParser>(), true);
    m->loadNews();
    return m;
}

bool Y4ManualNewsManager::setContextOpenCount(const std::shared_ptr<Y4ManualNewsContext>& context, std::int32_t count) {
    if (count < 0)
        throw std::invalid_argument("openCount must be >= 0");
    if (!context || context->openCount() == count)
        return false;
    context->setOpenCount(count);
    pf::UserDefaults::standard().setInteger(kOpenCountKey, count);
    return true;
}

bool Y4ManualNewsManager::setContextLastNextShownCreativePosition(const std::shared_ptr<Y4ManualNewsContext>& context,
                                                                  std::int32_t position) {
    if (position < 0)
        throw std::invalid_argument("lastNextShownCreativePosition must be >= 0");
    if (!context || context->lastNextShownCreativePosition() == position)
        return false;
    context->setLastNextShownCreativePosition(position);
    pf::UserDefaults::standard().setInteger(kPositionKey, position);
    return true;
}

bool Y4ManualNewsManager::setButtonImpression(const Y4ManualNewsButtonHandler& handler) {
    const auto id = handler.creativeData()->identifier().value_or("");
    std::lock_guard lock(m_manualMutex);
    if (std::find(m_buttonImpressions.begin(), m_buttonImpressions.end(), id) != m_buttonImpressions.end())
        return false;
    m_buttonImpressions.push_back(id);
    pf::PlistArray list;
    for (const auto& s : m_buttonImpressions)
        list.push_back(pf::Plist(s));
    pf::UserDefaults::standard().setObject(kButtonImpressionsKey, pf::Plist(list));
    return true;
}

void Y4ManualNewsManager::onButtonPreparerDoneWithHandler(const std::weak_ptr<Y4NewsManager>& weakSelf,
                                                          const ContextPtr& context,
                                                          const std::shared_ptr<Y4ManualNewsButtonHandler>& handler) {
    pf::DispatchQueue::main().async([weakSelf, context, handler] {
        if (auto self = std::static_pointer_cast<Y4ManualNewsManager>(weakSelf.lock()))
            self->onButtonDone(context, handler);
    });
}

void Y4ManualNewsManager::onButtonDone(const ContextPtr&, const std::shared_ptr<Y4ManualNewsButtonHandler>& handler) {
    if (handler && handler->isDone() && currentNewsContext())
        pf::NotificationCenter::defaultCenter().post(kButtonReadyNotification, handler.get());
}

void Y4ManualNewsManager::initNewsDataWithTimeAndFreshData(const JsonPtr& grid, pf::Date, bool fresh) {
    if (!fresh && currentNewsContext())
        return;
    auto data = parseNewsData(newsNode(grid, "gC"));
    if (!data) {
        clear(false);
        return;
    }
    auto& defaults = pf::UserDefaults::standard();
    if (fresh) {
        defaults.removeObjectForKey(kOpenCountKey);
        defaults.removeObjectForKey(kPositionKey);
    }
    if (!validateNewsData(data)) {
        clear(false);
        return;
    }
    auto manualReporter = std::dynamic_pointer_cast<Y4ManualNewsEventReporter>(newsEventReporter());
    auto context = std::make_shared<Y4ManualNewsContext>(
        data, std::make_shared<Y4NewsPreparer>(data, newsEventReporter(), imageHandlerPool(), cacheDirPath()),
        std::make_shared<Y4ManualNewsButtonsPreparer>(data, manualReporter, imageHandlerPool(), cacheDirPath()));
    {
        std::lock_guard lock(m_manualMutex);
        if (fresh) {
            m_buttonImpressions.clear();
        } else {
            context->setOpenCount(static_cast<std::int32_t>(defaults.integerForKey(kOpenCountKey)));
            context->setLastNextShownCreativePosition(static_cast<std::int32_t>(defaults.integerForKey(kPositionKey)));
            if (const auto stored = defaults.arrayForKey(kButtonImpressionsKey)) {
                m_buttonImpressions.clear();
                for (const auto& item : *stored)
                    if (item.isString())
                        m_buttonImpressions.push_back(item.asString());
            }
        }
    }
    setCurrentNewsContext(context);
    setNewsReadyWithReadyAndFireEvent(context, false, true);
    prepareNewsCreatives(context);
}

void Y4ManualNewsManager::prepareNewsCreatives(const ContextPtr& context) {
    Y4NewsManager::prepareNewsCreatives(context);
    auto manual = std::dynamic_pointer_cast<Y4ManualNewsContext>(context);
    if (!manual)
        return;
    std::weak_ptr<Y4NewsManager> weakSelf = shared_from_this();
    // Weakly, as in startPreparer: the buttons preparer's handlers keep the callback until they end.
    std::weak_ptr<Y4ManualNewsContext> weakManual = manual;
    pf::DispatchQueue::global(pf::QueuePriority::Background).async([weakSelf, manual, weakManual] {
        manual->buttonsPreparer()->startPreparingHandlersOnQueueWithCallback(
            pf::DispatchQueue::global(pf::QueuePriority::Background),
            [weakSelf, weakManual](const std::shared_ptr<Y4ManualNewsButtonHandler>& handler) {
                if (const auto manual = weakManual.lock())
                    onButtonPreparerDoneWithHandler(weakSelf, manual, handler);
            });
    });
}

void Y4ManualNewsManager::clear(bool all) {
    if (all) {
        auto& defaults = pf::UserDefaults::standard();
        defaults.removeObjectForKey(kOpenCountKey);
        defaults.removeObjectForKey(kPositionKey);
    }
    Y4NewsManager::clear(all);
    pf::NotificationCenter::defaultCenter().post(kButtonReadyNotification, nullptr);
}

void Y4ManualNewsManager::clearPrefs() {
    Y4NewsManager::clearPrefs();
    auto& defaults = pf::UserDefaults::standard();
    defaults.removeObjectForKey(kOpenCountKey);
    defaults.removeObjectForKey(kPositionKey);
}

std::vector<std::string> Y4ManualNewsManager::buttonImpressions() const {
    std::lock_guard lock(m_manualMutex);
    return m_buttonImpressions;
}

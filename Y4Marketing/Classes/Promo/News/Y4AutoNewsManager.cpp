/*
 * Decides when the automatic news may appear. Parsed news becomes the current context and is
 * pending while its creatives are prepared; once they are done it is made ready, unless a news was
 * last shown in the running session. The shown flag, the last session and the last time live in
 * user defaults and outlast a restart, while the pending flag is only in memory. m_autoMutex
 * guards the held-back context and the last shown time; the session number and the pending flag
 * are atomics.
 */
#include "Y4Marketing/Classes/Promo/News/Y4AutoNewsManager.h"

#include "Platform/Core/JsonBoolean.h"
#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/UserDefaults.h"
#include "Y4Marketing/Classes/Events/Y4SessionCounter.h"
#include "Y4Marketing/Classes/Promo/News/Y4AutoNewsDataParser.h"
#include "Y4Marketing/Classes/Promo/News/Y4AutoNewsEventReporter.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsGridDataProxy.h"

std::shared_ptr<Y4AutoNewsManager> Y4AutoNewsManager::create(std::shared_ptr<Y4NewsGridDataProxy> proxy,
                                                             std::shared_ptr<Y4NewsEventReporter> reporter,
                                                             std::shared_ptr<Y4PromoCreativeImageHandlerPool> pool) {
    std::shared_ptr<Y4AutoNewsManager> m(new Y4AutoNewsManager(std::move(proxy), std::move(reporter), std::move(pool)));
    if (m->newsGridDataProxy() && m->newsGridDataProxy()->isAppUpdate())
        m->clear(true);
    auto& defaults = pf::UserDefaults::standard();
    // Narrowed before it is tested, so no stored number passes the test and then becomes 0.
    const auto session = pf::clampToInteger<std::int32_t>(defaults.integerForKey(kLastShownSessionIdKey));
    // 0 becomes 1, the same start value as after clear(true). A news done in session 1 is then
    // held back, since 1 equals 1, while in session 2 the numbers differ and it becomes ready.
    m->m_lastNewsShownSessionId = session == 0 ? 1 : session;
    m->m_lastNewsShownTime = defaults.dateForKey(kLastShownTimeKey).value_or(pf::Date::distantPast());
    auto parser = std::make_shared<Y4AutoNewsDataParser>();
    // The update was handled above, before the stored values were read.
    m->setUp(parser, false);
    // The callback holds a raw pointer, because a shared one would keep the manager alive for as
    // long as its own subscription lasts.
    m->m_newSessionObserver = pf::NotificationCenter::defaultCenter().observe(
        Y4SessionCounter::kNewSessionNotification, nullptr,
        [raw = m.get()](const pf::Notification&) { raw->onNewSession(); });
    // A null context is accepted here because no news is current yet. Observers thus hear of the
    // pending state before loading begins.
    m->setNewsPendingWithPendingAndFireEvent(nullptr, true, true);
    m->loadNews();
    return m;
}

bool Y4AutoNewsManager::setNewsShownWithShown(const ContextPtr& context, bool shown) {
    // The session is recorded for whatever context was opened, the shown flag only for the current
    // one. Opening a replaced news so holds back others in this session without marking its
    // successor as shown.
    if (shown)
        setNewsLastShownSessionId(Y4SessionCounter::getCount());
    if (context != currentNewsContext())
        return false;
    pf::UserDefaults::standard().setBool(kShownKey, shown);
    return true;
}

// The stored time only moves forward: an equal or earlier date returns false. The grid proxy is
// given the date before that test, so it hears of older ones too.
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
    // The exchange compares and sets in one step, so of two threads bringing the same new session
    // only one writes it.
    if (m_lastNewsShownSessionId.exchange(session) == session)
        return false;
    pf::UserDefaults::standard().setInteger(kLastShownSessionIdKey, session);
    return true;
}

bool Y4AutoNewsManager::setNewsPendingWithPendingAndFireEvent(const ContextPtr& context, bool pending, bool fire) {
    // A context that is no longer current is refused, so the late end of a replaced news cannot
    // end the pending state of its successor.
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
    // The flag belongs to the news stored before. A fresh grid brings new data, so the flag is
    // removed and loading goes on.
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
    // Called after the lock is released: the event may lead observers to
    // sessionNewsReadyContext(), which takes the same non-recursive mutex.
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
    // Moves the last shown session back to 1, so a requested news is not held back after the first
    // session. In session 5 with 5 stored, the value becomes 1 and the later comparison of 5 with
    // 1 lets the news through.
    if (pf::booleanMember(*grid, "rewardedPushRequest"))
        setNewsLastShownSessionId(1);
    auto preparer = std::make_shared<Y4NewsPreparer>(data, newsEventReporter(), imageHandlerPool(), cacheDirPath());
    auto context = std::make_shared<Y4NewsContext>(data, preparer);
    // Must come before the pending call, which ignores a context that is not current. The
    // preparation starts last, when the flags are already set.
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
    // Read once, so the comparison and the reported reason rest on the same number. Session 1 with
    // 1 stored gives "first-session", session 7 with 7 stored gives "same-session".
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
        // The values in memory are reset along with the stored ones, because create() reads the
        // defaults just once.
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
    // The current context is asked for again after the base class has cleared, since the pending
    // setter accepts no other.
    setNewsPendingWithPendingAndFireEvent(currentNewsContext(), false, true);
}

void Y4AutoNewsManager::clearPrefs() {
    Y4NewsManager::clearPrefs();
    // Only stored copies are removed here; the session number and time in memory are left to
    // clear(true).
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

/*
 * Turns the manual news node of the grid into a context and starts two preparations for it, one of
 * the news creatives and one of the grid-button images. The open count, the rotation position and
 * the button impressions are kept in user defaults: a start from the stored grid reads them back,
 * while a fresh grid begins anew. Finished buttons come back through a static callback that hops
 * to the main queue and announces them there. The impression list is guarded by m_manualMutex.
 */
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsManager.h"

#include <algorithm>
#include <stdexcept>

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/UserDefaults.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsButtonHandler.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsDataParser.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsEventReporter.h"

std::shared_ptr<Y4ManualNewsManager>
Y4ManualNewsManager::create(std::shared_ptr<Y4NewsGridDataProxy> proxy, std::shared_ptr<Y4NewsEventReporter> reporter,
                            std::shared_ptr<Y4PromoCreativeImageHandlerPool> pool) {
    // prepareNewsCreatives calls shared_from_this, which works only once a shared_ptr owns the
    // object. So loading starts here, on the finished pointer, and not in a constructor.
    std::shared_ptr<Y4ManualNewsManager> m(
        new Y4ManualNewsManager(std::move(proxy), std::move(reporter), std::move(pool)));
    m->setUp(std::make_shared<Y4ManualNewsDataParser>(), true);
    m->loadNews();
    return m;
}

// The count goes to the context and to the defaults together, so a later start can restore it.
// False means nothing changed: with a context at 2, a call with 2 returns false and a call with 3
// stores 3. The range is tested first, so a negative count throws even without a context.
bool Y4ManualNewsManager::setContextOpenCount(const std::shared_ptr<Y4ManualNewsContext>& context, std::int32_t count) {
    if (count < 0)
        throw std::invalid_argument("openCount must be >= 0");
    if (!context || context->openCount() == count)
        return false;
    context->setOpenCount(count);
    pf::UserDefaults::standard().setInteger(kOpenCountKey, count);
    return true;
}

// Works like setContextOpenCount, for the place in the creative rotation.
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
    // One lock covers the search and the append, so two calls for the same creative cannot both
    // return true. Creatives without an identifier share one entry and together count once.
    std::lock_guard lock(m_manualMutex);
    if (std::find(m_buttonImpressions.begin(), m_buttonImpressions.end(), id) != m_buttonImpressions.end())
        return false;
    m_buttonImpressions.push_back(id);
    // The defaults hold the whole list under one key, so it is written out in full for each new
    // identifier.
    pf::PlistArray list;
    for (const auto& s : m_buttonImpressions)
        list.push_back(pf::Plist(s));
    pf::UserDefaults::standard().setObject(kButtonImpressionsKey, pf::Plist(list));
    return true;
}

void Y4ManualNewsManager::onButtonPreparerDoneWithHandler(const std::weak_ptr<Y4NewsManager>& weakSelf,
                                                          const ContextPtr& context,
                                                          const std::shared_ptr<Y4ManualNewsButtonHandler>& handler) {
    // The queued block holds the manager weakly: if it is gone when the block runs, the lock gives
    // null and the event is dropped.
    pf::DispatchQueue::main().async([weakSelf, context, handler] {
        if (auto self = std::static_pointer_cast<Y4ManualNewsManager>(weakSelf.lock()))
            self->onButtonDone(context, handler);
    });
}

void Y4ManualNewsManager::onButtonDone(const ContextPtr&, const std::shared_ptr<Y4ManualNewsButtonHandler>& handler) {
    // The handler travels as the notification's object. clear() posts the same notification with a
    // null object, so observers must expect both.
    if (handler && handler->isDone() && currentNewsContext())
        pf::NotificationCenter::defaultCenter().post(kButtonReadyNotification, handler.get());
}

void Y4ManualNewsManager::initNewsDataWithTimeAndFreshData(const JsonPtr& grid, pf::Date, bool fresh) {
    // Without a fresh grid, a context that already exists stays, along with its counters.
    if (!fresh && currentNewsContext())
        return;
    auto data = parseNewsData(newsNode(grid, "gC"));
    if (!data) {
        clear(false);
        return;
    }
    // Count and position describe the previous news data. They go before the validation, so they
    // are removed even when the new data is then rejected.
    if (fresh)
        removeContextKeys();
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
            auto& defaults = pf::UserDefaults::standard();
            // Stored integers are clamped into 32 bits, so an oversized one cannot wrap to an
            // unrelated number.
            context->setOpenCount(pf::clampToInteger<std::int32_t>(defaults.integerForKey(kOpenCountKey)));
            context->setLastNextShownCreativePosition(
                pf::clampToInteger<std::int32_t>(defaults.integerForKey(kPositionKey)));
            if (const auto stored = defaults.arrayForKey(kButtonImpressionsKey)) {
                m_buttonImpressions.clear();
                for (const auto& item : *stored)
                    if (item.isString())
                        m_buttonImpressions.push_back(item.asString());
            }
        }
    }
    // The context becomes current before the preparation starts, because onButtonDone posts
    // nothing while no news is current. It starts as not ready.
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
    // This block keeps the context alive until the start call has run. The callback it hands over
    // holds only weak pointers.
    pf::DispatchQueue::global(pf::QueuePriority::Background).async([weakSelf, manual, weakManual] {
        manual->buttonsPreparer()->startPreparingHandlersOnQueueWithCallback(
            pf::DispatchQueue::global(pf::QueuePriority::Background),
            [weakSelf, weakManual](const std::shared_ptr<Y4ManualNewsButtonHandler>& handler) {
                if (const auto manual = weakManual.lock())
                    onButtonPreparerDoneWithHandler(weakSelf, manual, handler);
            });
    });
}

void Y4ManualNewsManager::removeContextKeys() {
    auto& defaults = pf::UserDefaults::standard();
    defaults.removeObjectForKey(kOpenCountKey);
    defaults.removeObjectForKey(kPositionKey);
}

void Y4ManualNewsManager::clear(bool all) {
    if (all)
        removeContextKeys();
    Y4NewsManager::clear(all);
    // Posted last, so observers that query the manager run after the base class has done its
    // clearing.
    pf::NotificationCenter::defaultCenter().post(kButtonReadyNotification, nullptr);
}

void Y4ManualNewsManager::clearPrefs() {
    Y4NewsManager::clearPrefs();
    removeContextKeys();
}

std::vector<std::string> Y4ManualNewsManager::buttonImpressions() const {
    // The caller gets a copy made under the lock and can walk it without holding the mutex.
    std::lock_guard lock(m_manualMutex);
    return m_buttonImpressions;
}

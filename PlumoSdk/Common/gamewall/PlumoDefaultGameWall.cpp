/*
 * Connects the publisher to the host's manager: it passes on rewards and availability, and shows
 * or hides the wall. startPlumo registers the listeners and then starts the publisher, whose
 * outcome arrives in applyEnabled or tellAvailable. Rewards go straight to the manager if there is
 * one; otherwise they wait in memory and, where a store exists, on disk until getPendingRewards
 * collects them. The set of stored ids links these two places, recording which waiting rewards
 * also have a copy on disk.
 */
#include "PlumoSdk/Common/gamewall/PlumoDefaultGameWall.h"

#include <algorithm>

#include "Platform/UI/ViewController.h"
#include "PlumoSdk/Common/Database/PlumoAbstractStateStore.h"
#include "PlumoSdk/Common/Publisher/PlumoDefaultPublisher.h"
#include "PlumoSdk/Common/Publisher/Worker/PlumoPublisherWorker.h"
#include "PlumoSdk/Common/Task/PlumoBlockTaskFeedback.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/gamewall/PlumoGameWallV2.h"
#include "PlumoSdk/Common/rewards/PlumoReward.h"

namespace {
// Returned by reference, so that init and resetSharedInstanceForTests can replace or empty the
// slot itself.
std::shared_ptr<PlumoDefaultGameWall>& defaultGameWallSharedSlot() {
    static std::shared_ptr<PlumoDefaultGameWall> instance;
    return instance;
}
} // namespace

std::shared_ptr<PlumoDefaultGameWall> PlumoDefaultGameWall::sharedInstance() {
    if (!defaultGameWallSharedSlot())
        init();
    return defaultGameWallSharedSlot();
}

// Each call creates a new wall and makes it the shared one; the former lives on only while
// somebody else holds it. The shared_ptr is required, because startPlumo and showWithParent obtain
// pointers to this object from it.
std::shared_ptr<PlumoDefaultGameWall> PlumoDefaultGameWall::init() {
    auto wall = std::shared_ptr<PlumoDefaultGameWall>(new PlumoDefaultGameWall());
    defaultGameWallSharedSlot() = wall;
    return wall;
}

void PlumoDefaultGameWall::resetSharedInstanceForTests() {
    defaultGameWallSharedSlot().reset();
}

PlumoDefaultGameWall::PlumoDefaultGameWall() {
    m_rewards.reserve(1);
}

PlumoDefaultGameWall::~PlumoDefaultGameWall() {
    PlumoLogger::logDealloc("PlumoDefaultGameWall", this);
}

void PlumoDefaultGameWall::startPlumo(const std::string& apiKey) {
    auto& publisher = PlumoDefaultPublisher::sharedInstance();
    publisher.setApiKey(apiKey);
    // The publisher outlives any manager: its listeners hold the manager weakly.
    const std::weak_ptr<PlumoDefaultGameWall> weak = weak_from_this();
    // Both listeners are set before the start below, so whatever the publisher reports while
    // starting finds them in place.
    publisher.setOnGiveRewardListener([weak](const std::shared_ptr<PlumoReward>& reward) {
        if (const auto self = weak.lock())
            self->giveReward(reward);
    });
    publisher.setOnEnableChangeListener([weak](bool enabled) {
        PlumoLogger::debug("Plumo setOnEnableChangeListener enabled: " + std::to_string(enabled ? 1 : 0));
        if (const auto self = weak.lock())
            self->applyEnabled(enabled);
    });
    if (const auto model = publisher.appOffersModel())
        model->addAppOffersModelDelegate(weak_from_this());

    // Shared by cancel and error, which both end with the manager hearing that the wall is
    // unavailable.
    const auto unavailable = [weak] {
        if (const auto self = weak.lock())
            self->tellAvailable(false);
    };
    publisher.startWithTaskFeedback(
        PlumoBlockTaskFeedback::feedbackWithOnStartBlockOnCancelBlockOnResultsBlockOnFinishBlockAndOnErrorBlock(
            [] { PlumoLogger::debug("Publisher starting..."); },
            [unavailable] {
                PlumoLogger::debug("Publisher start canceled");
                unavailable();
            },
            [](const std::any&) {},
            [weak](const std::any& result) {
                // The pointer form of any_cast gives null instead of throwing when the result
                // holds no bool, and that counts as not enabled.
                const auto* flag = std::any_cast<bool>(&result);
                const bool enabled = flag && *flag;
                PlumoLogger::debug("Publisher start finished: enabled? " + std::to_string(enabled ? 1 : 0));
                if (const auto self = weak.lock())
                    self->applyEnabled(enabled);
            },
            [unavailable](const pf::Error& error) {
                PlumoLogger::debug("Publisher start failed: " + error.message);
                unavailable();
            }));
}

// With a manager present the reward is handed over at once and nothing is kept.
void PlumoDefaultGameWall::giveReward(const std::shared_ptr<PlumoReward>& reward) {
    if (!reward)
        return;
    PlumoLogger::debug("Reward received: " + reward->description());
    if (const auto m = manager()) {
        m->onGiveReward(reward);
        return;
    }
    m_rewards.push_back(reward);
    // Kept on disk too: a reward the host has not taken yet must survive the app being quit.
    if (const auto store = stateStore()) {
        if (auto error = store->saveWaitingReward(reward->pending(), reward->jsonObject()))
            PlumoLogger::error(error, "Failed to keep a waiting reward");
        else
            m_storedRewards.insert(reward->pending());
    }
}

std::shared_ptr<PlumoPublisherStateStore> PlumoDefaultGameWall::stateStore() {
    const auto worker = PlumoDefaultPublisher::sharedInstance().worker();
    return worker ? worker->publisherStateStore() : nullptr;
}

// Being enabled is not enough: the offers model must exist and have offers. The manager is told on
// every call, even if nothing changed.
void PlumoDefaultGameWall::applyEnabled(bool enabled) {
    m_available = enabled;
    if (m_available) {
        const auto model = PlumoDefaultPublisher::sharedInstance().appOffersModel();
        m_available = model && model->hasAnyAppOffers();
    }
    tellAvailable(m_available);
}

void PlumoDefaultGameWall::tellAvailable(bool available) {
    if (const auto m = manager())
        m->onAvailableChange(available);
}

// Can only withdraw availability, when the last offer is gone; raising it is left to applyEnabled.
// Unlike there, the manager hears of real changes only.
void PlumoDefaultGameWall::onAppOffersChange(const PlumoAppOffersModelEvent&) {
    const bool was = m_available;
    if (m_available) {
        const auto model = PlumoDefaultPublisher::sharedInstance().appOffersModel();
        m_available = model && model->hasAnyAppOffers();
    }
    if (m_available != was)
        tellAvailable(m_available);
}

void PlumoDefaultGameWall::showWithParent(const std::shared_ptr<pf::ViewController>& parent) {
    if (m_visible || !parent)
        return;
    m_parent = parent;
    const auto wall = PlumoGameWallV2::initWithDelegateAndScrollToLastState(
        std::weak_ptr<PlumoGameWallDelegate>(shared_from_this()), false);
    parent->presentViewController(wall, false);
    // Set before the manager is told, so a callback that calls hide() finds the wall visible.
    m_visible = true;
    if (const auto m = manager())
        m->onVisibleChange(true);
}

// Hides without asking the manager. If the parent is already gone, only the state is reset.
void PlumoDefaultGameWall::hide() {
    if (!m_visible)
        return;
    if (const auto parent = m_parent.lock())
        parent->dismissViewControllerAnimated(false);
    // Cleared before the manager is told, so its callback may show the wall again.
    m_parent.reset();
    m_visible = false;
    if (const auto m = manager())
        m->onVisibleChange(false);
}

// The manager can refuse by returning false from onGameWallWillClose; without a manager the wall
// closes.
void PlumoDefaultGameWall::closePlumoGameWall() {
    if (const auto m = manager(); m && !m->onGameWallWillClose())
        return;
    hide();
}

// Hands the waiting rewards over and forgets them, so a caller must keep what it gets. With A and
// B on disk and B and C in memory, the result is A, B, C, with B taken from memory.
PlumoDefaultGameWall::Rewards PlumoDefaultGameWall::getPendingRewards() {
    const auto store = stateStore();
    if (!store) {
        // Rewards on disk wait for a store to take them from; only those never written go now.
        Rewards now, kept;
        for (const auto& r : m_rewards)
            (m_storedRewards.count(r->pending()) ? kept : now).push_back(r);
        // Those with a disk copy stay queued for a later call that finds a store.
        m_rewards.swap(kept);
        return now;
    }
    // Read and removed in one step: a reward still on disk was not handed over, and one handed over
    // is no longer on disk.
    std::optional<pf::Error> error;
    const auto waiting = store->takeWaitingRewards(error);
    if (error) {
        PlumoLogger::error(error, "Failed to take waiting rewards, keeping them");
        // m_rewards has not been touched yet, so a later call can still deliver everything.
        return {};
    }
    Rewards pending;
    // Empties the member in the same step. The stored ids go too, since their disk copies have
    // just been taken.
    pending.swap(m_rewards);
    m_storedRewards.clear();
    // Rewards kept by an earlier run come first, each once.
    Rewards earlier;
    if (waiting && waiting->is_object()) {
        for (const auto& [key, json] : waiting->items()) {
            // giveReward saves under the same pending() value, so an equal key means the same
            // reward, which must not be paid twice.
            const bool inMemory = std::any_of(pending.begin(), pending.end(),
                                              [&key = key](const auto& r) { return r->pending() == key; });
            if (inMemory)
                continue;
            if (auto reward = PlumoReward::initWithJson(json))
                earlier.push_back(reward);
        }
    }
    // Orders the earlier rewards by pendingId instead of by the object's keys; those from this run
    // follow in the order they arrived.
    std::sort(earlier.begin(), earlier.end(),
              [](const auto& a, const auto& b) { return a->pendingId() < b->pendingId(); });
    earlier.insert(earlier.end(), pending.begin(), pending.end());
    return earlier;
}

#pragma once
// The host app's entry to the publisher side of the SDK and its game wall. startPlumo configures and
// starts the publisher; from then on the manager keeps whether a wall can be offered (available) and
// whether one is on screen (visible), tells both to the host's manager delegate, presents the V2 wall
// over a screen of the host and dismisses it, and hands each reward the publisher grants to the
// delegate or keeps it while there is none (in memory and in the publisher's state store, so a reward
// not yet taken survives a quit). One shared instance lives for the process; the delegate
// and the presenting screen are not owned. Presenting and dismissing run on the main thread; the
// publisher's callbacks reach the delegate on the thread that delivers them.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "PlumoSdk/Common/gamewall/classic/PlumoGameWall.h"
#include "PlumoSdk/Common/offers/PlumoAppOffersModel.h"

namespace pf {
class ViewController;
}
class PlumoPublisherStateStore;
class PlumoReward;

// The host's side. The manager calls every operation without asking; the defaults do nothing and let
// the wall close.
class PlumoGameWallManager {
public:
    virtual ~PlumoGameWallManager() = default;
    virtual void onGiveReward(const std::shared_ptr<PlumoReward>& /*reward*/) {}
    virtual void onAvailableChange(bool /*available*/) {}
    virtual void onVisibleChange(bool /*visible*/) {}
    // NO keeps the wall open.
    virtual bool onGameWallWillClose() { return true; }
};

class PlumoDefaultGameWall : public PlumoAppOffersModelDelegate,
                             public PlumoGameWallDelegate,
                             public std::enable_shared_from_this<PlumoDefaultGameWall> {
public:
    using Rewards = std::vector<std::shared_ptr<PlumoReward>>;

    static std::shared_ptr<PlumoDefaultGameWall> sharedInstance();
    // A new manager, which becomes the shared instance: the only way to make one, as showing the wall
    // hands the manager to it as a shared owner.
    static std::shared_ptr<PlumoDefaultGameWall> init();
    // Tests only: forgets the shared instance.
    static void resetSharedInstanceForTests();
    ~PlumoDefaultGameWall() override;
    PlumoDefaultGameWall(const PlumoDefaultGameWall&) = delete;
    PlumoDefaultGameWall& operator=(const PlumoDefaultGameWall&) = delete;

    std::shared_ptr<PlumoGameWallManager> manager() const { return m_manager.lock(); }
    void setManager(std::weak_ptr<PlumoGameWallManager> manager) { m_manager = std::move(manager); }
    std::shared_ptr<pf::ViewController> parent() const { return m_parent.lock(); }
    // Plain field writers and the kept rewards' reader and writer: no delegate hears of them, and the
    // rewards written here are kept in memory only.
    void setParent(std::weak_ptr<pf::ViewController> parent) { m_parent = std::move(parent); }
    void setAvailable(bool available) { m_available = available; }
    void setVisible(bool visible) { m_visible = visible; }

    // Configures the publisher with the key and the manager's listeners and starts it; the outcome
    // arrives as onAvailableChange.
    void startPlumo(const std::string& apiKey);
    // Presents the wall over parent, whether or not it is available (the host asks isAvailable first).
    void showWithParent(const std::shared_ptr<pf::ViewController>& parent);
    void hide();
    bool isAvailable() const { return m_available; }
    bool isVisible() const { return m_visible; }
    // The rewards kept while no delegate was set, oldest first, with those an earlier run kept in the
    // publisher's state store. Only what was removed from the store is handed over: when the store
    // fails, nothing is, and the rewards wait for the next call.
    Rewards getPendingRewards();
    const Rewards& rewards() const { return m_rewards; }
    void setRewards(Rewards rewards) { m_rewards = std::move(rewards); }

    // The wall's close button: closes unless the delegate says NO.
    void closePlumoGameWall() override;
    // Offers that went away can make the wall unavailable; new offers never make it available.
    void onAppOffersChange(const PlumoAppOffersModelEvent& event) override;
    void onAppOffersConnected(bool) override {}

private:
    PlumoDefaultGameWall();
    void giveReward(const std::shared_ptr<PlumoReward>& reward);
    static std::shared_ptr<PlumoPublisherStateStore> stateStore();
    // The enable listener's and the start's rule: available when enabled and holding offers; the
    // delegate hears the result every time.
    void applyEnabled(bool enabled);
    void tellAvailable(bool available);

    std::weak_ptr<PlumoGameWallManager> m_manager;
    std::weak_ptr<pf::ViewController> m_parent;
    bool m_available = false;
    bool m_visible = false;
    Rewards m_rewards;
    // The keys of those of m_rewards that were written to the store.
    std::set<std::string> m_storedRewards;
};

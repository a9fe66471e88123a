/*
 * Gives a test control over the whole life of a rewarded ad. A test scripts providers by name,
 * calls start() to set the list and load, lets time pass, and then reads the controller's state,
 * the host's recorded calls or the event summary. The scripts sit in one static map that a
 * provider looks up by its id, so they can be written before the provider exists. The fixture
 * holds the providers only weakly, which lets a test see when the controller has let go of one.
 */
#pragma once
// Fixture of the rewarded-video tests: the ads fixture plus a fresh rewarded controller, a host that
// records what it hears, a screen to show over, and server-to-server names ("s2s:<name>:1:") that make
// scripted providers, so the controller can be driven without a network.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../AdsTestEnv.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/ViewController.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsAdapters.h"
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsController.h"

namespace corvo::test {

// The defaults accept a load and then stay silent, which is what the timeout tests need. A
// negative delay means never, while zero still schedules a report.
struct ScriptedBehaviour {
    bool accept = true;       // loadAd's answer
    double readyAfter = -1;   // seconds after the load, or never
    double failAfter = -1;    // seconds after the load, or never
    bool showAccept = true;   // displayAd's answer
    bool reportsShown = true; // will-be-shown from inside displayAd
};

class ScriptedRewardsProvider : public Y4AdRewardsProviderBase {
public:
    using Y4AdRewardsProviderBase::Y4AdRewardsProviderBase;
    // Static, so it is shared by all instances and outlives them. SetUp has to clear it or one
    // test's script would leak into the next.
    static std::map<std::string, ScriptedBehaviour>& behaviours() {
        static std::map<std::string, ScriptedBehaviour> b;
        return b;
    }
    // Looked up afresh by both loadAd and displayAd, so a script changed between the two already
    // applies to the show. An id without a script gets the defaults.
    ScriptedBehaviour behaviour() const {
        auto it = behaviours().find(providerId());
        return it == behaviours().end() ? ScriptedBehaviour{} : it->second;
    }
    bool loadAd() override {
        // Counted before the script can refuse, so a refused load shows up here as well.
        ++loads;
        const auto b = behaviour();
        if (!b.accept)
            return false;
        if (b.readyAfter >= 0)
            performLater("ready", b.readyAfter, [this] { reportReady(); });
        if (b.failAfter >= 0)
            performLater("fail", b.failAfter, [this] { failNow(); });
        return true;
    }
    bool displayAd() override {
        const auto b = behaviour();
        if (!b.showAccept)
            return false;
        if (b.reportsShown)
            reportWillBeShown();
        return true;
    }
    // Fails and notes whether the provider outlived its own report.
    void failNow() {
        // The report may make the controller drop its last reference to this object. The weak
        // pointer is taken first and is a local, so it can tell afterwards whether someone kept
        // the provider alive during the call.
        std::weak_ptr<Y4AdRewardsProviderBase> self = weak_from_this();
        reportFailed();
        aliveAfterOwnReport() = !self.expired();
    }
    // Static so that a test can still read the answer once the provider itself is gone.
    static bool& aliveAfterOwnReport() {
        static bool alive = false;
        return alive;
    }
    using Y4AdRewardsProviderBase::reportDismissed;
    using Y4AdRewardsProviderBase::reportReady;
    using Y4AdRewardsProviderBase::reportReward;
    using Y4AdRewardsProviderBase::reportWillBeShown;
    int loads = 0;
};

// Turns the controller's callbacks into short strings in one list, so a test can compare both
// their content and their order. State changes are only counted, and the amount stays empty until
// a test sets it.
struct RecordingHost : Y4AdRewardsControllerDelegate {
    std::vector<std::string> calls;
    int stateChanges = 0;
    std::optional<int> amountPerVideo;
    void adRewardsStateChanged() override { ++stateChanges; }
    void adRewardsAdWillBeShown(Y4AdRewardsProviderBase& p) override { calls.push_back("shown " + p.providerId()); }
    void adRewardsAdRewardCompleteWithProvider(int amount, Y4AdRewardsProviderBase&) override {
        calls.push_back("reward " + std::to_string(amount));
    }
    void adRewardsAdDissmised(bool reloads) override { calls.push_back(reloads ? "closed reload" : "closed"); }
    std::optional<int> adRewardsGetRewardedAmountFromPack(Y4AdRewardsProviderBase&) override { return amountPerVideo; }
};

class RewardsTestEnv : public AdsTestEnv {
protected:
    void SetUp() override {
        AdsTestEnv::SetUp();
        // The controller is reset before the maker and the delegate are installed, so that both go
        // to the fresh one. A test that resets it again midway has to install them again if it
        // needs them.
        Y4AdRewardsController::resetForTests();
        ScriptedRewardsProvider::behaviours().clear();
        Y4AdRewardsController::setServerToServerMaker([this](Y4AdRewardsDelegate* controller) {
            auto p = std::make_shared<ScriptedRewardsProvider>(controller);
            // Kept as a weak pointer, so the record never prolongs a provider's life. The index is
            // the order of creation over the whole test: a second load of a one-entry list adds
            // m_made[1].
            m_made.push_back(p);
            return p;
        });
        m_host = std::make_shared<RecordingHost>();
        controller()->setDelegate(m_host);
        m_screen = pf::ViewController::make<pf::ViewController>();
        m_screen->view()->setFrame(pf::Rect{0, 0, 1024, 768});
    }
    void TearDown() override {
        // The controller goes first, while the ads environment it worked in is still up.
        Y4AdRewardsController::resetForTests();
        AdsTestEnv::TearDown();
    }
    static std::shared_ptr<Y4AdRewardsController> controller() { return Y4AdRewardsController::sharedController(); }
    static void script(const std::string& name, ScriptedBehaviour b) {
        ScriptedRewardsProvider::behaviours()[name] = b;
    }
    void start(const std::vector<std::string>& names) {
        controller()->setAdProviders(names);
        controller()->loadNewRewardedAd();
    }
    std::string currentId() const {
        auto c = controller()->currentProvider();
        return c ? c->providerId() : "";
    }
    // "eid:p2[:p5]" of every ad event, in order.
    static std::vector<std::string> eventSummary() {
        std::vector<std::string> out;
        for (const auto& e : adEvents()) {
            // A missing p2 leaves an empty part instead of throwing, and p5 is added only if the
            // event has it. A timeout of "s2s:a" thus reads "video-load-failed:s2s:a:timeout",
            // where the inner colon belongs to the name.
            std::string s = e->eid() + ":" + e->params().value("p2", std::string());
            if (e->params().contains("p5"))
                s += ":" + e->params()["p5"].get<std::string>();
            out.push_back(s);
        }
        return out;
    }

    std::vector<std::weak_ptr<ScriptedRewardsProvider>> m_made;
    std::shared_ptr<RecordingHost> m_host;
    std::shared_ptr<pf::ViewController> m_screen;
};

} // namespace corvo::test

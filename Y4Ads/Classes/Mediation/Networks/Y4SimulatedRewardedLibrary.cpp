/*
 * Plays the part of a rewarded-video library without reaching a network: it answers loads from
 * configuration, keeps the filled ads by placement and puts a drawn creative over a controller's
 * view. A load schedules a delayed answer, and a fill stores an expiry time that later decides
 * whether the placement can be shown. Showing uses up that entry, and both the close box and the
 * duration timer end the video through the same finish step. The delegate hears of progress
 * synchronously, so it can call back into the library in the middle of an operation.
 */
#include "Y4Ads/Classes/Mediation/Networks/Y4SimulatedRewardedLibrary.h"

#include "Platform/Core/RunLoop.h"
#include "Platform/UI/ViewController.h"

namespace {

std::map<std::string, std::shared_ptr<Y4SimulatedRewardedLibrary>>& libraries() {
    static std::map<std::string, std::shared_ptr<Y4SimulatedRewardedLibrary>> all; // main thread only
    return all;
}

} // namespace

std::shared_ptr<Y4SimulatedRewardedLibrary> Y4SimulatedRewardedLibrary::forNetwork(const std::string& network,
                                                                                   const std::string& instance) {
    // The instance is only part of the map key ("net" or "net/inst"); the object itself is built
    // with the bare network name, so both read the same configuration entry.
    auto& lib = libraries()[instance.empty() ? network : network + "/" + instance];
    if (!lib)
        lib = std::make_shared<Y4SimulatedRewardedLibrary>(network);
    return lib;
}

void Y4SimulatedRewardedLibrary::resetForTests() {
    libraries().clear();
}

// A video still on screen is taken off its host view without any report to the delegate.
Y4SimulatedRewardedLibrary::~Y4SimulatedRewardedLibrary() {
    if (m_view)
        m_view->removeFromSuperview();
}

template <class F> void Y4SimulatedRewardedLibrary::tell(F&& f) {
    if (auto d = m_delegate.lock())
        f(*d);
}

void Y4SimulatedRewardedLibrary::logLine(const std::string& line) const {
    if (m_logSink)
        m_logSink(line);
}

bool Y4SimulatedRewardedLibrary::start(const std::string& appId, const std::string& signature) {
    m_appId = appId;
    m_signature = signature;
    // Credentials and the count are recorded before the outcome is known, so a failed start counts
    // too.
    ++m_starts;
    if (Y4SimulatedAdNetwork::answerFor(m_network, "rewarded").startFails) {
        logLine("init failed for app key " + appId);
        return false;
    }
    m_started = true;
    logLine("init with app key " + appId + (m_userId.empty() ? "" : " for user " + m_userId));
    return true;
}

std::string Y4SimulatedRewardedLibrary::kindOf(const std::string& placement) const {
    auto it = m_kinds.find(placement);
    return it == m_kinds.end() ? "rewarded" : it->second;
}

// An expired entry stays in the map until something erases it, so its loss is still reported here;
// a placement without an entry gives no report.
void Y4SimulatedRewardedLibrary::dropCachedAd(const std::string& placement) {
    if (m_cachedUntil.erase(placement))
        tell([&](Delegate& d) { d.simRewardedDidLoseAd(*this, placement); });
}

void Y4SimulatedRewardedLibrary::destroyModule(const std::string& placement) {
    ++m_moduleDestroys;
    m_cachedUntil.erase(placement);
    m_loading.erase(placement);
    ++m_moduleGenerations[placement]; // answers of loads made before this are dropped
    logLine("destroy module " + placement);
}

bool Y4SimulatedRewardedLibrary::load(const std::string& placement, const std::string& keywords) {
    const auto kind = kindOf(placement);
    const auto a = Y4SimulatedAdNetwork::answerFor(m_network, kind);
    if (a.loadRefused) {
        logLine("load " + placement + " refused");
        return false;
    }
    // A refused load has returned by now, so it is neither noted as a request nor marked as
    // loading.
    Y4SimulatedAdNetwork::noteRequest({m_network, kind, placement, keywords, false, -1, {}});
    logLine("load " + placement);
    m_loading[placement] = true;
    // A placement begins at generation 0. If destroyModule raises it to 1 before the delay ends,
    // this load's answer still holds 0 and is dropped without touching the new state.
    const int generation = m_moduleGenerations[placement];
    m_answerCalls += pf::RunLoop::main().after(a.delay, [this, a, placement, generation] {
        if (m_moduleGenerations[placement] != generation)
            return;
        m_loading[placement] = false;
        if (a.result == Y4SimulatedAdAnswer::Result::Fill) {
            m_cachedUntil[placement] = pf::RunLoop::main().now() + a.expiry;
            logLine("ad available for " + placement);
            tell([&](Delegate& d) { d.simRewardedDidLoad(*this, placement); });
        } else {
            logLine("no ad for " + placement);
            tell([&](Delegate& d) {
                d.simRewardedDidFail(*this, placement, a.code, a.result == Y4SimulatedAdAnswer::Result::NoFill);
            });
        }
    });
    return true;
}

bool Y4SimulatedRewardedLibrary::isLoading(const std::string& placement) const {
    auto it = m_loading.find(placement);
    return it != m_loading.end() && it->second;
}

bool Y4SimulatedRewardedLibrary::isReady(const std::string& placement) const {
    auto it = m_cachedUntil.find(placement);
    // An ad answered at 10 with an expiry of 3600 is ready before 3610 and no longer at 3610
    // itself.
    return it != m_cachedUntil.end() && pf::RunLoop::main().now() < it->second;
}

Y4SimulatedRewardedLibrary::Reward Y4SimulatedRewardedLibrary::rewardFor(const std::string& placement) const {
    const auto answer = Y4SimulatedAdNetwork::answerFor(m_network, kindOf(placement));
    return {answer.rewardCurrency, answer.rewardAmount};
}

bool Y4SimulatedRewardedLibrary::show(const std::string& placement,
                                      const std::shared_ptr<pf::ViewController>& controller) {
    if (!isReady(placement) || m_view || !controller || !controller->view())
        return false;
    // Asked before the cached entry is erased, so a refusal leaves the ad playable. Without a
    // living delegate the video goes ahead.
    if (auto d = m_delegate.lock(); d && !d->simRewardedShouldDisplay(*this, placement))
        return false;
    auto host = controller->view();
    m_cachedUntil.erase(placement);
    m_shownPlacement = placement;
    auto answer = Y4SimulatedAdNetwork::answerFor(m_network, kindOf(placement));
    m_view = pf::View::make<Y4SimulatedCreativeView>(host->bounds(), m_network, answer, true);
    m_shownAt = pf::RunLoop::main().now();
    // With an unrewarded time of 5 and a video shown at 100, a tap at 103 does nothing and one at
    // 105 ends it as not completed.
    m_view->onClose = m_lifetime.guard([this] {
        if (pf::RunLoop::main().now() - m_shownAt >= m_unrewardedTime)
            finish(false);
    });
    tell([&](Delegate& d) { d.simRewardedWillPresent(*this, placement); });
    host->addSubview(m_view);
    tell([&](Delegate& d) { d.simRewardedDidAppear(*this, placement); });
    // A duration of 0 sets no timer, so the video stays until its close box or a caller ends it.
    if (answer.duration > 0)
        m_finishTimer = pf::RunLoop::main().after(answer.duration, [this] { finish(true); });
    return true;
}

void Y4SimulatedRewardedLibrary::finish(bool completed) {
    if (!m_view)
        return;
    // Left running, the timer of a video closed early could end a later one as completed.
    m_finishTimer.cancel();
    // A copy, because a delegate that shows another video during these reports overwrites
    // m_shownPlacement.
    const auto placement = m_shownPlacement;
    tell([&](Delegate& d) { d.simRewardedWillDisappear(*this, placement); });
    if (!m_view)
        return; // the delegate ended it meanwhile
    m_view->removeFromSuperview();
    // Cleared before the last two reports, so isShowing() is already false there and the delegate
    // can show the next ad.
    m_view.reset();
    tell([&](Delegate& d) { d.simRewardedDidFinish(*this, placement, completed); });
    tell([&](Delegate& d) { d.simRewardedDidClose(*this, placement); });
}

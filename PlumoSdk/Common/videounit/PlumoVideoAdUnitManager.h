#pragma once
// The work behind the video ad unit: one shared manager selects offers through the publisher,
// keeps the daily show counts in the user-defaults store, builds and presents the rewarded video
// screen, turns the screen's reports into the publisher's tracking events and relays the
// appearance notices and the one reward to the unit that asked to show. Lives for the process;
// main thread (a recursive lock guards each load and show against other threads).
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "PlumoSdk/Common/videounit/PlumoRewardedVideo.h"

namespace pf {
class ViewController;
}
class PlumoReward;

class PlumoVideoAdUnitManagerDelegate {
public:
    virtual ~PlumoVideoAdUnitManagerDelegate() = default;
    virtual void unitClosed(const std::string& /*adUnitId*/) {}
    virtual void unitWillShow(const std::string& /*adUnitId*/) {}
    virtual void unitDidShow(const std::string& /*adUnitId*/) {}
    virtual void unitWillHide(const std::string& /*adUnitId*/) {}
    virtual void loadSucceeded(const std::string& /*adUnitId*/) {}
    virtual void loadFailed(const std::string& /*adUnitId*/) {}
    virtual void issueRewardAdUnitId(const std::shared_ptr<PlumoReward>& /*reward*/, const std::string& /*adUnitId*/) {}
};

class PlumoVideoAdUnitManager : public PlumoRewardedVideoReports {
public:
    using Offers = std::vector<std::shared_ptr<PlumoAppOffer>>;
    static constexpr const char* kCapsTsKey = "plumoAdUnitCapsTs";
    static constexpr const char* kDailyCapKey = "plumoAdUnitDailyCap";
    static constexpr const char* kOffersCapKey = "plumoAdUnitOffersCap";

    static PlumoVideoAdUnitManager& sharedManager();
    // Tests only: the next sharedManager is a fresh one.
    static void resetSharedManagerForTests();

    void loadUnitWithDelegate(const std::string& adUnitId, const std::shared_ptr<PlumoVideoAdUnitManagerDelegate>& d) {
        loadUnitWithTestModeWithDelegate(adUnitId, false, d);
    }
    void loadUnitWithTestModeWithDelegate(const std::string& adUnitId, bool testMode,
                                          const std::shared_ptr<PlumoVideoAdUnitManagerDelegate>& delegate);
    bool showUnitWithDelegateFromParent(const std::string& adUnitId,
                                        const std::shared_ptr<PlumoVideoAdUnitManagerDelegate>& delegate,
                                        const std::shared_ptr<pf::ViewController>& parent) {
        return showUnitWithTestModeWithDelegateFromParent(adUnitId, false, delegate, parent);
    }
    bool showUnitWithTestModeWithDelegateFromParent(const std::string& adUnitId, bool testMode,
                                                    const std::shared_ptr<PlumoVideoAdUnitManagerDelegate>& delegate,
                                                    const std::shared_ptr<pf::ViewController>& parent);
    void loadUnitOffersWithTestModeAndUseDelegateWithDelegate(
        const std::string& adUnitId, bool testMode, bool useDelegate,
        const std::shared_ptr<PlumoVideoAdUnitManagerDelegate>& delegate);

    int getDailyCap(const std::string& adUnitId);
    std::optional<std::map<std::string, int>> getOffersCap(const std::string& adUnitId) const;
    void incrementDailyCapWithAdUnitId(const std::string& offerId, const std::string& adUnitId);

    // The optional manager-wide listener of the appearance notices (not owned).
    PlumoVideoAdUnitManagerDelegate* delegate() const { return m_delegate; }
    void setDelegate(PlumoVideoAdUnitManagerDelegate* d) { m_delegate = d; }
    std::optional<Offers> adUnitOffers(const std::string& adUnitId) const;
    std::shared_ptr<PlumoVideoAdUnitManagerDelegate> registeredDelegate(const std::string& adUnitId) const;

    // Screen reports.
    void viewWillAppear(const std::string& adUnitId) override;
    void viewDidAppear(const std::string& adUnitId) override;
    void viewWillDisappear(const std::string& adUnitId) override;
    void viewDidDisappear(const std::string& adUnitId) override;
    void issueRewardAdUnitId(const Offer& offer, const std::string& adUnitId) override;
    void onVideoStartOffer(const std::string& adUnitId, const Offer& offer) override;
    void onVideoEndAdUnitIdOffer(int percent, const std::string& adUnitId, const Offer& offer) override;
    void onPauseAdUnitIdOffer(int percent, const std::string& adUnitId, const Offer& offer) override;
    void onResumeOffer(const std::string& adUnitId, const Offer& offer) override;
    void onVideoMuteAdUnitIdOffer(bool muted, const std::string& adUnitId, const Offer& offer) override;
    void onVideoReplayOffer(const std::string& adUnitId, const Offer& offer) override;
    void onCloseOffer(const std::string& adUnitId, const Offer& offer) override;
    void onErrorAdUnitIdOffer(const std::string& error, const std::string& adUnitId, const Offer& offer) override;
    void onClickAdUnitIdOfferCompleted(bool duringVideo, const std::string& adUnitId, const Offer& offer,
                                       std::function<void(bool)> completed) override;

private:
    PlumoVideoAdUnitManager() = default;
    // The appearance notices: the manager-wide listener when it answers, else the registered unit.
    void appearance(const std::string& adUnitId, void (PlumoVideoAdUnitManagerDelegate::*notice)(const std::string&),
                    bool endsRegistration);

    std::recursive_mutex m_lock;
    std::map<std::string, std::shared_ptr<PlumoVideoAdUnitManagerDelegate>> m_adUnitShowDelegates;
    std::map<std::string, Offers> m_adUnitOffers;
    PlumoVideoAdUnitManagerDelegate* m_delegate = nullptr;
};

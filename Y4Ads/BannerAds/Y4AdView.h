#pragma once
// A screen's banner slot: turns the server configuration's provider names into provider records,
// asks the networks one after the other (or, on the first sequence over Wi-Fi, several at once)
// through their adapters, picks among candidates by the server's weights, shows the winner inside
// itself and schedules the next sequence after the refresh interval. The house ad ends the list and
// serves alone while offline. Pauses while the app is inactive or a full-screen page is up, and
// reports every request result as an analytics event. Owned by its screen; main thread.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Core/Lifetime.h"
#include "Platform/Core/Subscription.h"
#include "Platform/UI/View.h"
#include "Y4Ads/BannerAds/Y4AdProvider.h"
#include "Y4Ads/BannerAds/Y4BaseAdAdapter.h"

namespace pf {
class ImageView;
class ViewController;
} // namespace pf
class Y4AdView;

// The hosting screen; every operation is optional. Not owned by the view.
class Y4AdViewDelegate {
public:
    virtual ~Y4AdViewDelegate() = default;
    virtual void Y4AdDidLoad(Y4AdView&) {}
    virtual void Y4AdDidFailToLoadWithError(Y4AdView&, const pf::Error&) {}
    virtual void Y4AdWillPresentModalView(Y4AdView&) {}
    virtual void Y4AdDidDismissModalView(Y4AdView&) {}
    virtual std::optional<std::vector<std::string>> Y4AdDefaultImageNames(Y4AdView&) { return std::nullopt; }
    virtual void Y4AdDefaultAction(Y4AdView&) {}
    virtual void Y4AdClickWithAppLinkView(const std::string& /*url*/, Y4AdView&) {}
    virtual std::optional<nlohmann::json> Y4AdRequestParameters(Y4AdView&) { return std::nullopt; }
    virtual bool Y4AdIsChildDirected(Y4AdView&) { return false; }
    virtual bool Y4AdShouldShowAdLabel(Y4AdView&) { return false; }
    virtual void Y4AdWillAppear(Y4AdView&) {}
};

class Y4AdView : public pf::View, public Y4AdAdapterDelegate {
public:
    static constexpr const char* kDefaultProvider = "y4default";

protected:
    friend class pf::View;
    Y4AdView(std::weak_ptr<Y4AdViewDelegate> delegate, std::weak_ptr<pf::ViewController> rootViewController,
             const nlohmann::json& adProviders, bool useDefaultAdsWhenOffline);

public:
    ~Y4AdView() override;
    // Records the view as the last created one; call once after construction.
    static std::shared_ptr<Y4AdView> create(std::weak_ptr<Y4AdViewDelegate> delegate,
                                            std::weak_ptr<pf::ViewController> rootViewController,
                                            const nlohmann::json& adProviders, bool useDefaultAdsWhenOffline);
    static std::shared_ptr<Y4AdView> lastCreatedAdView();

    void loadNewAd();
    // A list (array of names) or null; the running sequence keeps its list.
    void setNewAdProviders(const nlohmann::json& providers);
    void setNewAdProvidersInternal(const nlohmann::json& providers);
    void pauseAutorefresh() { setAutoRefresh(false); }
    void resumeAutorefresh() { setAutoRefresh(true); }
    void setAutoRefresh(bool on);
    void setAdsPaused(bool paused);
    bool adsPaused() const { return m_adsPaused; }
    std::string currentAdProviderName() const { return m_displayedAd ? m_displayedAd->providerName() : ""; }

    bool shouldLoadDefaultAdFirst() const { return m_shouldLoadDefaultAdFirst; }
    void setShouldLoadDefaultAdFirst(bool v) { m_shouldLoadDefaultAdFirst = v; }
    bool isBottomAdPosition() const { return m_isBottomAdPosition; }
    void setIsBottomAdPosition(bool v) { m_isBottomAdPosition = v; }
    bool defaultAdHasNoAdLabel() const { return m_defaultAdHasNoAdLabel; }
    void setDefaultAdHasNoAdLabel(bool v) { m_defaultAdHasNoAdLabel = v; }
    bool adAnimationEnabled() const { return m_adAnimationEnabled; }
    void setAdAnimationEnabled(bool v) { m_adAnimationEnabled = v; }
    bool fullScreenAdShown() const { return m_fullScreenAdShown; }
    // The displayed adapter's fingerprint strip hides while a full-screen ad covers the screen.
    void setFullScreenAdShown(bool shown);
    std::shared_ptr<pf::ViewController> rootViewController() const { return m_rootViewController.lock(); }
    void setRootViewController(std::weak_ptr<pf::ViewController> c) { m_rootViewController = std::move(c); }
    std::shared_ptr<Y4AdViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<Y4AdViewDelegate> d) { m_delegate = std::move(d); }
    const std::shared_ptr<Y4AdProvider>& displayedAd() const { return m_displayedAd; }
    void setDisplayedAd(std::shared_ptr<Y4AdProvider> record) { m_displayedAd = std::move(record); }
    bool isAdLoaded() const { return m_isAdLoaded; }
    // The displayed adapter's maximum ad rectangle becomes the frame.
    void rePositionSelf();
    // YES without a root view controller; NO while it presents another one or is not the top of its
    // navigation controller.
    bool rootViewControllerIsVisible() const;
    const nlohmann::json& adProviders() const { return m_adProviders; }
    const std::deque<std::shared_ptr<Y4AdProvider>>& adProvidersQueue() const { return m_adProvidersQueue; }
    const std::vector<std::shared_ptr<Y4AdProvider>>& adsLoading() const { return m_adsLoading; }
    bool adParallelMode() const { return m_adParallelMode; }
    int adSeqCount() const { return m_adSeqCount; }
    int adLoadTimeoutInterval() const { return m_adLoadTimeoutInterval; }
    int adRefreshInterval() const { return m_adRefreshInterval; }
    int adParallelRequests() const { return m_adParallelRequests; }
    int adParallelWaitTime() const { return m_adParallelWaitTime; }
    int adNextLoadInterval() const { return m_adNextLoadInterval; }
    int adInitialLoadInterval() const { return m_adInitialLoadInterval; }
    const std::optional<std::vector<int>>& adProviderWeights() const { return m_adProviderWeights; }
    int getCurrentRefreshInterval() const;
    const std::shared_ptr<pf::ImageView>& y4adlabel() const { return m_y4adlabel; }
    // A label on show is replaced where it stands, at the label's place beside the banner.
    void setY4adlabel(std::shared_ptr<pf::ImageView> label);
    // Names skipped in the first two sequences; the next reading of the server parameters replaces them.
    const std::vector<std::string>& adSkipInitially() const { return m_adSkipInitially; }
    void setAdSkipInitially(std::vector<std::string> names) { m_adSkipInitially = std::move(names); }

    static std::string getShortProviderName(const std::optional<std::string>& name);
    // The weighted pick among records; null for none.
    std::shared_ptr<Y4AdProvider> getAdProviderViaWeights(const std::vector<std::shared_ptr<Y4AdProvider>>& records);

    // Y4AdAdapterDelegate
    void Y4AdDidLoad(Y4BaseAdAdapter& adapter) override;
    void Y4AdDidFailToLoadWithError(Y4BaseAdAdapter& adapter, const std::optional<pf::Error>& error) override;
    void Y4AdWillPresentModalView(Y4BaseAdAdapter& adapter) override;
    void Y4AdDidDismissModalView(Y4BaseAdAdapter& adapter) override;
    std::shared_ptr<pf::ViewController> Y4AdRootViewControllerForAdAdapter(Y4BaseAdAdapter&) override {
        return rootViewController();
    }
    bool Y4IsBottomAdPosition(Y4BaseAdAdapter&) override { return m_isBottomAdPosition; }
    std::optional<std::vector<std::string>> Y4AdDefaultImageNames(Y4BaseAdAdapter&) override;
    void Y4AdDefaultAction(Y4BaseAdAdapter&) override;
    std::optional<nlohmann::json> Y4AdRequestParameters(Y4BaseAdAdapter&) override;
    bool Y4AdRequestIsChildDirected(Y4BaseAdAdapter&) override;
    void Y4AdClickWithAppLinkAdapter(const std::string& url, Y4BaseAdAdapter&) override;

    // Tests only: lets the app's notices be told apart from the view's own.
    void appWillResignActive();
    void appWillBecameActive();

private:
    void refreshExtraAdParametersFromGrid();
    void startNewAdLoadingSeqence();
    void loadParallelAdProvidersInQueue();
    void loadNextAdProviderInQueue();
    std::shared_ptr<Y4BaseAdAdapter> requestNewAdOfType(const std::shared_ptr<Y4AdProvider>& record);
    void scheduleAdLoadTimeOut(const std::shared_ptr<Y4AdProvider>& record);
    void adProviderLoadAdTimeout();
    void scheduleNewAdRefresh(double seconds);
    void cancelAdLoadTimers();
    // Every pending delayed step (the view paused, or gone).
    void cancelAllTimers();
    void exhaustedQueue();
    void Y4AdDidLoadDelayed(Y4BaseAdAdapter* adapter);
    void Y4AdDidFailToLoadDelayed(Y4BaseAdAdapter* adapter);
    std::shared_ptr<Y4AdProvider> loadingRecordFor(Y4BaseAdAdapter* adapter) const;
    void parallelAdsReady();
    void showAd(const std::shared_ptr<Y4AdProvider>& record);
    void showAdAfterDelay(const std::shared_ptr<Y4AdProvider>& record);
    void addAdToView(const std::shared_ptr<Y4AdProvider>& record, bool animated);
    // The adapter's largest ad for this device and the status bar's orientation.
    pf::Rect getParentViewFrameForAd(Y4BaseAdAdapter& adapter) const;
    void showAdLabelIfNeeded(const std::shared_ptr<Y4AdProvider>& record);
    void logBannerAdEvent(const std::string& group, const std::string& result, const Y4AdProvider& record);
    void setDisplayedFingerprintHidden(bool hidden);
    // The label's frame beside the banner: above it at the bottom of the screen, below it at the top.
    void placeAdLabel();

    std::weak_ptr<Y4AdViewDelegate> m_delegate;
    std::weak_ptr<pf::ViewController> m_rootViewController;
    bool m_adsPaused = false;
    bool m_didAppResignActive = false;
    bool m_adsPausedBeforeResignActive = true;
    double m_lastLoadNewAdTime = 0;
    nlohmann::json m_adProviders = nlohmann::json::array();
    std::deque<std::shared_ptr<Y4AdProvider>> m_adProvidersQueue;
    std::vector<std::shared_ptr<Y4AdProvider>> m_adsLoading;
    std::vector<std::shared_ptr<Y4AdProvider>> m_adsLoaded;
    bool m_refreshAdParamsFlag = true;
    bool m_adParallelMode = false;
    int m_adSeqCount = 0;
    int m_adLoadTimeoutInterval = 10;
    int m_adRefreshInterval = 30;
    std::optional<std::vector<int>> m_adProviderWeights;
    int m_adParallelRequests = 1;
    int m_adParallelWaitTime = 5;
    bool m_useDefaultAds = false;
    bool m_moPubIsFirstSequenceRequest = true;
    bool m_isLoadingDefaultAdFirst = false;
    bool m_didLoadFirstAd = false;
    double m_adRequestStartTimestamp = 0;
    int m_currentPriorityIndexInList = 0;
    int m_adNextLoadInterval = 0;
    int m_adInitialLoadInterval = 0;
    bool m_didDoOneRealLoadSeq = false;
    bool m_didLoadFirstWithAdSkipInitially = false;
    double m_displayedAdTimestamp = 0;
    bool m_isAdLoaded = false;
    bool m_isBottomAdPosition = false;
    bool m_adAnimationEnabled = true;
    bool m_shouldLoadDefaultAdFirst = false;
    bool m_defaultAdHasNoAdLabel = false;
    bool m_fullScreenAdShown = false;
    std::shared_ptr<Y4AdProvider> m_displayedAd;
    std::shared_ptr<pf::ImageView> m_y4adlabel;
    std::vector<std::string> m_adSkipInitially;
    // After the state their callbacks use, so they end first.
    pf::Subscriptions m_observers;
    pf::Subscriptions m_newAdLoadingTimers;
    pf::Subscription m_loadTimeoutTimer;
    pf::Subscriptions m_nextProviderTimers;
    pf::Subscriptions m_parallelAdsTimers;
    pf::Subscriptions m_delayedCalls; // adapter reports and the show, a turn later
    pf::Lifetime m_lifetime;
};

#pragma once
// Finds one VAST video ad for the video gallery: asks the configured providers one at a time, each
// under a time limit, and keeps the first response whose parsed model has a media file. Posts one
// debug line per step on "y4_ad_debug_view_post_notification" (a string payload). One shared
// instance for the process; main thread.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Subscription.h"
#include "Platform/Core/XmlParser.h"
#include "Platform/Graphics/Geometry.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTAdProvider.h"

inline constexpr const char* kY4AdDebugViewPostNotification = "y4_ad_debug_view_post_notification";

// The manager's user; every operation is optional.
class Y4VASTADsManagerDelegate {
public:
    virtual ~Y4VASTADsManagerDelegate() = default;
    virtual void Y4VASTAdReady() {}
    virtual void Y4VASTAdFailed() {}
    virtual void Y4VASTAdCanceled() {}
};

class Y4VASTAdManager : public Y4VASTAdsDelegate,
                        public pf::XmlParserDelegate,
                        public std::enable_shared_from_this<Y4VASTAdManager> {
public:
    static constexpr int kDefaultAdLoadTimeout = 5;

    static std::shared_ptr<Y4VASTAdManager> sharedManager();
    static std::shared_ptr<Y4VASTAdManager> init();

    void setVastAdProviders(std::vector<std::string> names) { m_adProviders = std::move(names); }
    const std::vector<std::string>& adProviders() const { return m_adProviders; }
    void setAdProviders(std::vector<std::string> v) { setVastAdProviders(std::move(v)); }
    void setDelegate(std::weak_ptr<Y4VASTADsManagerDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<Y4VASTADsManagerDelegate> delegate() const { return m_delegate.lock(); }

    void startLoadingNewAdWithTimeout(const pf::Rect& adFrame, int timeoutSeconds);
    void cancelLoadingAds();
    std::optional<std::vector<std::uint8_t>> getAdProviderResponse() const;
    void clearAdProviderResponse() { m_currentProviderData.reset(); }

    bool isAdReady() const { return m_isAdReady; }
    bool isAdLoading() const { return m_isAdLoading; }
    bool hasFill() const { return m_hasFill; }
    // The plain setters change the fields only; no load starts or stops.
    int adLoadTimeout() const { return m_adLoadTimeout; }
    void setAdLoadTimeout(int v) { m_adLoadTimeout = v; }
    const std::shared_ptr<Y4VASTAdProvider>& currentProvider() const { return m_currentProvider; }
    void setCurrentProvider(std::shared_ptr<Y4VASTAdProvider> v) { m_currentProvider = std::move(v); }
    // The current provider's VAST document, as received.
    const std::optional<std::vector<std::uint8_t>>& currentProviderData() const { return m_currentProviderData; }
    void setCurrentProviderData(std::optional<std::vector<std::uint8_t>> v) { m_currentProviderData = std::move(v); }
    const std::deque<std::shared_ptr<Y4VASTAdProvider>>& adProvidersQueue() const { return m_adProvidersQueue; }
    void setAdProvidersQueue(std::deque<std::shared_ptr<Y4VASTAdProvider>> v) { m_adProvidersQueue = std::move(v); }

    // The provider a configured name stands for, or nothing for a name no provider serves.
    static std::shared_ptr<Y4VASTAdProvider> providerForName(const std::string& name, const pf::Rect& adFrame);

    // Y4VASTAdsDelegate
    void vastAdReadyWithVASTResponseData(const std::shared_ptr<Y4VASTAdProvider>& provider,
                                         const std::vector<std::uint8_t>& data) override;
    void vastAdFailed(const std::shared_ptr<Y4VASTAdProvider>& provider) override;
    void vastAdCanceled(const std::shared_ptr<Y4VASTAdProvider>& provider) override;

    // pf::XmlParserDelegate: a response with an "Ad" element has a fill (for a caller that parses a
    // response itself with the manager as delegate).
    void parserDidStartElementNamespaceURIQualifiedNameAttributes(
        pf::XmlParser& parser, const std::string& elementName, const std::string& namespaceURI,
        const std::string& qualifiedName, const std::map<std::string, std::string>& attributes) override;

    // The steps of a loading pass.
    void loadNextAdProviderInQueue(int timeoutSeconds);
    void scheduleAdLoadTimeout(int timeoutSeconds);
    void cancelAdLoadTimeout();
    void adProviderLoadAdTimeout();
    void vastHasFill(const std::vector<std::uint8_t>& data);
    void vastHasNoFill();

private:
    Y4VASTAdManager() = default;
    void postDebugLine(const std::string& line);
    std::string currentId() const;

    std::weak_ptr<Y4VASTADsManagerDelegate> m_delegate;
    bool m_isAdReady = false;
    bool m_hasFill = false;
    bool m_isAdLoading = false;
    int m_adLoadTimeout = 0;
    std::shared_ptr<Y4VASTAdProvider> m_currentProvider;
    std::optional<std::vector<std::uint8_t>> m_currentProviderData;
    std::vector<std::string> m_adProviders;
    std::deque<std::shared_ptr<Y4VASTAdProvider>> m_adProvidersQueue;
    pf::Subscription m_loadTimeoutTimer;
};

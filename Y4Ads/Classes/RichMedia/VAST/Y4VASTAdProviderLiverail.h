#pragma once
// The LiveRail VAST provider: one GET of the base URL its parameters name ("LR_BASE_URL"), with every
// parameter as the query and the app's own User-Agent. Gives up when the app goes to the background.
// Main thread.
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Subscription.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTAdProvider.h"

class Y4AsyncHttpRequest;

class Y4VASTAdProviderLiverail : public Y4VASTAdProvider {
public:
    Y4VASTAdProviderLiverail();
    ~Y4VASTAdProviderLiverail() override;

    bool requestNewAd() override;
    bool isAdReady() const override { return m_isAdReady; }
    // Nothing without "LR_BASE_URL" (then the provider reports a failure instead of waiting).
    std::optional<std::string> constructRequestURL();
    void didRecieveContent(Y4AsyncHttpRequest& request);
    void applicationDidEnterBackground();
    static std::optional<std::string> getDefaultUserAgentString();

    std::shared_ptr<Y4AsyncHttpRequest> request() const { return m_request.lock(); }

private:
    bool m_isAdReady = false;
    std::weak_ptr<Y4AsyncHttpRequest> m_request;
    pf::Subscription m_backgroundObserver;
};

#pragma once
// The base of the VAST ad providers the VAST ad manager asks in turn, and the interface through which
// a provider reports back to the manager. A provider lives while the manager queues or asks it, and
// while its own request is in flight. Main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class Y4AsyncHttpRequest;
class Y4VASTAdProvider;

class Y4VASTAdsDelegate {
public:
    virtual ~Y4VASTAdsDelegate() = default;
    virtual void vastAdReadyWithVASTResponseData(const std::shared_ptr<Y4VASTAdProvider>& provider,
                                                 const std::vector<std::uint8_t>& data) = 0;
    virtual void vastAdFailed(const std::shared_ptr<Y4VASTAdProvider>& provider) = 0;
    virtual void vastAdCanceled(const std::shared_ptr<Y4VASTAdProvider>& provider) = 0;
};

class Y4VASTAdProvider : public std::enable_shared_from_this<Y4VASTAdProvider> {
public:
    virtual ~Y4VASTAdProvider() = default;

    // True when the request went out.
    virtual bool requestNewAd() { return false; }
    virtual bool isAdReady() const { return false; }
    // Whether the provider answers cancelLoading.
    virtual bool respondsToCancelLoading() const { return false; }
    virtual void cancelLoading() {}

    void setDelegate(std::weak_ptr<Y4VASTAdsDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<Y4VASTAdsDelegate> delegate() const { return m_delegate.lock(); }
    const std::string& providerId() const { return m_providerId; }
    void setProviderId(const std::string& id) { m_providerId = id; }
    // Request parameters, in the order they were set.
    const nlohmann::ordered_json& parameters() const { return m_parameters; }
    void setParameters(nlohmann::ordered_json parameters) { m_parameters = std::move(parameters); }

protected:
    // Reports an answered request: ready with its body for a 2xx status, else failed. Answers
    // whether it was ready.
    bool reportHttpResult(const Y4AsyncHttpRequest& request);
    void reportReady(const std::vector<std::uint8_t>& data);
    void reportFailed();
    void reportCanceled();

    std::weak_ptr<Y4VASTAdsDelegate> m_delegate;
    std::string m_providerId;
    nlohmann::ordered_json m_parameters = nlohmann::ordered_json::object();
};

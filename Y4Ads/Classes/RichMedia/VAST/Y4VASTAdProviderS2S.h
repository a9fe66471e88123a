#pragma once
// The VAST provider for "s2s:" names of the VAST ad manager: runs a "video" template behind a script
// bridge and hands the VAST document it gives to the manager, which decides whether it is a fill.
// Gives up, and says so, when the app goes to the background during a request. Created and owned by
// the manager; main thread.
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Subscription.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTAdProvider.h"
#include "Y4Ads/Classes/S2S/Y4S2SInterface.h"
#include "Y4Ads/Classes/S2S/Y4S2STemplate.h"

class Y4VASTAdProviderS2S : public Y4VASTAdProvider, public Y4S2SInterfaceDelegate, public Y4S2STemplateDelegate {
public:
    // The name after "s2s:": provider, version and parameters separated by colons.
    explicit Y4VASTAdProviderS2S(const std::string& providerId) { setProviderId(providerId); }
    ~Y4VASTAdProviderS2S() override;

    bool requestNewAd() override;
    bool isAdReady() const override { return m_isAdReady; }
    bool respondsToCancelLoading() const override { return true; }
    void cancelLoading() override;
    void applicationDidEnterBackground();
    void setupS2STemplate(const std::optional<std::string>& s2sParams);
    // A 16:9 frame as wide as the screen's shorter side.
    static pf::Rect adRect();

    const std::shared_ptr<Y4S2SInterface>& s2sInterface() const { return m_s2sInterface; }
    const std::shared_ptr<Y4S2STemplate>& s2sTemplate() const { return m_s2sTemplate; }

    // Y4S2STemplateDelegate
    void templateRetrieved(const std::optional<std::string>& page) override;
    void noTemplatesFound() override;
    // Y4S2SInterfaceDelegate
    void adDataReceived(const std::optional<std::string>& vast) override;
    void adFailed() override;

private:
    std::shared_ptr<Y4VASTAdProviderS2S> self() {
        return std::static_pointer_cast<Y4VASTAdProviderS2S>(shared_from_this());
    }
    void dropBridge();

    bool m_isAdReady = false;
    std::shared_ptr<Y4S2SInterface> m_s2sInterface;
    std::shared_ptr<Y4S2STemplate> m_s2sTemplate;
    pf::Subscription m_backgroundObserver;
};

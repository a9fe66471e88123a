#pragma once
// Entry point only, until server-to-server ads are built: the VAST provider for "s2s:" names. It
// cannot request yet, so the manager skips it. Main thread.
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTAdProvider.h"

class Y4VASTAdProviderS2S : public Y4VASTAdProvider {
public:
    // The name after "s2s:": provider, version and parameters separated by colons.
    explicit Y4VASTAdProviderS2S(const std::string& providerId) { setProviderId(providerId); }
    bool requestNewAd() override { return false; }
    bool isAdReady() const override { return m_isAdReady; }
    bool respondsToCancelLoading() const override { return true; }
    void cancelLoading() override {}

private:
    bool m_isAdReady = false;
};

#pragma once
// The Smaato VAST provider: one GET of the network's ad request endpoint with the configuration's
// common query. Main thread.
#include <memory>
#include <string>

#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTAdProvider.h"

class Y4AsyncHttpRequest;

class Y4VASTAdProviderSmaato : public Y4VASTAdProvider {
public:
    // The endpoint, ending in "?"; CORVO_SMAATO_URL overrides it.
    static constexpr const char* kDefaultEndpoint = "http://soma.smaato.net/oapi/reqAd.jsp?";
    static constexpr const char* kAdSpaceId = "0000";
    static constexpr const char* kPublisherId = "0";

    Y4VASTAdProviderSmaato();
    bool requestNewAd() override;
    bool isAdReady() const override { return m_isAdReady; }
    std::string constructRequestURL() const;
    void didRecieveContent(Y4AsyncHttpRequest& request);

    static std::string endpoint();

protected:
    bool m_isAdReady = false;
};

#pragma once
// Helpers of the publisher's own cross-promotion. This version gives the default icon addresses of
// an app on the content-delivery host; the cross-app connections come with the offers model.
#include <string>

class PlumoPromoHelper {
public:
    static constexpr const char* kContentDeliveryOrigin = "https://cdn.plumo-sdk.example/";

    // "gw/<app id>_icon.png" and "gw/<app id>_vc.png" on the content-delivery host.
    static std::string getIconUrl(const std::string& appId);
    static std::string getVcIconUrl(const std::string& appId);
};

#include "PlumoSdk/Publisher/Model/PlumoPromoHelper.h"

std::string PlumoPromoHelper::getIconUrl(const std::string& appId) {
    return std::string(kContentDeliveryOrigin) + "gw/" + appId + "_icon.png";
}

std::string PlumoPromoHelper::getVcIconUrl(const std::string& appId) {
    return std::string(kContentDeliveryOrigin) + "gw/" + appId + "_vc.png";
}

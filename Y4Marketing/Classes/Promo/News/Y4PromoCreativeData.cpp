#include "Y4Marketing/Classes/Promo/News/Y4PromoCreativeData.h"

#include <cmath>
#include <ctime>

#include "Y4Marketing/Classes/Promo/News/Y4PromoEnumerations.h"

namespace {
std::string promoCreativeDataOrNull(const std::optional<std::string>& s) {
    return s ? *s : "(null)";
}

std::string dateText(const std::optional<pf::Date>& d) {
    if (!d)
        return "(null)";
    const auto t = static_cast<std::time_t>(std::floor(d->timeIntervalSince1970()));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S +0000", &tm);
    return buf;
}

void putIfSet(nlohmann::json& j, const char* key, const std::optional<std::string>& v) {
    if (v)
        j[key] = *v;
}
} // namespace

std::string Y4PromoCreativeData::description() const {
    return "PromoCreativeData: Id=" + promoCreativeDataOrNull(m_identifier) +
           ", Position=" + std::to_string(m_position) + ", Timestamp=" + dateText(m_timeStamp) +
           ", BackgroundImageUrl=" + promoCreativeDataOrNull(m_backgroundImageUrl) + ", BackgroundImagePosition=" +
           promoCreativeDataOrNull(Y4CreativeImagePosition::displayNameForType(m_backgroundImagePosition)) +
           ", OverlayImageUrl=" + promoCreativeDataOrNull(m_overlayImageUrl) + ", OverlayImagePosition=" +
           promoCreativeDataOrNull(Y4CreativeImagePosition::displayNameForType(m_overlayImagePosition)) +
           ", ImpressionUrl=" + promoCreativeDataOrNull(m_impressionUrl) +
           ", ClickUrl=" + promoCreativeDataOrNull(m_clickUrl) + ", ActionUrl=" + promoCreativeDataOrNull(m_actionUrl);
}

nlohmann::json Y4PromoCreativeData::toJson() const {
    nlohmann::json j = nlohmann::json::object();
    putIfSet(j, "id", m_identifier);
    j["ts"] = m_timeStamp ? std::llround(m_timeStamp->timeIntervalSince1970() * 1000.0) : 0LL;
    putIfSet(j, "bckImgUrl", m_backgroundImageUrl);
    putIfSet(j, "bckImgPos", Y4CreativeImagePosition::displayNameForType(m_backgroundImagePosition));
    putIfSet(j, "ovrImgUrl", m_overlayImageUrl);
    putIfSet(j, "ovrImgPos", Y4CreativeImagePosition::displayNameForType(m_overlayImagePosition));
    putIfSet(j, "impUrl", m_impressionUrl);
    putIfSet(j, "clkUrl", m_clickUrl);
    putIfSet(j, "actUrl", m_actionUrl);
    j["pos"] = m_position;
    return j;
}

std::string Y4NewsCreativeData::description() const {
    return "[NewsCreativeData: NewsId=" + std::to_string(m_newsId) +
           ", ButtonText=" + promoCreativeDataOrNull(m_buttonText) +
           ", ButtonType=" + promoCreativeDataOrNull(Y4ButtonType::displayNameForType(m_buttonType)) +
           ", AdvertisedAppId=" + promoCreativeDataOrNull(m_advertisedAppId) +
           ", IsAdvertisedAppInstalled=" + std::to_string(isAdvertisedAppInstalled() ? 1 : 0) +
           ", IsPanoramicView=" + std::to_string(m_panoramicView ? 1 : 0) + ", " + Y4PromoCreativeData::description();
}

nlohmann::json Y4NewsCreativeData::toJson() const {
    auto j = Y4PromoCreativeData::toJson();
    j["nwsId"] = m_newsId;
    putIfSet(j, "btnTxt", m_buttonText);
    putIfSet(j, "btnTyp", Y4ButtonType::displayNameForType(m_buttonType));
    putIfSet(j, "advAppId", m_advertisedAppId);
    if (isAdvertisedAppInstalled())
        j["advAppIdInst"] = "YES";
    j["cVM"] = m_panoramicView ? 1 : 0;
    return j;
}

std::string Y4ManualNewsCreativeData::description() const {
    return "[ManualNewsCreativeData: ButtonImageUrl=" + promoCreativeDataOrNull(m_buttonImageUrl) +
           ", ButtonImpressionUrl=" + promoCreativeDataOrNull(m_buttonImpressionUrl) +
           ", ButtonClickUrl=" + promoCreativeDataOrNull(m_buttonClickUrl) +
           ", ButtonEffect=" + promoCreativeDataOrNull(m_buttonEffect) + ", " + Y4NewsCreativeData::description() + "]";
}

nlohmann::json Y4ManualNewsCreativeData::toJson() const {
    auto j = Y4NewsCreativeData::toJson();
    putIfSet(j, "btnImgUrl", m_buttonImageUrl);
    putIfSet(j, "gBIU", m_buttonImpressionUrl);
    putIfSet(j, "gBCU", m_buttonClickUrl);
    putIfSet(j, "btnEff", m_buttonEffect);
    return j;
}

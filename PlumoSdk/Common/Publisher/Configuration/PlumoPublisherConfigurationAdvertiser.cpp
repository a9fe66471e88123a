/*
 * Parses one advertiser entry and decides whether it is usable. Identity, texts and assets are
 * read first, then the click URL is checked through urlScheme; a failure fills error and ends the
 * constructor, leaving the later fields at their initialisers. Only an accepted entry goes on to
 * its reward limits, campaign, video and rating, the last rounded by snapRating. The object exists
 * either way, so callers must look at error before using it.
 */
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfigurationAdvertiser.h"

#include <cctype>
#include <cmath>

#include "Platform/Core/JsonInteger.h"
#include "PlumoSdk/Common/Core/PlumoAbstractConfiguration.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"

using C = PlumoAbstractConfiguration;

namespace {

// Whether a text makes a URL at all: none of the characters a URL cannot hold.
bool plumoAdvertiserMakesUrl(const std::string& text) {
    // The unsigned type matters: where char is signed, UTF-8 bytes above 0x7f would be negative,
    // fall under the c <= ' ' test and be refused. An empty text passes.
    for (unsigned char c : text)
        if (c <= ' ' || c == 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
            c == '{' || c == '|' || c == '}')
            return false;
    return true;
}

// The scheme of a URL text, or nullopt when the text makes no URL or the URL has no scheme.
std::optional<std::string> urlScheme(const std::string& text) {
    if (!plumoAdvertiserMakesUrl(text))
        return std::nullopt;
    const auto colon = text.find(':');
    // The npos test comes first, so text[0] is not reached for an empty text.
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    // Rejects a colon that belongs to a later part: in "host/a:b" the slash before it ends the
    // check with nullopt.
    for (size_t i = 0; i < colon; ++i) {
        // std::isalnum is undefined for negative values other than EOF, hence the unsigned type.
        const unsigned char c = text[i];
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    }
    return text.substr(0, colon);
}

} // namespace

PlumoPublisherConfigurationAdvertiser::PlumoPublisherConfigurationAdvertiser(const nlohmann::json& dictionary,
                                                                             bool urlFallbackEnabled,
                                                                             std::optional<pf::Error>& error) {
    const nlohmann::json& d = C::objectOrEmpty(&dictionary);
    m_ident = C::readString(d, "applicationId");
    m_name = C::readString(d, "name");
    m_shortName = C::readString(d, "shortName");
    m_desc = C::readString(d, "description");
    m_priority = pf::clampToInteger<int>(C::readInt(d, "priority"));
    // Built before the click URL check, because assets() dereferences the pointer and must also
    // work on a rejected entry.
    const nlohmann::json* assets = d.contains("assets") ? &d["assets"] : nullptr;
    m_assets = std::make_unique<PlumoPublisherConfigurationAdvertiserAssets>(assets, urlFallbackEnabled);

    const auto clickText = C::readString(d, "clickUrl");
    const auto scheme = clickText ? urlScheme(*clickText) : std::nullopt;
    // A missing text, an unusable one and a foreign scheme all end here.
    if (!scheme || (*scheme != "http" && *scheme != "https")) {
        std::string info;
        pf::Error e = plumo::makeError("ConfigurationError", 1);
        if (scheme) {
            info += "scheme=" + *scheme + " ";
            e.userInfo["scheme"] = *scheme;
        }
        if (clickText && plumoAdvertiserMakesUrl(*clickText)) {
            info += "clickUrl=" + *clickText;
            e.userInfo["clickUrl"] = *clickText;
        }
        e.message = "Invalid click URL " + info;
        error = std::move(e);
        return;
    }
    m_clickUrl = clickText;
    m_startUri = C::readString(d, "startURI");
    m_pendingInstall = C::readBool(d, "clickOccurred");
    m_customData = C::readString(d, "customData");
    const nlohmann::json* strategies = d.contains("rewardStrategies") ? &d["rewardStrategies"] : nullptr;
    m_rewardStrategies = C::parseRewardStrategies(strategies);
    m_clickRewardMaxValue = pf::clampToInteger<int>(C::readInt(d, "clickRewardMaxValue"));
    m_clickRewardMinValue = pf::clampToInteger<int>(C::readInt(d, "clickRewardMinValue"));
    // Seconds to milliseconds in an int, which ends at 2147483647, so anything above 2147483
    // seconds needs the clamp; 3000000 would otherwise overflow.
    m_clickRewardMaxTime = pf::multiplyClamped<int>(C::readInt(d, "clickRewardMaxTimeSecs"), 1000);
    m_clickRewardMinTime = pf::multiplyClamped<int>(C::readInt(d, "clickRewardMinTimeSecs"), 1000);

    // Kept in 64 bits, so unlike the values above it needs no narrowing.
    m_campaignId = C::readInt(d, "campaignId");
    // False when offerType is missing. syncConnectedAdvertisers selects entries by the same text,
    // so the two must change together.
    m_campaignIsCrossPromo = C::readString(d, "offerType") == std::optional<std::string>("CROSS_PROMO");
    m_servingId = C::readString(d, "servingId");

    // Without this section both URLs stay nullopt and the reward stays 0.
    if (d.contains("videoPrequalConfig")) {
        const auto& video = C::objectOrEmpty(&d, "videoPrequalConfig");
        m_videoUrl = C::correctHttpUrl(C::readString(video, "videoUrl"));
        m_creativeUrl = C::correctHttpUrl(C::readString(video, "creativeUrl"));
        m_videoReward = pf::clampToInteger<int>(C::readInt(video, "videoReward"));
    }
    m_storeId = C::readString(d, "storeId");
    m_videoCap = pf::clampToInteger<int>(C::readInt(d, "videoCap", 1));
    // The guard keeps the initial -1.0 for an entry without a rating, which sets it apart from a
    // received 0.
    if (d.contains("userRatings"))
        m_userRatings = snapRating(C::readDouble(d, "userRatings"));
}

PlumoPublisherConfigurationAdvertiser::~PlumoPublisherConfigurationAdvertiser() {
    PlumoLogger::logDealloc("PlumoPublisherConfigurationAdvertiser", this);
}

double PlumoPublisherConfigurationAdvertiser::snapRating(double r) {
    // Written as a negation so that NaN, which fails every comparison, is returned here as well,
    // along with zero and negative values.
    if (!(r > 0))
        return r;
    // The backend's decimals arrive as binary doubles (1.7 is a hair below 1.7), so the bounds allow
    // for that noise instead of letting it decide between two halves.
    constexpr double eps = 1e-9;
    const double c = std::ceil(r - eps);
    const double d = c - r;
    // 4.1 gives c = 5 and d = 0.9, so the result is 4.
    if (d > 0.8 + eps)
        return c - 1;
    // 4.2 gives d = 0.8, which is not above the first bound, so the result is 4.5. For 1.7 the
    // computed d lands just above 0.3; without eps it would give 1.5 instead of 2.
    if (d > 0.3 + eps)
        return c - 0.5;
    return c;
}

bool PlumoPublisherConfigurationAdvertiser::isRewardStrategySupported(int strategy) const {
    // An entry without strategies supports none.
    for (int s : m_rewardStrategies)
        if (s == strategy)
            return true;
    return false;
}

std::string PlumoPublisherConfigurationAdvertiser::description() const {
    return "<PlumoPublisherConfigurationAdvertiser: ident=" + m_ident.value_or("nil") +
           ", name=" + m_name.value_or("nil") + ", priority=" + std::to_string(m_priority) +
           ", clickUrl=" + m_clickUrl.value_or("nil") + ", startUri=" + m_startUri.value_or("nil") +
           ", pendingInstall=" + std::to_string(m_pendingInstall) + ", campaignId=" + std::to_string(m_campaignId) +
           ", campaignIsCrossPromo=" + std::to_string(m_campaignIsCrossPromo) +
           ", videoUrl=" + m_videoUrl.value_or("nil") + ", videoReward=" + std::to_string(m_videoReward) +
           ", videoCap=" + std::to_string(m_videoCap) + ", userRatings=" + std::to_string(m_userRatings) + ">";
}

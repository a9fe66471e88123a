/*
 * Holds a reward's amounts, texts and icon tables and carries them to JSON and back. Reading is
 * lenient: a missing field or one of an unusable type becomes 0, empty or absent instead of
 * failing the whole reward. jsonObject writes the keys initWithJson reads, so a stored reward
 * comes back with its pending id and signature, whereas the campaign id and the capped flag are
 * not written and come back as 0 and false. New pending ids come from one process-wide counter
 * that follows the clock.
 */
#include "PlumoSdk/Common/rewards/PlumoReward.h"

#include <atomic>
#include <charconv>
#include <type_traits>

#include "Platform/Core/JsonBoolean.h"
#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/NumberText.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

namespace {

// Pending rewards are keyed by their id, so two made in one millisecond must not share it.
std::int64_t nextPendingId() {
    static std::atomic<std::int64_t> s_last{0};
    const std::int64_t now = PlumoUtils::currentTimeMillis();
    std::int64_t last = s_last.load();
    std::int64_t id;
    // If another thread took an id in between, the exchange fails and loads that thread's value
    // into last, so the next pass counts on from it.
    do {
        // With the clock at 1000, three calls give 1000, 1001 and 1002. The ids keep rising when
        // the clock is set back, but they are unique within this process only.
        id = now > last ? now : last + 1;
    } while (!s_last.compare_exchange_weak(last, id));
    return id;
}

// Takes a number also when it arrives as text or as a boolean: true gives 1, and null, an array or
// an object gives 0. Text that yields no integer gives 0 as well.
template <class T> T integerOf(const nlohmann::json& v) {
    if (v.is_string()) {
        const auto& text = v.get_ref<const std::string&>();
        std::size_t used = 0;
        return pf::integerFromText<T>(text, &used).value_or(0);
    }
    if (v.is_number())
        return *pf::integerFromJson<T>(v);
    if (v.is_boolean())
        return v.get<bool>() ? 1 : 0;
    return 0;
}

std::optional<std::string> stringOf(const nlohmann::json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

// Only a missing key or null counts as absent. The value is not checked to be an object, so one of
// another type is passed on as it is.
std::optional<nlohmann::json> objectOf(const nlohmann::json& json, const char* key) {
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    return *it;
}

bool boolOf(const nlohmann::json& json, const char* key) {
    return pf::booleanMember(json, key);
}

} // namespace

// Draws a new pending id for each reward. The cached addresses and the signature start as empty
// strings rather than absent, so jsonObject writes them out as "".
PlumoReward::PlumoReward(std::uint32_t plumoPoints, std::uint32_t virtualCurrencyAmount, std::string appId, Texts texts,
                         bool cappedReward, std::int64_t campaignId)
    : m_plumoPoints(plumoPoints), m_virtualCurrencyAmount(virtualCurrencyAmount), m_appId(std::move(appId)),
      m_texts(std::move(texts)), m_cappedReward(cappedReward), m_campaignId(campaignId), m_cachedIconUrl(""),
      m_cachedVcIconUrl(""), m_signature(""), m_pendingId(nextPendingId()) {}

// This form does not draw a pending id, and it leaves the texts and the other members at their
// defaults.
PlumoReward::PlumoReward(std::uint32_t plumoPoints, std::string appId, std::int64_t campaignId)
    : m_plumoPoints(plumoPoints), m_appId(std::move(appId)), m_campaignId(campaignId) {}

std::optional<std::string> PlumoReward::iconUrlWithSize(int size) const {
    return PlumoUtils::sizeIconUrl(m_texts.sizeIconUrls, size);
}

std::optional<std::string> PlumoReward::virtualCurrencyIconUrlWithSize(int size) const {
    return PlumoUtils::sizeIconUrl(m_texts.sizeVirtualCurrencyIconUrls, size);
}

std::string PlumoReward::description() const {
    // Every field of the JSON form but the pending id and the signature, in that form's order.
    std::string out = "<PlumoReward: plumoPoints=" + std::to_string(m_plumoPoints) +
                      ", virtualCurrencyAmount=" + std::to_string(m_virtualCurrencyAmount) + ", appId=" + m_appId;
    const auto add = [&](const char* name, const auto& value) {
        out += std::string(", ") + name + "=";
        // The JSON members need dump to become text, while the string members can be appended
        // directly. The choice is made at compile time because each branch fits only one of the
        // two types.
        if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::optional<nlohmann::json>>)
            out += value ? value->dump() : "(null)";
        else
            out += value.value_or("(null)");
    };
    add("name", m_texts.name);
    add("l10nNames", m_texts.l10nNames);
    add("shortName", m_texts.shortName);
    add("l10nShortNames", m_texts.l10nShortNames);
    add("desc", m_texts.description);
    add("l10nDescs", m_texts.l10nDescriptions);
    add("sizeIconUrls", m_texts.sizeIconUrls);
    add("vcName", m_texts.virtualCurrencyName);
    add("l10nVcNames", m_texts.l10nVirtualCurrencyNames);
    add("sizeVcIconUrls", m_texts.sizeVirtualCurrencyIconUrls);
    out += ", videoReward=" + std::to_string(m_videoReward) + ", hidden=" + std::to_string(m_hidden);
    add("cachedIconUrl", m_cachedIconUrl);
    add("cachedVcIconUrl", m_cachedVcIconUrl);
    return out + ">";
}

// Returns nullptr only for JSON that is not an object; an empty object gives a reward with zero
// amounts.
std::shared_ptr<PlumoReward> PlumoReward::initWithJson(const nlohmann::json& json) {
    if (!json.is_object())
        return nullptr;
    const auto number = [&](const char* key) {
        const auto it = json.find(key);
        return it == json.end() ? 0u : integerOf<std::uint32_t>(*it);
    };
    Texts texts;
    texts.name = stringOf(json, "name");
    texts.l10nNames = objectOf(json, "l10nNames");
    texts.shortName = stringOf(json, "shortName");
    texts.l10nShortNames = objectOf(json, "l10nShortNames");
    texts.description = stringOf(json, "description");
    texts.l10nDescriptions = objectOf(json, "l10nDescriptions");
    texts.sizeIconUrls = objectOf(json, "sizeIconUrls");
    texts.virtualCurrencyName = stringOf(json, "virtualCurrencyName");
    texts.l10nVirtualCurrencyNames = objectOf(json, "l10nVirtualCurrencyNames");
    texts.sizeVirtualCurrencyIconUrls = objectOf(json, "sizeVirtualCurrencyIconUrls");
    // The full constructor has already drawn a new pending id at this point; it stands only if the
    // JSON carries none.
    auto reward = std::make_shared<PlumoReward>(number("plumoPoints"), number("virtualCurrencyAmount"),
                                                stringOf(json, "appId").value_or(""), std::move(texts), false, 0);
    reward->m_videoReward = boolOf(json, "videoReward");
    reward->m_hidden = boolOf(json, "hidden");
    // A stored id replaces the new one, so a reward read back keeps the key it was filed under. A
    // present but unusable value gives 0, not the new id.
    if (const auto it = json.find("pendingId"); it != json.end())
        reward->m_pendingId = integerOf<std::int64_t>(*it);
    reward->m_signature = stringOf(json, "signature").value_or("");
    reward->m_cachedIconUrl = stringOf(json, "cachedIconUrl").value_or("");
    reward->m_cachedVcIconUrl = stringOf(json, "cachedVcIconUrl").value_or("");
    return reward;
}

nlohmann::json PlumoReward::jsonObject() const {
    nlohmann::json out = nlohmann::json::object();
    // Leaves absent optionals out instead of writing null, so a text that was never set is still
    // absent after a round trip.
    const auto put = [&](const char* key, const auto& value) {
        if (value)
            out[key] = *value;
    };
    out["plumoPoints"] = m_plumoPoints;
    out["virtualCurrencyAmount"] = m_virtualCurrencyAmount;
    out["appId"] = m_appId;
    put("name", m_texts.name);
    put("l10nNames", m_texts.l10nNames);
    put("shortName", m_texts.shortName);
    put("l10nShortNames", m_texts.l10nShortNames);
    put("description", m_texts.description);
    put("l10nDescriptions", m_texts.l10nDescriptions);
    put("sizeIconUrls", m_texts.sizeIconUrls);
    put("virtualCurrencyName", m_texts.virtualCurrencyName);
    put("l10nVirtualCurrencyNames", m_texts.l10nVirtualCurrencyNames);
    put("sizeVirtualCurrencyIconUrls", m_texts.sizeVirtualCurrencyIconUrls);
    out["videoReward"] = m_videoReward;
    out["pendingId"] = m_pendingId;
    put("signature", m_signature);
    out["hidden"] = m_hidden;
    put("cachedIconUrl", m_cachedIconUrl);
    put("cachedVcIconUrl", m_cachedVcIconUrl);
    return out;
}

// A conversion error is dropped here, so the caller has only the returned optional to go by.
std::optional<std::string> PlumoReward::jsonValue() const {
    std::optional<pf::Error> error;
    return PlumoUtils::convertJsonToString(jsonObject(), error);
}

// Null entries are skipped, so the list may be shorter than the vector. An empty vector still
// gives an object with an empty "rewards" array.
std::optional<std::string> PlumoReward::jsonValue(const std::vector<std::shared_ptr<PlumoReward>>& rewards) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& reward : rewards)
        if (reward)
            list.push_back(reward->jsonObject());
    std::optional<pf::Error> error;
    return PlumoUtils::convertJsonToString(nlohmann::json{{"rewards", std::move(list)}}, error);
}

// This getter and the three below look the text up afresh on each call, so nothing stored here has
// to be refreshed.
std::string PlumoReward::localizedName() const {
    return PlumoUtils::localizedText(m_texts.l10nNames, m_texts.name);
}

std::string PlumoReward::localizedShortName() const {
    return PlumoUtils::localizedText(m_texts.l10nShortNames, m_texts.shortName);
}

std::string PlumoReward::localizedDescription() const {
    return PlumoUtils::localizedText(m_texts.l10nDescriptions, m_texts.description);
}

std::string PlumoReward::localizedVirtualCurrencyName() const {
    return PlumoUtils::localizedText(m_texts.l10nVirtualCurrencyNames, m_texts.virtualCurrencyName);
}

void PlumoReward::adjustByFactor(float factor) {
    // Written as a negation so that NaN, which fails every comparison, is turned away along with
    // factors below 1.
    if (!(factor >= 1.0f))
        return;
    // A huge factor saturates rather than wrapping to a small amount.
    const auto scaled = [factor](std::uint32_t v) {
        // The product is formed in float, which is exact for whole numbers only up to 16777216;
        // larger amounts may be rounded. The comparison is made in double because float cannot
        // represent 4294967295.
        const double r = static_cast<double>(static_cast<float>(v) * factor);
        // The cap comes before the cast, as converting a value beyond the range is undefined.
        // Fractions are cut off: 3 times 1.5 is 4.5 and gives 4.
        return r >= 4294967295.0 ? std::uint32_t{4294967295u} : static_cast<std::uint32_t>(r);
    };
    // The results overwrite the amounts, so repeated calls multiply up: 100 adjusted by 1.5 twice
    // gives 225.
    m_plumoPoints = scaled(m_plumoPoints);
    m_virtualCurrencyAmount = scaled(m_virtualCurrencyAmount);
}

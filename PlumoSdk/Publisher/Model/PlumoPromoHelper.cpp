/*
 * Keeps a table of connections between promo apps, and reorders offer priorities from a counter in
 * the user defaults. The table is one JSON object shared by the whole process, read from the
 * keychain on first need and written back whole after each mark. Public methods take its mutex and
 * then call the Locked helpers, which expect it to be held already. The shuffle counter lies
 * outside that mutex.
 */
#include "PlumoSdk/Publisher/Model/PlumoPromoHelper.h"

#include "Platform/Core/Random.h"
#include "PlumoSdk/Publisher/Model/PlumoAppOffer.h"

#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "Platform/Core/UserDefaults.h"
#include "PlumoSdk/Common/Network/PlumoBackendUrls.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoStringUtils.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

namespace {

// Each table entry is keyed by a promo app id and holds "appId", the exchange rate "er" and, for
// some, "legacy". The mutex guards all the fields.
struct Connections {
    std::mutex mutex;
    bool loaded = false;
    nlohmann::json table = nlohmann::json::object();
    // The SDK app ids of the family whose promo app id differs; empty in this build.
    std::map<std::string, std::string> mapping;
};

Connections& connections() {
    static Connections c;
    return c;
}

void loadLocked(Connections& c) {
    if (c.loaded)
        return;
    // Set before reading, so an unreadable text is logged once and not parsed again at every
    // lookup. The table then stays an empty object.
    c.loaded = true;
    const std::string text = PlumoUtils::getKeychainConnections();
    if (text.empty())
        return;
    std::optional<pf::Error> error;
    const auto parsed = PlumoUtils::convertStringToJson(text, error);
    if (parsed && parsed->is_object())
        c.table = *parsed;
    else
        PlumoLogger::error(error, "Failed to read connections");
}

void dumpLocked(Connections& c) {
    // An empty table is not written, so a dump made before anything was loaded cannot wipe the
    // stored connections.
    if (!c.table.empty())
        PlumoUtils::setKeychainConnections(c.table.dump());
}

// The pointer leads into the table, so it may be used only while the mutex is held and until the
// table is changed. An entry that is not an object counts as absent.
const nlohmann::json* entryLocked(Connections& c, const std::string& promoAppId) {
    loadLocked(c);
    const auto it = c.table.find(promoAppId);
    return it != c.table.end() && it->is_object() ? &*it : nullptr;
}

} // namespace

std::string PlumoPromoHelper::getIconUrl(const std::string& appId) {
    return PlumoBackendUrls::get(PlumoBackendUrls::ContentDelivery) + "/gw/" + appId + "_icon.png";
}

std::string PlumoPromoHelper::getVcIconUrl(const std::string& appId) {
    return PlumoBackendUrls::get(PlumoBackendUrls::ContentDelivery) + "/gw/" + appId + "_vc.png";
}

void PlumoPromoHelper::initConnections() {
    auto& c = connections();
    std::lock_guard guard(c.mutex);
    loadLocked(c);
}

void PlumoPromoHelper::dumpConnections() {
    auto& c = connections();
    std::lock_guard guard(c.mutex);
    dumpLocked(c);
}

// An empty result covers four cases: no entry, a legacy entry, a rejected one, and an entry
// without an app id.
std::string PlumoPromoHelper::getConnectionAppId(const std::string& promoAppId) {
    auto& c = connections();
    std::lock_guard guard(c.mutex);
    const auto* entry = entryLocked(c, promoAppId);
    if (!entry || entry->value("legacy", false))
        return {};
    const std::string id = entry->value("appId", "");
    return id == kRejected ? std::string() : id;
}

float PlumoPromoHelper::getExchangeRate(const std::string& promoAppId) {
    auto& c = connections();
    std::lock_guard guard(c.mutex);
    const auto* entry = entryLocked(c, promoAppId);
    return entry ? entry->value("er", 0.0f) : 0.0f;
}

// An id without a mapping comes back unchanged. The keychain plays no part here, so nothing is
// loaded.
std::string PlumoPromoHelper::getMappedPromoAppId(const std::string& appId) {
    auto& c = connections();
    std::lock_guard guard(c.mutex);
    const auto it = c.mapping.find(appId);
    return it == c.mapping.end() ? appId : it->second;
}

bool PlumoPromoHelper::markOfferClick(const std::string& clickedAppId, float exchangeRate) {
    if (clickedAppId.empty())
        return false;
    const std::string own = PlumoUtils::getPromoAppId();
    auto& c = connections();
    std::lock_guard guard(c.mutex);
    // A repeated click on an app already tied to this one returns false and keeps the old exchange
    // rate. The lookup also loads the table, so the dump below includes the earlier connections.
    if (const auto* entry = entryLocked(c, clickedAppId); entry && entry->value("appId", "") == own)
        return false;
    // The whole entry is replaced, so a rejected or legacy mark on it goes away.
    c.table[clickedAppId] = {{"appId", own}, {"er", exchangeRate}};
    dumpLocked(c);
    return true;
}

void PlumoPromoHelper::markOfferConnected(const std::string& promoAppId, float exchangeRate) {
    if (!PlumoString::hasText(promoAppId))
        return;
    auto& c = connections();
    std::lock_guard guard(c.mutex);
    // Must come before the write: a later load would replace the table, and the dump would store
    // this entry alone.
    loadLocked(c);
    // Filed under this app's own id, with the other app as the value, the reverse of
    // markOfferClick. The legacy mark makes getConnectionAppId skip the entry, while
    // getExchangeRate still reads its rate.
    c.table[PlumoUtils::getPromoAppId()] = {{"appId", promoAppId}, {"er", exchangeRate}, {"legacy", true}};
    dumpLocked(c);
}

bool PlumoPromoHelper::markOfferRejected() {
    const std::string own = PlumoUtils::getPromoAppId();
    auto& c = connections();
    std::lock_guard guard(c.mutex);
    // The first decision stands: an existing entry is never overwritten, and the result is true
    // only if it was already a rejection.
    if (const auto* entry = entryLocked(c, own))
        return entry->value("appId", "") == kRejected;
    c.table[own] = {{"appId", kRejected}, {"er", 0.0f}};
    dumpLocked(c);
    return true;
}

// With the counter gone, the next shuffleOffers call starts over: it stores 0 and leaves the
// priorities alone.
void PlumoPromoHelper::resetShuffleFlag() {
    pf::UserDefaults::standard().removeObjectForKey("plumoShuffleOffers");
    pf::UserDefaults::standard().synchronize();
}

// Clears memory only. The next lookup reads the keychain again.
void PlumoPromoHelper::resetForTests() {
    auto& c = connections();
    std::lock_guard guard(c.mutex);
    c.loaded = false;
    c.table = nlohmann::json::object();
}

void PlumoPromoHelper::shuffleOffers(const std::vector<std::shared_ptr<PlumoAppOffer>>& offers, int order) {
    auto& defaults = pf::UserDefaults::standard();
    const auto stored = defaults.objectForKey("plumoShuffleOffers");
    if (!stored) {
        defaults.setInteger("plumoShuffleOffers", 0);
        defaults.synchronize();
        return;
    }
    const std::int64_t n = stored->asInteger();
    // The counter advances even when the order is off or there are fewer than two offers to move.
    defaults.setInteger("plumoShuffleOffers", n + 1);
    defaults.synchronize();
    const size_t count = offers.size();
    if (order <= 0 || count < 2)
        return;
    // Rolling by n + 1 places at once; a full turn changes nothing, so only the remainder is walked.
    const auto turns = n >= 0 ? static_cast<size_t>((n + 1) % static_cast<std::int64_t>(count)) : 0;
    switch (order) {
    case 1:
        // One pass moves each priority one place on and the last to the front: 10, 20, 30 becomes
        // 30, 10, 20. The offers keep their places in the vector; only their priorities move.
        for (size_t t = 0; t < turns; ++t)
            for (size_t i = 1; i < count; ++i)
                std::swap(offers[0]->orPriority, offers[i]->orPriority);
        break;
    case 2:
        // The same walk from the other end turns the opposite way: 10, 20, 30 becomes 20, 30, 10.
        for (size_t t = 0; t < turns; ++t)
            for (size_t i = count - 1; i-- > 0;)
                std::swap(offers[count - 1]->orPriority, offers[i]->orPriority);
        break;
    case 3:
        for (size_t i = 0; i < count; ++i)
            std::swap(offers[i]->orPriority,
                      offers[pf::Random::below(static_cast<std::uint32_t>(count - 1))]->orPriority);
        break;
    default:
        break;
    }
}

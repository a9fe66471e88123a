/*
 * Works out which app counts as having sent the user to which, over one process-wide table that is
 * read from and written to the keychain as a whole. A record stored under an app's id names the
 * app that sent the user there, so the decisions compare the other app's record with this app's
 * own. The connection methods take the outer mutex, load the table on first use, change it in
 * memory and dump it before they let go. Beside that, the code maps app ids, builds icon addresses
 * and rolls offer priorities by a stored call counter.
 */
#include "PlumoSdk/Common/offers/PlumoPromoHelper.h"

#include "Platform/Core/Random.h"
#include "Platform/Net/ServiceUrl.h"
#include "PlumoSdk/Common/offers/PlumoAppOffer.h"
#include "PlumoSdk/Common/offers/PlumoConnections.h"

#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/UserDefaults.h"
#include "PlumoSdk/Common/Network/PlumoBackendUrls.h"
#include "PlumoSdk/Common/Utils/NSString_PlumoUtils.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

namespace {

// The shared table and the app-id map live for the process; compound operations hold `mutex` so a
// read and the write it decides on are one step.
struct Connections {
    std::recursive_mutex mutex;
    bool loaded = false;
    PlumoConnections table;
    std::map<std::string, std::string> mapping;
    // Kept apart from loaded because the id map is constant: neither a reload of the table nor
    // resetForTests has to build it again.
    bool mapped = false;
};

// The family's apps: SDK app id (URL-scheme id, or bundle identifier for apps without one) -> promo app id.
constexpr const char* kAppIdMap = R"({
    "plumocorvo": "y4corvo", "plumocorvohd": "y4corvohd", "plumomurrel": "y4murrel",
    "plumoparlino": "y4parlino", "plumotarvolt": "y4tarvolt", "plumovelhaven": "y4velhaven",
    "plumobrisket": "y4brisket", "plumoquillon": "y4quillon", "plumofennick": "y4fennick",
    "plumogorsel": "y4gorsel", "plumoharrow": "y4harrow", "plumolumet": "y4lumet",
    "plumopipwick": "y4pipwick", "plumorundle": "y4rundle", "plumosorrel": "y4sorrel",
    "com.y4vontal.corvofree": "y4corvofree", "com.y4vontal.murrelhd": "y4murrelhd",
    "com.y4vontal.parlinokids": "y4parlinokids", "com.y4vontal.tarvoltxmas": "y4tarvoltxmas",
    "com.y4vontal.velhavenlite": "y4velhavenlite"
})";

void mapLocked(Connections& c) {
    if (c.mapped)
        return;
    c.mapped = true;
    const auto map = nlohmann::json::parse(kAppIdMap);
    for (const auto& [id, promoId] : map.items())
        c.mapping[id] = promoId.get<std::string>();
}

Connections& connections() {
    // A function-local static is built once, on the first call, even when several threads arrive
    // together.
    static Connections c;
    return c;
}

// The caller holds c.mutex. With again set the keychain is read even if the table is loaded, which
// is how initConnections picks up records other apps have written; the other callers pass false
// and work on the copy in memory.
void loadLocked(Connections& c, bool again) {
    if (c.loaded && !again)
        return;
    if (!c.loaded)
        PlumoLogger::debug("PlumoPromoHelper init connections");
    c.loaded = true;
    // A successful parse replaces the whole table, so a record set but not yet dumped would be
    // lost here. The methods that set one therefore dump before they release the lock.
    c.table.parse(PlumoUtils::getKeychainConnections());
}

// Writes nothing when toJson has no text. Dumping does not lower the changed flag, so after a set
// each further dump writes the table again until the next parse.
void dumpLocked(Connections& c) {
    if (const auto text = c.table.toJson()) {
        PlumoUtils::setKeychainConnections(*text);
        PlumoLogger::debug("PlumoPromoHelper dump connections: " + *text);
    }
}

// Hands out a copy, so the callers can go on reading the record after they have replaced the entry
// in the table.
std::optional<nlohmann::json> recordLocked(Connections& c, const std::string& appId) {
    loadLocked(c, false);
    return c.table.getAppConnection(appId);
}

// The claim key goes with the record so that the app sent there can sign the claims it hands back.
nlohmann::json clickRecord(float exchangeRate, const std::string& claimKey) {
    // The record is stored under the other app's id, so the appId inside it is the sender, which
    // is this app.
    nlohmann::json record = {{"appId", PlumoUtils::getPromoAppId()}, {"er", exchangeRate}};
    if (!claimKey.empty())
        record["ck"] = claimKey;
    return record;
}

} // namespace

std::string PlumoPromoHelper::getIconUrl(const std::string& appId) {
    return PlumoBackendUrls::get(PlumoBackendUrls::ContentDelivery) + "/gw/" + pf::percentEncode(appId) + "_icon.png";
}

std::string PlumoPromoHelper::getVcIconUrl(const std::string& appId) {
    return PlumoBackendUrls::get(PlumoBackendUrls::ContentDelivery) + "/gw/" + pf::percentEncode(appId) + "_vc.png";
}

void PlumoPromoHelper::initConnections() {
    auto& c = connections();
    std::lock_guard guard(c.mutex);
    mapLocked(c);
    loadLocked(c, true);
}

void PlumoPromoHelper::dumpConnections() {
    auto& c = connections();
    std::lock_guard guard(c.mutex);
    dumpLocked(c);
}

std::string PlumoPromoHelper::getConnectionAppId(const std::string& promoAppId) {
    auto& c = connections();
    std::lock_guard guard(c.mutex);
    const auto record = recordLocked(c, promoAppId);
    if (!record)
        return {};
    const std::string id = PlumoConnections::appIdOf(*record);
    PlumoLogger::debug("PlumoPromoHelper connection app id: " + id);
    // The mere presence of the key counts, whatever its value. Only the app id is withheld for
    // such a record; getExchangeRate and getClaimKey still read it.
    if (record->contains("legacy")) {
        PlumoLogger::debug("PlumoPromoHelper connection legacy");
        return {};
    }
    return id == kRejected ? std::string() : id;
}

std::string PlumoPromoHelper::getClaimKey(const std::string& promoAppId) {
    auto& c = connections();
    std::lock_guard guard(c.mutex);
    const auto record = recordLocked(c, promoAppId);
    return record ? PlumoConnections::claimKeyOf(*record) : std::string();
}

float PlumoPromoHelper::getExchangeRate(const std::string& promoAppId) {
    auto& c = connections();
    std::lock_guard guard(c.mutex);
    const auto record = recordLocked(c, promoAppId);
    return record ? PlumoConnections::exchangeRateOf(*record) : 0.0f;
}

// An id that is not in the map comes back unchanged, so promo ids may be passed too: "plumocorvo"
// gives "y4corvo", and "y4corvo" gives itself.
std::string PlumoPromoHelper::getMappedPromoAppId(const std::string& appId) {
    auto& c = connections();
    std::lock_guard guard(c.mutex);
    mapLocked(c);
    const auto it = c.mapping.find(appId);
    return it == c.mapping.end() ? appId : it->second;
}

// Only reads the table. If this app is A and appId is B, a record B -> A is pending while A has no
// record, or one that names some app other than B; with A -> B as well the answer is false.
bool PlumoPromoHelper::hasPendingClick(const std::string& appId) {
    auto& c = connections();
    std::lock_guard guard(c.mutex);
    const auto record = recordLocked(c, appId);
    if (!record)
        return false;
    const auto own = recordLocked(c, PlumoUtils::getPromoAppId());
    const bool pending = PlumoConnections::appIdOf(*record) == PlumoUtils::getPromoAppId() &&
                         (!own || PlumoConnections::appIdOf(*own) != appId);
    PlumoLogger::debug("PlumoPromoHelper has pending click: " + appId + " " + std::to_string(pending));
    return pending;
}

// Take this app as A and appId as B. B -> A is connected, unless A -> B exists too. B -> C is not
// connected and stays untouched, so an earlier sender keeps its claim. With no record for B, or a
// rejected one, autoConnect writes B -> A unless A -> B exists.
bool PlumoPromoHelper::isAppConnected(const std::string& appId, bool autoConnect, float exchangeRate,
                                      const std::string& claimKey) {
    if (!NSString_PlumoUtils::hasText(appId))
        return false;
    auto& c = connections();
    std::lock_guard guard(c.mutex);
    const std::string self = PlumoUtils::getPromoAppId();
    const auto record = recordLocked(c, appId);
    const auto own = recordLocked(c, self);
    // The other app names this one as its publisher: a loop when this app names it too.
    const bool loop = own && PlumoConnections::appIdOf(*own) == appId;
    bool connected = false;
    if (record && PlumoConnections::appIdOf(*record) == self) {
        PlumoLogger::debug("PlumoPromoHelper is app connected, has connection: " + appId + " 1");
        if (loop) {
            PlumoLogger::debug("PlumoPromoHelper is app connected, has adv connection: " + appId + " 0");
            // The rejection replaces the full record, its rate and key included. On the next call
            // the loop still holds, because this app's own record is unchanged, so autoConnect
            // cannot claim the app again.
            c.table.setAppConnection(appId, {{"appId", kRejected}, {"er", 0.0f}});
        } else {
            if (own)
                PlumoLogger::debug("PlumoPromoHelper is app connected, has adv connection: " + appId + " 1");
            // A key the backend replaced reaches the connected app with the next rebuild.
            if (!claimKey.empty() && PlumoConnections::claimKeyOf(*record) != claimKey) {
                // Works on a copy of the record so that its exchange rate and other fields
                // survive; the exchangeRate argument is not used for an app that is already
                // connected.
                auto updated = *record;
                updated["ck"] = claimKey;
                c.table.setAppConnection(appId, updated);
            }
            connected = true;
        }
    } else if (record) {
        PlumoLogger::debug("PlumoPromoHelper is app connected, has connection: " + appId + " 0");
        // Only a rejection may be overwritten here. A record that names a third app fails this
        // test and leaves connected false.
        if (autoConnect && PlumoConnections::appIdOf(*record) == kRejected && !loop) {
            c.table.setAppConnection(appId, clickRecord(exchangeRate, claimKey));
            connected = true;
        }
    } else if (autoConnect) {
        if (loop) {
            PlumoLogger::debug("PlumoPromoHelper is app connected, has adv connection: " + appId + " 0");
        } else {
            c.table.setAppConnection(appId, clickRecord(exchangeRate, claimKey));
            connected = true;
        }
    }
    PlumoLogger::debug("PlumoPromoHelper is app connected: " + appId + " " + std::to_string(connected));
    // Reached from all the branches above; the ones that set no record rely on toJson to decide
    // whether there is anything to write.
    dumpLocked(c);
    return connected;
}

bool PlumoPromoHelper::markOfferClick(const std::string& clickedAppId, float exchangeRate,
                                      const std::string& claimKey) {
    if (!NSString_PlumoUtils::hasText(clickedAppId))
        return false;
    auto& c = connections();
    std::lock_guard guard(c.mutex);
    // This app was itself sent by the clicked one: recording the click would close a loop.
    if (const auto own = recordLocked(c, PlumoUtils::getPromoAppId());
        own && PlumoConnections::appIdOf(*own) == clickedAppId) {
        PlumoLogger::debug("PlumoPromoHelper mark offer click: " + clickedAppId + " 0");
        return false;
    }
    // Overwrites whatever record the clicked app had, even one that names another sender or a
    // rejection, so the latest click wins. isAppConnected, by contrast, leaves another sender's
    // record alone.
    c.table.setAppConnection(clickedAppId, clickRecord(exchangeRate, claimKey));
    dumpLocked(c);
    PlumoLogger::debug("PlumoPromoHelper mark offer click: " + clickedAppId + " 1");
    return true;
}

void PlumoPromoHelper::markOfferConnected(const std::string& promoAppId, float exchangeRate) {
    if (!NSString_PlumoUtils::hasText(promoAppId))
        return;
    auto& c = connections();
    std::lock_guard guard(c.mutex);
    // The load must come before the set. Otherwise the dump below would write a table holding just
    // this record over the ones in the keychain. The other setters get the same effect through
    // recordLocked.
    loadLocked(c, false);
    // This writes the app's own record, with promoAppId as its sender, where markOfferClick writes
    // the record of the other app. The legacy field makes getConnectionAppId answer empty for it
    // while the rate stays readable.
    c.table.setAppConnection(PlumoUtils::getPromoAppId(),
                             {{"appId", promoAppId}, {"er", exchangeRate}, {"legacy", "true"}});
    PlumoLogger::debug("PlumoPromoHelper mark offer connected " + promoAppId);
    dumpLocked(c);
}

// Writes a rejection only when this app has no record at all. An existing rejection returns true
// without a write, and a record that names a sender is kept and returns false.
bool PlumoPromoHelper::markOfferRejected() {
    const std::string self = PlumoUtils::getPromoAppId();
    auto& c = connections();
    std::lock_guard guard(c.mutex);
    if (const auto own = recordLocked(c, self)) {
        const bool before = PlumoConnections::appIdOf(*own) == kRejected;
        PlumoLogger::debug(before ? "PlumoPromoHelper mark offer rejected done before"
                                  : "PlumoPromoHelper mark offer rejected failed");
        return before;
    }
    c.table.setAppConnection(self, {{"appId", kRejected}, {"er", 0.0f}});
    PlumoLogger::debug("PlumoPromoHelper mark offer rejected");
    dumpLocked(c);
    return true;
}

// With the key gone, the next shuffleOffers call finds no counter, stores 0 and leaves the
// priorities as they are.
void PlumoPromoHelper::resetShuffleFlag() {
    pf::UserDefaults::standard().removeObjectForKey("plumoShuffleOffers");
    pf::UserDefaults::standard().synchronize();
}

void PlumoPromoHelper::resetForTests() {
    auto& c = connections();
    std::lock_guard guard(c.mutex);
    c.loaded = false;
    // Parsing an empty object empties the table and lowers the changed flag. As loaded is false,
    // the next access reads the keychain again; the stored item itself is not touched here.
    c.table.parse(std::string("{}"));
}

// Changes the shared offer objects in place, so other holders of the same pointers see the new
// priorities. The pointers must not be null, as they are used unchecked.
void PlumoPromoHelper::shuffleOffers(const std::vector<std::shared_ptr<PlumoAppOffer>>& offers, int order) {
    auto& defaults = pf::UserDefaults::standard();
    const auto stored = defaults.objectForKey("plumoShuffleOffers");
    if (!stored) {
        defaults.setInteger("plumoShuffleOffers", 0);
        defaults.synchronize();
        return;
    }
    // An edited counter at the type's end stays there rather than wrapping.
    const std::int64_t next = pf::addClamped<std::int64_t>(stored->asInteger(), 1);
    // Stored before the checks below, so a call with order 0 or with a single offer still advances
    // the counter.
    defaults.setInteger("plumoShuffleOffers", next);
    defaults.synchronize();
    const size_t count = offers.size();
    if (order <= 0 || count < 2)
        return;
    // Rolling by that many places at once; a full turn changes nothing, so only the remainder is walked.
    const auto turns = next > 0 ? static_cast<size_t>(next % static_cast<std::int64_t>(count)) : 0;
    // With 3 offers a counter of 4 gives one turn and a counter of 3 gives none; a stored negative
    // value gives none either.
    switch (order) {
    case 1:
        // One turn swaps the first offer with each later one in order, which carries the last
        // value to the front: 1, 2, 3 becomes 2, 1, 3 and then 3, 1, 2.
        for (size_t t = 0; t < turns; ++t)
            for (size_t i = 1; i < count; ++i)
                std::swap(offers[0]->orPriority, offers[i]->orPriority);
        break;
    case 2:
        // The mirror image, swapping the last offer with each earlier one from the back: 1, 2, 3
        // becomes 1, 3, 2 and then 2, 3, 1. The decrement inside the condition lets the unsigned
        // index reach 0 without wrapping.
        for (size_t t = 0; t < turns; ++t)
            for (size_t i = count - 1; i-- > 0;)
                std::swap(offers[count - 1]->orPriority, offers[i]->orPriority);
        break;
    case 3:
        // This mode ignores the counter's turns. The check for fewer than two offers keeps the
        // bound passed to below at 1 or more.
        for (size_t i = 0; i < count; ++i)
            std::swap(offers[i]->orPriority,
                      offers[pf::Random::below(static_cast<std::uint32_t>(count - 1))]->orPriority);
        break;
    default:
        break;
    }
}

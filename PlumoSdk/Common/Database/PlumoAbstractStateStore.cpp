/*
 * Keeps the SDK's lasting state as text or JSON rows of the hashed state table, one key per value.
 * Plain values load through loadText, where a failed hash is an error; the publisher's click,
 * claim and reward records load through loadRecord, where a failed row is moved aside and the
 * record starts empty. Changes to a record read, modify and write its row within one
 * executeInTransaction call, so no other update can slip in between. An absent value without an
 * error means there was nothing usable to load, which callers treat as a fresh start.
 */
#include "PlumoSdk/Common/Database/PlumoAbstractStateStore.h"

#include <cstdlib>

#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/NumberText.h"
#include "PlumoSdk/Common/Core/PlumoSdkConstants.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

namespace {
// These strings are the row keys in files already on disk; with one changed, the value stored
// under the old key would read as absent.
constexpr const char* kConfig = "config";
constexpr const char* kConfigFetchTimestamp = "configFetchTimestamp";
constexpr const char* kEventsSaveTimestamp = "eventsSaveTimestamp";
constexpr const char* kPromoConfig = "promoConfig";
constexpr const char* kPendingInstallAppIds = "pendingInstallAppIds";
constexpr const char* kUnInstallAppIds = "unInstallAppIds";
constexpr const char* kRewardingClickApps = "rewardingClickApps";
constexpr const char* kPaidClaims = "paidClaims";
constexpr const char* kWaitingRewards = "waitingRewards";
constexpr const char* kRejected = "rejected";
constexpr const char* kAdvertisingId = "advertisingId";
constexpr const char* kSession = "session";

// Unpacks what a transaction callback returned. The callback must return std::optional<T>, not a
// bare T: the pointer form of any_cast gives null for any other type, and for the empty std::any
// of an early "return {}", and both become nullopt here.
template <class T> std::optional<T> resultAs(const std::any& a) {
    if (const auto* v = std::any_cast<std::optional<T>>(&a))
        return *v;
    return std::nullopt;
}
} // namespace

PlumoAbstractStateStore::PlumoAbstractStateStore(std::shared_ptr<PlumoAbstractDatabase> database)
    : m_database(std::move(database)) {}

// Strict load, for values where a failed hash must reach the caller. An absent row is nullopt
// without an error. The failed row stays where it is, so each later load answers
// TamperedStoreError again until the key is saved over or removed.
std::optional<std::string> PlumoAbstractStateStore::loadChecked(sqlite3* db, const std::string& key,
                                                                std::optional<pf::Error>& error) {
    const auto row = m_database->stateTable().getValueForKey(key, db, true, error);
    if (error || !row)
        return std::nullopt;
    // No verdict on the hash counts as a failed one.
    if (!row->hashOk.value_or(false)) {
        error = plumo::makeError("TamperedStoreError", 1);
        return std::nullopt;
    }
    return row->value;
}

// Lenient load, for records that must go on working after a bad row. A failed hash is not an error
// here: the row is renamed and the caller sees an absent value, with error set just when the
// rename fails. This read can therefore write, and needs a transaction around it.
std::optional<std::string> PlumoAbstractStateStore::loadRecord(sqlite3* db, const std::string& key,
                                                               std::optional<pf::Error>& error) {
    const auto row = m_database->stateTable().getValueForKey(key, db, true, error);
    if (error || !row)
        return std::nullopt;
    if (row->hashOk.value_or(false))
        return row->value;
    setAside(db, key, "failed its check (edited, or written under another API key)", error);
    return std::nullopt;
}

void PlumoAbstractStateStore::setAside(sqlite3* db, const std::string& key, const std::string& why,
                                       std::optional<pf::Error>& error) {
    // Kept as found for a look later; the value starts again empty.
    const std::string aside = key + ".setAside." + std::to_string(PlumoUtils::currentTimeMillis());
    // The time in the new key keeps rows set aside at different moments apart: paidClaims moved at
    // 1700000000000 becomes paidClaims.setAside.1700000000000. The original key is then free for
    // the next put.
    if (!m_database->stateTable().renameKey(key, aside, db)) {
        error = PlumoDatabaseSupport::prepareLastErrorForDatabase(db);
        return;
    }
    PlumoLogger::normal("Stored " + key + " " + why + "; moved to " + aside + ", starting a fresh one");
}

// Works on the caller's open transaction, so a caller can change the result and put it back before
// anyone else gets in. Both a failed hash and unreadable JSON end as nullopt without an error,
// which lets the save methods begin with an empty object.
std::optional<nlohmann::json> PlumoAbstractStateStore::loadRecordJsonIn(sqlite3* db, const std::string& key,
                                                                        std::optional<pf::Error>& error) {
    const auto text = loadRecord(db, key, error);
    if (error || !text)
        return std::nullopt;
    // Kept apart from error because a parse failure is handled by setting the row aside; passed on
    // as error, it would make the caller give up instead of starting fresh.
    std::optional<pf::Error> unreadable;
    auto json = PlumoUtils::convertStringToJson(*text, unreadable);
    if (!json)
        setAside(db, key, "does not read as JSON (" + unreadable->message + ")", error);
    return json;
}

// For callers that just read: opens the transaction which loadRecordJsonIn expects, needed even
// here because setting a row aside writes.
std::optional<nlohmann::json> PlumoAbstractStateStore::loadRecordJson(const std::string& key,
                                                                      std::optional<pf::Error>& error) {
    const auto result = m_database->executeInTransaction(
        [&](sqlite3* db, std::optional<pf::Error>& e) -> std::any { return loadRecordJsonIn(db, key, e); }, error);
    if (error)
        return std::nullopt;
    return resultAs<nlohmann::json>(result);
}

// Sets error on failure and otherwise leaves it untouched, so success does not wipe out an earlier
// error.
void PlumoAbstractStateStore::put(sqlite3* db, const std::string& key, const std::optional<std::string>& value,
                                  std::optional<pf::Error>& error) {
    if (!m_database->stateTable().putValue(value, key, db))
        error = PlumoDatabaseSupport::prepareLastErrorForDatabase(db);
}

void PlumoAbstractStateStore::remove(sqlite3* db, const std::string& key, std::optional<pf::Error>& error) {
    if (!m_database->stateTable().removeKey(key, db))
        error = PlumoDatabaseSupport::prepareLastErrorForDatabase(db);
}

std::optional<std::string> PlumoAbstractStateStore::loadText(const std::string& key, std::optional<pf::Error>& error) {
    PlumoLogger::debug("Loading " + key + " ...");
    const auto result = m_database->executeInTransaction(
        [&](sqlite3* db, std::optional<pf::Error>& e) -> std::any { return loadChecked(db, key, e); }, error);
    PlumoLogger::debug(error ? "Failed to load " + key : "Loaded " + key);
    return resultAs<std::string>(result);
}

// A failed hash stops in loadText and is returned as an error, with the row left in place. Text
// that passes the hash but does not parse is moved aside in a second transaction and reads as
// absent, with an error just when that move fails.
std::optional<nlohmann::json> PlumoAbstractStateStore::loadJson(const std::string& key,
                                                                std::optional<pf::Error>& error) {
    const auto text = loadText(key, error);
    if (!text)
        return std::nullopt;
    std::optional<pf::Error> unreadable;
    auto json = PlumoUtils::convertStringToJson(*text, unreadable);
    if (json)
        return json;
    // What cannot be read now never will be: it reads as absent, so a fresh one is fetched or made.
    m_database->executeInTransaction(
        [&](sqlite3* db, std::optional<pf::Error>& e) -> std::any {
            setAside(db, key, "does not read as JSON (" + unreadable->message + ")", e);
            return {};
        },
        error);
    return std::nullopt;
}

std::optional<pf::Error> PlumoAbstractStateStore::saveText(const std::string& key, const std::string& value) {
    PlumoLogger::debug("Saving " + key + " ...");
    std::optional<pf::Error> error;
    m_database->executeInTransaction(
        [&](sqlite3* db, std::optional<pf::Error>& e) -> std::any {
            put(db, key, value, e);
            return {};
        },
        error);
    PlumoLogger::debug(error ? "Failed to save " + key : "Saved " + key);
    return error;
}

// The conversion comes before any database work, so a value that cannot be converted leaves the
// stored row as it was.
std::optional<pf::Error> PlumoAbstractStateStore::saveJson(const std::string& key, const nlohmann::json& value) {
    std::optional<pf::Error> error;
    const auto text = PlumoUtils::convertJsonToString(value, error);
    if (!text)
        return error;
    return saveText(key, *text);
}

// All keys go in one transaction. The first failure stops the remaining removals, so the error
// returned is that of the key that failed.
std::optional<pf::Error> PlumoAbstractStateStore::removeKeys(const std::vector<std::string>& keys) {
    std::optional<pf::Error> error;
    m_database->executeInTransaction(
        [&](sqlite3* db, std::optional<pf::Error>& e) -> std::any {
            for (const auto& k : keys)
                if (!e)
                    remove(db, k, e);
            return {};
        },
        error);
    return error;
}

// Answers 0 for an absent row, a failed load and text that holds no number alike; error tells the
// failed load from the other two.
std::int64_t PlumoAbstractStateStore::loadNumber(const std::string& key, std::optional<pf::Error>& error) {
    const auto text = loadText(key, error);
    if (!text || error)
        return 0;
    std::size_t used = 0;
    return pf::integerFromText<std::int64_t>(*text, &used).value_or(0);
}

std::optional<nlohmann::json> PlumoAbstractStateStore::loadConfiguration(std::optional<pf::Error>& error) {
    return loadJson(kConfig, error);
}

std::optional<pf::Error> PlumoAbstractStateStore::saveConfiguration(const nlohmann::json& configuration) {
    return saveJson(kConfig, configuration);
}

// The fetch time goes together with the configuration, so a recent time is never left behind for a
// configuration that is gone.
std::optional<pf::Error> PlumoAbstractStateStore::clearConfiguration() {
    return removeKeys({kConfig, kConfigFetchTimestamp});
}

std::int64_t PlumoAbstractStateStore::loadConfigurationFetchTimestamp(std::optional<pf::Error>& error) {
    return loadNumber(kConfigFetchTimestamp, error);
}

std::optional<pf::Error> PlumoAbstractStateStore::saveConfigurationFetchTimestamp(std::int64_t timestamp) {
    return saveText(kConfigFetchTimestamp, std::to_string(timestamp));
}

// The row key says "save" while the methods say "send"; both methods use this one key, and
// existing files hold the time under it.
std::int64_t PlumoAbstractStateStore::loadTrackingEventsSendTimestamp(std::optional<pf::Error>& error) {
    return loadNumber(kEventsSaveTimestamp, error);
}

std::optional<pf::Error> PlumoAbstractStateStore::saveTrackingEventsSendTimestamp(std::int64_t timestamp) {
    return saveText(kEventsSaveTimestamp, std::to_string(timestamp));
}

std::optional<nlohmann::json> PlumoAbstractStateStore::loadPromoConfiguration(std::optional<pf::Error>& error) {
    return loadJson(kPromoConfig, error);
}

std::optional<pf::Error> PlumoAbstractStateStore::savePromoConfiguration(const nlohmann::json& configuration) {
    return saveJson(kPromoConfig, configuration);
}

// --- Publisher

std::optional<nlohmann::json> PlumoPublisherStateStore::loadPendingInstallAppIds(std::optional<pf::Error>& error) {
    // Loaded as a plain value: a failed hash is an error here, not a fresh start as with the
    // click, claim and reward records.
    return loadJson(kPendingInstallAppIds, error);
}
std::optional<pf::Error> PlumoPublisherStateStore::savePendingInstallAppIds(const nlohmann::json& ids) {
    return saveJson(kPendingInstallAppIds, ids);
}
std::optional<pf::Error> PlumoPublisherStateStore::clearPendingInstallAppIds() {
    return removeKeys({kPendingInstallAppIds});
}
std::optional<nlohmann::json> PlumoPublisherStateStore::loadUnInstallAppIds(std::optional<pf::Error>& error) {
    return loadJson(kUnInstallAppIds, error);
}
std::optional<pf::Error> PlumoPublisherStateStore::saveUnInstallAppIds(const nlohmann::json& ids) {
    return saveJson(kUnInstallAppIds, ids);
}
std::optional<pf::Error> PlumoPublisherStateStore::clearUnInstallAppIds() {
    return removeKeys({kUnInstallAppIds});
}

std::optional<nlohmann::json> PlumoPublisherStateStore::loadRewardingClickApps(std::optional<pf::Error>& error) {
    return loadRecordJson(kRewardingClickApps, error);
}

// Maps each app id to the time of its latest click in milliseconds. With {"a":1000} stored, saving
// "b" at 2000 gives {"a":1000,"b":2000}; saving "a" again replaces its time.
std::optional<pf::Error> PlumoPublisherStateStore::saveRewardingClickApp(const std::string& appId) {
    std::optional<pf::Error> error;
    m_database->executeInTransaction(
        [&](sqlite3* db, std::optional<pf::Error>& e) -> std::any {
            // On an error the callback leaves before the put, or a failed read would replace the
            // stored clicks with a map of one.
            const auto parsed = loadRecordJsonIn(db, kRewardingClickApps, e);
            if (e)
                return {};
            nlohmann::json apps = nlohmann::json::object();
            if (parsed && parsed->is_object())
                apps = *parsed;
            apps[appId] = PlumoUtils::currentTimeMillis();
            put(db, kRewardingClickApps, apps.dump(), e);
            return {};
        },
        error);
    return error;
}

// Ids that are not in the map are ignored, and with nothing stored nothing is written. Removing
// the last id leaves an empty object in the row, not an absent row.
std::optional<pf::Error> PlumoPublisherStateStore::removeRewardingClickApps(const std::vector<std::string>& appIds) {
    std::optional<pf::Error> error;
    m_database->executeInTransaction(
        [&](sqlite3* db, std::optional<pf::Error>& e) -> std::any {
            auto apps = loadRecordJsonIn(db, kRewardingClickApps, e);
            if (e || !apps)
                return {};
            if (apps->is_object())
                for (const auto& id : appIds)
                    apps->erase(id);
            put(db, kRewardingClickApps, apps->dump(), e);
            return {};
        },
        error);
    return error;
}

std::optional<nlohmann::json> PlumoPublisherStateStore::loadPaidClaims(std::optional<pf::Error>& error) {
    return loadRecordJson(kPaidClaims, error);
}

// Records a claim once and drops old ones on the way. With oldest 500 and {"a":400,"b":500}
// stored, saving "c" at 900 leaves {"b":500,"c":900}. A dropped signature is no longer recognised,
// so oldest must reach back as far as a repeated claim has to be caught.
std::optional<pf::Error> PlumoPublisherStateStore::savePaidClaim(const std::string& signature, std::int64_t timestamp,
                                                                 std::int64_t oldest) {
    std::optional<pf::Error> error;
    m_database->executeInTransaction(
        [&](sqlite3* db, std::optional<pf::Error>& e) -> std::any {
            const auto parsed = loadRecordJsonIn(db, kPaidClaims, e);
            if (e)
                return {};
            nlohmann::json paid = nlohmann::json::object();
            if (parsed) {
                if (parsed->is_object()) {
                    // The check and the record are one step, so two runs of one link cannot both pay.
                    if (parsed->contains(signature)) {
                        // Tested against the whole stored record before pruning, so a signature
                        // older than oldest is still refused while it is there. Nothing is written
                        // in this case.
                        e = plumo::makeError("ClaimRewardError", 8, "Claim already paid");
                        return {};
                    }
                    for (const auto& [sig, ts] : parsed->items())
                        if (ts.is_number_integer() && *pf::integerFromJson<std::int64_t>(ts) >= oldest)
                            paid[sig] = ts;
                }
            }
            // Added without comparing it with oldest; a timestamp already too old stays until the
            // next claim is saved.
            paid[signature] = timestamp;
            put(db, kPaidClaims, paid.dump(), e);
            return {};
        },
        error);
    return error;
}

std::optional<nlohmann::json> PlumoPublisherStateStore::loadWaitingRewards(std::optional<pf::Error>& error) {
    return loadRecordJson(kWaitingRewards, error);
}

// Rewards are held by key, so saving under a key already waiting replaces that reward instead of
// adding a second one.
std::optional<pf::Error> PlumoPublisherStateStore::saveWaitingReward(const std::string& key,
                                                                     const nlohmann::json& reward) {
    std::optional<pf::Error> error;
    m_database->executeInTransaction(
        [&](sqlite3* db, std::optional<pf::Error>& e) -> std::any {
            const auto parsed = loadRecordJsonIn(db, kWaitingRewards, e);
            if (e)
                return {};
            nlohmann::json waiting = nlohmann::json::object();
            if (parsed && parsed->is_object())
                waiting = *parsed;
            waiting[key] = reward;
            put(db, kWaitingRewards, waiting.dump(), e);
            return {};
        },
        error);
    return error;
}

// Keys no longer waiting are ignored, so a reward that was already removed or taken does no harm
// here.
std::optional<pf::Error> PlumoPublisherStateStore::removeWaitingRewards(const std::vector<std::string>& keys) {
    std::optional<pf::Error> error;
    m_database->executeInTransaction(
        [&](sqlite3* db, std::optional<pf::Error>& e) -> std::any {
            auto waiting = loadRecordJsonIn(db, kWaitingRewards, e);
            if (e || !waiting)
                return {};
            if (waiting->is_object())
                for (const auto& key : keys)
                    waiting->erase(key);
            put(db, kWaitingRewards, waiting->dump(), e);
            return {};
        },
        error);
    return error;
}

// Hands over all waiting rewards and deletes the row in one transaction, so two callers cannot
// both receive them. Afterwards the store no longer holds them: a caller that cannot deliver one
// has to save it again.
std::optional<nlohmann::json> PlumoPublisherStateStore::takeWaitingRewards(std::optional<pf::Error>& error) {
    const auto result = m_database->executeInTransaction(
        [&](sqlite3* db, std::optional<pf::Error>& e) -> std::any {
            auto waiting = loadRecordJsonIn(db, kWaitingRewards, e);
            if (e || !waiting)
                return {};
            remove(db, kWaitingRewards, e);
            // Already an std::optional of JSON, the type resultAs looks for below.
            return waiting;
        },
        error);
    // If the removal failed the row may still be there, so the rewards are withheld; handing them
    // out now could deliver them twice.
    if (error)
        return std::nullopt;
    return resultAs<nlohmann::json>(result);
}

// --- Advertiser

bool PlumoAdvertiserStateStore::loadRejectedStatus(std::optional<pf::Error>& error) {
    // True for the exact text "true" alone. An absent row and a failed load both give false, so
    // error must be checked before false is taken to mean not rejected.
    return loadText(kRejected, error) == std::optional<std::string>("true");
}

std::optional<pf::Error> PlumoAdvertiserStateStore::saveRejectedStatus(bool rejected) {
    return saveText(kRejected, rejected ? "true" : "false");
}

std::optional<std::string> PlumoAdvertiserStateStore::loadAdvertisingId(std::optional<pf::Error>& error) {
    return loadText(kAdvertisingId, error);
}

std::optional<pf::Error> PlumoAdvertiserStateStore::saveAdvertisingId(const std::string& advertisingId) {
    return saveText(kAdvertisingId, advertisingId);
}

// Null means no session was stored, it could not be loaded, or the JSON was not an object. Inside
// an object, each missing or mistyped field falls back to its own default: 0 points, 0 seconds,
// not a first run. The rebuilt session is Ended with start time 0, whatever it was doing when
// saved.
std::shared_ptr<PlumoRewardedSession> PlumoAdvertiserStateStore::loadSession(std::optional<pf::Error>& error) {
    const auto json = loadJson(kSession, error);
    if (!json || !json->is_object())
        return nullptr;
    const auto& j = *json;
    const std::uint32_t points =
        j.contains("totalPoints") ? pf::integerFromJson<std::uint32_t>(j["totalPoints"]).value_or(0) : 0;
    // The time passes through a float and loses precision: 0.1 comes back as about 0.10000000149.
    const float seconds = j.contains("sessionTime") && j["sessionTime"].is_number()
                              ? pf::clampToFloat(j["sessionTime"].get<double>())
                              : 0.0f;
    const bool firstRun = j.contains("firstRun") && j["firstRun"].is_boolean() && j["firstRun"].get<bool>();
    return std::make_shared<PlumoRewardedSession>(points, static_cast<double>(seconds), firstRun);
}

// State and start time are not stored, and session time grows when a period is paused; a session
// saved while running therefore lacks the time of its current period.
std::optional<pf::Error> PlumoAdvertiserStateStore::saveSession(const PlumoRewardedSession& session) {
    return saveJson(kSession, nlohmann::json{{"totalPoints", session.totalPoints()},
                                             {"sessionTime", session.sessionTime()},
                                             {"firstRun", session.firstRun()}});
}

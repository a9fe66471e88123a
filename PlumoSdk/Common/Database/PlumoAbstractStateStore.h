#pragma once
// Typed durable state of a side, kept as text values in its database's hashed "state" table, each
// operation one exclusive transaction. A value edited outside the SDK (or written under another API
// key) fails its load with …TamperedStoreError code 1, except the publisher's running records (paid
// claims, rewarding clicks, waiting rewards): one of those that fails its check is moved aside to
// "<key>.setAside.<ms>" with a log line and a fresh one starts, so one edit cannot stop them for good.
// A stored JSON value that no longer reads (malformed, or nested past PlumoUtils::kMaxJsonDepth) is
// moved aside the same way and reads as absent.
// Used on the worker's serial queue, and by the publisher's claims on the caller's thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "PlumoSdk/Common/Core/PlumoRewardedSession.h"
#include "PlumoSdk/Common/Database/PlumoAbstractDatabase.h"

class PlumoAbstractStateStore {
public:
    explicit PlumoAbstractStateStore(std::shared_ptr<PlumoAbstractDatabase> database);
    virtual ~PlumoAbstractStateStore() = default;

    std::optional<nlohmann::json> loadConfiguration(std::optional<pf::Error>& error);
    std::optional<pf::Error> saveConfiguration(const nlohmann::json& configuration);
    std::optional<pf::Error> clearConfiguration();
    std::int64_t loadConfigurationFetchTimestamp(std::optional<pf::Error>& error);
    std::optional<pf::Error> saveConfigurationFetchTimestamp(std::int64_t timestamp);
    std::int64_t loadTrackingEventsSendTimestamp(std::optional<pf::Error>& error);
    std::optional<pf::Error> saveTrackingEventsSendTimestamp(std::int64_t timestamp);
    std::optional<nlohmann::json> loadPromoConfiguration(std::optional<pf::Error>& error);
    std::optional<pf::Error> savePromoConfiguration(const nlohmann::json& configuration);

    const std::shared_ptr<PlumoAbstractDatabase>& database() const { return m_database; }

protected:
    // Inside a unit of work: the checked value of a key; none when absent; error on tampering.
    std::optional<std::string> loadChecked(sqlite3* db, const std::string& key, std::optional<pf::Error>& error);
    void put(sqlite3* db, const std::string& key, const std::optional<std::string>& value,
             std::optional<pf::Error>& error);
    void remove(sqlite3* db, const std::string& key, std::optional<pf::Error>& error);
    // Inside a unit of work: as loadChecked, but a value that fails its check is set aside (see above)
    // and reads as absent.
    std::optional<std::string> loadRecord(sqlite3* db, const std::string& key, std::optional<pf::Error>& error);
    // Inside a unit of work: a record as JSON; one that does not read as JSON is set aside too.
    std::optional<nlohmann::json> loadRecordJsonIn(sqlite3* db, const std::string& key,
                                                   std::optional<pf::Error>& error);
    // Inside a unit of work: renames the key's value to "<key>.setAside.<ms>" and logs why.
    void setAside(sqlite3* db, const std::string& key, const std::string& why, std::optional<pf::Error>& error);
    // A record as JSON (see loadRecordJsonIn), in a unit of work of its own.
    std::optional<nlohmann::json> loadRecordJson(const std::string& key, std::optional<pf::Error>& error);

    std::optional<std::string> loadText(const std::string& key, std::optional<pf::Error>& error);
    std::optional<nlohmann::json> loadJson(const std::string& key, std::optional<pf::Error>& error);
    std::optional<pf::Error> saveText(const std::string& key, const std::string& value);
    std::optional<pf::Error> saveJson(const std::string& key, const nlohmann::json& value);
    std::optional<pf::Error> removeKeys(const std::vector<std::string>& keys);
    std::int64_t loadNumber(const std::string& key, std::optional<pf::Error>& error);

    std::shared_ptr<PlumoAbstractDatabase> m_database;
};

class PlumoPublisherStateStore : public PlumoAbstractStateStore {
public:
    using PlumoAbstractStateStore::PlumoAbstractStateStore;

    std::optional<nlohmann::json> loadPendingInstallAppIds(std::optional<pf::Error>& error);
    std::optional<pf::Error> savePendingInstallAppIds(const nlohmann::json& ids);
    std::optional<pf::Error> clearPendingInstallAppIds();
    std::optional<nlohmann::json> loadUnInstallAppIds(std::optional<pf::Error>& error);
    std::optional<pf::Error> saveUnInstallAppIds(const nlohmann::json& ids);
    std::optional<pf::Error> clearUnInstallAppIds();
    std::optional<nlohmann::json> loadRewardingClickApps(std::optional<pf::Error>& error);
    std::optional<pf::Error> saveRewardingClickApp(const std::string& appId);
    std::optional<pf::Error> removeRewardingClickApps(const std::vector<std::string>& appIds);
    // Signatures of claims already paid, with their time stamps (ms), so one claim link pays once.
    std::optional<nlohmann::json> loadPaidClaims(std::optional<pf::Error>& error);
    // Records one, or fails with ClaimRewardError 8 when it is already on record; claims stamped before
    // `oldest` are forgotten (they are refused as stale anyway).
    std::optional<pf::Error> savePaidClaim(const std::string& signature, std::int64_t timestamp, std::int64_t oldest);
    // Rewards granted while the host had no one to hand them to: key -> the reward's stored form, kept
    // until the host takes them.
    std::optional<nlohmann::json> loadWaitingRewards(std::optional<pf::Error>& error);
    std::optional<pf::Error> saveWaitingReward(const std::string& key, const nlohmann::json& reward);
    std::optional<pf::Error> removeWaitingRewards(const std::vector<std::string>& keys);
    // Reads the waiting rewards and removes them in one step: what comes back is no longer stored, and
    // on an error nothing was removed.
    std::optional<nlohmann::json> takeWaitingRewards(std::optional<pf::Error>& error);
};

class PlumoAdvertiserStateStore : public PlumoAbstractStateStore {
public:
    using PlumoAbstractStateStore::PlumoAbstractStateStore;

    bool loadRejectedStatus(std::optional<pf::Error>& error);
    std::optional<pf::Error> saveRejectedStatus(bool rejected);
    std::optional<std::string> loadAdvertisingId(std::optional<pf::Error>& error);
    std::optional<pf::Error> saveAdvertisingId(const std::string& advertisingId);
    std::shared_ptr<PlumoRewardedSession> loadSession(std::optional<pf::Error>& error);
    std::optional<pf::Error> saveSession(const PlumoRewardedSession& session);
};

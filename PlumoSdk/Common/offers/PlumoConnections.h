#pragma once
// The cross-app connections table that the maker's apps share: app id -> {"appId", "er", "ck", "legacy"}
// (which publisher sent the user to that app, at what exchange rate and with which claim key, or
// "rejected"). It is kept
// as one JSON text in the keychain item "plumoConnections" of the family's shared access group, a
// file readable by this user only, so every app of the family run by the same user sees it. The
// table knows whether it changed since it was last read, so unchanged tables are not written back.
// Thread-safe: each operation holds the table's lock.
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class PlumoConnections {
public:
    // Replaces the table by the parsed text; text that is empty or not a JSON object keeps it.
    void parse(const std::optional<std::string>& text);
    // nullopt while nothing was set since the last parse.
    std::optional<std::string> toJson() const;
    std::optional<nlohmann::json> getAppConnection(const std::string& appId) const;
    void setAppConnection(const std::string& appId, nlohmann::json connection);
    bool changed() const;
    // Whether toJson has a table to hand back; set by every record set, cleared by parse.
    void setChanged(bool v);
    // A copy of the whole table, taken under the lock.
    nlohmann::json connections() const;
    // Replaces the whole table (changed stays as it is); anything but a JSON object keeps it.
    void setConnections(nlohmann::json connections);

    // The readers of a record; a field of another type reads as missing.
    static std::string appIdOf(const nlohmann::json& connection);
    static float exchangeRateOf(const nlohmann::json& connection);
    // The key the sending app verifies claims with ("ck"); empty when it recorded none.
    static std::string claimKeyOf(const nlohmann::json& connection);

private:
    mutable std::mutex m_lock;
    nlohmann::json m_connections = nlohmann::json::object();
    bool m_changed = false;
};

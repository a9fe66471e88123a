/*
 * Keeps a table of connection records as one JSON object behind a mutex, with a flag that tells
 * whether a record was set since the last parse. Text comes in through parse, records are read and
 * replaced as whole copies, and toJson gives text back only while the flag is up. Each method
 * locks for itself alone, so a caller that reads a record and then writes one on the strength of
 * it needs a lock of its own around both.
 */
#include "PlumoSdk/Common/offers/PlumoConnections.h"

#include "Platform/Core/JsonInteger.h"
#include "PlumoSdk/Common/Utils/NSString_PlumoUtils.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

void PlumoConnections::parse(const std::optional<std::string>& text) {
    std::lock_guard guard(m_lock);
    // The flag drops before the text is looked at, so it is down after every parse, also when the
    // text is refused and the old table stays.
    m_changed = false;
    if (!text || !NSString_PlumoUtils::hasText(*text))
        return;
    PlumoLogger::debug("PlumoConnections parse: " + *text);
    std::optional<pf::Error> error;
    auto parsed = PlumoUtils::convertStringToJson(*text, error);
    if (parsed && parsed->is_object())
        m_connections = std::move(*parsed);
    else
        PlumoLogger::debug("PlumoConnections parse failed; the table is kept");
}

std::optional<std::string> PlumoConnections::toJson() const {
    std::lock_guard guard(m_lock);
    if (!m_changed)
        return std::nullopt;
    try {
        // Strict handling makes dump throw on a string that is not valid UTF-8. Such a table gives
        // nullopt, just as an unchanged one does, and the flag stays up.
        return m_connections.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<nlohmann::json> PlumoConnections::getAppConnection(const std::string& appId) const {
    std::lock_guard guard(m_lock);
    const auto it = m_connections.find(appId);
    if (it == m_connections.end() || !it->is_object())
        return std::nullopt;
    return *it;
}

void PlumoConnections::setAppConnection(const std::string& appId, nlohmann::json connection) {
    std::lock_guard guard(m_lock);
    // Replaces the whole record or adds a new one; fields of an earlier record are not merged in.
    m_connections[appId] = std::move(connection);
    m_changed = true;
}

bool PlumoConnections::changed() const {
    std::lock_guard guard(m_lock);
    return m_changed;
}

std::string PlumoConnections::appIdOf(const nlohmann::json& connection) {
    const auto it = connection.find("appId");
    return it != connection.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string PlumoConnections::claimKeyOf(const nlohmann::json& connection) {
    const auto it = connection.find("ck");
    return it != connection.end() && it->is_string() ? it->get<std::string>() : std::string();
}

float PlumoConnections::exchangeRateOf(const nlohmann::json& connection) {
    const auto it = connection.find("er");
    return it != connection.end() && it->is_number() ? pf::clampToFloat(it->get<double>()) : 0.0f;
}

nlohmann::json PlumoConnections::connections() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_connections;
}

void PlumoConnections::setConnections(nlohmann::json connections) {
    if (!connections.is_object())
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    m_connections = std::move(connections);
}

void PlumoConnections::setChanged(bool v) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_changed = v;
}

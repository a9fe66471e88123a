/*
 * Holds one analytics event and converts it to its two outside forms, an ordered JSON object for
 * upload and a property list for the queue and archive files. Parameters sit in a JSON container
 * that is either null or an object, and the readers test which before using it. toPlist and
 * fromPlist mirror each other except for the sending flag, and reading back checks or clamps
 * fields because a file may hold unexpected values.
 */
#include "Y4Marketing/Classes/Events/Y4EventItem.h"

#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "Platform/Core/PropertyList.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

// These names are the saved format, apart from the upload names ("seqnum" here, "seqNum" there).
// Renaming one leaves that field unread in files already on disk.
constexpr const char* kArchiveEid = "eid";
constexpr const char* kArchiveGid = "gid";
constexpr const char* kArchiveSeqNum = "seqnum";
constexpr const char* kArchiveWifi = "wifi";
constexpr const char* kArchiveRp = "rp";
constexpr const char* kArchiveRts = "rts";
constexpr const char* kArchiveRtzo = "rtzo";
constexpr const char* kArchiveParams = "kParams";

bool isParamValue(const nlohmann::json& value) {
    return value.is_string() || value.is_number() || value.is_boolean();
}

// Clamps where a plain cast would wrap: 3000000000 becomes 2147483647.
std::int32_t toInt32(std::int64_t v) {
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

} // namespace

Y4EventItem::Y4EventItem() : m_params(std::make_unique<nlohmann::json>()) {}

Y4EventItem::Y4EventItem(std::string eid, std::optional<std::string> gid)
    : m_eid(std::move(eid)), m_gid(std::move(gid)), m_params(std::make_unique<nlohmann::json>()) {}

// Copies the JSON itself, so the two items' parameters change independently. Declaring this also
// suppresses the implicit move, so moving an item copies it and m_params is not left null.
Y4EventItem::Y4EventItem(const Y4EventItem& other)
    : m_eid(other.m_eid), m_gid(other.m_gid), m_seqNum(other.m_seqNum), m_wifi(other.m_wifi), m_rp(other.m_rp),
      m_rts(other.m_rts), m_rtzo(other.m_rtzo), m_params(std::make_unique<nlohmann::json>(*other.m_params)),
      m_sending(other.m_sending) {}

Y4EventItem& Y4EventItem::operator=(const Y4EventItem& other) {
    if (this != &other) {
        // All copying happens before any member changes, so an exception while copying leaves this
        // item as it was.
        Y4EventItem copy(other);
        std::swap(m_eid, copy.m_eid);
        std::swap(m_gid, copy.m_gid);
        m_seqNum = copy.m_seqNum;
        m_wifi = copy.m_wifi;
        m_rp = copy.m_rp;
        m_rts = copy.m_rts;
        m_rtzo = copy.m_rtzo;
        std::swap(m_params, copy.m_params);
        m_sending = copy.m_sending;
    }
    return *this;
}

Y4EventItem::~Y4EventItem() = default;

void Y4EventItem::initWithEventIdAndGroupIdAndSeqNum(const std::string& eid, const std::optional<std::string>& gid,
                                                     std::int32_t seqNum) {
    m_eid = eid;
    m_gid = gid;
    m_seqNum = seqNum;
}

// Anything but an object is stored as null, which keeps the null-or-object rule the readers depend
// on.
void Y4EventItem::setParams(const nlohmann::json& v) {
    *m_params = v.is_object() ? v : nlohmann::json();
}

void Y4EventItem::putParam(const std::string& key, const nlohmann::json& value) {
    if (!m_params->is_object())
        *m_params = nlohmann::json::object();
    (*m_params)[key] = value;
}

void Y4EventItem::addParamForKey(const std::optional<std::string>& value, const std::optional<std::string>& key) {
    if (!m_params->is_object())
        *m_params = nlohmann::json::object();
    if (value && key)
        putParam(*key, *value);
}

void Y4EventItem::addStringParamForKey(const std::optional<std::string>& value, const std::optional<std::string>& key) {
    addParamForKey(value, key);
}

void Y4EventItem::addIntParamForKey(int value, const std::optional<std::string>& key) {
    if (key)
        putParam(*key, value);
}

void Y4EventItem::addParams(const std::optional<nlohmann::json>& params) {
    if (!params || !params->is_object())
        return;
    // Filters member by member: {"a":1,"b":[2]} adds "a" and skips "b". An existing key takes the
    // new value.
    for (const auto& [key, value] : params->items())
        if (isParamValue(value))
            putParam(key, value);
}

nlohmann::ordered_json Y4EventItem::getAllEventParameters() const {
    // The ordered type keeps insertion order. A parameter named like a fixed field takes over its
    // value but stays at that field's place.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["eid"] = m_eid;
    if (m_gid)
        out["gid"] = *m_gid;
    out["seqNum"] = m_seqNum;
    out["wifi"] = m_wifi;
    out["rp"] = boolToString(m_rp);
    out["rts"] = timeIntervalToString(m_rts);
    out["rtzo"] = m_rtzo;
    if (m_params->is_object())
        for (const auto& [key, value] : m_params->items())
            out[key] = value;
    return out;
}

std::string Y4EventItem::getDescription() const {
    char fields[160];
    // snprintf cuts the text to the buffer, so a huge time shortens the log line and does not
    // overrun it.
    std::snprintf(fields, sizeof fields, "%d,wifi=%d,rp=%d,rts=%.0f,rtzo=%d", m_seqNum, m_wifi, m_rp ? 1 : 0, m_rts,
                  m_rtzo);
    // By default dump throws on invalid UTF-8; the replace handler substitutes those bytes, so
    // logging cannot fail on them.
    const std::string params =
        m_params->is_object() ? m_params->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) : "(null)";
    return m_eid + "," + m_gid.value_or("(null)") + "," + fields + ",params=" + params;
}

std::string Y4EventItem::timeIntervalToString(double seconds) {
    return Y4Utils::getDurationStringInMs(seconds);
}

std::string Y4EventItem::boolToString(bool value) {
    return value ? "true" : "false";
}

pf::Plist Y4EventItem::toPlist() const {
    pf::PlistDict d;
    d[kArchiveEid] = m_eid;
    // A missing group leaves the key out, so fromPlist restores "no group" and not an empty one.
    if (m_gid)
        d[kArchiveGid] = *m_gid;
    d[kArchiveSeqNum] = static_cast<long long>(m_seqNum);
    d[kArchiveWifi] = static_cast<long long>(m_wifi);
    d[kArchiveRp] = m_rp;
    d[kArchiveRts] = m_rts;
    d[kArchiveRtzo] = static_cast<long long>(m_rtzo);
    if (m_params->is_object())
        d[kArchiveParams] = pf::Plist::fromJson(*m_params);
    return pf::Plist(std::move(d));
}

std::optional<Y4EventItem> Y4EventItem::fromPlist(const pf::Plist& plist) {
    if (!plist.isDict())
        return std::nullopt;
    const pf::Plist& eid = plist[kArchiveEid];
    if (!eid.isString() || eid.asString().empty())
        return std::nullopt;
    Y4EventItem item(eid.asString(), std::nullopt);
    if (plist[kArchiveGid].isString())
        item.m_gid = plist[kArchiveGid].asString();
    item.m_seqNum = toInt32(plist[kArchiveSeqNum].asInteger());
    item.m_wifi = toInt32(plist[kArchiveWifi].asInteger());
    item.m_rp = plist[kArchiveRp].asBool();
    const double rts = plist[kArchiveRts].asReal();
    // NaN or infinity from a damaged file would otherwise reach the upload as text.
    item.m_rts = std::isfinite(rts) ? rts : 0;
    item.m_rtzo = toInt32(plist[kArchiveRtzo].asInteger());
    if (plist[kArchiveParams].isDict()) {
        nlohmann::json params = nlohmann::json::object();
        for (const auto& [key, value] : plist[kArchiveParams].asDict()) {
            nlohmann::json v = value.toJson();
            // Drops only the unusable parameter; the rest of the event still loads.
            if (isParamValue(v))
                params[key] = std::move(v);
        }
        *item.m_params = std::move(params);
    }
    return item;
}

#pragma once
// One analytics event of the app: its ids, when and over which network it was made, and its
// parameters. Made by Y4EventManager::eventWithIdAndGroudId, filled by its maker, then handed to
// the event queue, which owns it from then on (shared with the upload in flight). Made on any
// thread; once queued it is touched on the main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace pf {
class Plist;
}

class Y4EventItem {
public:
    Y4EventItem();
    Y4EventItem(std::string eid, std::optional<std::string> gid);
    Y4EventItem(const Y4EventItem& other);
    Y4EventItem& operator=(const Y4EventItem& other);
    ~Y4EventItem();
    void initWithEventIdAndGroupIdAndSeqNum(const std::string& eid, const std::optional<std::string>& gid,
                                            std::int32_t seqNum);

    // Parameters: stored only when both value and key are given. A value is a string or a number.
    void addParamForKey(const std::optional<std::string>& value, const std::optional<std::string>& key);
    void addStringParamForKey(const std::optional<std::string>& value, const std::optional<std::string>& key);
    void addIntParamForKey(int value, const std::optional<std::string>& key);
    // Merges the dictionary's string, number and boolean members; anything else, or no
    // dictionary, adds nothing.
    void addParams(const std::optional<nlohmann::json>& params);

    // The uploaded form: "eid", "gid" (when set), "seqNum", "wifi", "rp" ("true"/"false"), "rts"
    // (milliseconds since 1970 as text), "rtzo", then the parameters, which replace fields of the
    // same name.
    nlohmann::ordered_json getAllEventParameters() const;
    // "eid,gid,seqNum,wifi=..,rp=..,rts=..,rtzo=..,params=.." for logs.
    std::string getDescription() const;

    static std::string timeIntervalToString(double seconds);
    static std::string boolToString(bool value);

    // The archived form (keys "eid", "gid", "seqnum", "wifi", "rp", "rts", "rtzo", "kParams") and
    // back; an archived item without an event id gives nothing.
    pf::Plist toPlist() const;
    static std::optional<Y4EventItem> fromPlist(const pf::Plist& plist);

    const std::string& eid() const { return m_eid; }
    void setEid(const std::string& v) { m_eid = v; }
    const std::optional<std::string>& gid() const { return m_gid; }
    void setGid(const std::optional<std::string>& v) { m_gid = v; }
    std::int32_t seqNum() const { return m_seqNum; }
    void setSeqNum(std::int32_t v) { m_seqNum = v; }
    std::int32_t wifi() const { return m_wifi; }
    void setWifi(std::int32_t v) { m_wifi = v; }
    bool rp() const { return m_rp; }
    void setRp(bool v) { m_rp = v; }
    // Seconds since 1970.
    double rts() const { return m_rts; }
    void setRts(double v) { m_rts = v; }
    // Milliseconds of standard-time offset from GMT.
    std::int32_t rtzo() const { return m_rtzo; }
    void setRtzo(std::int32_t v) { m_rtzo = v; }
    // A JSON object, or null before the first parameter.
    const nlohmann::json& params() const { return *m_params; }
    void setParams(const nlohmann::json& v);
    // Part of the upload in flight; not archived.
    bool sending() const { return m_sending; }
    void setSending(bool v) { m_sending = v; }

private:
    void putParam(const std::string& key, const nlohmann::json& value);

    std::string m_eid;
    std::optional<std::string> m_gid;
    std::int32_t m_seqNum = 0;
    std::int32_t m_wifi = 0;
    bool m_rp = false;
    double m_rts = 0;
    std::int32_t m_rtzo = 0;
    std::unique_ptr<nlohmann::json> m_params; // never null
    bool m_sending = false;
};

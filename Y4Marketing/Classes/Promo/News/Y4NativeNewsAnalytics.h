#pragma once
// The event facade of native promotion: builds one analytics event with the given parameters on the
// calling thread and queues it on the main thread, where the event queue lives. Without force send
// the queue's active-groups filter decides; with it, the event is queued and a send is scheduled at
// once. Class operations only; any thread.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class Y4EventItem;

class Y4NativeNewsAnalytics {
public:
    using OptString = std::optional<std::string>;
    using OptJson = std::optional<nlohmann::json>;

    static void logY4EventWithEidAndGidAndForceSend(const std::string& eid, const std::string& gid, bool forceSend);
    static void logY4EventWithEidAndGidAndP3AndForceSend(const std::string& eid, const std::string& gid, int p3,
                                                         bool forceSend);
    static void logY4EventWithEidAndGidAndLongLongP3AndForceSend(const std::string& eid, const std::string& gid,
                                                                 std::int64_t p3, bool forceSend);
    static void logY4EventWithEidAndGidAndP5AndForceSend(const std::string& eid, const std::string& gid,
                                                         const OptString& p5, bool forceSend);
    static void logY4EventWithEidAndGidAndP5AndCustomDataAndForceSend(const std::string& eid, const std::string& gid,
                                                                      const OptString& p5, const OptJson& data,
                                                                      bool forceSend);
    static void logY4EventWithEidAndGidAndP2AndP5AndCustomDataAndForceSend(const std::string& eid,
                                                                           const std::string& gid, const OptString& p2,
                                                                           const OptString& p5, const OptJson& data,
                                                                           bool forceSend);
    static void logY4EventWithEidAndGidAndP4AndP5AndCustomDataAndForceSend(const std::string& eid,
                                                                           const std::string& gid, int p4,
                                                                           const OptString& p5, const OptJson& data,
                                                                           bool forceSend);
    static void logY4EventWithEidAndGidAndP2AndP3AndP5AndCustomDataAndForceSend(const std::string& eid,
                                                                                const std::string& gid,
                                                                                const OptString& p2, int p3,
                                                                                const OptString& p5,
                                                                                const OptJson& data, bool forceSend);
    static void logY4EventWithEidAndGidAndP3AndP4AndP5AndCustomDataAndForceSend(const std::string& eid,
                                                                                const std::string& gid, int p3, int p4,
                                                                                const OptString& p5,
                                                                                const OptJson& data, bool forceSend);
    // The JSON text of the custom data; none without data.
    static OptString dataToJsonString(const OptJson& data);

private:
    static void queue(const std::shared_ptr<Y4EventItem>& event, bool forceSend, bool filterWhenForced);
};

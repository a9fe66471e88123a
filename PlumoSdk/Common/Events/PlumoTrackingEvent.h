#pragma once
// One tracking event of the SDK, as the tracking-event helper builds it, the events table stores it
// and the backend client posts it. A plain record: filled at creation, then only the sequence
// number changes (the events table assigns it). Texts that the table reads back as "none" for
// NULL are optional; the rest read back empty.
#include <cstdint>
#include <optional>
#include <string>

struct PlumoTrackingEvent {
    std::int64_t sequenceNumber = 0;
    std::int32_t network = 0;   // 0 offline, 1 online not on Wi-Fi, 2 Wi-Fi
    std::int64_t timestamp = 0; // milliseconds since 1970
    std::optional<std::string> groupId;
    std::optional<std::string> type;
    std::optional<std::string> platform;
    std::optional<std::string> advertisingId;
    std::optional<std::string> publisherId;
    std::optional<std::string> advertiserId;
    std::optional<std::string> paramater5;
    std::optional<std::string> data;
    std::string reportingId;
    std::string appId;
    std::string appVersion;
    std::string sdkVersion;
    std::string osVersion;
    std::string deviceModel;
    std::string paramater1;
    std::string paramater2;
    std::int64_t paramater3 = 0;
    std::int64_t paramater4 = 0;
    std::string paramater6;
    std::string servingId;
    std::int64_t campaignId = 0;
    std::int32_t lo = -1, lu = -1, lx = -1, ly = -1;
    std::string adUnitId;
    std::optional<std::string> pt;
};

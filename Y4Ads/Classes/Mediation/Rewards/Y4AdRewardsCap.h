#pragma once
// One rewarded provider's impression cap: how many shows a sliding window of hours allows, the shows on
// record (seconds since the reference date, oldest first), a hard ceiling that boosting cannot lift, and
// the boost itself (maxImpressions above the configured limit until the record falls below it). Stored
// by the rewarded controller in the user-defaults store as a dictionary archive. Value type; main thread.
#include <optional>
#include <utility>
#include <vector>

#include "Platform/Core/PropertyList.h"

class Y4AdRewardsCap {
public:
    // The most shows one cap counts: a configured number above it is taken as it, so a cap's record stays
    // small whatever the configuration says.
    static constexpr int kMaxImpressions = 1000;
    static int boundedImpressions(int configured) {
        return configured > kMaxImpressions ? kMaxImpressions : configured;
    }

    Y4AdRewardsCap() = default;
    Y4AdRewardsCap(int maxImpressions, int intervalHours);
    explicit Y4AdRewardsCap(int maxImpressions) : Y4AdRewardsCap(maxImpressions, 0) {}

    // Drops the shows older than the window, then works out the shows still allowed (never below 0).
    void updateAvailableImpressions();
    // Drops every show strictly older than now minus the window; a show exactly at the edge stays.
    void clearImpressionList();
    // Ends a boost once the shows on record fall below the configured limit.
    void resetCap();

    // The archive with its keys; nullopt from a value that is not an archive of a cap, or one whose record
    // holds anything but times (a damaged record must not read as fewer shows).
    pf::Plist encode() const;
    static std::optional<Y4AdRewardsCap> decode(const pf::Plist& archive);

    int maxImpressions() const { return m_maxImpressions; }
    void setMaxImpressions(int v) { m_maxImpressions = v; }
    int intervalHours() const { return m_intervalHours; }
    void setIntervalHours(int v) { m_intervalHours = v; }
    int availableImpressions() const { return m_availableImpressions; }
    void setAvailableImpressions(int v) { m_availableImpressions = v; }
    int impressionLimit() const { return m_impressionLimit; }
    void setImpressionLimit(int v) { m_impressionLimit = v; }
    int hardCap() const { return m_hardCap; }
    void setHardCap(int v) { m_hardCap = v; }
    const std::vector<double>& impressionList() const { return m_impressionList; }
    std::vector<double>& impressionList() { return m_impressionList; }
    void setImpressionList(std::vector<double> v) { m_impressionList = std::move(v); }

private:
    int m_maxImpressions = 0;
    int m_intervalHours = 0;
    int m_availableImpressions = 0;
    int m_impressionLimit = 0;
    int m_hardCap = 0;
    std::vector<double> m_impressionList;
};

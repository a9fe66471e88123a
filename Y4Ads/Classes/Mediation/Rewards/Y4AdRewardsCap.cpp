/*
 * Keeps a provider's shows within a sliding window of hours, turns their count into the number
 * still allowed, and converts the whole cap to and from a property list. The allowance is a stored
 * figure that updateAvailableImpressions recalculates, so a caller that changes the record, the
 * maximum or the window has to run it before reading or saving the cap. resetCap may change the
 * maximum, so it belongs before that recalculation.
 */
#include "Y4Ads/Classes/Mediation/Rewards/Y4AdRewardsCap.h"

#include <algorithm>
#include <cstdint>

#include "Platform/Core/Date.h"
#include "Platform/Core/JsonInteger.h"

Y4AdRewardsCap::Y4AdRewardsCap(int maxImpressions, int intervalHours)
    : m_maxImpressions(maxImpressions), m_intervalHours(intervalHours), m_availableImpressions(maxImpressions),
      m_impressionLimit(maxImpressions) {}

void Y4AdRewardsCap::clearImpressionList() {
    // The window in seconds is taken as an unsigned 32-bit product, as stored caps always counted it.
    const auto window = static_cast<std::uint32_t>(static_cast<std::uint32_t>(m_intervalHours) * 3600u);
    // With 24 hours the window is 86400 s: at time 100000 a show at 13599 is dropped and one at
    // 13600 stays. With 0 hours the threshold is now itself, so past shows are dropped.
    const double threshold = pf::Date::now().secondsSinceReference - static_cast<double>(window);
    std::erase_if(m_impressionList, [threshold](double t) { return t < threshold; });
}

void Y4AdRewardsCap::updateAvailableImpressions() {
    clearImpressionList();
    // A maximum of 3 with 2 shows on record leaves 1; with 5 on record the difference is -2 and
    // becomes 0.
    m_availableImpressions = std::max(0, m_maxImpressions - static_cast<int>(m_impressionList.size()));
}

void Y4AdRewardsCap::resetCap() {
    // With a limit of 2 boosted to 3, 2 shows on record keep the boost and 1 ends it. The record
    // is counted as it stands, without pruning.
    if (m_impressionList.size() < static_cast<std::uint32_t>(m_impressionLimit))
        m_maxImpressions = m_impressionLimit;
}

pf::Plist Y4AdRewardsCap::encode() const {
    pf::PlistArray list;
    for (double t : m_impressionList)
        list.emplace_back(t);
    pf::PlistDict d;
    d["maxImpressionsKey"] = pf::Plist(m_maxImpressions);
    d["availableImpressionsKey"] = pf::Plist(m_availableImpressions);
    d["impressionListKey"] = pf::Plist(std::move(list));
    d["impressionLimitKey"] = pf::Plist(m_impressionLimit);
    d["hardCapKey"] = pf::Plist(m_hardCap);
    d["intervalHoursKey"] = pf::Plist(m_intervalHours);
    return pf::Plist(std::move(d));
}

std::optional<Y4AdRewardsCap> Y4AdRewardsCap::decode(const pf::Plist& archive) {
    if (archive.type() != pf::Plist::Type::Dict)
        return std::nullopt;
    const auto& d = archive.asDict();
    const char* keys[] = {"maxImpressionsKey", "availableImpressionsKey", "impressionListKey", "impressionLimitKey",
                          "hardCapKey",        "intervalHoursKey"};
    for (const char* k : keys)
        if (!d.count(k))
            return std::nullopt;
    auto integer = [&](const char* k) -> std::optional<int> {
        const auto& v = d.at(k);
        // A number outside the range of int is clamped; a value of another type makes decode
        // refuse the archive.
        if (v.type() == pf::Plist::Type::Integer)
            return pf::clampToInteger<int>(v.asInteger());
        return std::nullopt;
    };
    Y4AdRewardsCap cap;
    auto maxImp = integer("maxImpressionsKey");
    auto avail = integer("availableImpressionsKey");
    auto limit = integer("impressionLimitKey");
    auto hard = integer("hardCapKey");
    auto hours = integer("intervalHoursKey");
    const auto& list = d.at("impressionListKey");
    if (!maxImp || !avail || !limit || !hard || !hours || list.type() != pf::Plist::Type::Array)
        return std::nullopt;
    cap.m_maxImpressions = *maxImp;
    cap.m_availableImpressions = *avail;
    cap.m_impressionLimit = *limit;
    cap.m_hardCap = *hard;
    cap.m_intervalHours = *hours;
    for (const auto& t : list.asArray()) {
        if (t.type() == pf::Plist::Type::Real)
            cap.m_impressionList.push_back(t.asReal());
        else if (t.type() == pf::Plist::Type::Integer)
            cap.m_impressionList.push_back(static_cast<double>(t.asInteger()));
        else
            return std::nullopt;
    }
    return cap;
}

#pragma once
// One video's rating (up or down, never both) and inappropriate-content report, with whether the
// backend has yet to hear of it. Owned by the report; main thread.
#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Core/PropertyList.h"

class MediaReportRow {
public:
    static constexpr int kFlagBit = 8, kDirtyBit = 4, kThumbUpBit = 2, kThumbDownBit = 1;

    explicit MediaReportRow(std::string videoId) : m_videoId(std::move(videoId)) {}

    const std::string& videoId() const { return m_videoId; }
    bool thumbUp() const { return m_thumbUp; }
    bool thumbDown() const { return m_thumbDown; }
    bool flag() const { return m_flag; }
    bool dirty() const { return m_dirty; }
    // Up when `up`, else down; the row has news for the backend.
    void setThumbUpThumbDown(bool up, bool down);
    void setFlag();
    void updateSentData() { m_dirty = false; }
    // Counts the row's changes, so an upload can tell whether a row changed while it was in flight.
    std::uint64_t changeCount() const { return m_changes; }

    nlohmann::json proxyForJson() const;
    pf::Plist archive() const;
    static std::shared_ptr<MediaReportRow> unarchive(const pf::Plist& archived);

private:
    std::string m_videoId;
    bool m_thumbUp = false, m_thumbDown = false, m_flag = false, m_dirty = false;
    std::uint64_t m_changes = 0;
};

#pragma once
// The user's ratings and reports of shared videos, one row per video in the order they were made,
// and the signed upload of the rows the backend has not accepted yet. Owned by MyMediaList; main
// thread (the upload answers on it).
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Classes/Sharing/Media/MediaReportRow.h"

namespace pf {
class HttpTask;
}

class MediaReport : public std::enable_shared_from_this<MediaReport> {
public:
    static constexpr const char* kReportPath = "/rest/brindleKin/v1/video/report-event/YouTube/";

    void updateMediaThumbUpThumbDownFlag(const std::string& videoId, bool up, bool down, bool flag);
    // Posts the rows with news for the backend; nothing when there are none or an upload is in flight.
    void sendData();
    // Marks the rows as sent.
    void dataUpdateSent();

    const std::vector<std::shared_ptr<MediaReportRow>>& mediaReportRows() const { return m_rows; }
    std::shared_ptr<MediaReportRow> rowFor(const std::string& videoId) const;
    const std::set<std::string>& flaggedMedia() const { return m_flaggedMedia; }
    bool isSending() const { return static_cast<bool>(m_task); }

    pf::Plist archive() const;
    static std::shared_ptr<MediaReport> unarchive(const pf::Plist& archived);

private:
    void addRow(const std::shared_ptr<MediaReportRow>& row);

    std::vector<std::shared_ptr<MediaReportRow>> m_rows;
    std::map<std::string, std::shared_ptr<MediaReportRow>> m_mediaReportMap;
    std::set<std::string> m_flaggedMedia;
    std::shared_ptr<pf::HttpTask> m_task;
};

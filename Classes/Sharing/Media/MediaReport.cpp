/*
 * Records the user's ratings and reports per video and uploads the changed ones as one signed
 * POST. Rows sit in an ordered list, with a map for lookup by id and a set of flagged ids that
 * MediaList filters by. A row stays dirty until the server accepts it, so a failed upload is
 * repeated by the next sendData. One upload runs at a time, guarded by m_task.
 */
#include "Classes/Sharing/Media/MediaReport.h"

#include <nlohmann/json.hpp>

#include "Classes/Sharing/Online/Y4SharingConfig.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Log.h"
#include "Platform/Net/HttpClient.h"
#include "Y4Marketing/Classes/Config/Y4ClientConfig.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

void MediaReport::addRow(const std::shared_ptr<MediaReportRow>& row) {
    m_rows.push_back(row);
    m_mediaReportMap[row->videoId()] = row;
    // Reading the flag from the row rebuilds the flagged set when rows come from an archive, which
    // stores only the rows.
    if (row->flag())
        m_flaggedMedia.insert(row->videoId());
}

std::shared_ptr<MediaReportRow> MediaReport::rowFor(const std::string& videoId) const {
    const auto it = m_mediaReportMap.find(videoId);
    return it == m_mediaReportMap.end() ? nullptr : it->second;
}

void MediaReport::updateMediaThumbUpThumbDownFlag(const std::string& videoId, bool up, bool down, bool flag) {
    auto row = rowFor(videoId);
    if (!row) {
        row = std::make_shared<MediaReportRow>(videoId);
        addRow(row);
    }
    // A call with neither thumb leaves an earlier rating alone, so reporting a video does not wipe
    // it. A false flag likewise does not take back a report.
    if (up || down)
        row->setThumbUpThumbDown(up, down);
    if (flag) {
        row->setFlag();
        m_flaggedMedia.insert(videoId);
    }
}

void MediaReport::dataUpdateSent() {
    for (const auto& row : m_rows)
        row->updateSentData();
}

void MediaReport::sendData() {
    if (m_task)
        return; // the rows in flight go once; later changes wait for the answer
    std::vector<std::pair<std::shared_ptr<MediaReportRow>, std::uint64_t>> sent;
    nlohmann::json reports = nlohmann::json::array();
    for (const auto& row : m_rows)
        if (row->dirty()) {
            reports.push_back(row->proxyForJson());
            // The change count is kept beside the row to spot later edits: if it was 3 here and is
            // 4 when the answer comes, the row stays dirty and goes out next time.
            sent.emplace_back(row, row->changeCount());
        }
    if (sent.empty())
        return;
    const std::string body = nlohmann::json{{"eventReports", reports}}.dump();
    const std::string uid = Y4Utils::appUUID();
    const std::string timestamp =
        std::to_string(static_cast<long long>(pf::Date::now().timeIntervalSince1970() * 1000.0));
    // The hash covers the raw uid, while the URL carries it encoded. Body and timestamp are the
    // same strings that are sent; building either again could break the match.
    const std::string sig =
        Y4URLUtils::sha1StringWithString("YouTube" + uid + timestamp + body + Y4SharingConfig::videoReportSalt());
    const std::string url = Y4HttpProxyHelper::getUrl(
        "http://" + Y4ClientConfig::primaryBackendHost() + kReportPath + "?timestamp=" + timestamp +
        "&uid=" + Y4URLUtils::URL_UTF8EncodedString(uid) + "&sig=" + Y4URLUtils::URL_UTF8EncodedString(sig));
    pf::HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.body = body;
    request.timeout = 60;
    // The request may outlive the report, so the callback holds it weakly and does nothing once it
    // is gone. This needs the report to be owned by a shared_ptr.
    std::weak_ptr<MediaReport> weak = weak_from_this();
    pf::HttpCallbacks callbacks;
    callbacks.onComplete = [weak, sent](pf::HttpResult& result) {
        auto self = weak.lock();
        if (!self)
            return;
        // Cleared before the status check, so that a failed upload also lets the next sendData
        // through.
        self->m_task.reset();
        // Only an accepted upload counts, and only for rows that did not change while it was in flight.
        if (!result.isSuccess()) {
            pf::Log::info("video report not accepted (status " + std::to_string(result.status) + "); kept for later");
            return;
        }
        for (const auto& [row, changes] : sent)
            if (row->changeCount() == changes)
                row->updateSentData();
    };
    m_task = pf::HttpClient::shared().send(std::move(request), std::move(callbacks));
}

pf::Plist MediaReport::archive() const {
    pf::PlistArray rows;
    for (const auto& row : m_rows)
        rows.push_back(row->archive());
    return pf::PlistDict{{"$class", "MediaReport"}, {"mr", rows}};
}

// Anything but a dictionary gives null; a dictionary without an "mr" array gives an empty report.
// Rows that cannot be read are skipped and the rest kept in order.
std::shared_ptr<MediaReport> MediaReport::unarchive(const pf::Plist& archived) {
    if (archived.type() != pf::Plist::Type::Dict)
        return nullptr;
    auto report = std::make_shared<MediaReport>();
    const auto& d = archived.asDict();
    if (auto it = d.find("mr"); it != d.end() && it->second.type() == pf::Plist::Type::Array)
        for (const auto& r : it->second.asArray())
            if (auto row = MediaReportRow::unarchive(r))
                report->addRow(row);
    return report;
}

/*
 * Changes a row and turns it into JSON or a property list and back; both setters mark the row
 * dirty and count the change, but the count is not archived.
 */
#include "Classes/Sharing/Media/MediaReportRow.h"

void MediaReportRow::setThumbUpThumbDown(bool up, bool /*down*/) {
    m_thumbUp = up;
    m_thumbDown = !up;
    m_dirty = true;
    ++m_changes;
}

void MediaReportRow::setFlag() {
    m_flag = true;
    m_dirty = true;
    ++m_changes;
}

nlohmann::json MediaReportRow::proxyForJson() const {
    return {{"videoId", m_videoId}, {"up", m_thumbUp ? 1 : 0}, {"down", m_thumbDown ? 1 : 0}, {"flag", m_flag ? 1 : 0}};
}

pf::Plist MediaReportRow::archive() const {
    // Four marks share one integer: a flagged, dirty row rated up gives 8 + 4 + 2 = 14.
    const int f = (m_flag ? kFlagBit : 0) | (m_dirty ? kDirtyBit : 0) | (m_thumbUp ? kThumbUpBit : 0) |
                  (m_thumbDown ? kThumbDownBit : 0);
    return pf::PlistDict{{"$class", "MediaReportRow"}, {"videoid", m_videoId}, {"f", f}};
}

std::shared_ptr<MediaReportRow> MediaReportRow::unarchive(const pf::Plist& archived) {
    if (archived.type() != pf::Plist::Type::Dict)
        return nullptr;
    const auto& d = archived.asDict();
    const auto id = d.find("videoid");
    if (id == d.end() || id->second.type() != pf::Plist::Type::String)
        return nullptr;
    auto row = std::make_shared<MediaReportRow>(id->second.asString());
    // A missing "f" reads as 0, which gives a row with no rating, no flag and nothing to send.
    const auto f = d.count("f") ? d.at("f").asInteger() : 0;
    row->m_flag = f & kFlagBit;
    row->m_dirty = f & kDirtyBit;
    row->m_thumbUp = f & kThumbUpBit;
    row->m_thumbDown = f & kThumbDownBit;
    return row;
}

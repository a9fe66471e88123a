#pragma once
// The user's own list of shared videos (those rated up, newest first) and the report of ratings and
// reports, kept in "myMediaList.plist" in Documents. One shared instance, created on first use from
// the file; main thread.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Sharing/Media/MediaInfo.h"
#include "Classes/Sharing/Media/MediaReport.h"

namespace pf {
class Timer;
}

using MediaInfoList = std::vector<std::shared_ptr<MediaInfo>>;

class MyMediaList : public std::enable_shared_from_this<MyMediaList> {
public:
    static constexpr const char* kFileName = "myMediaList.plist";
    // An entry of a few hundred bytes for each recording the user keeps.
    static constexpr std::size_t kMaxFileBytes = 1024 * 1024;
    static constexpr const char* kRootKey = "kMediaList";
    static constexpr const char* kMediaThumbedNotification = "mediaThumbed";

    static const std::shared_ptr<MyMediaList>& sharedMyMediaList();
    // The list in the file, or a new empty one when there is none that can be read.
    static std::shared_ptr<MyMediaList> loadMyMediaList();
    static std::string filePath();
    // Cancels the list's pending delayed save and writes the file whole.
    static bool save(const std::shared_ptr<MyMediaList>& list);
    void saveMyListWithDelay();
    void saveMyListDontCall();

    // A rating (up or down) or a report of the video.
    void updateMediaThumbUpThumbDownFlag(const std::shared_ptr<MediaInfo>& media, bool up, bool down, bool flag);
    void sendData() { m_mediaReport->sendData(); }

    // The list itself, shared with the list screen's third tab.
    const std::shared_ptr<MediaInfoList>& myList() const { return m_myList; }
    const std::shared_ptr<MediaReport>& mediaReport() const { return m_mediaReport; }

    static void resetSharedForTests();

private:
    std::shared_ptr<MediaInfoList> m_myList = std::make_shared<MediaInfoList>();
    std::shared_ptr<MediaReport> m_mediaReport = std::make_shared<MediaReport>();
    std::shared_ptr<pf::Timer> m_pendingSave;
};

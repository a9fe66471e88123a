/*
 * Keeps the videos rated up and the ratings report together, and moves both to and from one
 * property-list file. A rating or report goes to the report first and then adds the video to the
 * list or removes it. Such a change does not reach the disk by itself: a save has to follow, at
 * once or after a delay.
 */
#include "Classes/Sharing/Media/MyMediaList.h"

#include <algorithm>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {
std::shared_ptr<MyMediaList>& myMediaListSharedSlot() {
    static std::shared_ptr<MyMediaList> s;
    return s;
}
} // namespace

const std::shared_ptr<MyMediaList>& MyMediaList::sharedMyMediaList() {
    auto& s = myMediaListSharedSlot();
    if (!s)
        s = loadMyMediaList();
    return s;
}

void MyMediaList::resetSharedForTests() {
    myMediaListSharedSlot().reset();
}

std::string MyMediaList::filePath() {
    return Y4Utils::documentsPath(kFileName);
}

// The file is a keyed archive: {"$archiver", "$top": {"kMediaList": archived list}}, each archived
// object naming its class under "$class".
std::shared_ptr<MyMediaList> MyMediaList::loadMyMediaList() {
    auto list = std::make_shared<MyMediaList>();
    const auto file = pf::PropertyList::readFile(filePath(), kMaxFileBytes);
    if (!file || file->type() != pf::Plist::Type::Dict)
        return list;
    const auto& top = file->asDict();
    const auto t = top.find("$top");
    if (t == top.end() || t->second.type() != pf::Plist::Type::Dict)
        return list;
    const auto root = t->second.asDict().find(kRootKey);
    if (root == t->second.asDict().end() || root->second.type() != pf::Plist::Type::Dict ||
        root->second.asDict().count("$class") == 0 || root->second.asDict().at("$class").asString() != "MyMediaList")
        return list;
    const auto& d = root->second.asDict();
    // Entries that cannot be unarchived are skipped, so one bad entry does not cost the rest of
    // the list.
    if (auto ml = d.find("ml"); ml != d.end() && ml->second.type() == pf::Plist::Type::Array)
        for (const auto& item : ml->second.asArray())
            if (auto info = MediaInfo::unarchive(item))
                list->m_myList->push_back(info);
    // Without a usable report the empty one made with the list stays, so save() has a report to
    // archive.
    if (auto mr = d.find("mr"); mr != d.end())
        if (auto report = MediaReport::unarchive(mr->second))
            list->m_mediaReport = report;
    return list;
}

bool MyMediaList::save(const std::shared_ptr<MyMediaList>& list) {
    if (!list)
        return false;
    // Moving the timer out leaves m_pendingSave empty, while the local pointer holds the timer
    // until it is invalidated.
    if (auto pending = std::move(list->m_pendingSave))
        pending->invalidate();
    pf::PlistArray items;
    for (const auto& info : *list->m_myList)
        items.push_back(info->archive());
    pf::PlistDict root{{"$class", "MyMediaList"}, {"ml", items}, {"mr", list->m_mediaReport->archive()}};
    pf::PlistDict archive{
        {"$archiver", "pf.KeyedArchiver"}, {"$version", 100000}, {"$top", pf::PlistDict{{kRootKey, root}}}};
    return pf::PropertyList::writeFile(filePath(), archive, pf::Durability::Synced, kMaxFileBytes);
}

void MyMediaList::saveMyListWithDelay() {
    // A new request restarts the one-second wait, so a burst of changes ends in one write.
    if (m_pendingSave)
        m_pendingSave->invalidate();
    // The timer must not keep the list alive: a list that went has nothing left to save.
    std::weak_ptr<MyMediaList> weak = weak_from_this();
    m_pendingSave = pf::Timer::scheduled(1.0, false, [weak](pf::Timer&) {
        if (auto me = weak.lock())
            me->saveMyListDontCall();
    });
}

void MyMediaList::saveMyListDontCall() {
    save(shared_from_this());
}

void MyMediaList::updateMediaThumbUpThumbDownFlag(const std::shared_ptr<MediaInfo>& media, bool up, bool down,
                                                  bool flag) {
    if (!media)
        return;
    // Posted before the report and the list change; a report without a rating posts nothing.
    if (up || down)
        pf::NotificationCenter::defaultCenter().postWithPayload(kMediaThumbedNotification, media.get(), media);
    m_mediaReport->updateMediaThumbUpThumbDownFlag(media->videoId, up, down, flag);
    auto& list = *m_myList;
    const auto same = [&](const std::shared_ptr<MediaInfo>& m) { return m->videoId == media->videoId; };
    // Up wins over the flag. With the list A, B, rating C up gives C, A, B; rating B up again
    // leaves its place alone; rating A down or reporting it takes it out.
    if (up) {
        if (std::none_of(list.begin(), list.end(), same))
            list.insert(list.begin(), media);
    } else if (down || flag) {
        if (auto it = std::find_if(list.begin(), list.end(), same); it != list.end())
            list.erase(it);
    }
}

#pragma once
// One video of a player view: the media made from its URL, with the view registered for the
// media's reports for the item's whole life. Owned by the player view (and by the player while it
// is the player's current item). Main thread.
#include <memory>
#include <string>

#include "PlumoSdk/Common/videounit/PlumoVideoMedia.h"

class PlumoGameWallAVPlayerView;

class PlumoAVPlayerItem : public std::enable_shared_from_this<PlumoAVPlayerItem> {
public:
    // Registers the observer (initWithURL:andObserver:).
    static std::shared_ptr<PlumoAVPlayerItem> initWithURLAndObserver(const std::string& url,
                                                                     PlumoGameWallAVPlayerView* observer);
    ~PlumoAVPlayerItem();
    PlumoAVPlayerItem(const PlumoAVPlayerItem&) = delete;
    PlumoAVPlayerItem& operator=(const PlumoAVPlayerItem&) = delete;

    void addObserverForAll();
    void removeObserverForAll();

    const std::string& video() const { return m_video; }
    PlumoVideoMedia& media() const { return *m_media; }
    PlumoGameWallAVPlayerView* observer() const { return m_observer; }

private:
    PlumoAVPlayerItem(const std::string& url, PlumoGameWallAVPlayerView* observer);

    std::string m_video;
    PlumoGameWallAVPlayerView* m_observer;
    std::shared_ptr<PlumoVideoMedia> m_media;
};

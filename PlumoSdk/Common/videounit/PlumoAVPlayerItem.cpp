/*
 * Binds one video's media to its view: media events pass through a weak link to the item and on to
 * the view's mediaEvent, together with the item they came from.
 */
#include "PlumoSdk/Common/videounit/PlumoAVPlayerItem.h"

#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/videounit/PlumoGameWallAVPlayerView.h"

PlumoAVPlayerItem::PlumoAVPlayerItem(const std::string& url, PlumoGameWallAVPlayerView* observer)
    : m_video(url), m_observer(observer), m_media(PlumoVideoMedia::make(url)) {}

std::shared_ptr<PlumoAVPlayerItem> PlumoAVPlayerItem::initWithURLAndObserver(const std::string& url,
                                                                             PlumoGameWallAVPlayerView* observer) {
    PlumoLogger::debug("PlumoAVPlayerItem init");
    std::shared_ptr<PlumoAVPlayerItem> item(new PlumoAVPlayerItem(url, observer));
    // Needs the finished shared_ptr: inside the constructor weak_from_this would be empty and no
    // event would get through.
    item->addObserverForAll();
    return item;
}

PlumoAVPlayerItem::~PlumoAVPlayerItem() {
    // Must come before the pointer is cleared, as it does nothing without an observer.
    removeObserverForAll();
    m_observer = nullptr;
}

void PlumoAVPlayerItem::addObserverForAll() {
    if (!m_observer)
        return;
    m_media->setObserver([weak = weak_from_this()](PlumoVideoMedia::Event event) {
        const auto item = weak.lock();
        if (item && item->m_observer)
            item->m_observer->mediaEvent(item, event);
    });
}

void PlumoAVPlayerItem::removeObserverForAll() {
    if (m_observer)
        m_media->setObserver({});
}

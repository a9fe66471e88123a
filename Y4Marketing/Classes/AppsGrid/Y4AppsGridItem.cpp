/*
 * Holds one app of the grid and brings its icon from the network to memory by way of the disk
 * cache. An icon that is not cached is downloaded, written to the cache folder and then read back
 * by the same disk path that serves cached icons. Decodes run on the threads of a small shared
 * queue, and the finished image is posted to the main loop, where it is stored and announced. The
 * atomic loading mark ties these steps together: it stops a second decode of the same item and
 * lets a synchronous load call off a queued one.
 */
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"

#include <cmath>
#include <deque>
#include <functional>
#include <mutex>

#include <nlohmann/json.hpp>

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/StringUtils.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridValues.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {
using pf::startsWith;

// The shared queue of icon decodes: at most four at once, each on a low-priority thread of its own
// that drains the queue and ends. Never destroyed, so a decode still running at exit touches nothing
// that is gone.
class IconDecodeQueue {
public:
    static constexpr int kMaxConcurrent = 4;
    static constexpr double kThreadPriority = 0.01;

    static IconDecodeQueue& shared() {
        static IconDecodeQueue* queue = new IconDecodeQueue();
        return *queue;
    }

    void add(std::function<void()> operation) {
        // The decision to start a thread is made under the lock and carried out after it is
        // released. With six quick calls and no decode finished, the first four each start a
        // thread and the last two just wait in the queue.
        bool startThread = false;
        {
            std::lock_guard lock(m_mutex);
            m_operations.push_back(std::move(operation));
            ++m_pending;
            if (m_running < kMaxConcurrent) {
                ++m_running;
                startThread = true;
            }
        }
        if (startThread)
            pf::runOnNewThread([this] { drain(); }, kThreadPriority);
    }

    // Counts operations from add() until they have returned, so a decode that has left the queue
    // but is still running is included.
    int pending() {
        std::lock_guard lock(m_mutex);
        return m_pending;
    }

private:
    void drain() {
        for (;;) {
            std::function<void()> operation;
            {
                std::lock_guard lock(m_mutex);
                // The empty check and the drop of m_running share one lock. An add() therefore
                // either queues its operation before this check, and this thread takes it, or sees
                // the lowered count and may start a new thread. Splitting the two could leave an
                // operation queued with no thread to run it.
                if (m_operations.empty()) {
                    --m_running;
                    return;
                }
                operation = std::move(m_operations.front());
                m_operations.pop_front();
            }
            // Runs without the lock, so other threads can queue and take work during a slow
            // decode.
            operation();
            // This lock ends with the loop pass, before the next pass takes the mutex again. The
            // mutex is not recursive, so the two must not overlap.
            std::lock_guard lock(m_mutex);
            --m_pending;
        }
    }

    std::mutex m_mutex;
    std::deque<std::function<void()>> m_operations;
    int m_running = 0;
    int m_pending = 0;
};

} // namespace

// --- Class operations

std::string Y4AppsGridItem::getAppURLScheme() {
    const auto info = pf::Sandbox::infoDictionary();
    if (info) {
        const pf::Plist& types = (*info)["CFBundleURLTypes"];
        if (types.isArray() && !types.asArray().empty()) {
            const pf::Plist& schemes = types.asArray().front()["CFBundleURLSchemes"];
            if (schemes.isArray()) {
                // Two passes, so that a "y4" scheme wins wherever it stands: "fb1", "abc", "y4x"
                // gives "y4x", and without the last entry the second pass gives "abc".
                for (const pf::Plist& s : schemes.asArray())
                    if (s.isString() && startsWith(s.asString(), "y4"))
                        return s.asString();
                for (const pf::Plist& s : schemes.asArray())
                    if (s.isString() && !startsWith(s.asString(), "fb"))
                        return s.asString();
            }
        }
    }
    // Reached when the first URL type is missing or has no usable scheme, for example when its
    // schemes all begin with "fb".
    return getBundleID();
}

std::string Y4AppsGridItem::getBundleID() {
    const auto info = pf::Sandbox::infoDictionary();
    if (info && (*info)["CFBundleIdentifier"].isString())
        return (*info)["CFBundleIdentifier"].asString();
    return pf::Sandbox::bundleIdentifier();
}

// Reads CFBundleVersion, the build version, not the CFBundleShortVersionString shown to users.
std::string Y4AppsGridItem::getAppVersion() {
    const auto info = pf::Sandbox::infoDictionary();
    if (info && (*info)["CFBundleVersion"].isString())
        return (*info)["CFBundleVersion"].asString();
    return pf::Sandbox::bundleVersion();
}

int Y4AppsGridItem::pendingIconDecodesForTests() {
    return IconDecodeQueue::shared().pending();
}

// --- Creation and properties

Y4AppsGridItem::Y4AppsGridItem(std::string appId) : m_appId(std::move(appId)), m_appDeviceURL(m_appId + "://") {}

std::shared_ptr<Y4AppsGridItem> Y4AppsGridItem::initWithAppId(const std::string& appId) {
    return std::shared_ptr<Y4AppsGridItem>(new Y4AppsGridItem(appId));
}

std::optional<std::string> Y4AppsGridItem::appGridButtonUrl() const {
    if (m_appGridButtonUrl && m_appGridButtonUrl->is_string())
        return m_appGridButtonUrl->get<std::string>();
    return std::nullopt;
}

void Y4AppsGridItem::setAppGridButtonUrl(const nlohmann::json* value) {
    // Keeps its own copy of the value, whatever its type. A number, for example, makes
    // hasAppGridButtonUrl() true while appGridButtonUrl() gives none. A null pointer and a JSON
    // null both clear it.
    m_appGridButtonUrl = value && !value->is_null() ? std::make_shared<const nlohmann::json>(*value) : nullptr;
}

void Y4AppsGridItem::setIconURL(std::optional<std::string> url) {
    if (url)
        url = Y4AppsGrid::getRetinaImageUrlIsAppIcon(*url, true);
    m_iconURL = std::move(url);
}

void Y4AppsGridItem::setGiftIconEnabled(bool enabled) {
    // Tests the price held at the time of the call, so the price has to be set first; a later
    // setPrice() does not change the flag.
    m_giftIconEnabled = enabled && !(m_price < 0);
}

std::optional<std::string> Y4AppsGridItem::getLongAppTitle() const {
    if (m_description && !m_description->empty())
        return m_description;
    return m_title;
}

bool Y4AppsGridItem::isFreeApp() const {
    // A tolerance instead of a test for exact zero. A negative price such as -1 does not count as
    // free.
    return std::fabs(m_price) < 0.00001f;
}

bool Y4AppsGridItem::isThisAppItem() const {
    // Both sides end in "://", so this holds exactly when the app id equals this app's own URL
    // scheme.
    return m_appDeviceURL == getAppURLScheme() + "://";
}

bool Y4AppsGridItem::isAppInstalled() const {
    return pf::Application::shared().canOpenURL(m_appDeviceURL);
}

bool Y4AppsGridItem::openAppStoreUrl() const {
    return m_appStoreURL && Y4HttpProxyHelper::openUrl(*m_appStoreURL);
}

bool Y4AppsGridItem::openAppStoreGiftUrl() const {
    const auto gift = Y4AppsGrid::sharedAppsGrid()->appStoreGiftUrl();
    if (!gift || !m_appStoreURL)
        return false;
    // The lowered copy serves the search alone. It is changed byte for byte, so positions in it
    // fit the original, from which the id is cut with its case kept. In "?ID=123&mt=8" the match
    // is at 1, the id starts at 4 and ends before "&", giving "123"; without a "&" it runs to the
    // end.
    std::string lowered = *m_appStoreURL;
    for (char& c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto at = lowered.find("id=");
    if (at == std::string::npos)
        return false;
    const std::size_t start = at + 3;
    const std::size_t end = m_appStoreURL->find('&', start);
    const std::string storeId =
        m_appStoreURL->substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (storeId.empty())
        return false;
    // The gift link is server text: only its "%@" is filled, nothing else in it is interpreted.
    return Y4HttpProxyHelper::openUrl(y4grid::fillFormat(*gift, {storeId}));
}

bool Y4AppsGridItem::openAppDeviceUrl() const {
    return Y4HttpProxyHelper::openUrl(m_appDeviceURL);
}

int Y4AppsGridItem::comparePositions(const Y4AppsGridItem& other) const {
    // Compares instead of subtracting, which could overflow for positions far apart.
    if (m_positionInGrid < other.m_positionInGrid)
        return -1;
    return m_positionInGrid > other.m_positionInGrid ? 1 : 0;
}

// --- Icon

void Y4AppsGridItem::setIconImage(std::shared_ptr<pf::Image> image) {
    // A 114 by 114 image passes the test and is rebuilt from a copy of the same pixels at scale 2;
    // a 57 by 57 one is stored as it came. A null image skips this and clears the icon.
    if (image && Y4Utils::isRetinaDisplay() && (image->size().width > 100 || image->size().height > 100)) {
        std::vector<std::uint8_t> pixels(image->pixels(), image->pixels() + image->byteCost());
        image = pf::Image::fromPixels(image->pixelWidth(), image->pixelHeight(), std::move(pixels), 2.0);
    }
    m_iconImage = std::move(image);
}

// The file name comes from imageCacheFileNameForUrl, as it does when a download is stored. Both
// sides have to keep using that rule, or a stored icon would not be found again.
std::optional<std::string> Y4AppsGridItem::cachedIconImageExists() const {
    if (!m_iconURL || m_iconURL->empty())
        return std::nullopt;
    const auto name = Y4AppsGrid::imageCacheFileNameForUrl(*m_iconURL);
    if (!name)
        return std::nullopt;
    const auto path = pf::joinName(Y4AppsGrid::imageCacheFilePath(), *name);
    return path && pf::fileExists(*path) ? path : std::nullopt;
}

void Y4AppsGridItem::preloadIconImageFromDisk() {
    if (m_iconImage)
        return;
    if (const auto path = cachedIconImageExists())
        loadIconFromDiskAsync(*path);
}

void Y4AppsGridItem::loadIconFromDiskAsync(const std::string& path) {
    if (m_loadingIconFromDisk || m_iconImage)
        return;
    // Set before the operation is queued, so further calls return at the check above while this
    // decode is waiting or running.
    m_loadingIconFromDisk = true;
    // The queued operation owns the item, which stays alive until its decode is over even if the
    // grid drops it. This needs an item already held by a shared_ptr, as initWithAppId() returns
    // it.
    auto self = shared_from_this();
    IconDecodeQueue::shared().add([self, path] { loadIconFromDiskThread(self, path); });
}

void Y4AppsGridItem::loadIconFromDiskThread(const std::shared_ptr<Y4AppsGridItem>& item, const std::string& path) {
    // A synchronous load clears the mark, so a decode still waiting in the queue then ends here
    // without reading the file.
    if (!item->m_loadingIconFromDisk)
        return;
    auto image = pf::Image::fromFile(path);
    if (!image)
        return; // the mark stays: this file is not decoded again by a disk load
    // Handed over without waiting, so a decode never blocks on a main loop that has stopped.
    pf::RunLoop::main().post([item, image] { item->loadIconFromDiskDone(image); });
}

void Y4AppsGridItem::loadIconFromDiskDone(std::shared_ptr<pf::Image> image) {
    // An icon set while the decode was running wins, and the decoded one is dropped without a
    // notification.
    if (m_iconImage)
        return;
    setIconImage(std::move(image));
    // Posted after the image is stored, so an observer that asks the item for its icon gets the
    // new one.
    pf::NotificationCenter::defaultCenter().post(kIconChangedNotification, this);
    m_loadingIconFromDisk = false;
}

void Y4AppsGridItem::loadIconImageForIconUrl(bool async) {
    // A URL of fewer than two characters, such as a single blank, counts as no icon.
    if (m_iconImage || !m_iconURL || m_iconURL->size() < 2)
        return;
    if (const auto path = cachedIconImageExists()) {
        if (async) {
            loadIconFromDiskAsync(*path);
        } else {
            // Calls off a decode that is queued but not yet begun, since the image is read right
            // here.
            m_loadingIconFromDisk = false;
            setIconImage(pf::Image::fromFile(*path));
        }
        return;
    }
    const std::string folder = Y4AppsGrid::imageCacheFilePath();
    if (!pf::isDirectory(folder))
        pf::createDirectories(folder);
    auto request = Y4AsyncHttpRequest::initWithStringURL(*m_iconURL);
    request->setDownloadLimit(Y4DownloadLimits::limitFor(Y4DownloadKind::PromoImage));
    // The request holds the item weakly, so a download does not keep a dropped item alive; its
    // answer is then ignored.
    std::weak_ptr<Y4AppsGridItem> weak = weak_from_this();
    request->setCallbackSelectorTarget(
        [weak](Y4AsyncHttpRequest& r) {
            if (auto self = weak.lock())
                self->loadIconForIconUrlCallback(r);
        },
        weak);
    request->sendRequest();
}

void Y4AppsGridItem::loadIconForIconUrlCallback(Y4AsyncHttpRequest& request) {
    if (request.isHTTPSuccess() && request.receivedData()) {
        if (const auto name = Y4AppsGrid::imageCacheFileNameForUrl(request.urlStr()))
            if (const auto path = pf::joinName(Y4AppsGrid::imageCacheFilePath(), *name))
                pf::writeFileAtomically(*path, *request.receivedData());
    }
    // The received bytes are not decoded directly: they go to the cache file, and the icon is
    // loaded from there. After a failed download this starts a decode only if a cached file
    // exists.
    preloadIconImageFromDisk();
}

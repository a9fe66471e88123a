// The grid's apps for a native grid view: pages, the home page, icons, the grid button image with its
// disk cache, and the rule that picks high-resolution image URLs.
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/StringUtils.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Services/Crypto.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridGroup.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridValues.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {
using pf::replaceAll;

constexpr const char* kAppsGridPagesGridCacheFolder = "GridCache";
constexpr const char* kAppsGridPagesLastGridRollXKey = "lastGridRollX";
constexpr const char* kLastGridCloseKey = "lGridClose";
constexpr int kPortraitPageSize = 9;
constexpr int kLandscapePageSize = 8;

// Tells which interface the app runs with, while Y4AppsGrid::isIPad() looks at the device model.
// The two differ for a phone app running on an iPad, which is what isPhoneInterfaceOnIPad()
// detects.
bool isPhoneInterface() {
    return !pf::Device::isPad();
}

bool isPhoneInterfaceOnIPad() {
    return isPhoneInterface() && Y4AppsGrid::isIPad();
}

// A grid button candidate: present (a value, maybe of the wrong type) and its text when it is one.
struct ButtonCandidate {
    // Kept apart from the text because a value of the wrong type still counts as found: it ends
    // the search for a button, which then yields none.
    bool present = false;
    std::optional<std::string> text;
};

ButtonCandidate candidateOf(const Y4AppsGridItem& item) {
    return {item.hasAppGridButtonUrl(), item.appGridButtonUrl()};
}

} // namespace

// --- Class operations

std::string Y4AppsGrid::imageCacheFilePath() {
    return pf::joinPath(pf::Sandbox::cachesPath(), kAppsGridPagesGridCacheFolder);
}

bool Y4AppsGrid::isRetinaDisplay() {
    return Y4Utils::isRetinaDisplay();
}

bool Y4AppsGrid::isIPad() {
    std::string model = pf::Device::current().model;
    // An unknown model is taken as an iPad.
    if (model.empty())
        return true;
    std::transform(model.begin(), model.end(), model.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return model.find("ipad") != std::string::npos;
}

std::string Y4AppsGrid::getRetinaImageUrlIsAppIcon(const std::string& url, bool isAppIcon) {
    const auto grid = sharedAppsGrid();
    if (!isAppIcon && grid->retinaGridButtonDisabled())
        return url;
    // The pair stays empty when this combination of interface, display and image kind has no
    // replacement, and the URL is then returned as it came.
    std::string from, to;
    // The branches run from the phone interface on a retina display, through a phone app on an
    // iPad without one, to the iPad interface on a retina display. On a retina phone an icon
    // "icon57.png" becomes "icon114.png", and a button "b60.png" becomes "b120.png".
    if (isPhoneInterface() && isRetinaDisplay()) {
        from = isAppIcon ? "57" : "60";
        to = isAppIcon ? "114" : "120";
    } else if (isPhoneInterface() && isIPad()) {
        // Here the button image is made smaller, from 120 to 60; icons keep their URL.
        if (!isAppIcon)
            from = "120", to = "60";
    } else if (!isPhoneInterface() && isRetinaDisplay()) {
        if (!isAppIcon)
            from = "120", to = "240";
        else if (grid->iPadRetinaIconsEnabled())
            from = "72", to = "144";
    }
    if (from.empty())
        return url;
    // Looks at the last path component alone, so a folder or host that contains the same digits is
    // left unchanged.
    const std::string last = y4grid::lastPathComponent(url);
    if (last.find(from) == std::string::npos)
        return url;
    return Y4URLUtils::replaceLastPathComponentInUrlWithString(url, replaceAll(last, from, to));
}

Y4AppsGrid::OptString Y4AppsGrid::imageCacheFileNameForUrl(const std::string& url) {
    // Cuts the fragment first and then the query, so addresses that differ only in these share one
    // cache file. For "host/a/icon57.png?v=2#x" after a scheme, "/a/icon57.png" remains and the
    // name is "icon57.png". When there is no "#" or "?", find gives npos and substr keeps the
    // whole text.
    std::string s = url.substr(0, url.find('#'));
    s = s.substr(0, s.find('?'));
    const auto schemeEnd = s.find("://");
    if (schemeEnd != std::string::npos) {
        const auto pathStart = s.find('/', schemeEnd + 3);
        // A host with no path names no file, so there is nothing to cache it under.
        if (pathStart == std::string::npos)
            return std::nullopt;
        s = s.substr(pathStart);
    }
    const std::string name = y4grid::lastPathComponent(s);
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f || c == '\\')
            return std::nullopt;
    // A name longer than a folder entry may be is still an icon: it is kept under the address's digest, with
    // its extension when that is a short plain one.
    if (name.size() > pf::kMaxNameBytes && name.find('/') == std::string::npos) {
        const auto dot = name.rfind('.');
        // The limit of 6 includes the dot, so ".png" and ".jpeg" are kept and an ending with more
        // than five characters after the dot is dropped.
        const std::string extension = dot != std::string::npos && name.size() - dot <= 6 ? name.substr(dot) : "";
        const bool plainExtension = std::all_of(extension.begin() + (extension.empty() ? 0 : 1), extension.end(),
                                                [](unsigned char c) { return std::isalnum(c) != 0; });
        // The digest covers the whole path, not just the name, so equal long names in different
        // folders get different files. Its 40 hex digits also replace whatever characters the name
        // had.
        return pf::crypto::hexString(pf::crypto::sha1(s)) + (plainExtension ? extension : "");
    }
    // The name comes from the server: it must stay one plain entry inside the cache folder.
    if (!pf::isPlainName(name))
        return std::nullopt;
    return name;
}

// --- Groups and pages

std::optional<Y4AppsGrid::ItemList> Y4AppsGrid::getGridItemsLoadNotifyPage(bool, bool, int page) {
    // With no groups in memory the grid is first read from its file. A negative page asks for all
    // items at once, without division into pages; a page past the last one gives none.
    if (m_appsGridGroups.empty())
        updateAppsGridFromFile();
    if (page < 0)
        return m_allGridItems;
    updateGridItemsAccordingToOrientation();
    if (!m_appsGridGroupsPreordered || page >= static_cast<int>(m_appsGridGroupsPreordered->size()))
        return std::nullopt;
    return (*m_appsGridGroupsPreordered)[page]->appsGridItems();
}

int Y4AppsGrid::getGroupCount() {
    if (m_appsGridGroups.empty())
        return 0;
    updateGridItemsAccordingToOrientation();
    return m_appsGridGroupsPreordered ? static_cast<int>(m_appsGridGroupsPreordered->size()) : 0;
}

std::shared_ptr<Y4AppsGridGroup> Y4AppsGrid::appsGridGroupForPage(int page) {
    updateGridItemsAccordingToOrientation();
    // The page number is checked after the update above, because a turn of the screen can change
    // the number of pages.
    if (!m_appsGridGroupsPreordered || page < 0 || page >= static_cast<int>(m_appsGridGroupsPreordered->size()))
        return nullptr;
    return (*m_appsGridGroupsPreordered)[page];
}

bool Y4AppsGrid::isLandscapeForPages() const {
    const int orientation = pf::Application::shared().statusBarOrientation();
    // Orientations 3 and 4 are the landscape ones. The iPad interface is left out, so it uses the
    // portrait page size in every orientation.
    return isPhoneInterface() && (orientation == 3 || orientation == 4);
}

void Y4AppsGrid::updateGridItemsAccordingToOrientation() {
    const bool landscape = isLandscapeForPages();
    // Pages are rebuilt only when there are none or the orientation has changed. Code that
    // replaces m_appsGridGroups has to clear m_appsGridGroupsPreordered too, or the old pages stay
    // in use.
    if (m_appsGridGroupsPreordered && m_pagesLandscape == landscape)
        return;
    m_appsGridGroupsPreordered = prepareGridGroupsForLandscapeDisplay(m_appsGridGroups, landscape);
    m_pagesLandscape = landscape;
}

// Divides groups into pages of at most 9 items, or 8 in landscape, and as a side effect sets
// m_homeGroup. That index fits the list returned here, so it has to be worked out again whenever
// the pages are.
Y4AppsGrid::GroupList Y4AppsGrid::prepareGridGroupsForLandscapeDisplay(const GroupList& groups, bool landscape) {
    const std::size_t pageSize = landscape ? kLandscapePageSize : kPortraitPageSize;
    GroupList pages;
    pages.reserve(20);
    for (const auto& group : groups) {
        // A group that fits is used as it is, shared and not copied, with its hidden items still
        // in it and counted. A group of 9 is thus one page in portrait but is divided in
        // landscape.
        if (group->appsGridItems().size() <= pageSize) {
            pages.push_back(group);
            continue;
        }
        std::shared_ptr<Y4AppsGridGroup> page;
        for (const auto& item : group->appsGridItems()) {
            if (item->isAppHidden())
                continue;
            // A page is made when an item needs it, so a divided group leaves no empty page
            // behind, and one whose items are all hidden adds none.
            if (!page || page->appsGridItems().size() == pageSize) {
                page = Y4AppsGridGroup::initWithY4AppsGridGroup(*group);
                pages.push_back(page);
            }
            page->addAppsGridItem(item);
        }
    }

    // Gives the index of the first page with a matching item, or -1.
    const auto pageHolding = [&pages](const std::function<bool(const Y4AppsGridItem&)>& match) -> int {
        for (std::size_t i = 0; i < pages.size(); ++i)
            for (const auto& item : pages[i]->appsGridItems())
                if (match(*item))
                    return static_cast<int>(i);
        return -1;
    };
    int home = pageHolding([](const Y4AppsGridItem& item) { return item.isThisAppItem(); });
    // A phone app on an iPad may be listed under its scheme with "ipad" added, so that id is tried
    // when its own item is on no page.
    if (home < 0 && isPhoneInterfaceOnIPad()) {
        const std::string iPadId = Y4AppsGridItem::getAppURLScheme() + "ipad";
        home = pageHolding([&iPadId](const Y4AppsGridItem& item) { return item.appId() == iPadId; });
    }
    // Falls back to the first page. With no pages at all this is 0 too, so it does not prove that
    // a page exists.
    m_homeGroup = home < 0 ? 0 : home;
    return pages;
}

// --- Icons

void Y4AppsGrid::preloadGridItemImages() {
    if (!m_allGridItems)
        return;
    for (const auto& item : *m_allGridItems)
        item->preloadIconImageFromDisk();
}

// Items that have an icon are skipped and those with a cached file are read from disk, so requests
// go out just for the rest.
void Y4AppsGrid::loadAllItemIconsFromNetwork() {
    if (!m_allGridItems)
        return;
    for (const auto& item : *m_allGridItems)
        item->loadIconImageForIconUrl(true);
}

// --- Grid button

Y4AppsGrid::OptString Y4AppsGrid::getGridButtonUrlIsGridDisabled(const ItemList& items, bool* isGridDisabled) {
    if (isGridDisabled)
        *isGridDisabled = false;
    ButtonCandidate candidate;
    const auto buttons = htmlGridButtons();
    if (buttons && buttons->is_array() && !buttons->empty()) {
        std::int64_t index = pf::UserDefaults::standard().integerForKey(kAppsGridPagesLastGridRollXKey);
        // The stored index may come from a longer list, so one out of range starts again at the
        // first button.
        if (index < 0 || index >= static_cast<std::int64_t>(buttons->size()))
            index = 0;
        const auto& button = (*buttons)[static_cast<std::size_t>(index)];
        // An entry that is not a string leaves the candidate empty. The items are not searched in
        // its place.
        if (button.is_string())
            candidate = {true, button.get<std::string>()};
    } else {
        const auto own = std::find_if(items.begin(), items.end(), [](const auto& i) { return i->isThisAppItem(); });
        if (own != items.end() && (*own)->hasAppGridButtonUrl())
            candidate = candidateOf(**own);
        if (!candidate.present && isPhoneInterfaceOnIPad()) {
            const std::string iPadId = Y4AppsGridItem::getAppURLScheme() + "ipad";
            const auto iPadItem =
                std::find_if(items.begin(), items.end(), [&iPadId](const auto& i) { return i->appId() == iPadId; });
            if (iPadItem != items.end() && (*iPadItem)->hasAppGridButtonUrl())
                candidate = candidateOf(**iPadItem);
        }
        if (!candidate.present) {
            const auto any =
                std::find_if(items.begin(), items.end(), [](const auto& i) { return i->hasAppGridButtonUrl(); });
            if (any != items.end())
                candidate = candidateOf(**any);
        }
    }
    if (!candidate.text)
        return std::nullopt;
    const auto htmlGrid = htmlAppsGridUrl();
    // A single blank or "disabled" is the configuration's way to turn the grid off. A missing HTML
    // grid address has the same effect, since the button would have nothing to open.
    if (*candidate.text == " " || *candidate.text == "disabled" || !htmlGrid || htmlGrid->empty()) {
        if (isGridDisabled)
            *isGridDisabled = true;
        return std::nullopt;
    }
    return getRetinaImageUrlIsAppIcon(*candidate.text, false);
}

// Returns an image only when the file is in the cache and reading was asked for. A null result can
// therefore also mean that the file exists but was not read, or that a download has just begun.
// The callback has to store the received data itself, as nothing here does.
std::shared_ptr<pf::Image> Y4AppsGrid::getGridImageCallbackTargetCallbackSelectorReadImageFromDisk(
    const OptString& url, std::weak_ptr<const void> target, ImageCallback callback, bool readImageFromDisk) {
    if (!url)
        return nullptr;
    const auto name = imageCacheFileNameForUrl(*url);
    if (!name)
        return nullptr;
    const std::string folder = imageCacheFilePath();
    const std::string path = pf::joinName(folder, *name).value_or("");
    if (pf::fileExists(path)) {
        // Recorded even when the image is not read; rollGridButtonIndexChange() uses this to learn
        // whether the button is in the cache.
        sharedAppsGrid()->setGridImageExistsOnDisk(true);
        return readImageFromDisk ? pf::Image::fromFile(path) : nullptr;
    }
    if (!pf::isDirectory(folder))
        pf::createDirectories(folder);
    // Without a callback nothing is requested, as nobody would store the answer.
    if (callback) {
        auto request = Y4AsyncHttpRequest::initWithStringURL(*url);
        request->setDownloadLimit(Y4DownloadLimits::limitFor(Y4DownloadKind::PromoImage));
        request->setCallbackSelectorTarget(std::move(callback), std::move(target));
        request->sendRequest();
    }
    return nullptr;
}

std::shared_ptr<pf::Image> Y4AppsGrid::getGridItemButtonImageReadImageFromDiskIsGridDisabled(const ItemList& items,
                                                                                             bool read,
                                                                                             bool* isGridDisabled) {
    const auto url = getGridButtonUrlIsGridDisabled(items, isGridDisabled);
    if (!url)
        return nullptr;
    // Held weakly, so that a running download does not keep the grid alive.
    std::weak_ptr<Y4AppsGrid> weak = weak_from_this();
    return getGridImageCallbackTargetCallbackSelectorReadImageFromDisk(
        url, weak,
        [weak](Y4AsyncHttpRequest& request) {
            if (auto self = weak.lock())
                self->gridIconLoadCallback(request);
        },
        read);
}

std::shared_ptr<pf::Image> Y4AppsGrid::getGridItemButtonImage() {
    return getGridItemButtonImage(getGridItems().value_or(ItemList{}));
}

// Gives the path where the button image belongs, whether or not the file is there yet, and starts
// no download.
Y4AppsGrid::OptString Y4AppsGrid::getGridButtonCachedPath() {
    const auto url = getGridButtonUrlIsGridDisabled(m_allGridItems.value_or(ItemList{}), nullptr);
    const auto name = url ? imageCacheFileNameForUrl(*url) : std::nullopt;
    if (!name)
        return std::nullopt;
    return pf::joinName(imageCacheFilePath(), *name);
}

// Stores the bytes under the name derived from the request's URL. A URL with no usable name is
// skipped without any notice.
void Y4AppsGrid::iconLoadCallback(Y4AsyncHttpRequest& request) {
    if (!request.isHTTPSuccess() || !request.receivedData())
        return;
    if (const auto name = imageCacheFileNameForUrl(request.urlStr()))
        if (const auto path = pf::joinName(imageCacheFilePath(), *name))
            pf::writeFileAtomically(*path, *request.receivedData());
}

void Y4AppsGrid::gridIconLoadCallback(Y4AsyncHttpRequest& request) {
    const bool success = request.isHTTPSuccess();
    if (m_debugLogEnabled)
        pf::Log::info("gridIconLoadCallback success=" + std::to_string(success ? 1 : 0));
    // The file is written before the notice goes out, so whoever reacts by asking for the button
    // image can find it on disk.
    iconLoadCallback(request);
    if (success)
        notifyGridButtonChanged();
}

void Y4AppsGrid::notifyGridButtonChanged() {
    const auto d = delegate();
    if (d && d->respondsToGridIconIsAvailable()) {
        if (m_debugLogEnabled)
            pf::Log::info("gridIconLoadCallback calling delegate gridIconIsAvailable");
        std::weak_ptr<Y4AppsGridDelegate> weak = d;
        // The delegate is called from a later turn of the main loop, not from inside this call,
        // and is held weakly in case it goes away in between. The notification below is posted
        // without that delay.
        m_delayedCalls += pf::RunLoop::main().after(0.01, [weak] {
            if (auto target = weak.lock())
                target->gridIconIsAvailable();
        });
    } else if (m_debugLogEnabled) {
        pf::Log::info("gridIconLoadCallback not calling delegate gridIconIsAvailable");
    }
    pf::NotificationCenter::defaultCenter().post(kGridButtonIconChangedNotification);
}

void Y4AppsGrid::rollGridButtonIndexChange() {
    // Cleared first, because the lookup below only ever sets it. If it is set afterwards, the new
    // button is cached and can be announced now; otherwise the lookup may have started a download,
    // and gridIconLoadCallback() announces the button when that succeeds.
    m_gridImageExistsOnDisk = false;
    getGridItemButtonImageReadImageFromDiskIsGridDisabled(m_allGridItems.value_or(ItemList{}), false, nullptr);
    if (m_gridImageExistsOnDisk)
        notifyGridButtonChanged();
}

// --- Accessors with behaviour of their own

int Y4AppsGrid::adProvider() {
    // A negative value stands for not known yet, and fetching the items gives the grid a chance to
    // fill it in. It can still be negative afterwards.
    if (m_adProvider < 0)
        getGridItems();
    return m_adProvider;
}

bool Y4AppsGrid::canShowGridAfterMinTimeInterval(double seconds) {
    const double closed = pf::UserDefaults::standard().doubleForKey(kLastGridCloseKey);
    // A stored time below 100 counts as never closed, so the grid may be shown. Otherwise more
    // than the given time must have passed: closed at 1000 with 60 seconds asked, it is still
    // refused at 1060 and allowed after that.
    return closed < 100 || y4grid::now() - closed > seconds;
}

void Y4AppsGrid::resetGridShownTime() {
    // Stores the present time as the last close, so the interval tested by
    // canShowGridAfterMinTimeInterval() starts again from now.
    pf::UserDefaults::standard().setDouble(kLastGridCloseKey, y4grid::now());
}

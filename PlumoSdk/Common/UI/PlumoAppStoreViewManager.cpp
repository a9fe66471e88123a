/*
 * Carries a store page request through its stages on the main thread. A request reports onStart,
 * takes the store id from the URL, builds a sheet, starts the time-out and loads the product; it
 * then ends through the time-out, a failed load or the closing of the sheet.
 * m_appStoreViewFinished marks it as ended, so that a late load answer or disappearance is
 * ignored, and cleanUp returns the manager to idle.
 */
#include "PlumoSdk/Common/UI/PlumoAppStoreViewManager.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "Platform/Core/Device.h"

#include "Platform/Core/NumberText.h"
#include "PlumoSdk/Common/Network/PlumoBackendUrls.h"
#include "PlumoSdk/Common/Network/PlumoHttpConnection.h"
#include "PlumoSdk/Common/Utils/NSString_PlumoUtils.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

namespace {
// In seconds. A value given to presentAppStoreViewForUrlWithTimeout stays in force for later
// requests, also those made without a time-out of their own.
int g_loadTimeout = 30;

// Numeric, part by part ("7.10" is after "7.9"); missing parts count as 0.
bool plumoAppStoreViewManagerSystemVersionBelow(const std::string& version) {
    auto parts = [](const std::string& text) {
        std::vector<long> out;
        std::size_t i = 0;
        // The bound includes text.size(), so a text that ends in a dot still gets its last part:
        // "7." becomes 7 and 0. For "7.10" the parts are 7 (i = 0, dot = 1) and 10 (i = 2, dot =
        // 4), then i = 5 ends the loop.
        while (i <= text.size()) {
            const std::size_t dot = std::min(text.find('.', i), text.size());
            std::size_t used = 0;
            out.push_back(pf::integerFromText<long>(std::string_view(text).substr(i, dot - i), &used).value_or(0));
            i = dot + 1;
        }
        return out;
    };
    const auto mine = parts(pf::Device::current().systemVersion), other = parts(version);
    for (std::size_t i = 0; i < std::max(mine.size(), other.size()); ++i) {
        const long a = i < mine.size() ? mine[i] : 0, b = i < other.size() ? other[i] : 0;
        if (a != b)
            return a < b;
    }
    // Equal versions end here, and so do "7" and "7.0", so system 7.0 itself is not below "7.0".
    return false;
}

std::optional<std::string> queryParameter(const std::string& query, const std::string& name) {
    const auto params = NSString_PlumoUtils::queryDictionaryFromFormEncodedString(query);
    auto it = params.find(name);
    if (it == params.end())
        return std::nullopt;
    return it->second;
}
} // namespace

PlumoAppStoreViewManager& PlumoAppStoreViewManager::sharedManager() {
    // The manager is never deleted, so the pointer to it captured by timers and posted work stays
    // valid until the process ends.
    static PlumoAppStoreViewManager* manager = new PlumoAppStoreViewManager();
    return *manager;
}

bool PlumoAppStoreViewManager::hasAppStoreViewSupport() {
    return PlumoStoreProductSheet::isSupported();
}

std::shared_ptr<PlumoStoreProductSheet> PlumoAppStoreViewManager::buildController() {
    if (!hasAppStoreViewSupport())
        return nullptr;
    if (plumoAppStoreViewManagerSystemVersionBelow("7.0"))
        return PlumoStoreProductSheet::make();
    return PlumoiOS7AppStoreViewController::make();
}

// Returns the digits of the store id, or none. On the store's web host, a last path segment that
// starts with "id" supplies it: "/app/name/id123" gives "id123", then "123". Otherwise the "id"
// query parameter is used, which is also the one source on the older host.
std::optional<std::string> PlumoAppStoreViewManager::appStoreIdentifierFromUrl(const std::optional<std::string>& url) {
    if (!url)
        return std::nullopt;
    const auto parts = PlumoUrlParts::parse(*url);
    std::optional<std::string> candidate;
    if (NSString_PlumoUtils::endsWith(parts.host, PlumoBackendUrls::storeWebHost())) {
        const std::string last = parts.path.substr(parts.path.rfind('/') + 1);
        candidate = NSString_PlumoUtils::startsWith(last, "id") ? std::optional<std::string>(last.substr(2))
                                                                : queryParameter(parts.query, "id");
    } else if (NSString_PlumoUtils::endsWith(parts.host, PlumoBackendUrls::storeOlderWebHost())) {
        candidate = queryParameter(parts.query, "id");
    }
    if (!candidate || candidate->empty())
        return std::nullopt;
    // The prefix test above also lets through words such as "idea", whose rest "ea" is refused
    // here. The cast is needed because std::isdigit is undefined for negative char values.
    for (char c : *candidate)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
    return candidate;
}

bool PlumoAppStoreViewManager::canOpenUrl(const std::string& url) {
    return hasAppStoreViewSupport() && appStoreIdentifierFromUrl(url).has_value();
}

int PlumoAppStoreViewManager::loadTimeout() {
    return g_loadTimeout;
}

void PlumoAppStoreViewManager::presentAppStoreViewForUrlWithTimeout(const std::string& url, int timeoutSeconds,
                                                                    std::shared_ptr<PlumoTaskFeedback> feedback,
                                                                    std::weak_ptr<pf::ViewController> parent) {
    g_loadTimeout = timeoutSeconds;
    sharedManager().presentAppStoreViewForUrl(url, std::move(feedback), std::move(parent));
}

void PlumoAppStoreViewManager::presentAppStoreViewForUrl(const std::string& url,
                                                         std::shared_ptr<PlumoTaskFeedback> feedback,
                                                         std::weak_ptr<pf::ViewController> parent) {
    // Wrapped before the hop to the main thread, because the wrapper records the queue that is
    // current here, the caller's. A null feedback gives a null wrapper, hence the tests before the
    // calls on m_taskFeedback.
    auto wrapper = PlumoQueueTaskFeedbackWrapper::wrapperWithTaskFeedback(std::move(feedback));
    auto work = [this, url, wrapper, parent] {
        m_taskFeedback = wrapper;
        m_parentController = parent;
        presentAppStoreViewForUrl(url);
    };
    if (pf::RunLoop::main().isMainThread())
        work();
    else
        pf::RunLoop::main().post(work);
}

void PlumoAppStoreViewManager::presentAppStoreViewForUrl(const std::string& url) {
    if (m_taskFeedback)
        m_taskFeedback->onStart();
    const auto storeId = appStoreIdentifierFromUrl(url);
    if (!storeId) {
        if (m_taskFeedback)
            m_taskFeedback->onCancel();
        cleanUp();
        return;
    }
    m_appStoreViewUrl = url;
    m_appStoreView = buildController();
    // Must be cleared before the load starts, since the load callback drops its answer while the
    // flag is set.
    m_appStoreViewFinished = false;
    scheduleAppStoreViewLoadTimeout();
    if (!m_appStoreView) {
        cancelAppStoreViewLoadTimeout();
        appStoreViewLoadTimeout();
        return;
    }
    if (auto ios7 = std::dynamic_pointer_cast<PlumoiOS7AppStoreViewController>(m_appStoreView))
        ios7->setDel(this);
    auto sheet = m_appStoreView;
    sheet->loadProductWithIdentifier(*storeId, [this, sheet](bool loaded) {
        if (sheet != m_appStoreView || m_appStoreViewFinished)
            return; // answered after the time-out: the manager has moved on
        cancelAppStoreViewLoadTimeout();
        if (!loaded) {
            appStoreViewLoadTimeout();
            return;
        }
        if (auto parent = m_parentController.lock())
            parent->presentViewController(sheet, true);
    });
}

void PlumoAppStoreViewManager::scheduleAppStoreViewLoadTimeout() {
    cancelAppStoreViewLoadTimeout();
    m_timeout = pf::RunLoop::main().schedule(g_loadTimeout, [this] {
        // The timer has fired, so its id is forgotten; 0 means that no timer is pending.
        m_timeout = 0;
        appStoreViewLoadTimeout();
    });
}

void PlumoAppStoreViewManager::cancelAppStoreViewLoadTimeout() {
    if (m_timeout)
        pf::RunLoop::main().cancel(m_timeout);
    m_timeout = 0;
}

// Ends a request whose page could not be shown, be it through the time-out, a failed load or a
// missing sheet, and opens the URL outside the app. Setting the flag first makes a late load
// answer return early.
void PlumoAppStoreViewManager::appStoreViewLoadTimeout() {
    m_appStoreViewFinished = true;
    if (m_taskFeedback)
        m_taskFeedback->onFinish({});
    const auto url = m_appStoreViewUrl;
    // Posted rather than called, so that the sheet is not released from inside its own load
    // callback, which is one of the ways to get here.
    pf::RunLoop::main().post([this] { cleanUp(); });
    if (url)
        PlumoUtils::openUrl(*url);
}

void PlumoAppStoreViewManager::productViewControllerDidFinish() {
    // Set before the dismissal, which makes the sheet disappear: onViewControllerDidDisappear
    // would otherwise report a second onFinish.
    m_appStoreViewFinished = true;
    auto feedback = m_taskFeedback;
    auto done = [this, feedback] {
        if (feedback)
            feedback->onFinish({});
        cleanUp();
    };
    if (m_appStoreView)
        m_appStoreView->dismissViewControllerAnimated(true, done);
    else
        done();
}

void PlumoAppStoreViewManager::onViewControllerDidDisappear() {
    if (m_appStoreViewFinished)
        return;
    m_appStoreViewFinished = true;
    if (m_taskFeedback)
        m_taskFeedback->onFinish({});
    cleanUp();
}

void PlumoAppStoreViewManager::cleanUp() {
    cancelAppStoreViewLoadTimeout();
    m_parentController.reset();
    m_taskFeedback.reset();
    // The sheet holds a plain pointer to the manager. It is cleared because another owner may keep
    // the sheet alive after the reset below, and its later disappearance must not end the next
    // request.
    if (auto ios7 = std::dynamic_pointer_cast<PlumoiOS7AppStoreViewController>(m_appStoreView))
        ios7->setDel(nullptr);
    m_appStoreView.reset();
    m_appStoreViewUrl.reset();
    m_appStoreViewFinished = true;
}

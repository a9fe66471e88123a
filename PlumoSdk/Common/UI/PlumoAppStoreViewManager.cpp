#include "PlumoSdk/Common/UI/PlumoAppStoreViewManager.h"

#include <cctype>

#include "PlumoSdk/Common/Network/PlumoBackendUrls.h"
#include "PlumoSdk/Common/Network/PlumoHttpConnection.h"
#include "PlumoSdk/Common/Utils/PlumoStringUtils.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"

namespace {
int g_loadTimeout = 30;

std::optional<std::string> queryParameter(const std::string& query, const std::string& name) {
    const auto params = PlumoString::queryDictionaryFromFormEncodedString(query);
    auto it = params.find(name);
    if (it == params.end())
        return std::nullopt;
    return it->second;
}
} // namespace

PlumoAppStoreViewManager& PlumoAppStoreViewManager::sharedManager() {
    static PlumoAppStoreViewManager* manager = new PlumoAppStoreViewManager();
    return *manager;
}

bool PlumoAppStoreViewManager::hasAppStoreViewSupport() {
    return PlumoStoreProductSheet::isSupported();
}

std::shared_ptr<PlumoStoreProductSheet> PlumoAppStoreViewManager::buildController() {
    return hasAppStoreViewSupport() ? PlumoStoreProductSheet::make() : nullptr;
}

std::optional<std::string> PlumoAppStoreViewManager::appStoreIdentifierFromUrl(const std::optional<std::string>& url) {
    if (!url)
        return std::nullopt;
    const auto parts = PlumoUrlParts::parse(*url);
    std::optional<std::string> candidate;
    if (PlumoString::endsWith(parts.host, PlumoBackendUrls::storeWebHost())) {
        const std::string last = parts.path.substr(parts.path.rfind('/') + 1);
        candidate = PlumoString::startsWith(last, "id") ? std::optional<std::string>(last.substr(2))
                                                        : queryParameter(parts.query, "id");
    } else if (PlumoString::endsWith(parts.host, PlumoBackendUrls::storeOlderWebHost())) {
        candidate = queryParameter(parts.query, "id");
    }
    if (!candidate || candidate->empty())
        return std::nullopt;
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
    m_appStoreViewFinished = false;
    scheduleAppStoreViewLoadTimeout();
    if (!m_appStoreView) {
        cancelAppStoreViewLoadTimeout();
        appStoreViewLoadTimeout();
        return;
    }
    m_appStoreView->setDidDisappear([this] { onViewControllerDidDisappear(); });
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
        m_timeout = 0;
        appStoreViewLoadTimeout();
    });
}

void PlumoAppStoreViewManager::cancelAppStoreViewLoadTimeout() {
    if (m_timeout)
        pf::RunLoop::main().cancel(m_timeout);
    m_timeout = 0;
}

void PlumoAppStoreViewManager::appStoreViewLoadTimeout() {
    m_appStoreViewFinished = true;
    if (m_taskFeedback)
        m_taskFeedback->onFinish({});
    const auto url = m_appStoreViewUrl;
    pf::RunLoop::main().post([this] { cleanUp(); });
    if (url)
        PlumoUtils::openUrl(*url);
}

void PlumoAppStoreViewManager::productViewControllerDidFinish() {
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
    if (m_appStoreView)
        m_appStoreView->setDidDisappear(nullptr);
    m_appStoreView.reset();
    m_appStoreViewUrl.reset();
    m_appStoreViewFinished = true;
}

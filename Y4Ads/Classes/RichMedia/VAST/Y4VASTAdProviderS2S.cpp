/*
 * Gets a VAST document by running a template page: requestNewAd prepares a script bridge and a
 * template, templateRetrieved loads the fetched page into the bridge, and the bridge answers
 * through adDataReceived or adFailed. The template is kept from one request to the next, while the
 * bridge is made anew for each. An answer, a failure or the app's move to the background ends the
 * background observer and is reported to the manager.
 */
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTAdProviderS2S.h"

#include <algorithm>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Screen.h"

Y4VASTAdProviderS2S::~Y4VASTAdProviderS2S() {
    // The web view is released first, because dropBridge gives up the pointer needed to reach it.
    if (m_s2sInterface)
        m_s2sInterface->releaseScriptWebView();
    dropBridge();
    if (m_s2sTemplate) {
        m_s2sTemplate->cancelLoading();
        m_s2sTemplate->setDelegate({});
        m_s2sTemplate.reset();
    }
}

pf::Rect Y4VASTAdProviderS2S::adRect() {
    const pf::Rect screen = pf::Screen::main().bounds();
    // Whole-number arithmetic that multiplies before it divides: a shorter side of 375 gives 3375
    // / 16 = 210, where dividing first would give 207.
    const int m = int(std::min(screen.width(), screen.height()));
    return pf::Rect{0, 0, double(m), double(9 * m / 16)};
}

void Y4VASTAdProviderS2S::dropBridge() {
    if (m_s2sInterface) {
        m_s2sInterface->cancelLoading();
        m_s2sInterface->setDelegate({});
        m_s2sInterface.reset();
    }
}

void Y4VASTAdProviderS2S::setupS2STemplate(const std::optional<std::string>& s2sParams) {
    // The parameters of the first call hold for the provider's life; later calls change nothing.
    if (m_s2sTemplate)
        return;
    const auto p = Y4S2SParams::split(s2sParams);
    m_s2sTemplate = Y4S2STemplate::initWithTypeProviderVersionParamsDelegate(
        "video", p.provider, p.version, p.params, std::weak_ptr<Y4S2STemplateDelegate>(self()));
}

bool Y4VASTAdProviderS2S::requestNewAd() {
    auto& center = pf::NotificationCenter::defaultCenter();
    m_backgroundObserver.cancel();
    std::weak_ptr<Y4VASTAdProviderS2S> weak = self();
    m_backgroundObserver =
        center.observe(pf::Application::kDidEnterBackgroundNotification, nullptr, [weak](const pf::Notification&) {
            if (auto s = weak.lock())
                s->applicationDidEnterBackground();
        });
    m_isAdReady = false;
    // The previous bridge loses its delegate here, so it can't answer for the new request.
    dropBridge();
    m_s2sInterface = std::make_shared<Y4S2SInterface>();
    m_s2sInterface->setDelegate(std::weak_ptr<Y4S2SInterfaceDelegate>(self()));
    // The template must exist before its params and provider are read below. Its request goes out
    // last, when the bridge is ready to take the page.
    setupS2STemplate(m_providerId);
    m_s2sInterface->setS2sParams(m_s2sTemplate->params());
    m_s2sInterface->setAdRect(adRect());
    if (m_s2sTemplate->provider() == "liverail")
        m_s2sInterface->setOverrideUserAgent(true);
    m_s2sTemplate->requestTemplate();
    return true;
}

void Y4VASTAdProviderS2S::cancelLoading() {
    if (m_s2sTemplate)
        m_s2sTemplate->cancelLoading();
    if (m_s2sInterface) {
        m_s2sInterface->cancelLoading();
        m_s2sInterface->releaseScriptWebView();
    }
}

void Y4VASTAdProviderS2S::applicationDidEnterBackground() {
    // The report may make the manager give up its reference, so this one keeps the provider alive
    // to the end of the method.
    auto keep = shared_from_this();
    // Told once: a request that went on would report to a manager that has moved on.
    m_backgroundObserver.cancel();
    if (m_s2sTemplate)
        m_s2sTemplate->cancelLoading();
    if (m_s2sInterface)
        m_s2sInterface->cancelLoading();
    reportCanceled();
}

void Y4VASTAdProviderS2S::templateRetrieved(const std::optional<std::string>& page) {
    if (m_s2sInterface)
        m_s2sInterface->loadHTMLContent(page);
}

void Y4VASTAdProviderS2S::noTemplatesFound() {
    adFailed();
}

void Y4VASTAdProviderS2S::adDataReceived(const std::optional<std::string>& vast) {
    auto keep = shared_from_this();
    m_isAdReady = true;
    m_backgroundObserver.cancel();
    // A missing document becomes empty data and is still reported as ready; the manager's parse
    // then finds whether there is a fill.
    const std::string text = vast.value_or("");
    reportReady(std::vector<std::uint8_t>(text.begin(), text.end()));
}

void Y4VASTAdProviderS2S::adFailed() {
    auto keep = shared_from_this();
    m_isAdReady = false;
    m_backgroundObserver.cancel();
    reportFailed();
}

/*
 * Runs a loading pass over the configured provider names: startLoadingNewAdWithTimeout turns the
 * names into a queue of providers, loadNextAdProviderInQueue takes them from the front, and an
 * answer either ends the pass or moves it on. Answers arrive through the Y4VASTAdsDelegate
 * methods, and a timer speaks for a provider that stays silent too long. m_currentProvider ties
 * these together: an answer from another provider starts no further step. A response is parsed
 * before it counts, and the manager's user hears the result through delegate().
 */
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTAdManager.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "Platform/Core/BoundedJson.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/StringUtils.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVAST2Parser.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTAdProviderLiverail.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTAdProviderS2S.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTAdProviderSmaato.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTMediaFilePicker.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"
#include "Y4Marketing/Classes/VideoGallery/Y4MediaGalleryHelper.h"

namespace {
using pf::equalsIgnoringCase;

// The "." without digits means a precision of zero, so the value is rounded to a whole number:
// 319.6 gives "320".
std::string wholeNumber(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%0.f", v);
    return buffer;
}

} // namespace

std::shared_ptr<Y4VASTAdManager> Y4VASTAdManager::sharedManager() {
    static std::shared_ptr<Y4VASTAdManager> manager = init();
    return manager;
}

std::shared_ptr<Y4VASTAdManager> Y4VASTAdManager::init() {
    // The constructor is private, so std::make_shared can't reach it. The object must still be
    // owned by a shared_ptr, because the loading steps call weak_from_this.
    return std::shared_ptr<Y4VASTAdManager>(new Y4VASTAdManager());
}

std::shared_ptr<Y4VASTAdProvider> Y4VASTAdManager::providerForName(const std::string& name, const pf::Rect& adFrame) {
    static const std::string kLiverail = "liverail";
    static const std::string kS2S = "s2s:";
    // The test leaves out the colon, so plain "liverail" matches as well as "liverail:{...}". It
    // is case-sensitive, unlike the Smaato test below.
    if (name.rfind(kLiverail, 0) == 0) {
        auto provider = std::make_shared<Y4VASTAdProviderLiverail>();
        nlohmann::ordered_json params = nlohmann::ordered_json::object();
        static const std::string kPrefix = "liverail:";
        // "liverail:" has 9 characters, so a JSON object can start only from the tenth. Text that
        // doesn't parse, or isn't an object, leaves params empty; without "LR_BASE_URL" the
        // provider then reports a failure when asked.
        if (name.size() > kPrefix.size()) {
            auto json = pf::parseBoundedOrderedJson(std::string_view(name).substr(kPrefix.size()));
            if (json && json->is_object())
                params = std::move(*json);
        }
        // Set after the configured JSON is taken over, so the app's own values replace equal keys
        // in it.
        params["LR_BUNDLE"] = Y4Utils::getBundleID();
        const std::string displayName = pf::Sandbox::bundleDisplayName();
        if (!displayName.empty())
            params["LR_APPNAME"] = displayName;
        params["LR_WIDTH"] = wholeNumber(adFrame.size.width);
        params["LR_HEIGHT"] = wholeNumber(adFrame.size.height);
        provider->setParameters(std::move(params));
        return provider;
    }
    if (equalsIgnoringCase(name, "Smaato"))
        return std::make_shared<Y4VASTAdProviderSmaato>();
    // "s2s:acme:1:x" gives the provider the id "acme:1:x", which it later splits into its
    // template's parts.
    if (name.rfind(kS2S, 0) == 0)
        return std::make_shared<Y4VASTAdProviderS2S>(name.substr(kS2S.size()));
    return nullptr;
}

void Y4VASTAdManager::postDebugLine(const std::string& line) {
    pf::NotificationCenter::defaultCenter().postWithPayload(kY4AdDebugViewPostNotification, nullptr, line);
}

std::string Y4VASTAdManager::currentId() const {
    return m_currentProvider ? m_currentProvider->providerId() : "";
}

void Y4VASTAdManager::startLoadingNewAdWithTimeout(const pf::Rect& adFrame, int timeoutSeconds) {
    if (m_adProviders.empty()) {
        if (auto d = delegate())
            d->Y4VASTAdFailed();
        return;
    }
    m_isAdReady = false;
    m_adProvidersQueue.clear();
    for (const auto& name : m_adProviders) {
        if (auto provider = providerForName(name, adFrame)) {
            // The provider gets a weak pointer back, so the queue and the manager don't keep each
            // other alive.
            provider->setDelegate(weak_from_this());
            m_adProvidersQueue.push_back(std::move(provider));
        }
    }
    loadNextAdProviderInQueue(timeoutSeconds);
}

// A provider whose request doesn't start is passed over within the same loop; the first one that
// starts ends the call. An empty queue means that no provider is left to ask, and the pass fails.
void Y4VASTAdManager::loadNextAdProviderInQueue(int timeoutSeconds) {
    while (!m_adProvidersQueue.empty()) {
        // Made current before the request goes out, so that an answer given inside requestNewAd is
        // already recognised as the current provider's.
        m_currentProvider = m_adProvidersQueue.front();
        m_adProvidersQueue.pop_front();
        postDebugLine("vastLoad: " + currentId());
        // This copy keeps the provider alive if an answer during requestNewAd replaces
        // m_currentProvider.
        auto provider = m_currentProvider;
        if (!provider->requestNewAd())
            continue;
        if (!provider->isAdReady())
            scheduleAdLoadTimeout(timeoutSeconds);
        return;
    }
    if (auto d = delegate())
        d->Y4VASTAdFailed();
}

void Y4VASTAdManager::scheduleAdLoadTimeout(int timeoutSeconds) {
    const long setting = Y4MediaGalleryHelper::gallerySettingInteger("vastDownloadLimitSeconds");
    // A positive argument wins, then a non-zero setting, then the default of 5 seconds. With an
    // argument of 8 the first provider gets 8 seconds; one asked after a failure is scheduled with
    // 0 and so gets the setting or the default.
    m_adLoadTimeout = timeoutSeconds > 0 ? timeoutSeconds
                      : setting != 0     ? static_cast<int>(setting)
                                         : kDefaultAdLoadTimeout;
    m_loadTimeoutTimer = pf::RunLoop::main().after(m_adLoadTimeout, [this] { adProviderLoadAdTimeout(); });
    m_isAdLoading = true;
}

void Y4VASTAdManager::cancelAdLoadTimeout() {
    m_isAdLoading = false;
    m_loadTimeoutTimer.cancel();
}

// Running out of time is handled as a failure of the current provider, so the queue moves on in
// the same way.
void Y4VASTAdManager::adProviderLoadAdTimeout() {
    postDebugLine("vastTimeout: " + currentId());
    if (m_currentProvider)
        vastAdFailed(m_currentProvider);
}

void Y4VASTAdManager::vastAdReadyWithVASTResponseData(const std::shared_ptr<Y4VASTAdProvider>& provider,
                                                      const std::vector<std::uint8_t>& data) {
    m_hasFill = true;
    auto parser = Y4QXVAST2Parser::init();
    // The parse holds the manager weakly but the provider strongly: the pointer comparison below
    // can't then be fooled by a new provider at a freed address.
    std::weak_ptr<Y4VASTAdManager> weak = weak_from_this();
    parser->parseWithDataCompletion(data, [weak, provider, data](std::shared_ptr<Y4QXVASTModel> model, int) {
        auto self = weak.lock();
        if (!self)
            return;
        bool hasFill = true;
        if (!model) {
            hasFill = false;
        } else {
            // Only a file the player can play makes a fill: an ad of FLV or Flash files alone
            // would be reported ready and then never start.
            auto files = model->mediaFiles();
            hasFill = files && Y4VASTMediaFilePicker::hasPlayableMediaFile(*files);
        }
        self->m_hasFill = hasFill;
        self->postDebugLine((hasFill ? "vastLoaded: " : "vastNoFill: ") + self->currentId());
        // A provider that is no longer current (its limit ran out, or loading was cancelled) is
        // past: its answer changes nothing, as its failure would not.
        if (provider != self->m_currentProvider)
            return;
        if (hasFill)
            self->vastHasFill(data);
        else
            self->vastHasNoFill();
    });
}

void Y4VASTAdManager::vastHasFill(const std::vector<std::uint8_t>& data) {
    cancelAdLoadTimeout();
    m_isAdReady = true;
    // Stored before the user is told, so getAdProviderResponse already works inside Y4VASTAdReady.
    m_currentProviderData = data;
    if (auto d = delegate())
        d->Y4VASTAdReady();
}

void Y4VASTAdManager::vastHasNoFill() {
    cancelAdLoadTimeout();
    loadNextAdProviderInQueue(0);
}

void Y4VASTAdManager::vastAdFailed(const std::shared_ptr<Y4VASTAdProvider>& provider) {
    postDebugLine("vastFailed: " + currentId());
    if (provider != m_currentProvider)
        return;
    cancelAdLoadTimeout();
    loadNextAdProviderInQueue(0);
}

// Unlike a failure, a cancellation doesn't ask the next provider; those still queued stay there
// until the next start clears them.
void Y4VASTAdManager::vastAdCanceled(const std::shared_ptr<Y4VASTAdProvider>& provider) {
    if (provider != m_currentProvider)
        return;
    cancelAdLoadTimeout();
    if (provider->respondsToCancelLoading())
        provider->cancelLoading();
    if (auto d = delegate())
        d->Y4VASTAdCanceled();
}

void Y4VASTAdManager::cancelLoadingAds() {
    cancelAdLoadTimeout();
    if (m_currentProvider && m_currentProvider->respondsToCancelLoading())
        m_currentProvider->cancelLoading();
    // With no current provider, a late answer from the cancelled one fails the comparison and
    // starts nothing.
    m_currentProvider.reset();
}

std::optional<std::vector<std::uint8_t>> Y4VASTAdManager::getAdProviderResponse() const {
    // The result can also be empty after readiness, because clearAdProviderResponse drops the data
    // and leaves m_isAdReady as it is.
    if (!m_isAdReady)
        return std::nullopt;
    return m_currentProviderData;
}

void Y4VASTAdManager::parserDidStartElementNamespaceURIQualifiedNameAttributes(
    pf::XmlParser&, const std::string& elementName, const std::string&, const std::string&,
    const std::map<std::string, std::string>&) {
    if (elementName == "Ad")
        m_hasFill = true;
}

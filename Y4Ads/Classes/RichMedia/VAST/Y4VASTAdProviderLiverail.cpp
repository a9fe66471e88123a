#include "Y4Ads/Classes/RichMedia/VAST/Y4VASTAdProviderLiverail.h"

#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Services/DeviceIdentifiers.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"
#include "Y4Marketing/Classes/VideoGallery/Y4MediaGalleryHelper.h"

namespace {

// Each UTF-8 byte taken as one Latin-1 character.
std::string latin1Reading(const std::string& utf8) {
    std::string out;
    for (unsigned char c : utf8) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The version as the agent gives it: the short version, with the build version after " rv:" when the
// bundle's two differ; whichever exists when only one does.
std::string liverailAgentVersion() {
    std::optional<std::string> shortVersion, build;
    if (const auto info = pf::Sandbox::infoDictionary(); info && info->isDict()) {
        if (const auto& v = (*info)["CFBundleShortVersionString"]; v.isString() && !v.asString().empty())
            shortVersion = v.asString();
        if (const auto& v = (*info)["CFBundleVersion"]; v.isString() && !v.asString().empty())
            build = v.asString();
    }
    if (shortVersion && build)
        return *shortVersion == *build ? *shortVersion : *shortVersion + " rv:" + *build;
    if (shortVersion || build)
        return shortVersion ? *shortVersion : *build;
    return pf::Sandbox::bundleVersion(); // no information file: the build's own
}

} // namespace

Y4VASTAdProviderLiverail::Y4VASTAdProviderLiverail() {
    setProviderId("liverail");
}

Y4VASTAdProviderLiverail::~Y4VASTAdProviderLiverail() {
    if (auto request = m_request.lock())
        request->cancelRequest();
}

std::optional<std::string> Y4VASTAdProviderLiverail::getDefaultUserAgentString() {
    const std::string name = pf::Sandbox::bundleDisplayName();
    if (name.empty())
        return std::nullopt;
    const std::string version = liverailAgentVersion();
    const auto& device = pf::Device::current();
    std::string locale = pf::Locale::preferredLanguages().empty() ? "en" : pf::Locale::preferredLanguages().front();
    if (!pf::Locale::countryCode().empty())
        locale += "_" + pf::Locale::countryCode();
    return latin1Reading(name) + " " + version + " (" + device.model + "; " + device.systemName + " " +
           device.systemVersion + "; " + locale + ")";
}

std::optional<std::string> Y4VASTAdProviderLiverail::constructRequestURL() {
    long duration = Y4MediaGalleryHelper::gallerySettingInteger("maxAdDurationSeconds");
    auto base = m_parameters.find("LR_BASE_URL");
    if (base == m_parameters.end() || !base->is_string())
        return std::nullopt;
    const std::string baseUrl = base->get<std::string>();
    m_parameters["LR_SCHEMA"] = "vast2";
    m_parameters["LR_FORMAT"] = "video/mp4";
    m_parameters["LR_DURATION"] = std::to_string(duration ? duration : 30);
    m_parameters["LR_ADTYPE"] = "3";
    m_parameters["LR_AUTOPLAY"] = "1";
    m_parameters["LR_MUTED"] = "0";
    m_parameters["LR_VIDEO_POSITION"] = "0";
    // The network matches the device's own advertising identifier, not the maker's id derived from it.
    if (auto idfa = pf::DeviceIdentifiers::advertisingIdentifier(); idfa && !idfa->empty())
        m_parameters["LR_IDFA"] = *idfa;
    m_parameters["LR_IDFA_FLAG"] = Y4Utils::isAdvertisingTrackingEnabled() ? "1" : "0";
    if (auto grid = Y4AppsGrid::sharedAppsGrid())
        if (auto ip = grid->my_WAN_IP())
            m_parameters["LR_IP"] = *ip;
    return Y4URLUtils::urlStringWithParametersWithParams(baseUrl, m_parameters);
}

bool Y4VASTAdProviderLiverail::requestNewAd() {
    auto& center = pf::NotificationCenter::defaultCenter();
    m_backgroundObserver.cancel();
    std::weak_ptr<Y4VASTAdProvider> weak = shared_from_this();
    m_backgroundObserver =
        center.observe(pf::Application::kDidEnterBackgroundNotification, nullptr, [weak](const pf::Notification&) {
            if (auto self = weak.lock())
                static_cast<Y4VASTAdProviderLiverail*>(self.get())->applicationDidEnterBackground();
        });
    if (auto request = m_request.lock())
        request->cancelRequest();
    m_request.reset();
    auto url = constructRequestURL();
    if (!url) {
        // No base URL: report at once so the manager moves on instead of waiting out its limit.
        auto self = shared_from_this();
        pf::RunLoop::main().post([self] {
            static_cast<Y4VASTAdProviderLiverail*>(self.get())->m_isAdReady = false;
            static_cast<Y4VASTAdProviderLiverail*>(self.get())->reportFailed();
        });
        return true;
    }
    // The request holds this provider until it answers; the provider only points back at it, so a
    // request that never answers (cancelled, or the loop reset under it) holds nothing.
    auto request = Y4AsyncHttpRequest::initWithStringURL(*url);
    m_request = request;
    auto self = std::static_pointer_cast<Y4VASTAdProviderLiverail>(shared_from_this());
    request->setCallbackSelector([self](Y4AsyncHttpRequest& r) { self->didRecieveContent(r); });
    request->setIsContentTypeJSON(true);
    request->setTimeoutInterval(60);
    request->setCallbackDisbledIfEqualRequestInProgress(true);
    if (auto agent = getDefaultUserAgentString())
        request->setUserAgentOverride(agent);
    request->sendRequest();
    return true;
}

void Y4VASTAdProviderLiverail::didRecieveContent(Y4AsyncHttpRequest& request) {
    auto keep = shared_from_this();
    // Only a request in flight can be given up.
    m_backgroundObserver.cancel();
    m_isAdReady = request.isHTTPSuccess() && !request.httpError();
    reportHttpResult(request);
    m_request.reset();
}

void Y4VASTAdProviderLiverail::applicationDidEnterBackground() {
    if (auto request = m_request.lock())
        request->cancelRequest();
    m_request.reset();
    reportCanceled();
}

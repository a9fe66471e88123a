/*
 * Picks the backend host by text replacement on URLs written with the primary host, and keeps that
 * choice in one process-wide ProxyState. The static operations load the state on first use, then
 * read or change it in memory, and saveProxyState() brings the file into line. A due ping goes to
 * the primary host; its answer returns through the shared instance and either ends the fallback or
 * just saves the time of the try. The state has no lock, so its users must share one thread.
 */
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "Platform/Core/Date.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/StringUtils.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Config/Y4ClientConfig.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Promo/News/Y4News.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

struct ProxyState {
    // Seconds on the pf::Date reference scale. 0 stands for no ping yet and normally makes the
    // first one due at once.
    double lastCheck = 0;
    bool fallbackActive = false;
    bool develSwitch = false;
    // Set at the end of loadProxyState(); until then the other fields are defaults, so accessors
    // call loadIfNeeded() first.
    bool loaded = false;
    // What the file holds, as last read or written: a save of the same state writes nothing.
    std::optional<std::pair<double, bool>> onDisk;
};

ProxyState& httpProxyHelperState() {
    static ProxyState s;
    return s;
}

// The leading "://" and closing "/" tie the match to a whole host: "://a.com/" is not found in
// "://xa.com/" or "://a.com.org/". A URL that ends right after the host, or names a port, does not
// match either.
std::string hostMarker(const std::string& host) {
    return "://" + host + "/";
}

// An absolute URL: a scheme, then no blank or control character anywhere.
bool looksLikeUrl(const std::string& url) {
    // The scheme must start with a letter and go on with letters, digits, "+", "-" or ".". The
    // casts to unsigned char matter because the cctype functions are undefined for negative char
    // values.
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return false;
    for (size_t i = 1; i < colon; ++i)
        if (!std::isalnum(static_cast<unsigned char>(url[i])) && url[i] != '+' && url[i] != '-' && url[i] != '.')
            return false;
    // A bare scheme such as "https:" has nothing to open.
    if (colon + 1 >= url.size())
        return false;
    return std::none_of(url.begin(), url.end(),
                        [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; });
}

} // namespace

std::shared_ptr<Y4HttpProxyHelper> Y4HttpProxyHelper::sharedProxy() {
    static std::shared_ptr<Y4HttpProxyHelper> proxy(new Y4HttpProxyHelper());
    return proxy;
}

// --- Rewriting

std::string Y4HttpProxyHelper::rewriteHost(const std::string& url, const std::string& host) {
    const std::string from = hostMarker(Y4ClientConfig::primaryBackendHost());
    const std::string to = hostMarker(host);
    // Nothing to replace when the chosen host is the primary one.
    if (from == to)
        return url;
    std::string out;
    out.reserve(url.size());
    size_t pos = 0;
    // Copies the text between hits and puts the new marker in place of each hit. The search
    // resumes after the hit in the source, so inserted text is never searched again and the loop
    // must end.
    for (;;) {
        size_t hit = url.find(from, pos);
        if (hit == std::string::npos)
            break;
        out.append(url, pos, hit - pos);
        out += to;
        pos = hit + from.size();
    }
    out.append(url, pos, std::string::npos);
    return out;
}

std::string Y4HttpProxyHelper::getFallbackUrl(const std::string& url) {
    return rewriteHost(url, Y4ClientConfig::fallbackBackendHost());
}

std::string Y4HttpProxyHelper::getDevelGAEUrl(const std::string& url) {
    return rewriteHost(url, Y4ClientConfig::developmentBackendHost());
}

std::string Y4HttpProxyHelper::getUrl(const std::string& url) {
    // The scheme is changed before the host, so every branch returns a URL that went through it.
    // The development switch is tested first and wins when the fallback is active too.
    const std::string u = Y4URLUtils::changeURLStringSchemeToHTTPS(url);
    if (isDevelGAEUsed())
        return getDevelGAEUrl(u);
    if (isProxyFallbackActive())
        return getFallbackUrl(u);
    return u;
}

bool Y4HttpProxyHelper::isY4HttpAddress(const std::optional<std::string>& url) {
    if (!url)
        return true;
    // The URL's own authority, not any text inside it: a backend address in a query or path of
    // another host's link is no backend link.
    const std::string text = pf::lowercasedAscii(*url);
    const size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string::npos)
        return false;
    const size_t start = schemeEnd + 3;
    size_t end = text.find_first_of("/?#", start);
    if (end == std::string::npos)
        end = text.size();
    std::string authority = text.substr(start, end - start);
    // The last "@" ends the user info, so a host name placed before it cannot pass for the real
    // host.
    if (const size_t at = authority.rfind('@'); at != std::string::npos)
        authority = authority.substr(at + 1);
    for (const std::string& host : {Y4ClientConfig::primaryBackendHost(), Y4ClientConfig::fallbackBackendHost(),
                                    Y4ClientConfig::developmentBackendHost()})
        if (authority == pf::lowercasedAscii(host))
            return true;
    return false;
}

bool Y4HttpProxyHelper::openUrl(const std::string& url) {
    const std::string rewritten = getUrl(url);
    if (!looksLikeUrl(rewritten))
        return false;
    return pf::Application::shared().openURL(rewritten);
}

// Both sides are brought to the fallback host first, so the primary and fallback forms of one link
// compare equal. Scheme, path and query must still match exactly.
bool Y4HttpProxyHelper::areUrlsEqualSecondUrl(const std::string& first, const std::string& second) {
    return getFallbackUrl(first) == getFallbackUrl(second);
}

// --- State

void Y4HttpProxyHelper::loadIfNeeded() {
    if (!httpProxyHelperState().loaded)
        loadProxyState();
}

std::string Y4HttpProxyHelper::stateFilePath() {
    return Y4Utils::documentsPath(kStateFileName);
}

void Y4HttpProxyHelper::loadProxyState() {
    ProxyState& s = httpProxyHelperState();
    s.lastCheck = 0;
    s.fallbackActive = false;
    s.onDisk.reset();
    if (auto plist = pf::PropertyList::readFile(stateFilePath(), kStateFileMaxBytes); plist && plist->isDict()) {
        s.lastCheck = (*plist)["lastCheck"].asReal(0);
        s.fallbackActive = (*plist)["isActive"].asBool(false);
        // Only a file with both values in their proper types counts as known content. Otherwise
        // onDisk stays empty and the next save rewrites the file, even if the state equals the
        // defaults.
        if ((*plist)["lastCheck"].isReal() && (*plist)["isActive"].isBool())
            s.onDisk = std::make_pair(s.lastCheck, s.fallbackActive);
    }
    s.develSwitch = pf::UserDefaults::standard().boolForKey(kDevelSwitchKey);
    s.loaded = true;
}

void Y4HttpProxyHelper::saveProxyState() {
    loadIfNeeded();
    ProxyState& s = httpProxyHelperState();
    // An offline launch saves the same state after each failed request: one synced write is enough.
    const auto state = std::make_pair(s.lastCheck, s.fallbackActive);
    // The existence test makes a save recreate a file deleted since the last write.
    if (s.onDisk == state && pf::fileExists(stateFilePath()))
        return;
    pf::PlistDict dict;
    dict["lastCheck"] = pf::Plist(s.lastCheck);
    dict["isActive"] = pf::Plist(s.fallbackActive);
    // Written in place: an offline launch changes the state several times before the first picture,
    // and a torn or lost file only sends the next start through the primary host first.
    const std::string xml = pf::PropertyList::toXml(pf::Plist(std::move(dict)));
    if (!pf::writeFileInPlace(stateFilePath(), xml.data(), xml.size())) {
        pf::Log::warning("Y4HttpProxyHelper: cannot write " + stateFilePath());
        // What is on disk is now unknown, so the next save has to try again instead of trusting
        // the old snapshot.
        s.onDisk.reset();
        return;
    }
    s.onDisk = state;
}

bool Y4HttpProxyHelper::isProxyFallbackActive() {
    loadIfNeeded();
    return httpProxyHelperState().fallbackActive;
}

void Y4HttpProxyHelper::setProxyFallbackActive(bool active) {
    // Loading must come before the change, or a later first load would overwrite it with the
    // file's value.
    loadIfNeeded();
    httpProxyHelperState().fallbackActive = active;
    saveProxyState();
}

void Y4HttpProxyHelper::setLastPrimaryPingCheckToNow() {
    loadIfNeeded();
    httpProxyHelperState().lastCheck = pf::Date::now().secondsSinceReference;
}

double Y4HttpProxyHelper::lastPrimaryPingCheck() {
    loadIfNeeded();
    return httpProxyHelperState().lastCheck;
}

bool Y4HttpProxyHelper::isDevelGAEUsed() {
    loadIfNeeded();
    return httpProxyHelperState().develSwitch;
}

void Y4HttpProxyHelper::enableDevelGAE(bool enabled) {
    loadIfNeeded();
    httpProxyHelperState().develSwitch = enabled;
    // The switch lives in the user defaults, not in the state file, so saveProxyState() is not
    // needed here.
    pf::UserDefaults::standard().setBool(kDevelSwitchKey, enabled);
}

void Y4HttpProxyHelper::resetForTests() {
    httpProxyHelperState() = ProxyState();
}

// --- Ping

void Y4HttpProxyHelper::checkIfPrimaryAddressReachable() {
    loadIfNeeded();
    ProxyState& s = httpProxyHelperState();
    if (!s.fallbackActive)
        return;
    const double now = pf::Date::now().secondsSinceReference;
    // Strictly more than the interval must have passed: with an interval of 3600 and a last check
    // at 1000, a call at 4600 returns and one at 4601 pings.
    if (!(now - s.lastCheck > Y4AppsGrid::sharedAppsGrid()->appsGridRefreshInterval()))
        return;
    const char* path = Y4News::sharedNews()->debugMode() ? kDebugPingPath : kPingPath;
    const std::string url = Y4URLUtils::urlStringWithParametersWithParams(
        "http://" + Y4ClientConfig::primaryBackendHost() + path, Y4AppsGrid::genericProxyPingParams());
    // The proxy argument is false because the ping must test the primary host itself; a rewrite to
    // the fallback host would answer the wrong question.
    auto request = Y4AsyncHttpRequest::initWithURLHttpMethodUseProxy(url, "GET", false);
    request->setIsContentTypeJSON(false);
    request->setTimeoutInterval(60);
    std::shared_ptr<Y4HttpProxyHelper> proxy = sharedProxy();
    request->setCallbackSelectorTarget(
        [weak = std::weak_ptr<Y4HttpProxyHelper>(proxy)](Y4AsyncHttpRequest& answer) {
            if (auto target = weak.lock())
                target->gotPrimaryAddressReachable(answer);
        },
        proxy);
    request->sendRequest();
    // Counted from sending, not from the answer, so further calls while the ping is under way stop
    // at the interval test. The value reaches the file when the answer is handled.
    s.lastCheck = now;
}

// Both outcomes save. After a failure this keeps the new lastCheck, so a restart does not ping
// again before the interval is over.
void Y4HttpProxyHelper::gotPrimaryAddressReachable(Y4AsyncHttpRequest& request) {
    if (request.isHTTPSuccess())
        setProxyFallbackActive(false);
    else
        saveProxyState();
}

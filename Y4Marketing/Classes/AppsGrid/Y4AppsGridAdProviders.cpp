// The ad-provider lists fetched alone between two grids, when the grid lets them refresh on their own.
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/StringUtils.h"
#include "Platform/Core/TextCoding.h"
#include "Platform/Core/UserDefaults.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridValues.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Network/Y4HttpProxyHelper.h"
#include "Y4Marketing/Classes/Network/Y4ReachabilityObserver.h"
#include "Y4Marketing/Classes/Utils/Y4FileLib.h"
#include "Y4Marketing/Classes/Utils/Y4JSONArrayExt.h"

namespace {
using pf::replaceAll;

// Written by updateGridAdProvidersCallback and read by checkAdProvidersRefresh. Both sides use
// y4grid::now(), so the stored number and the clock it is compared with share one scale.
constexpr const char* kAppsGridAdProvidersLastCheckedAdProvidersKey = "lastCheckedAdProviders";

pf::UserDefaults& appsGridAdProvidersDefaults() {
    return pf::UserDefaults::standard();
}

// A null value deletes the key, so a list that is no longer in force does not linger in the
// defaults from an earlier answer.
void storeOrRemove(const char* key, const Y4AppsGrid::JsonPtr& value) {
    if (value)
        appsGridAdProvidersDefaults().setObject(key, pf::Plist::fromJson(*value));
    else
        appsGridAdProvidersDefaults().removeObjectForKey(key);
}

// The entry as a log line can show it: what is not printable ASCII is written as \xNN.
std::string appsGridAdProvidersPrintable(const std::string& text) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    // The byte must be unsigned: as a negative char, anything from 0x80 up would index before the
    // start of the hex table. Byte 0xe9 gives \xe9, and a backslash is itself written as \x5c, so
    // an escape in the output cannot be mistaken for literal text. The cut counts 200 input bytes;
    // the result can be up to four times longer.
    for (unsigned char c : text.substr(0, 200)) {
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return text.size() > 200 ? out + "..." : out;
}

// Filters a provider list on its way into the grid. Null, a value that is not an array and a list
// with nothing to drop come back as the same pointer; a new array is built only when an entry is
// refused, because the shared JSON is const.
Y4AppsGrid::JsonPtr appsGridAdProvidersAccepted(Y4AppsGrid::JsonPtr list) {
    if (!list || !list->is_array())
        return list;
    // Only strings can be refused; entries of other types stay in the list.
    const auto refused = [](const nlohmann::json& entry) {
        return entry.is_string() && !Y4AppsGrid::isServerToServerNameAccepted(entry.get_ref<const std::string&>());
    };
    if (std::none_of(list->begin(), list->end(), refused))
        return list;
    auto kept = nlohmann::json::array();
    for (const auto& entry : *list) {
        if (!refused(entry)) {
            kept.push_back(entry);
            continue;
        }
        const std::string shown = appsGridAdProvidersPrintable(entry.get_ref<const std::string&>());
        // The key holds the escaped name, so each differently shown name has its own warning
        // instead of the first one silencing the rest.
        pf::Log::warningOnce("s2s-name:" + shown,
                             "Ad provider \"" + shown + "\" dropped: its provider or version is not a template name");
    }
    return std::make_shared<const nlohmann::json>(std::move(kept));
}

} // namespace

// Accepts 1 to kMaxTemplateNamePartBytes bytes of ASCII letters, digits, '_', '-' and '.', with no
// two dots in a row: "1.2" passes, "1..2" and "a/b" do not.
bool Y4AppsGrid::isTemplateNamePart(std::string_view part) {
    if (part.empty() || part.size() > kMaxTemplateNamePartBytes || part.find("..") != std::string_view::npos)
        return false;
    // ASCII alone, whatever the process's locale takes for a letter.
    for (char c : part)
        if (!(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9') && c != '_' && c != '-' &&
            c != '.')
            return false;
    return true;
}

// Names without the "s2s:" prefix, matched in any letter case, pass unchecked. The bare prefix is
// refused, because the empty rest fails isTemplateNamePart.
bool Y4AppsGrid::isServerToServerNameAccepted(const std::string& name) {
    if (name.size() < 4 || pf::lowercasedAscii(name.substr(0, 4)) != "s2s:")
        return true;
    // Split as the server-to-server adapters split it: provider, then version up to the next colon;
    // without a colon the whole rest is both.
    const std::string_view rest = std::string_view(name).substr(4);
    const auto first = rest.find(':');
    if (first == std::string_view::npos)
        return isTemplateNamePart(rest);
    const std::string_view provider = rest.substr(0, first);
    // For "s2s:acme:1.2:x" the rest is "acme:1.2:x", first is 4 and the next colon is at 8, so the
    // length is 8 - 4 - 1 = 3 and the version is "1.2". Without a second colon, find gives npos;
    // the length is then still huge and substr stops at the end of the text.
    const std::string_view version = rest.substr(first + 1, rest.find(':', first + 1) - first - 1);
    return isTemplateNamePart(provider) && isTemplateNamePart(version);
}

// This setter and the three below run their list through the same filter, so refused names are
// dropped whoever calls them.
void Y4AppsGrid::setAdProvidersList(JsonPtr v) {
    m_adProvidersList.set(appsGridAdProvidersAccepted(std::move(v)));
}

void Y4AppsGrid::setAdRewardsProvidersList(JsonPtr v) {
    m_adRewardsProvidersList.set(appsGridAdProvidersAccepted(std::move(v)));
}

void Y4AppsGrid::setFullScreenAdProvidersList(JsonPtr v) {
    m_fullScreenAdProvidersList.set(appsGridAdProvidersAccepted(std::move(v)));
}

void Y4AppsGrid::setVastAdProvidersList(JsonPtr v) {
    m_vastAdProvidersList.set(appsGridAdProvidersAccepted(std::move(v)));
}

// Starts a fetch when the providers are older than the interval in the ad attributes. A missing,
// zero or negative interval turns the separate refresh off.
void Y4AppsGrid::checkAdProvidersRefresh() {
    const auto ad = adAttributes();
    int refreshMinutes = 0;
    if (ad && ad->is_object())
        if (auto it = ad->find("adProvidersRefreshInMinutes"); it != ad->end())
            refreshMinutes = y4grid::intValue(*it);
    if (refreshMinutes <= 0)
        return;
    const auto fileDate = Y4FileLib::getFileModificationDate(dataFilePath());
    // The age counts from the later of two moments: the last change of the grid data file and the
    // last usable provider answer. A recent grid therefore also postpones this fetch. With neither
    // known, base stays 0.
    double base = fileDate ? fileDate->secondsSinceReference : 0;
    if (const auto stored = appsGridAdProvidersDefaults().objectForKey(kAppsGridAdProvidersLastCheckedAdProvidersKey);
        stored && stored->isNumber())
        base = std::max(base, stored->asReal());
    // The absolute difference lets a clock that was set back trigger a refresh too, instead of
    // blocking it until the old time is reached again. With 30 minutes the gap must exceed 1800
    // seconds.
    if (std::fabs(y4grid::now() - base) > refreshMinutes * 60.0)
        updateGridAdProviders();
}

void Y4AppsGrid::updateGridAdProviders() {
    m_gridLoadErrorString.reset();
    if (!Y4ReachabilityObserver::sharedObserver()->hasInternetReachability())
        return;
    // The request goes to the grid's own address with one path text swapped, so it follows
    // whatever base URL the grid currently uses.
    const std::string base = replaceAll(appsGridBaseURL().value_or(""), "brindleKin", "ads/providers");
    auto request = Y4AsyncHttpRequest::initWithStringURL(createGridUrlWithParamsGetNews(base, false));
    // The callback holds the grid weakly: a pending request does not keep it alive, and an answer
    // that arrives after the grid is gone is ignored.
    std::weak_ptr<Y4AppsGrid> weak = weak_from_this();
    request->setCallbackSelectorTarget(
        [weak](Y4AsyncHttpRequest& r) {
            if (auto self = weak.lock())
                self->updateGridAdProvidersCallback(r);
        },
        weak);
    request->setBase64Auth(std::nullopt);
    request->setTimeoutInterval(Y4HttpProxyHelper::isDevelGAEUsed() ? 60 : 30);
    request->setAcceptEncodingGZip(true);
    request->setDownloadLimit(Y4DownloadLimits::limitFor(Y4DownloadKind::ProviderList));
    request->setIsContentTypeJSON(true);
    request->setHttpMethod("GET");
    request->sendRequest();
}

// Takes over a usable answer in three steps: set the members, store them in the defaults, then
// notify. Each early return comes before the first change, so a failed request leaves members,
// stored values and check time as they were.
void Y4AppsGrid::updateGridAdProvidersCallback(Y4AsyncHttpRequest& request) {
    if (!request.isHTTPSuccess())
        return;
    std::optional<nlohmann::json> answer;
    if (const auto text = request.getDataAsString(); text && pf::isValidUtf8(*text))
        answer = Y4JSONArrayExt::getDictionaryFromJSONStr(*text);
    // A maintenance page or a damaged answer is not an empty list: the lists in force stay.
    if (!answer || !answer->is_object())
        return;
    const nlohmann::json& dict = *answer;

    setAdProvidersList(y4grid::arrayMember(dict, "adProviderPriority"));
    setAdRewardsProvidersList(y4grid::arrayMember(dict, "adRewardsProviders"));
    setFullScreenAdProvidersList(y4grid::arrayMember(dict, "fullPageAdProviders"));
    setVastAdProvidersList(y4grid::arrayMember(dict, "vastAdProviders"));
    setUserDataFromGrid(y4grid::objectMember(dict, "uD"));
    m_myWanIp.set(y4grid::stringMember(dict, "ip"));

    // Set only after a usable answer, so a failed fetch does not postpone the next attempt by a
    // whole interval.
    appsGridAdProvidersDefaults().setDouble(kAppsGridAdProvidersLastCheckedAdProvidersKey, y4grid::now());
    // The values are read back from the grid rather than from the answer, so what is stored is the
    // filtered list and not the raw one.
    storeOrRemove("adProvidersList", adProvidersList());
    storeOrRemove("adRewardsProvidersList", adRewardsProvidersList());
    storeOrRemove("fullScreenAdProvidersList", fullScreenAdProvidersList());
    storeOrRemove("vastAdProvidersList", vastAdProvidersList());
    storeOrRemove("userDataFromGrid", userDataFromGrid());
    if (const auto address = my_WAN_IP())
        appsGridAdProvidersDefaults().setString("my_WAN_IP", *address);
    else
        appsGridAdProvidersDefaults().removeObjectForKey("my_WAN_IP");
    // Posted last, so that observers find both the grid and the defaults already updated.
    postAdProvidersHaveBeenUpdated();
}

void Y4AppsGrid::postAdProvidersHaveBeenUpdated() {
    pf::NotificationCenter::defaultCenter().post(kAdProvidersUpdatedNotification);
}

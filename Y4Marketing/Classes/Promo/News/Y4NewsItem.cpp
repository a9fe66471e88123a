/*
 * Fills a news item from a JSON node and answers questions about its kind, age and pictures.
 * Reading is lenient: a missing or mistyped key leaves its field unset instead of failing, and
 * addresses of shown content must also pass a scheme check. The reception time is not read from
 * the node, so whoever creates the item has to set it before the age answers mean anything.
 */
#include "Y4Marketing/Classes/Promo/News/Y4NewsItem.h"

#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Platform/Core/Date.h"
#include "Platform/Core/JsonInteger.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NumberText.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/Events/Y4SessionCounter.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"

namespace {
// Checking the type first matters because get would throw on a value that is not a string.
std::optional<std::string> stringKey(const nlohmann::json& dict, const char* key) {
    const auto it = dict.find(key);
    if (it == dict.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

// A page, picture or video the news shows: only from the web or the app's own scheme, never a local file.
std::optional<std::string> newsItemShownUrl(const nlohmann::json& dict, const char* key) {
    auto url = stringKey(dict, key);
    // A refused address looks just like a missing one to the caller, so an item whose only page is
    // refused is not HTML news.
    if (url && !Y4URLUtils::isWebOrAppURL(*url, Y4AppsGridItem::getAppURLScheme())) {
        pf::Log::warning(std::string("Y4NewsItem: refused the address of \"") + key + "\": " + *url);
        return std::nullopt;
    }
    return url;
}

// The number at the text's start; 0 when there is none or it is past the range.
long long newsItemLeadingInteger(const std::string& text) {
    std::size_t used = 0;
    return pf::integerFromText<long long>(text, &used).value_or(0);
}
} // namespace

std::shared_ptr<Y4NewsItem> Y4NewsItem::newsItemWithDictionary(const nlohmann::json& dict) {
    auto item = std::make_shared<Y4NewsItem>();
    item->initWithDictionary(dict);
    return item;
}

void Y4NewsItem::initWithDictionary(const nlohmann::json& dict) {
    // Anything but an object leaves the item as it was.
    if (!dict.is_object())
        return;
    // Expected as text: a "timestamp" given as a JSON number is not read, and a new item keeps 0.
    if (const auto ts = stringKey(dict, "timestamp"))
        m_newsTimestamp = newsItemLeadingInteger(*ts);
    m_newsTitle = stringKey(dict, "title");
    m_newsDescription = stringKey(dict, "description");
    m_newsImageUrl = newsItemShownUrl(dict, "imageUrl");
    m_newsImageBigUrl = newsItemShownUrl(dict, "imageBigUrl");
    m_newsActionUrl = stringKey(dict, "url");
    m_newsCloseUrl = stringKey(dict, "closeUrl");
    m_newsActionButtonText = stringKey(dict, "okButtonText");
    m_newsCloseButtonText = stringKey(dict, "closeButtonText");
    m_newsAppId = stringKey(dict, "appId");
    m_newsConnectivity = stringKey(dict, "requiredConnectivity");
    m_newsHTMLUrl = newsItemShownUrl(dict, "dialogNewsHtmlUrl");
    m_newsHTMLUrlFullPage = newsItemShownUrl(dict, "fullScreenNewsHtmlUrl");
    m_newsVideoUrl = newsItemShownUrl(dict, "videoUrl");
    m_newsImpressionUrl = stringKey(dict, "impUrl");
    m_newsId = stringKey(dict, "newsId");
    m_newsRewardedPush = stringKey(dict, "rp");
    // The reverse of "timestamp": this one must be a JSON number, and one that does not convert to
    // 32 bits becomes 0.
    if (const auto it = dict.find("appSession"); it != dict.end() && it->is_number())
        m_newsReportingSession = pf::integerFromJson<std::int32_t>(*it).value_or(0);
    m_newsReportingId = stringKey(dict, "reportingId");
}

// For example "a/194/b194.png?s=194" becomes "a/194/b388.png?s=194": the folder and the query keep
// their number.
std::string Y4NewsItem::getRetinaImageUrl(const std::string& url) {
    if (!Y4AppsGrid::isRetinaDisplay())
        return url;
    // The last path component starts after the last "/" of the part before any query.
    const size_t end = std::min(url.find('?'), url.size());
    // Searching back from just before the query keeps a "/" inside the query from being taken for
    // the last one. The check for 0 stops the unsigned subtraction from wrapping when nothing
    // precedes the query.
    const size_t slash = url.rfind('/', end == 0 ? 0 : end - 1);
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::string last = url.substr(start, end - start);
    if (last.find("194") == std::string::npos)
        return url;
    for (size_t pos = 0; (pos = last.find("194", pos)) != std::string::npos; pos += 3)
        last.replace(pos, 3, "388");
    return url.substr(0, start) + last + url.substr(end);
}

Y4NewsItem::OptString Y4NewsItem::getImageUrlForNews() const {
    // The big picture wins whenever it is set; the small one is only the fallback.
    const OptString& url = m_newsImageBigUrl ? m_newsImageBigUrl : m_newsImageUrl;
    if (!url)
        return std::nullopt;
    return getRetinaImageUrl(*url);
}

bool Y4NewsItem::isAppWithNewsAppIdInstalled() const {
    // An id of fewer than two characters counts as none.
    if (!m_newsAppId || m_newsAppId->size() < 2)
        return false;
    return Y4AppsGridItem::initWithAppId(*m_newsAppId)->isAppInstalled();
}

bool Y4NewsItem::isOldNews() const {
    // An unset reception time is never old. The limit is six days (6 * 86400 = 518400 seconds),
    // and an item of exactly that age still passes.
    return m_localReceivedTime != 0 && pf::Date::now().secondsSinceReference - m_localReceivedTime > kOldNewsSeconds;
}

bool Y4NewsItem::isHTMLNews() const {
    return m_newsHTMLUrl || m_newsHTMLUrlFullPage;
}

// HTML takes precedence, so an item with both a page and a video is not video news.
bool Y4NewsItem::isVideoNews() const {
    return m_newsVideoUrl && !isHTMLNews();
}

std::string Y4NewsItem::getCachedDurationString() const {
    char text[48];
    // Received at 100.0 and asked at 101.5 gives "1500". With no reception time set, the result
    // counts from the reference date.
    std::snprintf(text, sizeof text, "%.0f", (pf::Date::now().secondsSinceReference - m_localReceivedTime) * 1000.0);
    return text;
}

std::string Y4NewsItem::getSessionsCountString() const {
    // Arrived in session 5 and now in session 7 gives 3, for sessions 5, 6 and 7. Widening to 64
    // bits before subtracting keeps an extreme "appSession" from overflowing.
    return std::to_string(std::int64_t{Y4SessionCounter::getCount()} - m_newsReportingSession + 1);
}

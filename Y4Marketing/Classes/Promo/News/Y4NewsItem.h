#pragma once
// One server news item: the record read from the grid's "news" node (or from its stored copy) with
// the few answers the news manager, the news screens and the reporting queue ask of it. Shared by
// the manager, its screens and queued events; main thread.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace pf {
class Image;
}

class Y4NewsItem {
public:
    using OptString = std::optional<std::string>;
    // An item received longer ago than this is too old to show.
    static constexpr double kOldNewsSeconds = 518400;

    static std::shared_ptr<Y4NewsItem> newsItemWithDictionary(const nlohmann::json& dict);
    // Reads the node's keys; a string key whose value is not a string leaves its field unset.
    void initWithDictionary(const nlohmann::json& dict);
    virtual ~Y4NewsItem() = default;

    // On a retina screen, "194" becomes "388" in the URL's last path component only.
    static std::string getRetinaImageUrl(const std::string& url);
    OptString getImageUrlForNews() const;
    bool isAppWithNewsAppIdInstalled() const;
    bool isOldNews() const;
    bool isHTMLNews() const;
    bool isVideoNews() const;
    // Milliseconds since the item was received, "%.0f".
    std::string getCachedDurationString() const;
    // App sessions since the item arrived, counting the current one.
    std::string getSessionsCountString() const;

    std::int64_t newsTimestamp() const { return m_newsTimestamp; }
    void setNewsTimestamp(std::int64_t v) { m_newsTimestamp = v; }
    const OptString& newsTitle() const { return m_newsTitle; }
    void setNewsTitle(const OptString& v) { m_newsTitle = v; }
    const OptString& newsDescription() const { return m_newsDescription; }
    void setNewsDescription(const OptString& v) { m_newsDescription = v; }
    const OptString& newsImageUrl() const { return m_newsImageUrl; }
    void setNewsImageUrl(const OptString& v) { m_newsImageUrl = v; }
    const OptString& newsImageBigUrl() const { return m_newsImageBigUrl; }
    // A slot for the item's picture; the node never fills it.
    const std::shared_ptr<pf::Image>& newsUIImage() const { return m_newsUIImage; }
    void setNewsUIImage(std::shared_ptr<pf::Image> image) { m_newsUIImage = std::move(image); }
    void setNewsImageBigUrl(const OptString& v) { m_newsImageBigUrl = v; }
    const OptString& newsActionUrl() const { return m_newsActionUrl; }
    void setNewsActionUrl(const OptString& v) { m_newsActionUrl = v; }
    const OptString& newsCloseUrl() const { return m_newsCloseUrl; }
    void setNewsCloseUrl(const OptString& v) { m_newsCloseUrl = v; }
    const OptString& newsActionButtonText() const { return m_newsActionButtonText; }
    void setNewsActionButtonText(const OptString& v) { m_newsActionButtonText = v; }
    const OptString& newsCloseButtonText() const { return m_newsCloseButtonText; }
    void setNewsCloseButtonText(const OptString& v) { m_newsCloseButtonText = v; }
    const OptString& newsAppId() const { return m_newsAppId; }
    void setNewsAppId(const OptString& v) { m_newsAppId = v; }
    const OptString& newsConnectivity() const { return m_newsConnectivity; }
    void setNewsConnectivity(const OptString& v) { m_newsConnectivity = v; }
    const OptString& newsHTMLUrl() const { return m_newsHTMLUrl; }
    void setNewsHTMLUrl(const OptString& v) { m_newsHTMLUrl = v; }
    const OptString& newsHTMLUrlFullPage() const { return m_newsHTMLUrlFullPage; }
    void setNewsHTMLUrlFullPage(const OptString& v) { m_newsHTMLUrlFullPage = v; }
    // Seconds since the reference date; 0 = not set.
    double localReceivedTime() const { return m_localReceivedTime; }
    void setLocalReceivedTime(double v) { m_localReceivedTime = v; }
    const OptString& newsVideoUrl() const { return m_newsVideoUrl; }
    void setNewsVideoUrl(const OptString& v) { m_newsVideoUrl = v; }
    const OptString& newsImpressionUrl() const { return m_newsImpressionUrl; }
    void setNewsImpressionUrl(const OptString& v) { m_newsImpressionUrl = v; }
    const OptString& newsId() const { return m_newsId; }
    void setNewsId(const OptString& v) { m_newsId = v; }
    const OptString& newsRewardedPush() const { return m_newsRewardedPush; }
    void setNewsRewardedPush(const OptString& v) { m_newsRewardedPush = v; }
    std::int32_t newsReportingSession() const { return m_newsReportingSession; }
    void setNewsReportingSession(std::int32_t v) { m_newsReportingSession = v; }
    const OptString& newsReportingId() const { return m_newsReportingId; }
    void setNewsReportingId(const OptString& v) { m_newsReportingId = v; }

private:
    std::int64_t m_newsTimestamp = 0;
    OptString m_newsTitle;
    OptString m_newsDescription;
    OptString m_newsImageUrl;
    OptString m_newsImageBigUrl;
    std::shared_ptr<pf::Image> m_newsUIImage;
    OptString m_newsActionUrl;
    OptString m_newsCloseUrl;
    OptString m_newsActionButtonText;
    OptString m_newsCloseButtonText;
    OptString m_newsAppId;
    OptString m_newsConnectivity;
    OptString m_newsHTMLUrl;
    OptString m_newsHTMLUrlFullPage;
    double m_localReceivedTime = 0;
    OptString m_newsVideoUrl;
    OptString m_newsImpressionUrl;
    OptString m_newsId;
    OptString m_newsRewardedPush;
    std::int32_t m_newsReportingSession = 0;
    OptString m_newsReportingId;
};

#pragma once
// Names the analytics events of one news kind ("auto" or "manual", sent as "p5") and sends each
// only while its group is in the grid's active event groups. Operations that concern a shown news
// take that news's data (the news context's data). Owned by its news manager; callable from any
// thread (image events arrive on background threads).
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Platform/Core/Date.h"
#include "Platform/Core/Error.h"

class Y4NewsData;
class Y4NewsGridDataProxy;
class Y4PromoCreativeHandler;

class Y4NewsEventReporter {
public:
    using DataPtr = std::shared_ptr<Y4NewsData>;
    static constexpr const char* kGroupMain = "promo-main";
    static constexpr const char* kGroupData = "promo-data";
    static constexpr const char* kGroupParse = "promo-parse";
    static constexpr const char* kGroupCreative = "promo-creative";
    static constexpr const char* kGroupButton = "promo-button";

    virtual ~Y4NewsEventReporter() = default;

    static bool areNewsEventsActive(const std::string& gid);

    void onMissingNewsData();
    void onNewsParseError(const nlohmann::json& node, const pf::Error& error);
    void onCreativeParseError(const nlohmann::json& creative, const pf::Error& error);
    void onButtonTextParseError(const nlohmann::json& creative, const pf::Error& error);
    void onNoValidCreatives(const DataPtr& data);
    void onPrepareCreativesStart(const DataPtr& data);
    void onNewsReadyWithAppStateDescription(const DataPtr& data, const std::optional<std::string>& description);
    // With ignoreSame, a reason equal to the last one is not sent again; the last reason is kept
    // in every case, even while the group is off.
    void onShowSkipWithSkipReasonAndIgnoreOnSamePreviousSkipReason(const DataPtr& context, const std::string& reason,
                                                                   bool ignoreSame);
    void onNewsOpenWithValidContext(const DataPtr& context, bool valid);
    void onCreativeShowWithHandlerAndValidContext(const DataPtr& context, const Y4PromoCreativeHandler& handler,
                                                  bool valid);
    void onCreativeClickWithHandlerAndValidContext(const DataPtr& context, const Y4PromoCreativeHandler& handler,
                                                   bool valid);
    void onNewsCloseAndValidContext(const DataPtr& context, bool valid);
    void onCreativeTextureErrorWithHandlerWithOverlayImageAndValidContext(const DataPtr& context,
                                                                          const Y4PromoCreativeHandler& handler,
                                                                          bool overlay, bool valid);
    void onCreativeImageDownloadStartWithOverlayImage(const Y4PromoCreativeHandler& handler, bool overlay);
    void onCreativeImageDownloadErrorWithOverlayImageError(const Y4PromoCreativeHandler& handler, bool overlay,
                                                           const pf::Error& error);
    void onCreativeImageCacheReadErrorWithOverlayImageError(const Y4PromoCreativeHandler& handler, bool overlay,
                                                            const pf::Error& error);
    void onCreativeImageZeroCacheReadErrorWithOverlayImage(const Y4PromoCreativeHandler& handler, bool overlay);
    void onCreativeImageCacheWriteErrorWithOverlayImageWithSizeError(const Y4PromoCreativeHandler& handler,
                                                                     bool overlay, std::int64_t size,
                                                                     const pf::Error& error);
    void onCreativeImagePrepareStartWithOverlayImage(const Y4PromoCreativeHandler& handler, bool overlay);
    void onCreativeImagePrepareFinishWithOverlayImageFromCache(const Y4PromoCreativeHandler& handler, bool overlay,
                                                               bool fromCache);

    std::string newsType() const;
    void setNewsType(const std::string& type);
    std::optional<std::string> lastShowSkipReason() const;
    void setLastShowSkipReason(const std::optional<std::string>& reason);
    // A data proxy whose data time the reporter can tell; this app sets none.
    std::shared_ptr<Y4NewsGridDataProxy> newsGridDataProxy() const;
    void setNewsGridDataProxy(std::shared_ptr<Y4NewsGridDataProxy> proxy);
    // The proxy's data time; none without a proxy.
    std::optional<pf::Date> dataTime() const;

protected:
    // Sends with "p2", "p3", "p4" as given (integers only when set), "p5" the news type, and "data".
    void send(const char* eid, const char* gid, const std::optional<std::string>& p2, std::optional<int> p3,
              std::optional<int> p4, const std::optional<nlohmann::json>& data) const;
    // A yes/no parameter as the events carry it.
    static int flag(bool b) { return b ? 1 : 0; }
    // The reason sent when a cached image reads back empty.
    static constexpr const char* kZeroData = "Zero data";

private:
    mutable std::mutex m_mutex;
    std::string m_newsType;
    std::optional<std::string> m_lastShowSkipReason;
    std::shared_ptr<Y4NewsGridDataProxy> m_newsGridDataProxy;
};

// The news configuration and a news page's data: the grid's news node through both news parsers (their
// creatives, settings and placement policies), and the same JSON as a news item, read as its page and
// its splash do.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzEntries.h"
#include "Platform/Core/BoundedJson.h"
#include "Platform/Core/RunLoop.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsDataParser.h"
#include "Y4Marketing/Classes/Promo/News/Y4AutoNewsDataParser.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsItem.h"

int corvoFuzzNews(const std::uint8_t* data, std::size_t size) {
    const auto json = pf::parseBoundedJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!json)
        return 0;
    Y4ManualNewsDataParser manual;
    if (const auto news = manual.parseData(*json)) {
        (void)news->description();
        (void)news->toJson();
    }
    (void)Y4ManualNewsDataParser::parsePlacementPolicies(*json);
    Y4AutoNewsDataParser automatic;
    if (const auto news = automatic.parseData(*json))
        (void)news->toJson();
    if (json->is_object()) {
        const auto item = Y4NewsItem::newsItemWithDictionary(*json);
        (void)item->getImageUrlForNews();
        (void)item->isOldNews();
        (void)item->isHTMLNews();
        (void)item->isVideoNews();
        (void)item->getCachedDurationString();
        (void)item->getSessionsCountString();
        if (item->newsImageUrl())
            (void)Y4NewsItem::getRetinaImageUrl(*item->newsImageUrl());
    }
    // The parse errors' notices.
    while (pf::RunLoop::main().runOnce() > 0) {
    }
    return 0;
}

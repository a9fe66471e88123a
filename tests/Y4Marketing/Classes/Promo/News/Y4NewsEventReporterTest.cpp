/*
 * Checks which events the news, button and grid reporters queue, and what their fields carry.
 * Event groups are switched on by activate(), and calls belonging to a group that is off leave
 * nothing in the queue. Reporters are called directly, or through observer objects that turn image
 * notifications into reporter calls while they live. Reading the queue also empties it, so each
 * check sees only what was queued since the last read.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/Core/NotificationCenter.h"
#include "PromoEventsTestEnv.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGrid.h"
#include "Y4Marketing/Classes/Promo/Creatives/Y4PromoCreativeHandler.h"
#include "Y4Marketing/Classes/Promo/Creatives/Y4PromoCreativeHandlerObserver.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsButtonHandler.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsButtonHandlerObserver.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsCreativeData.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsDataParser.h"
#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsEventReporter.h"
#include "Y4Marketing/Classes/Promo/News/Y4AutoNewsCreativeData.h"
#include "Y4Marketing/Classes/Promo/News/Y4AutoNewsEventReporter.h"
#include "Y4Marketing/Classes/Promo/News/Y4GridDataEventReporter.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsGridDataProxy.h"

namespace {

using nlohmann::json;

class Y4NewsEventReporterTest : public corvo::test::PromoEventsTestEnv {
protected:
    // Handlers get their images from this pool, and the pool needs its cache pool before the first
    // handler is made.
    void SetUp() override {
        PromoEventsTestEnv::SetUp();
        m_pool = std::make_shared<Y4PromoCreativeImageHandlerPool>();
        m_pool->setCachePool(std::make_shared<Y4PromoCreativeImageCachePool>());
    }

    // Builds a handler whose overlay is optional. Handlers made here with the same background link
    // share one image handler through the pool. The tests post the image notifications by hand
    // instead of loading pictures.
    std::shared_ptr<Y4NewsCreativeHandler> creative(bool overlay) {
        auto data = std::make_shared<Y4AutoNewsCreativeData>();
        data->setIdentifier("c1");
        data->setBackgroundImageUrl("http://127.0.0.1:1/bg");
        if (overlay)
            data->setOverlayImageUrl("http://127.0.0.1:1/ov");
        return std::make_shared<Y4NewsCreativeHandler>(data, m_pool, home() + "/promocreatives");
    }

    std::shared_ptr<Y4PromoCreativeImageHandlerPool> m_pool;
};

// With only "promo-main" on, the four image and texture calls vanish and just "open" and
// "already-shown" are queued. Once "promo-creative" is on, the same kind of image call is queued.
TEST_F(Y4NewsEventReporterTest, GroupsSwitchEventsOnAndOff) {
    activate({"promo-main"});
    auto reporter = std::make_shared<Y4AutoNewsEventReporter>();
    auto handler = creative(false);
    // The flag tells which image is meant: false is the background and true the overlay. It is
    // sent as 0 or 1 in p3.
    reporter->onCreativeImageDownloadStartWithOverlayImage(*handler, false);
    reporter->onCreativeImagePrepareFinishWithOverlayImageFromCache(*handler, false, true);
    reporter->onCreativeTextureErrorWithHandlerWithOverlayImageAndValidContext(nullptr, *handler, false, true);
    reporter->onCreativeImageDownloadErrorWithOverlayImageError(*handler, false, pf::Error{"x", 1, "x"});
    reporter->onNewsOpenWithValidContext(nullptr, true);
    reporter->onNewsAlreadyShown();
    const auto events = queued();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["eid"], "open");
    // p4 is the valid-context flag passed to the call, and p5 names the kind of news the reporter
    // serves.
    EXPECT_EQ(events[0]["p4"], 1);
    EXPECT_EQ(events[0]["p5"], "auto");
    EXPECT_EQ(events[1]["eid"], "already-shown");
    EXPECT_FALSE(events[1].contains("data"));

    activate({"promo-creative"});
    reporter->onCreativeImagePrepareFinishWithOverlayImageFromCache(*handler, false, true);
    reporter->onCreativeImageZeroCacheReadErrorWithOverlayImage(*handler, true);
    const auto creativeEvents = queued();
    ASSERT_EQ(creativeEvents.size(), 2u);
    EXPECT_EQ(creativeEvents[0]["eid"], "creative-image-prepare-finish");
    EXPECT_EQ(creativeEvents[0]["p3"], 0);
    EXPECT_EQ(creativeEvents[0]["p4"], 0) << "from the cache";
    // "data" is a string that itself contains JSON, so it has to be parsed a second time.
    EXPECT_EQ(json::parse(creativeEvents[0]["data"].get<std::string>())["id"], "c1");
    EXPECT_EQ(creativeEvents[1]["eid"], "creative-image-cache-read-error");
    // A read of zero bytes comes with no error object, so a fixed text takes its place.
    EXPECT_EQ(creativeEvents[1]["p2"], "Zero data");
    EXPECT_EQ(creativeEvents[1]["p3"], 1);
}

// The last reason is stored even when no event goes out. The first call with the flag true is
// therefore dropped as a repeat of a reason that was never sent. The two calls with false are sent
// regardless, and the new reason passes despite its true flag, which makes three events.
TEST_F(Y4NewsEventReporterTest, ShowSkipRemembersTheLastReason) {
    activate({});
    Y4ManualNewsEventReporter reporter;
    reporter.onShowSkipWithSkipReasonAndIgnoreOnSamePreviousSkipReason(nullptr, "same-session", false);
    EXPECT_EQ(reporter.lastShowSkipReason(), "same-session") << "kept while the group is off";
    activate({"promo-main"});
    reporter.onShowSkipWithSkipReasonAndIgnoreOnSamePreviousSkipReason(nullptr, "same-session", true);
    reporter.onShowSkipWithSkipReasonAndIgnoreOnSamePreviousSkipReason(nullptr, "same-session", false);
    reporter.onShowSkipWithSkipReasonAndIgnoreOnSamePreviousSkipReason(nullptr, "same-session", false);
    reporter.onShowSkipWithSkipReasonAndIgnoreOnSamePreviousSkipReason(nullptr, "first-session", true);
    const auto events = queued();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["p2"], "same-session");
    EXPECT_EQ(events[0]["p5"], "manual");
    EXPECT_EQ(events[2]["p2"], "first-session");
}

// A parse error carries the node as it came in, so the faulty input can be read from the event. A
// prepare start carries the parsed data in its analytics form, where the manual default strategy
// appears as "all-on-open".
TEST_F(Y4NewsEventReporterTest, ParseErrorsCarryTheNodeAndTheError) {
    activate({"promo-parse", "promo-main"});
    auto reporter = std::make_shared<Y4ManualNewsEventReporter>();
    const json node = {{"cs", json::array()}};
    reporter->onNewsParseError(node, pf::Error{"Error data.creatives.count== 0", 66, "m"});
    Y4ManualNewsDataParser parser;
    const auto data = parser.parseData(
        {{"cs", {{{"id", "a"}, {"ts", 1}, {"bIU", "http://b"}, {"cU", "http://c"}, {"btIU", "http://btn"}}}}});
    reporter->onPrepareCreativesStart(data);
    const auto events = queued();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["eid"], "parse-error");
    // Searches for the domain rather than comparing the whole field, which may hold more than that
    // text.
    EXPECT_NE(events[0]["p2"].get<std::string>().find("Error data.creatives.count== 0"), std::string::npos);
    EXPECT_EQ(json::parse(events[0]["data"].get<std::string>()), node);
    EXPECT_EQ(events[1]["eid"], "prepare-start");
    EXPECT_EQ(json::parse(events[1]["data"].get<std::string>())["preCachStrgy"], "all-on-open");
}

// Three notifications are posted but two events result, because the one without a sender belongs
// to no image of the observed handler. The second handler shares the background image, yet has no
// observer and so adds no event.
TEST_F(Y4NewsEventReporterTest, ObserversForwardImageNotificationsOfTheirHandlersOnly) {
    activate({"promo-creative", "promo-button"});
    auto reporter = std::make_shared<Y4AutoNewsEventReporter>();
    auto handler = creative(true);
    auto other = creative(false); // shares the background image
    {
        // The surrounding block sets how long the observer lives. Once it ends, the same overlay
        // notification must queue nothing.
        Y4NewsCreativeHandlerObserver observer(handler, reporter);
        auto& center = pf::NotificationCenter::defaultCenter();
        // p4 is the reverse of the cache flag: false here gives 1, and a call that reports a
        // cached image gives 0.
        center.post("onPrepareFinish", handler->backgroundImageHandler().get(), json{{"cacheKey", false}});
        center.post("onDownloadStart", handler->overlayImageHandler().get());
        center.post("onDownloadStart", nullptr);
        const auto events = queued();
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[0]["eid"], "creative-image-prepare-finish");
        EXPECT_EQ(events[0]["p3"], 0);
        EXPECT_EQ(events[0]["p4"], 1) << "downloaded";
        EXPECT_EQ(events[1]["eid"], "creative-image-download-start");
        EXPECT_EQ(events[1]["p3"], 1) << "the overlay";
    }
    pf::NotificationCenter::defaultCenter().post("onDownloadStart", handler->overlayImageHandler().get());
    EXPECT_TRUE(queued().empty()) << "no longer observed";

    auto buttonData = std::make_shared<Y4ManualNewsCreativeData>();
    buttonData->setButtonImageUrl("http://127.0.0.1:1/btn");
    auto button = std::make_shared<Y4ManualNewsButtonHandler>(buttonData, m_pool, home() + "/promocreatives");
    Y4ManualNewsButtonHandlerObserver buttonObserver(button, std::make_shared<Y4ManualNewsEventReporter>());
    // The error travels inside the notification as nested JSON with a domain and a code, next to
    // the size.
    pf::NotificationCenter::defaultCenter().post("onCacheWriteError", button->buttonImageHandler().get(),
                                                 json{{"sizeKey", 12}, {"errorKey", {{"domain", "d"}, {"code", 5}}}});
    const auto events = queued();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["eid"], "button-image-cache-write-error");
    EXPECT_EQ(events[0]["p5"], "manual");
}

// The three calls and one notification give five events, since "app-main" is queued ahead of the
// first pause. The last event comes from the session notification, which the reporter picks up
// without being called.
TEST_F(Y4NewsEventReporterTest, GridDataEvents) {
    activate({"promo-unity", "promo-main", "promo-data"});
    Y4GridDataEventReporter reporter;
    reporter.onAppPause(true);
    reporter.onAppPause(false);
    // Seconds go in and milliseconds come out: 1700000000.5 becomes 1700000000500. A half is exact
    // in binary, so the comparison needs no tolerance.
    reporter.onOlderDataError(pf::Date::fromUnix(1700000000.5));
    pf::NotificationCenter::defaultCenter().post("Y4_SESSION_COUNTER_NEW_SESSION");
    const auto events = queued();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0]["eid"], "app-main");
    EXPECT_EQ(events[1]["p3"], 1);
    EXPECT_EQ(events[2]["p3"], 0);
    EXPECT_EQ(events[3]["eid"], "data-older");
    EXPECT_EQ(events[3]["p3"], 1700000000500LL);
    EXPECT_EQ(events[4]["eid"], "new-session");
}

// Two conditions must hold together. A "gts" in the loaded document still gives 0 until a grid
// file is saved, and with the file in place a document lacking "gts" gives 0 again.
TEST_F(Y4NewsEventReporterTest, DataTimestampIsTheGridsOwnTimeOnlyWithAGridFile) {
    auto grid = std::make_shared<Y4AppsGrid>();
    Y4AppsGrid::setSharedAppsGrid(grid);
    grid->setRootAppsGridDictionary(std::make_shared<const json>(json{{"gts", 1700000000123LL}}));
    EXPECT_EQ(Y4GridDataEventReporter::dataTimestamp(), 0) << "no grid file";
    const std::string text = R"({"gts": 1700000000123})";
    // Saving is what changes the answer here; the document set above stays as it was.
    ASSERT_TRUE(grid->saveGridData(std::vector<std::uint8_t>(text.begin(), text.end())));
    EXPECT_EQ(Y4GridDataEventReporter::dataTimestamp(), 1700000000123LL);
    grid->setRootAppsGridDictionary(std::make_shared<const json>(json{{"other", 1}}));
    EXPECT_EQ(Y4GridDataEventReporter::dataTimestamp(), 0) << "a document without its time";
    // The shared grid is global state, so it is cleared to keep later tests from seeing this one.
    Y4AppsGrid::setSharedAppsGrid(nullptr);
}

// Without a data proxy (as in this app) there is no data time; with one, it is the proxy's.
TEST_F(Y4NewsEventReporterTest, DataTimeIsTheProxysWhenThereIsOne) {
    Y4AutoNewsEventReporter reporter;
    EXPECT_FALSE(reporter.newsGridDataProxy());
    EXPECT_FALSE(reporter.dataTime());
    // The proxy takes its time from the document passed to onGridLoad, so it is loaded before the
    // reporter gets it.
    auto proxy = std::make_shared<Y4NewsGridDataProxy>(std::make_shared<Y4GridDataEventReporter>());
    proxy->onGridLoad(std::make_shared<const json>(json{{"gts", 1700000000123LL}, {"news", json::object()}}));
    reporter.setNewsGridDataProxy(proxy);
    EXPECT_EQ(reporter.newsGridDataProxy(), proxy);
    // Must hold before the next line, which dereferences the result.
    ASSERT_TRUE(reporter.dataTime());
    EXPECT_EQ(reporter.dataTime()->secondsSinceReference, proxy->dataTime().secondsSinceReference);
}

} // namespace

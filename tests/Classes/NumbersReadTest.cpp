// Numbers read from a server's answer or from the app's own files, at and past the ends of the types
// they are kept in: each is clamped to the nearest end, never wrapped (nor left to overflow) into a
// value that means something else (a negative time window, a count back at zero, a session far away).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Classes/Game/NewsletterController.h"
#include "Classes/Shell/Y4RateThisApp.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/UserDefaults.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfigurationAdvertiser.h"
#include "PlumoSdk/Common/Publisher/Configuration/PlumoPublisherConfigurationGameWall.h"
#include "PlumoSdk/Common/videounit/PlumoVideoAdUnitManager.h"
#include "Y4Marketing/Classes/Events/Y4SessionCounter.h"
#include "Y4Marketing/Classes/Promo/News/Y4EventReporting.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsCreativeData.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsCreativeDataParser.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsItem.h"
#include "support/TestEnv.h"

namespace {

// The 64-bit ends, where an unchecked multiplication or a step outwards overflows.
constexpr std::int64_t kNumbersReadI64Max = INT64_MAX;
constexpr std::int64_t kNumbersReadI64Min = INT64_MIN;
constexpr std::int64_t kNumbersReadPast32 = std::int64_t{1} << 40; // wraps to 0 in 32 bits

// Feeds one number of seconds to both limits of the window and returns maximum and minimum in
// milliseconds. 2147483 s becomes 2147483000 and still fits 32 bits; 25 days are 2160000 s, or
// 2160000000 ms, past 2147483647, so the limit comes back. The 64-bit maximum would overflow if
// multiplied by 1000 before any check.
std::string numbersReadClickRewardTimes(const nlohmann::json& seconds) {
    std::optional<pf::Error> error;
    const PlumoPublisherConfigurationAdvertiser a({{"clickUrl", "https://click.example/"},
                                                   {"clickRewardMaxTimeSecs", seconds},
                                                   {"clickRewardMinTimeSecs", seconds}},
                                                  false, error);
    return std::to_string(a.clickRewardMaxTime()) + " " + std::to_string(a.clickRewardMinTime());
}

// The period is kept in 64 bits, so the ends come back whole instead of shrinking to 32 bits.
std::string numbersReadAppSessionPeriod(const nlohmann::json& seconds) {
    const nlohmann::json d{{"appSessionPeriodSeconds", seconds}};
    return std::to_string(PlumoPublisherConfigurationGameWall(&d).appSessionPeriod());
}

// A news item from the server's "appSession", read in a later session.
std::string numbersReadNewsSessions(std::int64_t sessionCount, const nlohmann::json& appSession) {
    // The stored count is the current session, so it is set before the item and the event are
    // made.
    pf::UserDefaults::standard().setInteger(Y4SessionCounter::kCountKey, sessionCount);
    const auto news = Y4NewsItem::newsItemWithDictionary({{"appSession", appSession}});
    const auto event = Y4EventReportingItem::initWithTypeForNews("shown", news);
    return news->getSessionsCountString() + " " + event->getEventSessionsCountString() + " " +
           event->getCurrentSessionsCountString();
}

// An event kept in the reporting queue's file, as read back.
std::string numbersReadKeptEvent(std::int64_t session, std::int64_t newsSession) {
    // Both sessions are clamped to 32 bits before the difference is taken. With INT32_MAX and
    // INT32_MIN the count is 2147483647 + 2147483648 + 1 = 4294967296, which is 0 when cut to 32
    // bits; with 2^40 in both, each becomes 2147483647 and the count is 1.
    pf::PlistDict d;
    d["kType"] = pf::Plist("shown");
    d["kSession"] = pf::Plist(static_cast<long long>(session));
    d["kNewsSession"] = pf::Plist(static_cast<long long>(newsSession));
    const auto event = Y4EventReportingItem::decode(pf::Plist(std::move(d)));
    return std::to_string(event->newsSession) + " " + event->getEventSessionsCountString();
}

// Parses a creative with nothing but an ID. Since 2^40 has its low 32 bits clear, a plain cast
// would yield ID 0 rather than 2147483647.
std::string numbersReadNewsId(const nlohmann::json& id) {
    Y4NewsCreativeData data;
    Y4NewsCreativeDataParser().parseCreativeDataWithNodeAndPosition(data, {{"nID", id}}, 0);
    return std::to_string(data.newsId());
}

// Writes a count to the newsletter's file, records one more asking, and returns what the file then
// holds. A stored 64-bit maximum must stay as it is, since adding 1 to it would overflow.
std::string numbersReadNewsletterAskCount(std::int64_t stored) {
    pf::PropertyList::writeFile(NewsletterController::letterFilePath(),
                                pf::Plist(pf::PlistDict{{"askCount", pf::Plist(static_cast<long long>(stored))}}));
    NewsletterController::sharedNewsletter()->userWasAskedToSubscribeToNewsletterWithCode(false, std::nullopt);
    const auto letter = pf::PropertyList::readFile(NewsletterController::letterFilePath());
    return letter ? std::to_string((*letter)["askCount"].asInteger()) : "unreadable";
}

// Returns the count as read through the getter, then the count in the file after one more asking.
// The two differ in width: for 2^40 the getter answers 2147483647 while the file goes on to
// 1099511627777, so the clamped value must not be what is written back.
std::string numbersReadRateCount(std::int64_t stored) {
    pf::PropertyList::writeFile(
        Y4RateThisApp::documentsPath(Y4RateThisApp::kPropertiesFileName),
        pf::Plist(pf::PlistDict{{Y4RateThisApp::kRateCountKey, pf::Plist(static_cast<long long>(stored))}}));
    const std::string before = std::to_string(Y4RateThisApp::getUserRateCount());
    Y4RateThisApp::userWasAskedToRateApplication(false);
    const auto properties =
        pf::PropertyList::readFile(Y4RateThisApp::documentsPath(Y4RateThisApp::kPropertiesFileName));
    return before + " " + (properties ? std::to_string((*properties)[Y4RateThisApp::kRateCountKey].asInteger()) : "-");
}

// A video unit's daily counts kept in the user's defaults, one more shown.
std::string numbersReadVideoUnitCaps(std::int64_t stored) {
    auto& defaults = pf::UserDefaults::standard();
    defaults.setObject(PlumoVideoAdUnitManager::kDailyCapKey,
                       pf::Plist(pf::PlistDict{{"unit", pf::Plist(static_cast<long long>(stored))}}));
    defaults.setObject(PlumoVideoAdUnitManager::kOffersCapKey,
                       pf::Plist(pf::PlistDict{
                           {"unit", pf::Plist(pf::PlistDict{{"offer", pf::Plist(static_cast<long long>(stored))}})}}));
    auto& manager = PlumoVideoAdUnitManager::sharedManager();
    manager.incrementDailyCapWithAdUnitId("offer", "unit");
    const auto offers = manager.getOffersCap("unit");
    return std::to_string(manager.getDailyCap("unit")) + " " +
           (offers && offers->count("offer") ? std::to_string(offers->at("offer")) : "-");
}

// The getter must not turn a stored 2^40 into session 0.
std::string numbersReadSessionCount(std::int64_t stored) {
    pf::UserDefaults::standard().setInteger(Y4SessionCounter::kCountKey, stored);
    return std::to_string(Y4SessionCounter::getCount());
}

// The reading is kept as a function so that it runs inside the test, after the fixture has
// prepared the environment, and not while the table is built.
struct NumbersReadCase {
    const char* name;
    std::function<std::string()> read;
    const char* expected;
};

// GoogleTest finds this through the type's namespace and prints the case name in place of the
// struct's raw bytes.
void PrintTo(const NumbersReadCase& c, std::ostream* os) {
    *os << c.name;
}

class NumbersReadTest : public corvo::test::TestEnv, public testing::WithParamInterface<NumbersReadCase> {
protected:
    // The shared newsletter outlives a test, so it is dropped here; otherwise the next case could
    // meet state left by this one.
    void TearDown() override {
        NewsletterController::resetForTests();
        TestEnv::TearDown();
    }
};

TEST_P(NumbersReadTest, StayAtTheNearestEndOfTheirType) {
    // Results are compared as text, so one table serves helpers that return one, two or three
    // numbers.
    EXPECT_EQ(GetParam().read(), GetParam().expected);
}

// 2147483 is the largest whole number of seconds whose milliseconds fit 32 bits, as 2147484 would
// give 2147484000. INT32_MIN and the 64-bit minimum give the same news count because the latter is
// first clamped to the former.
INSTANTIATE_TEST_SUITE_P(
    Values, NumbersReadTest,
    testing::Values(
        // A click's reward window in milliseconds, kept in 32 bits.
        NumbersReadCase{"ClickWindowAtTheEnd", [] { return numbersReadClickRewardTimes(2147483); },
                        "2147483000 2147483000"},
        NumbersReadCase{"ClickWindowOf25Days", [] { return numbersReadClickRewardTimes(2160000); },
                        "2147483647 2147483647"},
        NumbersReadCase{"ClickWindowPast64Bits", [] { return numbersReadClickRewardTimes(kNumbersReadI64Max); },
                        "2147483647 2147483647"},
        NumbersReadCase{"ClickWindowBelow", [] { return numbersReadClickRewardTimes(kNumbersReadI64Min); },
                        "-2147483648 -2147483648"},
        NumbersReadCase{"AppSessionPeriodPast64Bits", [] { return numbersReadAppSessionPeriod(kNumbersReadI64Max); },
                        "9223372036854775807"},
        NumbersReadCase{"AppSessionPeriodBelow", [] { return numbersReadAppSessionPeriod(kNumbersReadI64Min); },
                        "-9223372036854775808"},
        // Sessions since the news arrived, from the server's "appSession" at the ends of 32 bits.
        NumbersReadCase{"NewsSessionAtTheLowEnd", [] { return numbersReadNewsSessions(5, INT32_MIN); },
                        "2147483654 2147483654 2147483654"},
        NumbersReadCase{"NewsSessionPastTheLowEnd", [] { return numbersReadNewsSessions(5, kNumbersReadI64Min); },
                        "2147483654 2147483654 2147483654"},
        NumbersReadCase{"NewsSessionAtTheHighEnd", [] { return numbersReadNewsSessions(INT32_MAX, INT32_MIN); },
                        "4294967296 4294967296 4294967296"},
        NumbersReadCase{"KeptEventAtTheEnds", [] { return numbersReadKeptEvent(INT32_MAX, INT32_MIN); },
                        "-2147483648 4294967296"},
        NumbersReadCase{"KeptEventPast32Bits",
                        [] { return numbersReadKeptEvent(kNumbersReadPast32, kNumbersReadPast32); }, "2147483647 1"},
        NumbersReadCase{"NewsIdPast32Bits", [] { return numbersReadNewsId(kNumbersReadPast32); }, "2147483647"},
        NumbersReadCase{"NewsIdBelow32Bits", [] { return numbersReadNewsId(-kNumbersReadPast32); }, "-2147483648"},
        // Counts kept in the app's own files, asked once more.
        NumbersReadCase{"NewsletterAskCountAtTheEnd", [] { return numbersReadNewsletterAskCount(kNumbersReadI64Max); },
                        "9223372036854775807"},
        NumbersReadCase{"RateCountAtTheEnd", [] { return numbersReadRateCount(kNumbersReadI64Max); },
                        "2147483647 9223372036854775807"},
        NumbersReadCase{"RateCountPast32Bits", [] { return numbersReadRateCount(kNumbersReadPast32); },
                        "2147483647 1099511627777"},
        NumbersReadCase{"VideoUnitCapsAtTheEnd", [] { return numbersReadVideoUnitCaps(INT32_MAX); },
                        "2147483647 2147483647"},
        NumbersReadCase{"VideoUnitCapsPast32Bits", [] { return numbersReadVideoUnitCaps(kNumbersReadPast32); },
                        "2147483647 2147483647"},
        NumbersReadCase{"SessionCountPast32Bits", [] { return numbersReadSessionCount(kNumbersReadPast32); },
                        "2147483647"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// The grid document's parse over full, minimal and wrongly typed documents, its cached and fresh effects,
// and the ad-provider lists.
#include <gtest/gtest.h>

#include <climits>

#include <nlohmann/json.hpp>

#include "Platform/Core/UserDefaults.h"
#include "Y4AppsGridTestSupport.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridGroup.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/Events/Y4AppsGridAnalyticsAccess.h"
#include "Y4Marketing/Classes/Network/Y4DownloadLimits.h"
#include "support/PaddedDocument.h"

using gridtest::Notices;
using gridtest::readData;
using nlohmann::json;

namespace {

// The same store the grid writes to, so seeded values are seen by the parse and its effects can be
// read back.
pf::UserDefaults& appsGridParseDefaults() {
    return pf::UserDefaults::standard();
}

// An absent value comes out as JSON null, so a comparison with an expected document fails plainly
// instead of following a null pointer.
json doc(const Y4AppsGrid::JsonPtr& p) {
    return p ? *p : json();
}

std::vector<std::string> appsGridParseIds(const Y4AppsGrid::ItemList& items) {
    std::vector<std::string> out;
    for (const auto& item : items)
        out.push_back(item->appId());
    return out;
}

// Runs as a fresh parse and covers three things: the grid's own properties, what is stored in the
// user defaults, and what is handed on to the news, the analytics access and the observers.
TEST_F(Y4AppsGridTest, FullDocumentFillsEveryProperty) {
    auto grid = makeGrid();
    // Switched on beforehand, so that its clearing by the fresh parse shows at the end.
    grid->setSendRewardedPushParam(true);
    // The notice has gone out by the time the parse returns, with no run of the loop in between,
    // so listening starts first.
    Notices notices;
    const std::string text = readData("full.json");
    grid->updateAppsGridWithJSONStrIsCachedData(text, false);

    EXPECT_EQ(doc(grid->rootAppsGridDictionary()), json::parse(text));
    EXPECT_EQ(appsGridParseDefaults().stringForKey("y4nsgts"), "1999999999000");
    EXPECT_EQ(appsGridParseDefaults().stringForKey("y4lggtssss"), "gts-20270101");
    EXPECT_EQ(doc(grid->activeEventGroups()), json::parse(R"(["session","ads","promo-news"])"));
    EXPECT_EQ(grid->buttonShopUrl(), "http://shop.example/corvo");
    EXPECT_EQ(grid->eventManagerUrl(), "http://127.0.0.1:9/rest/data/1/events");
    EXPECT_EQ(grid->videoGalleryBlackListRegEx(), "^(bad|worse)$");
    EXPECT_EQ(grid->videoGalleryHtmlUrl(), "http://gallery.example/index.html");
    EXPECT_EQ(grid->videoGalleryRedirectUrl(), "http://gallery.example/go");
    EXPECT_EQ(grid->videoGalleryRedirectUrlChildSafe(), "http://gallery.example/go-safe");
    EXPECT_EQ(grid->videoGalleryBadge(), "3");
    EXPECT_EQ(grid->videoGalleryBadgeTimestamp(), "1798761600000");
    EXPECT_EQ(grid->videoGalleryMaxAge(), 5000000000LL) << "beyond 32 bits";
    EXPECT_TRUE(grid->hasNativePromoEnabled());
    EXPECT_TRUE(grid->asrEnabled());
    EXPECT_TRUE(grid->iPadRetinaIconsEnabled());
    // These flags have three states. The optional is compared as a whole, since its truth value
    // tells only whether the flag was given: an optional holding false counts as true in a
    // condition.
    EXPECT_EQ(grid->childModeAdsEnabled(), std::optional<bool>(false));
    EXPECT_EQ(grid->ageScreenEnabled(), std::optional<bool>(true));
    EXPECT_EQ(grid->y4AdsAdLabelEnabled(), std::optional<bool>(true));
    EXPECT_TRUE(grid->adsAgeGateOptInEnabled());
    EXPECT_EQ(grid->rateAppUrl(), "http://rate.example/corvo");

    ASSERT_EQ(grid->appsGridGroups().size(), 2u);
    const auto& first = *grid->appsGridGroups()[0];
    EXPECT_EQ(doc(first.groupId()), "g1");
    EXPECT_EQ(doc(first.title()), "Our apps");
    EXPECT_EQ(doc(first.color()), "#ff8800");
    // Sorted by position: the app's own item leads at -100, y4friendone closes at 3.
    EXPECT_EQ(appsGridParseIds(first.appsGridItems()),
              (std::vector<std::string>{"y4corvo", "y4friendtwo", "y4friendtwofree", "y4friendone"}));
    // A group id keeps its JSON type, so this one is the number 2 and not text.
    EXPECT_EQ(doc(grid->appsGridGroups()[1]->groupId()), 2);
    EXPECT_FALSE(grid->appsGridGroups()[1]->color()) << "null counts as absent";
    ASSERT_TRUE(grid->allGridItems());
    EXPECT_EQ(grid->allGridItems()->size(), 5u);
    const auto& one = *first.appsGridItems()[3];
    EXPECT_EQ(one.title(), "Friend One");
    EXPECT_EQ(one.getLongAppTitle(), "The first friend");
    EXPECT_EQ(one.appStoreURL(), "http://apps.tabletstore.example/app/friend-one/id111111?mt=8");
    EXPECT_EQ(one.iconURL(), "http://127.0.0.1:9/cdn/icons/one72.png");
    EXPECT_EQ(one.appGridButtonUrl(), "http://127.0.0.1:9/cdn/buttons/button120.png");
    EXPECT_EQ(one.positionInGrid(), 3);
    EXPECT_TRUE(one.isFreeApp());
    EXPECT_TRUE(one.isApp2for1Disabled());
    EXPECT_FALSE(one.wasAppInstalledOnDevice());
    const auto& own = *first.appsGridItems()[0];
    EXPECT_EQ(own.positionInGrid(), -100);
    EXPECT_TRUE(own.giftIconEnabled());
    EXPECT_TRUE(own.isThisAppItem());
    // The reverse of an installed paid edition: with the paid one missing from the device, its
    // free edition is what the grid offers.
    EXPECT_TRUE(first.appsGridItems()[1]->isAppHidden()) << "paid edition of another app, not installed";
    EXPECT_FALSE(first.appsGridItems()[2]->isAppHidden()) << "its free edition";
    const auto& three = *grid->appsGridGroups()[1]->appsGridItems()[0];
    EXPECT_EQ(three.positionInGrid(), 5);
    // The price is held as a float, which cannot hold 0.99 exactly, hence the comparison with a
    // float's tolerance.
    EXPECT_FLOAT_EQ(three.price(), 0.99f);

    EXPECT_EQ(grid->reportingId(), "rep-42");
    EXPECT_EQ(grid->newsReportingId(), "news-rep-7");
    EXPECT_EQ(grid->newsReportingUrl(), "http://127.0.0.1:9/report");
    EXPECT_EQ(grid->newsZIPIndexSHA1(), "0123456789abcdef0123456789abcdef01234567");
    EXPECT_EQ(doc(grid->gaAttributes()), json::parse(R"({"ua":"none"})"));
    EXPECT_EQ(doc(grid->adAttributes())["iLTS"], "10");
    EXPECT_EQ(doc(grid->adProviderWeights()).size(), 1u);
    EXPECT_EQ(grid->adLoadTimeoutInterval(), 30);
    EXPECT_EQ(grid->adRefreshInterval(), 45);
    EXPECT_EQ(grid->adParallelRequests(), 2);
    EXPECT_EQ(grid->adParallelWaitTime(), 5);
    EXPECT_EQ(grid->adRichMediaTimespan(), 600);
    EXPECT_EQ(doc(grid->adProvidersList()), json::parse(R"(["HouseAds","NetA"])"));
    EXPECT_EQ(doc(grid->adRewardsProvidersList()), json::parse(R"(["NetB"])"));
    EXPECT_EQ(doc(grid->fullScreenAdProvidersList()), json::parse(R"(["NetC","NetA"])"));
    EXPECT_EQ(doc(grid->vastAdProvidersList()), json::parse(R"(["NetV"])"));
    EXPECT_EQ(doc(grid->userDataFromGrid()), json::parse(R"({"aGBY":"2001","aGG":"1"})"));
    EXPECT_EQ(grid->my_WAN_IP(), "203.0.113.7");
    EXPECT_EQ(grid->fullScreenAdsTimespan(), 300);
    EXPECT_EQ(grid->floaterAdTimespan(), 120);
    EXPECT_EQ(grid->floaterAd(), "float-1");
    EXPECT_EQ(grid->videoRollAdTimespan(), 90);
    EXPECT_EQ(grid->videoPreRollAd(), "pre-1");
    EXPECT_EQ(grid->videoPostRollAd(), "post-1");
    EXPECT_EQ(grid->clientCountryCode(), "SI");

    EXPECT_EQ(grid->htmlAppsGridUrl(), "http://grid.example/full.html") << "\"grid\" wins over \"gridHtmlUrl\"";
    EXPECT_EQ(doc(grid->htmlGridButtons()).size(), 2u);
    EXPECT_EQ(appsGridParseDefaults().stringForKey("lastGridRollTs"), "1798761600123");
    EXPECT_EQ(grid->updateUrl(), "http://apps.tabletstore.example/app/corvo/id222222");
    EXPECT_EQ(grid->updateAction(), "Update");
    EXPECT_EQ(grid->updateIcon(), "http://127.0.0.1:9/cdn/update.png");
    EXPECT_EQ(grid->updateTitle(), "A new Corvo is here");
    EXPECT_EQ(grid->privacyUpdateId(), "privacy-3");
    EXPECT_EQ(grid->privacyUpdateTitle(), "We changed our privacy policy");
    EXPECT_EQ(grid->privacyUpdateUrl(), "http://privacy.example/3");
    EXPECT_FALSE(grid->appCircleEnabled());
    EXPECT_FALSE(grid->tapJoyEnabled());
    EXPECT_EQ(grid->fbLikeLink(), "http://social.example/like");
    EXPECT_EQ(grid->aboutFBLink(), "http://social.example/fb");
    EXPECT_EQ(grid->aboutTWLink(), "http://social.example/tw");
    // The placeholders stay in the stored address. An item fills the first %@ with its store id
    // when the gift link is opened.
    EXPECT_EQ(grid->appStoreGiftUrl(), "http://apps.tabletstore.example/gift?id=%@&x=%s%n");
    EXPECT_EQ(grid->pushNotificationsURL(), "http://push.example/register");
    EXPECT_TRUE(grid->arePushNotificationsEnabled());
    // The texts come as named elements, and the parse turns them into one object with the
    // element's id as key.
    EXPECT_EQ(doc(grid->sharingPromoText()),
              json::parse(R"({"mail":{"subject":"Look at my parrot","body":"Corvo talks back"},
                              "twitter":{"text":"New text"}})"))
        << "a later element of the same name wins; a non-text id is skipped";
    EXPECT_EQ(grid->promoText(), "Get Corvo");
    EXPECT_EQ(grid->promoHTML(), "<b>Get Corvo</b>");
    EXPECT_TRUE(grid->firstInstall());
    EXPECT_EQ(grid->newsletterSubscribeBody(), "Subscribe to our news");
    EXPECT_EQ(grid->newsletterSubscribeSubject(), "News");
    EXPECT_EQ(grid->newsletterSubscribeToken(), "tok-1");
    EXPECT_EQ(grid->newsletterSubscribeEmail(), "parent@example.com");
    // The code is held as text, so a true arrives as the word; the word false is dropped, as the
    // test of wrong types shows.
    EXPECT_EQ(grid->newsletterSubscriptionCode(), "true");
    EXPECT_EQ(grid->inAppNewsAlertURL(), "http://video.example/promo.mp4");
    EXPECT_EQ(grid->inAppNewsAlertImpressionURL(), "http://video.example/imp");
    EXPECT_EQ(grid->inAppNewsAlertClickURL(), "http://video.example/click");
    EXPECT_EQ(grid->inAppNewsAlertText(), "Watch the promo");
    EXPECT_EQ(doc(grid->extendedAppAttributes()), json::parse(R"({"k":"v"})"));

    // Hand-overs of a fresh document.
    auto news = Y4News::sharedNews();
    ASSERT_TRUE(news->lastNewsData());
    // reportingId here is the news's own id, equal to newsReportingId above, and not the grid's
    // rep-42.
    EXPECT_EQ(*news->lastNewsData(),
              json::parse(R"({"id":"n-1","rp":"keep","reportingId":"news-rep-7","appSession":0})"));
    EXPECT_FALSE(grid->sendRewardedPushParam()) << "a fresh grid clears the rewarded-push parameter";
    // The analytics side asks through static calls with no grid in hand, and has to see what this
    // parse has just set.
    EXPECT_EQ(Y4AppsGridAnalyticsAccess::activeEventGroups(),
              (std::vector<std::string>{"session", "ads", "promo-news"}));
    EXPECT_EQ(Y4AppsGridAnalyticsAccess::eventManagerUrl(), "http://127.0.0.1:9/rest/data/1/events");
    EXPECT_EQ(Y4AppsGridAnalyticsAccess::reportingId(), "rep-42");
    EXPECT_EQ(Y4AppsGridAnalyticsAccess::clientCountryCode(), "SI");
    // One notice for the whole parse, carrying the full document under jsonDict.
    ASSERT_EQ(notices.list().size(), 1u);
    EXPECT_EQ(notices.list()[0].second["jsonDict"], json::parse(text));
}

TEST_F(Y4AppsGridTest, MinimalDocumentGivesTheDefaults) {
    auto grid = makeGrid();
    grid->updateAppsGridWithJSONStrIsCachedData(readData("minimal.json"), false);
    EXPECT_TRUE(grid->appsGridGroups().empty());
    // The list exists but is empty after a parse with no groups, so code that goes through the
    // items needs no special case for such a document.
    ASSERT_TRUE(grid->allGridItems());
    EXPECT_TRUE(grid->allGridItems()->empty());
    // For these two links the text 0 stands for none, while the gift address is simply absent.
    EXPECT_EQ(grid->fbLikeLink(), "0");
    EXPECT_EQ(grid->aboutFBLink(), "0");
    EXPECT_FALSE(grid->appStoreGiftUrl());
    // A false optional here means that no value was given, not that the flag is off.
    EXPECT_FALSE(grid->childModeAdsEnabled());
    EXPECT_FALSE(grid->adsAgeGateOptInEnabled());
    EXPECT_FALSE(grid->htmlGridButtons());
    EXPECT_FALSE(grid->activeEventGroups());
    EXPECT_EQ(doc(grid->sharingPromoText()), json::object());
    EXPECT_FALSE(grid->arePushNotificationsEnabled());
    EXPECT_FALSE(grid->my_WAN_IP());
    EXPECT_EQ(grid->getGroupCount(), 0);
    // The news side is called even without news: lastNewsData is set and holds JSON null, which
    // tells this case from one where no call was made.
    ASSERT_TRUE(Y4News::sharedNews()->lastNewsData());
    EXPECT_TRUE(Y4News::sharedNews()->lastNewsData()->is_null()) << "no news node: nothing handed on";
}

TEST_F(Y4AppsGridTest, WronglyTypedMembersCountAsAbsent) {
    auto grid = makeGrid();
    // Old values are put in first: a fresh document without a usable value has to remove them, not
    // leave a stale one behind.
    appsGridParseDefaults().setString("y4nsgts", "1999999999000");
    appsGridParseDefaults().setString("y4lggtssss", "old");
    appsGridParseDefaults().setString("lastGridRollTs", "old");
    grid->updateAppsGridWithJSONStrIsCachedData(readData("wrong_types.json"), false);

    EXPECT_FALSE(appsGridParseDefaults().objectForKey("y4nsgts"));
    EXPECT_FALSE(appsGridParseDefaults().objectForKey("y4lggtssss"));
    EXPECT_FALSE(appsGridParseDefaults().objectForKey("lastGridRollTs"));
    EXPECT_EQ(doc(grid->activeEventGroups()), json::parse(R"(["session"])")) << "a single value is a list of one";
    EXPECT_FALSE(grid->buttonShopUrl());
    EXPECT_FALSE(grid->eventManagerUrl());
    EXPECT_EQ(grid->videoGalleryMaxAge(), 0) << "numbers travel as text";
    EXPECT_FALSE(grid->hasNativePromoEnabled());
    EXPECT_FALSE(grid->asrEnabled());
    EXPECT_FALSE(grid->iPadRetinaIconsEnabled());
    EXPECT_FALSE(grid->childModeAdsEnabled());
    EXPECT_FALSE(grid->ageScreenEnabled());
    EXPECT_FALSE(grid->adsAgeGateOptInEnabled()) << "only \"true\" switches a flag on";

    ASSERT_EQ(grid->appsGridGroups().size(), 1u);
    const auto& items = grid->appsGridGroups()[0]->appsGridItems();
    ASSERT_EQ(items.size(), 1u) << "items without a usable id are skipped";
    const auto& item = *items[0];
    EXPECT_EQ(item.appId(), "42");
    EXPECT_EQ(item.appDeviceURL(), "42://");
    EXPECT_EQ(item.positionInGrid(), 12);
    EXPECT_FLOAT_EQ(item.price(), 1.5f);
    EXPECT_FALSE(item.title());
    EXPECT_FALSE(item.appStoreURL());
    EXPECT_FALSE(item.iconURL());
    // The member is there but of the wrong type, so it counts as present without giving an
    // address. The search for the grid button ends at this app's own item when it is in that
    // state.
    EXPECT_TRUE(item.hasAppGridButtonUrl());
    EXPECT_FALSE(item.appGridButtonUrl());
    EXPECT_FALSE(item.wasAppInstalledOnDevice());
    EXPECT_FALSE(item.isAppHidden());
    EXPECT_FALSE(item.appClassId());

    EXPECT_FALSE(grid->reportingId());
    EXPECT_FALSE(grid->gaAttributes());
    EXPECT_FALSE(grid->adAttributes());
    EXPECT_EQ(grid->adLoadTimeoutInterval(), 0) << "30 as a JSON number";
    // 45 gets through where 30 above did not: the text form is the one that is read.
    EXPECT_EQ(grid->adRefreshInterval(), 45);
    // Negative counts are passed through as they are, so whoever uses the value has to expect
    // them.
    EXPECT_EQ(grid->adParallelRequests(), -3);
    EXPECT_EQ(grid->adParallelWaitTime(), INT_MAX);
    EXPECT_EQ(doc(grid->adProvidersList()), json::parse(R"(["HouseAds"])"));
    EXPECT_FALSE(grid->userDataFromGrid());
    EXPECT_EQ(grid->my_WAN_IP(), "3232235777") << "taken whatever its type";
    EXPECT_FALSE(grid->htmlGridButtons());
    EXPECT_EQ(grid->htmlAppsGridUrl(), "http://grid.example/fallback.html");
    EXPECT_FALSE(grid->privacyUpdateId());
    EXPECT_EQ(grid->fbLikeLink(), "0");
    EXPECT_EQ(grid->aboutFBLink(), "0");
    EXPECT_FALSE(grid->appStoreGiftUrl());
    EXPECT_FALSE(grid->pushNotificationsURL());
    EXPECT_EQ(doc(grid->sharingPromoText()), json::parse(R"({"mail":{"subject":"Only element"}})"));
    EXPECT_FALSE(grid->firstInstall());
    EXPECT_FALSE(grid->newsletterSubscriptionCode()) << "\"false\" is not kept";
    EXPECT_TRUE(Y4News::sharedNews()->lastNewsData()->is_null());
}

TEST_F(Y4AppsGridTest, CachedParseLeavesTheFreshOnlyEffectsAlone) {
    auto grid = makeGrid();
    appsGridParseDefaults().setString("y4nsgts", "1999999999000");
    appsGridParseDefaults().setInteger("lastGridRollX", 2);
    grid->setSendRewardedPushParam(true);
    // The document has members whose fresh effects are watched, so the unchanged state shows that
    // the cached flag holds them back: nextGridTs 1 does not replace the stored time, and the news
    // are not handed on.
    grid->updateAppsGridWithJSONStrIsCachedData(R"({"nextGridTs":"1","gridHtmlUrl":"http://g/","news":{}})", true);
    EXPECT_EQ(appsGridParseDefaults().stringForKey("y4nsgts"), "1999999999000");
    EXPECT_EQ(appsGridParseDefaults().integerForKey("lastGridRollX"), 2) << "a cached parse keeps the roll position";
    EXPECT_EQ(Y4News::sharedNews()->processNewsDataCount(), 0);
    EXPECT_TRUE(grid->sendRewardedPushParam());
    EXPECT_FALSE(grid->htmlGridButtons());

    // Now fresh, and without nextGridTs: the stored time is removed rather than kept, the roll
    // position is cleared, and the news side is called once although there is no news member.
    grid->updateAppsGridWithJSONStrIsCachedData(R"({"gridHtmlUrl":"http://g/"})", false);
    EXPECT_FALSE(appsGridParseDefaults().objectForKey("lastGridRollX"));
    EXPECT_FALSE(appsGridParseDefaults().objectForKey("y4nsgts"));
    EXPECT_EQ(Y4News::sharedNews()->processNewsDataCount(), 1);
}

TEST_F(Y4AppsGridTest, TextThatIsNotADocumentEmptiesOnlyTheGroups) {
    auto grid = makeGrid();
    grid->updateAppsGridWithJSONStrIsCachedData(readData("full.json"), false);
    // Made after the first parse, so the list holds notices of the unreadable text alone, and
    // there are none.
    Notices notices;
    grid->updateAppsGridWithJSONStrIsCachedData("{\"promoText\": ", false);
    EXPECT_TRUE(grid->appsGridGroups().empty());
    EXPECT_EQ(grid->promoText(), "Get Corvo");
    // The flat list still has the five items of the last good document while the groups are empty,
    // so the two must not be assumed to agree after a failed parse.
    EXPECT_EQ(grid->allGridItems()->size(), 5u);
    EXPECT_TRUE(notices.list().empty());
}

TEST_F(Y4AppsGridTest, ChildModeAdsFlagHasThreeStates) {
    auto grid = makeGrid();
    grid->updateAppsGridWithJSONStrIsCachedData(R"({"cmads":"true","adsAgeGateOptIn":"true"})", true);
    EXPECT_EQ(grid->childModeAdsEnabled(), std::optional<bool>(true));
    // Each parse replaces the value of the one before: true, then false, then no value at all once
    // the document leaves the member out.
    grid->updateAppsGridWithJSONStrIsCachedData(R"({"cmads":"false","adsAgeGateOptIn":"false"})", true);
    EXPECT_EQ(grid->childModeAdsEnabled(), std::optional<bool>(false));
    EXPECT_FALSE(grid->adsAgeGateOptInEnabled());
    grid->updateAppsGridWithJSONStrIsCachedData("{}", true);
    EXPECT_EQ(grid->childModeAdsEnabled(), std::nullopt);
}

// --- Ad-provider lists

TEST_F(Y4AppsGridTest, ProviderListsComeFromTheNewerSource) {
    auto grid = makeGrid();
    // The grid file's age is the yardstick for the stored provider answer: the file is 600 seconds
    // old here.
    writeGridFile("{}", 600);
    appsGridParseDefaults().setObject("adProvidersList", pf::Plist(pf::PlistArray{pf::Plist("Stored")}));
    appsGridParseDefaults().setString("my_WAN_IP", "10.0.0.1");
    const std::string document = R"({"ad":{"adProvidersRefreshInMinutes":"30"},"adProviderPriority":["Grid"],
                                     "adRewardsProviders":["GridRewards"],"ip":"203.0.113.9"})";

    // Checked 60 seconds ago against a file 600 seconds old: the stored answer is newer and wins.
    // The choice is made list by list, so the rewards list, which has nothing stored, still comes
    // from the grid.
    appsGridParseDefaults().setDouble("lastCheckedAdProviders", pf::Date::now().secondsSinceReference - 60);
    grid->updateAppsGridWithJSONStrIsCachedData(document, true);
    EXPECT_EQ(doc(grid->adProvidersList()), json::parse(R"(["Stored"])")) << "answer newer than the grid file";
    EXPECT_EQ(doc(grid->adRewardsProvidersList()), json::parse(R"(["GridRewards"])")) << "nothing stored for it";
    EXPECT_EQ(grid->my_WAN_IP(), "10.0.0.1");

    // 6000 seconds is further back than the file's 600, so both the list and the address switch to
    // the document's.
    appsGridParseDefaults().setDouble("lastCheckedAdProviders", pf::Date::now().secondsSinceReference - 6000);
    grid->updateAppsGridWithJSONStrIsCachedData(document, true);
    EXPECT_EQ(doc(grid->adProvidersList()), json::parse(R"(["Grid"])")) << "answer older than the grid file";
    EXPECT_EQ(grid->my_WAN_IP(), "203.0.113.9");

    // Newer than the file once more, so the missing refresh minutes alone send the parse to the
    // grid's list.
    appsGridParseDefaults().setDouble("lastCheckedAdProviders", pf::Date::now().secondsSinceReference - 60);
    grid->updateAppsGridWithJSONStrIsCachedData(R"({"adProviderPriority":["Grid"]})", true);
    EXPECT_EQ(doc(grid->adProvidersList()), json::parse(R"(["Grid"])")) << "no refresh minutes: always the grid";
}

TEST_F(Y4AppsGridTest, ProviderListsRefreshAloneWhenTheGridAllowsIt) {
    m_backend.script({{200, R"({"adProviderPriority":["Fresh"],"uD":{"aGG":"2"},"ip":"198.51.100.1"})"}});
    auto grid = makeGrid();
    // Refresh after 1 minute against a grid file 120 seconds old: the lists are due, as 120 is
    // past 60.
    writeGridFile(R"({"ad":{"adProvidersRefreshInMinutes":"1"}})", 120);
    // The refresh minutes come from the parsed grid, so the file is loaded before the check.
    grid->updateAppsGridFromFile();
    int updates = 0;
    pf::NotificationCenter::defaultCenter().addObserver(this, Y4AppsGrid::kAdProvidersUpdatedNotification, nullptr,
                                                        [&updates](const pf::Notification&) { ++updates; });
    grid->updateGridItemsIfNeeded(); // the grid is not due, the lists are
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return updates == 1; }));
    pf::NotificationCenter::defaultCenter().removeObserver(this);

    const auto received = m_backend.received();
    // Exactly one request shows that the grid was not downloaded along with the lists.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].path, "/rest/ads/providers/v3/iPad/");
    EXPECT_TRUE(received[0].query.count("ut"));
    EXPECT_EQ(doc(grid->adProvidersList()), json::parse(R"(["Fresh"])"));
    // The answer names no rewards providers, so that list is absent and nothing is stored for it.
    EXPECT_FALSE(grid->adRewardsProvidersList());
    EXPECT_EQ(grid->my_WAN_IP(), "198.51.100.1");
    // The answer is also written to the defaults, where a later parse finds it and weighs it
    // against the grid file's age.
    EXPECT_EQ(appsGridParseDefaults().arrayForKey("adProvidersList")->size(), 1u);
    EXPECT_FALSE(appsGridParseDefaults().objectForKey("adRewardsProvidersList"));
    EXPECT_EQ(appsGridParseDefaults().stringForKey("my_WAN_IP"), "198.51.100.1");
    // The comparison is exact to a double's last digits, so it needs the clock to read the same
    // here as when the answer was stored.
    EXPECT_DOUBLE_EQ(appsGridParseDefaults().doubleForKey("lastCheckedAdProviders"),
                     pf::Date::now().secondsSinceReference);
}

} // namespace

// --- Addresses of pages and media

struct ShownUrlCase {
    const char* name;
    const char* url;
    // When true, the address reaches the grid unchanged, letter case included; otherwise the
    // property is absent.
    bool kept;
};

class Y4AppsGridShownUrlTest : public gridtest::GridTestBase, public ::testing::WithParamInterface<ShownUrlCase> {};

// A configuration names pages and media only on the web or in the app's own scheme: never a local file.
TEST_P(Y4AppsGridShownUrlTest, PageAndMediaAddressesAreWebOrTheAppsOwn) {
    const ShownUrlCase& c = GetParam();
    auto grid = makeGrid();
    // The one address goes into six members, each checked through its own getter: vGRUCS is the
    // child-safe redirect, promoVideoUrl the in-app news address, u in nUB the privacy update's
    // page. The local doc hides the helper of the same name in this test.
    json doc = {{"grid", {{"fullScreenNewsHtmlUrl", c.url}}},
                {"videoGalleryRedirectUrl", c.url},
                {"vGRUCS", c.url},
                {"videoGalleryHtmlUrl", c.url},
                {"promoVideoUrl", c.url},
                {"nUB", {{"id", "p1"}, {"u", c.url}}}};
    grid->updateAppsGridWithJSONStrIsCachedData(doc.dump(), false);
    const std::optional<std::string> expected = c.kept ? std::optional<std::string>(c.url) : std::nullopt;
    EXPECT_EQ(grid->htmlAppsGridUrl(), expected);
    EXPECT_EQ(grid->videoGalleryRedirectUrl(), expected);
    EXPECT_EQ(grid->videoGalleryRedirectUrlChildSafe(), expected);
    EXPECT_EQ(grid->videoGalleryHtmlUrl(), expected);
    EXPECT_EQ(grid->inAppNewsAlertURL(), expected);
    EXPECT_EQ(grid->privacyUpdateUrl(), expected);
}

INSTANTIATE_TEST_SUITE_P(Y4AppsGrid, Y4AppsGridShownUrlTest,
                         ::testing::Values(ShownUrlCase{"Http", "http://cdn.example/news/index.html", true},
                                           ShownUrlCase{"HttpsUpperCase", "HTTPS://cdn.example/n.html", true},
                                           ShownUrlCase{"AppsOwnScheme", "y4corvo://news/1", true},
                                           ShownUrlCase{"LocalFile", "file:///etc/passwd", false},
                                           ShownUrlCase{"LocalFileUpperCase", "FILE:/etc/passwd", false},
                                           ShownUrlCase{"Script", "javascript:alert(1)", false},
                                           ShownUrlCase{"Data", "data:text/html,<b>x</b>", false},
                                           ShownUrlCase{"AnotherAppsScheme", "y4friendone://x", false},
                                           ShownUrlCase{"PathAlone", "/etc/passwd", false},
                                           ShownUrlCase{"HttpWithoutHost", "http:/etc/passwd", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The cached grid is read under the bound its download had: a file the network's copy could never
// have been is not read at the launch.
TEST_F(Y4AppsGridTest, ACachedGridLargerThanADownloadIsNotRead) {
    // The limit is lowered so that a small file can pass it; it is shared by the whole process,
    // hence the reset at the end.
    Y4DownloadLimits::setLimitForTests(Y4DownloadKind::Configuration, {4096, 60});
    auto grid = makeGrid();
    const std::string text = R"({"ad":{"adProvidersRefreshInMinutes":"1"}})";
    writeGridFile(text, 120);
    // The same text is read while under the bound, so the refusal further down comes from size and
    // not from content.
    EXPECT_TRUE(grid->updateAppsGridFromFile());
    writeGridFile(corvo::test::paddedJsonPast(text, 4096), 120);
    EXPECT_FALSE(grid->updateAppsGridFromFile());
    Y4DownloadLimits::resetForTests();
}

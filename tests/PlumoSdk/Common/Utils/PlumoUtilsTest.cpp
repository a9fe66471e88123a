/*
 * Checks the SDK's general helpers: app ids, language and device facts, URL and text encoding,
 * JSON conversion, the development backend switch, keychain items, network state, link opening and
 * the clock. Most tests first set up the platform layer the helper reads, such as the preferred
 * languages, device facts, user defaults or reachability, and then compare the helper's answer.
 * The JSON depth tests share two builders that make the same nesting as text and as a value, so
 * reading and writing are held to one limit.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Platform/Core/Device.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Net/UrlOpener.h"
#include "Platform/Services/Keychain.h"
#include "Platform/UI/Application.h"
#include "PlumoSdk/Common/Utils/PlumoKeychainItemWrapper.h"
#include "PlumoSdk/Common/Utils/PlumoUtils.h"
#include "PlumoSdk/support/PlumoTestEnv.h"
#include "support/CaseName.h"

namespace {

class PlumoUtilsTest : public plumo::test::PlumoTestEnv {};

// Each inner list of types holds the schemes of one URL type, in the order they are written to the
// Info.plist.
struct SchemeCase {
    std::vector<std::vector<std::string>> types;
    std::string appId;
    std::string promoAppId;
};

class PlumoUtilsSchemeTest : public PlumoUtilsTest, public ::testing::WithParamInterface<SchemeCase> {};

TEST_P(PlumoUtilsSchemeTest, AppIdsComeFromTheFirstUrlTypeOnly) {
    // This identifier is what both ids fall back to when the first URL type has no fitting scheme.
    pf::Sandbox::setBundleIdentifier("com.example.host");
    writeInfoPlist(GetParam().types);
    EXPECT_EQ(PlumoUtils::getAppId(), GetParam().appId);
    EXPECT_EQ(PlumoUtils::getPromoAppId(), GetParam().promoAppId);
}

// In the second case "y4corvo" takes over the promo id only, and the app id stays "plumoabc". In
// the third both fitting schemes sit in the second URL type, so they are ignored and both ids are
// the bundle identifier.
INSTANTIATE_TEST_SUITE_P(
    Schemes, PlumoUtilsSchemeTest,
    ::testing::Values(SchemeCase{{{"fb123", "plumoabc"}}, "plumoabc", "plumoabc"},
                      SchemeCase{{{"y4corvo", "plumoabc"}}, "plumoabc", "y4corvo"},
                      SchemeCase{{{"fb123"}, {"plumoabc", "y4other"}}, "com.example.host", "com.example.host"},
                      SchemeCase{{}, "com.example.host", "com.example.host"}),
    [](const auto& info) {
        const auto& p = info.param;
        return corvo::test::caseName(info.index, p.appId, p.promoAppId);
    });

TEST_F(PlumoUtilsTest, LanguageCodeIsTheFirstPreferredLanguageCutToTwoCharacters) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"pt-BR", "en"}, "pt"}, {{"en"}, "en"}, {{"zh-Hans"}, "zh"}, {{"de-DE"}, "de"}};
    for (const auto& [languages, code] : cases) {
        pf::Locale::setPreferredLanguages(languages);
        EXPECT_EQ(PlumoUtils::getLanguageCode(), code) << languages.front();
    }
    // Both tags below cut down to "zh", so telling simplified Chinese apart needs the script part
    // that getLanguageCode() drops.
    pf::Locale::setPreferredLanguages({"zh-Hans-CN"});
    EXPECT_TRUE(PlumoUtils::isZhSimple());
    pf::Locale::setPreferredLanguages({"zh-Hant"});
    EXPECT_FALSE(PlumoUtils::isZhSimple());
}

TEST_F(PlumoUtilsTest, DeviceFactsAndVersionGates) {
    // Starts from the current facts so that only the fields under test change.
    auto facts = pf::Device::current();
    facts.machine = "iPad4,1";
    facts.systemVersion = "8.4";
    pf::Device::setFacts(facts);
    // The model is put in lower case and its comma becomes a dot.
    EXPECT_EQ(PlumoUtils::deviceModel(), "ipad4.1");
    EXPECT_EQ(PlumoUtils::getPlatform(), "IPAD");
    EXPECT_TRUE(PlumoUtils::isCanOpenUrlSupported());
    EXPECT_TRUE(PlumoUtils::isUserNotificationsSupported());
    EXPECT_FALSE(PlumoUtils::isVendorIdSupported());
    // The gates do not all open with newer systems: from 8.4 to 10.0 the URL check goes off while
    // the vendor id comes on.
    facts.systemVersion = "10.0";
    facts.isPad = false;
    pf::Device::setFacts(facts);
    EXPECT_FALSE(PlumoUtils::isCanOpenUrlSupported());
    EXPECT_TRUE(PlumoUtils::isVendorIdSupported());
    // The machine is still "iPad4,1" here, so the platform name follows isPad and not the model.
    EXPECT_EQ(PlumoUtils::getPlatform(), "IPHONE");
}

TEST_F(PlumoUtilsTest, CorrectHttpUrlReplacesOnlyTheLowerCasePrefix) {
    // The second "http:" inside the query stays, since only the start of the text is replaced.
    EXPECT_EQ(PlumoUtils::correctHttpUrl(std::string("http://a.example/x?y=http:")), "https://a.example/x?y=http:");
    EXPECT_EQ(PlumoUtils::correctHttpUrl(std::string("HTTP://a.example/")), "HTTP://a.example/");
    EXPECT_EQ(PlumoUtils::correctHttpUrl(std::string("https://a.example/")), "https://a.example/");
    EXPECT_FALSE(PlumoUtils::correctHttpUrl(std::optional<std::string>()).has_value());
}

TEST_F(PlumoUtilsTest, HashesAndWebSafeBase64) {
    EXPECT_EQ(PlumoUtils::encodeToSha1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // 0xFB 0xFF encodes to "+/8=" in the standard alphabet.
    EXPECT_EQ(PlumoUtils::encodeToBase64("\xfb\xff"), "-_8");
    // The web-safe form also drops the "=" padding, so the decoder has to accept three characters
    // where the standard form has four.
    EXPECT_EQ(PlumoUtils::decodeFromBase64("-_8"), std::string("\xfb\xff"));
    EXPECT_FALSE(PlumoUtils::decodeFromBase64("***").has_value());
}

TEST_F(PlumoUtilsTest, JsonConversionsReportErrors) {
    std::optional<pf::Error> error;
    EXPECT_FALSE(PlumoUtils::convertStringToJson("{\"a\":", error).has_value());
    ASSERT_TRUE(error.has_value());
    // Cleared by hand, so that the last check of error can only see a failure of the writing
    // calls.
    error.reset();
    EXPECT_EQ(PlumoUtils::convertJsonToString(nlohmann::json{{"a", 1}}, error), "{\"a\":1}");
    // The byte 0xFF is not valid UTF-8, so this string value cannot be written as JSON.
    EXPECT_FALSE(PlumoUtils::convertJsonToString(nlohmann::json("\xff"), error).has_value());
    EXPECT_TRUE(error.has_value());
    const nlohmann::json dict = {{"list", {1, 2}}, {"one", "x"}};
    EXPECT_EQ(*PlumoUtils::getArrayFromJSONDict(dict, "list"), nlohmann::json({1, 2}));
    // A single value comes back wrapped in an array of one, so a caller can loop over both forms;
    // only a missing key gives no value.
    EXPECT_EQ(*PlumoUtils::getArrayFromJSONDict(dict, "one"), nlohmann::json({"x"}));
    EXPECT_FALSE(PlumoUtils::getArrayFromJSONDict(dict, "none").has_value());
}

// Gives the text of nested empty arrays: 3 levels make "[[[]]]".
std::string plumoUtilsTestNestedText(int levels) {
    return std::string(std::size_t(levels), '[') + std::string(std::size_t(levels), ']');
}

// Builds the same nesting as a value, from the inside out and without recursion: it starts with
// the innermost empty array and wraps it levels - 1 times. For 3 levels the loop runs twice and
// gives [[[]]]. A count below 1 still gives one empty array, unlike the text builder.
nlohmann::json plumoUtilsTestNestedValue(int levels) {
    nlohmann::json value = nlohmann::json::array();
    for (int i = 1; i < levels; ++i) {
        nlohmann::json outer = nlohmann::json::array();
        // Moved and not copied, since a copy at each step would walk through the whole nest built
        // so far.
        outer.push_back(std::move(value));
        value = std::move(outer);
    }
    return value;
}

// One nesting depth and whether it is accepted, the same answer for reading and writing. The name
// becomes part of the test's name, so it must be unique and hold only characters GoogleTest allows
// there.
struct PlumoUtilsDepthCase {
    const char* name;
    int levels;
    bool accepted;
};

class PlumoUtilsDepthTest : public PlumoUtilsTest, public ::testing::WithParamInterface<PlumoUtilsDepthCase> {};

// Reading and writing both recurse per level: past the limit nothing recursive runs, and the
// refusal is an error like any malformed text.
TEST_P(PlumoUtilsDepthTest, NestingPastTheLimitIsRefusedBothWays) {
    const auto& c = GetParam();
    std::optional<pf::Error> error;
    const auto read = PlumoUtils::convertStringToJson(plumoUtilsTestNestedText(c.levels), error);
    EXPECT_EQ(read.has_value(), c.accepted);
    EXPECT_EQ(error.has_value(), !c.accepted);
    if (error) {
        EXPECT_NE(error->message.find("nested deeper than 100 levels"), std::string::npos) << error->message;
    }

    // An error left from the read would otherwise be taken for one from the write.
    error.reset();
    const auto value = plumoUtilsTestNestedValue(c.levels);
    // The depth count itself meets the value of 100000 levels, so it has to get through that
    // without running out of stack.
    EXPECT_EQ(PlumoUtils::jsonDepth(value) <= PlumoUtils::kMaxJsonDepth, c.accepted);
    const auto written = PlumoUtils::convertJsonToString(value, error);
    EXPECT_EQ(written.has_value(), c.accepted);
    EXPECT_EQ(error.has_value(), !c.accepted);
    if (written) {
        EXPECT_EQ(*written, plumoUtilsTestNestedText(c.levels));
    }
}

// 100 levels is the last depth accepted and 101 the first refused; the third case is far beyond
// what a walk with one call per level could be expected to survive.
INSTANTIATE_TEST_SUITE_P(Cases, PlumoUtilsDepthTest,
                         ::testing::Values(PlumoUtilsDepthCase{"AtTheLimit", 100, true},
                                           PlumoUtilsDepthCase{"OnePast", 101, false},
                                           PlumoUtilsDepthCase{"AHundredThousand", 100000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlumoUtilsTest, BracketsInsideStringsDoNotCountAsNesting) {
    std::optional<pf::Error> error;
    // Inside one JSON string stand 500 opening brackets, which would break the limit of 100 if
    // they counted. The escaped quote after them does not end the string, so the brace that
    // follows is text too.
    const std::string deepText = "\"" + plumoUtilsTestNestedText(500) + "\\\"{\"";
    const auto read = PlumoUtils::convertStringToJson("{\"a\":[" + deepText + "]}", error);
    ASSERT_TRUE(read.has_value()) << error->message;
    // The two levels are the outer object and the array in it; the string adds none.
    EXPECT_EQ(PlumoUtils::jsonDepth(*read), 2);
}

TEST_F(PlumoUtilsTest, DevelopmentBackendSwitchAndBaseUrlChoice) {
    auto& defaults = pf::UserDefaults::standard();
    // An empty stored name counts as switched off, so the production URL is chosen below.
    defaults.setString("plumo_dgaeeee", "");
    EXPECT_FALSE(PlumoUtils::isDevBackendEnabled());
    EXPECT_EQ(PlumoUtils::getBackendUrl("https://default", "https://prod", true, true), "https://prod");

    defaults.setString("plumo_dgaeeee", "dev");
    EXPECT_TRUE(PlumoUtils::isDevBackendEnabled());
    // The test sets only the first key; the publisher URL under this one is a side effect of the
    // SDK calls made here.
    EXPECT_EQ(defaults.stringForKey("plumo_dgaeeeePub"), PlumoUtils::devPublisherUrlForInstance("dev"));
    // With the switch on, both URLs passed in are ignored and the two flags pick the instance's
    // address: both true gives the event URL, both false the advertiser URL.
    EXPECT_EQ(PlumoUtils::getBackendUrl("https://default", "https://prod", true, true),
              PlumoUtils::devEventUrlForInstance("dev"));
    EXPECT_EQ(PlumoUtils::getBackendUrl("https://default", "https://prod", false, false),
              PlumoUtils::devAdvertiserUrlForInstance("dev"));
}

TEST_F(PlumoUtilsTest, KeychainItemsRoundTripInTheSharedGroupReadableByTheOwnerOnly) {
    EXPECT_EQ(PlumoUtils::getKeychainBaseID(), "");
    EXPECT_TRUE(PlumoUtils::setKeychainBaseID("BASE-1"));
    EXPECT_TRUE(PlumoUtils::setKeychainConnections("{\"a\":1}"));
    EXPECT_EQ(PlumoUtils::getKeychainBaseID(), "BASE-1");
    EXPECT_EQ(PlumoUtils::getKeychainConnections(), "{\"a\":1}");
    // A second write replaces the stored item instead of failing because it already exists.
    EXPECT_TRUE(PlumoUtils::setKeychainBaseID("BASE-2"));
    EXPECT_EQ(PlumoUtils::getKeychainBaseID(), "BASE-2");

    const std::string path =
        pf::Keychain::itemPath(PlumoUtils::getKeychainAccessGroup(), PlumoUtils::getKeychainServiceId(), "plumoBase");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The wrapper's item data: any attribute is written through, an equal value writes nothing, a
// reset deletes the stored item, and a stored value that is not text reads as no item.
TEST_F(PlumoUtilsTest, KeychainWrapperItemDataAndItsKeychainForm) {
    using W = PlumoKeychainItemWrapper;
    const std::string group = PlumoUtils::getKeychainAccessGroup();
    const std::string path = pf::Keychain::itemPath(group, PlumoUtils::getKeychainServiceId(), "plumoTestItem");
    {
        // The block ends this wrapper's life before the next one is made, so what the second one
        // reads must come from the keychain.
        W w("plumoTestItem", std::nullopt);
        EXPECT_EQ(w.getStringData(), "") << "a missing item reads as the empty text";
        EXPECT_EQ(w.objectForKey(W::kSecAttrAccount), "plumoTestItem");
        // A null value is refused and reported as false.
        EXPECT_FALSE(w.setObjectForKey(nullptr, W::kSecAttrLabel));
        EXPECT_TRUE(w.setObjectForKey("a label", W::kSecAttrLabel));
        EXPECT_TRUE(w.setStringData(std::string("v1")));
    }
    // Finds the item although the first wrapper was given no group, so leaving the group out means
    // the shared access group.
    W again("plumoTestItem", group);
    EXPECT_EQ(again.objectForKey(W::kSecAttrLabel), "a label");
    EXPECT_EQ(again.getStringData(), "v1");
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    // Success is reported even though nothing is written, so the result does not tell whether the
    // file changed.
    EXPECT_TRUE(again.setStringData(std::string("v1")));
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // A write replaces the file (a new inode) or changes its times; the inode tells even where a coarse
    // file clock would give the same time.
    EXPECT_EQ(before.st_ino, after.st_ino) << "an equal value is not written";
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec) << "an equal value is not written";
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec) << "an equal value is not written";

    const pf::KeychainItem item = W::dictionaryToSecItemFormat(again.keychainItemData());
    EXPECT_EQ(std::string(item.data.begin(), item.data.end()), "v1");
    EXPECT_EQ(item.label, "a label");
    // Goes the other way: the query names the group, service and account, and the stored item's
    // text comes back under kSecValueData.
    const auto back = W::secItemFormatToDictionary(
        {{W::kSecAttrAccessGroup, group}, {W::kSecAttrService, item.service}, {W::kSecAttrAccount, "plumoTestItem"}});
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)[W::kSecValueData], "v1");

    // A copy of the item keeps its label and other fields, so only the data differs from what
    // could be read before.
    pf::KeychainItem binary = item;
    binary.data = {0xff, 0xfe};
    // Goes straight to the keychain instead of through the wrapper, to store bytes that are not
    // valid UTF-8.
    ASSERT_EQ(pf::Keychain::update(group, item.service, "plumoTestItem", binary), pf::KeychainStatus::Success);
    EXPECT_FALSE(W::secItemFormatToDictionary(
        {{W::kSecAttrAccessGroup, group}, {W::kSecAttrService, item.service}, {W::kSecAttrAccount, "plumoTestItem"}}));

    again.resetKeychainItem();
    EXPECT_EQ(again.getStringData(), "");
    EXPECT_NE(::stat(path.c_str(), &after), 0) << "the reset deletes the stored item";
}

TEST_F(PlumoUtilsTest, NetworkStateFollowsReachability) {
    // A mobile connection counts as online but not as broadband and has the value 1; no connection
    // gives 0.
    pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWWAN);
    EXPECT_TRUE(PlumoUtils::isOnline());
    EXPECT_FALSE(PlumoUtils::isBroadbandNetwork());
    EXPECT_EQ(PlumoUtils::networkValue(), 1);
    pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
    EXPECT_FALSE(PlumoUtils::isOnline());
    EXPECT_EQ(PlumoUtils::networkValue(), 0);
}

// On a desktop an offer's store page reaches the user's browser (the opener's handler stands in for
// it); an app of the family is only asked for through its scheme.
TEST_F(PlumoUtilsTest, OpenUrlHandsWebPagesToTheDesktopOpener) {
    std::vector<std::string> handed;
    pf::UrlOpener::setHandler([&](const std::string& url) {
        handed.push_back(url);
        return true;
    });
    pf::Application::shared().setOpensLinksOnDesktop(true);
    // The scheme has to be registered for the second URL below to count as an app that can be
    // opened.
    pf::Application::shared().registerURLScheme("plumodrum");
    EXPECT_TRUE(PlumoUtils::openUrl("https://store.example/app/plumodrum"));
    EXPECT_TRUE(PlumoUtils::openUrl("plumodrum://start"));
    // Both calls succeeded, but only the web page went to the handler; the app's own scheme never
    // got there.
    EXPECT_EQ(handed, (std::vector<std::string>{"https://store.example/app/plumodrum"}));
    // The handler refers to a local list, so it must be removed before the test ends; the
    // application setting is shared and is put back as well.
    pf::UrlOpener::setHandler({});
    pf::Application::shared().setOpensLinksOnDesktop(false);
}

TEST_F(PlumoUtilsTest, CurrentTimeMillisFollowsTheRunLoopClock) {
    const auto before = PlumoUtils::currentTimeMillis();
    runFor(1.5);
    // The match is exact because the time follows the run loop's clock; a wall clock would add the
    // test's own running time.
    EXPECT_EQ(PlumoUtils::currentTimeMillis() - before, 1500);
}

} // namespace

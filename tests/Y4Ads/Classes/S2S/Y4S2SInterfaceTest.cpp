/*
 * Tests the native side of the bridge that ad template pages talk to, without a real web engine.
 * Some tests call its operations directly and compare the answers; others load a page into a
 * recording web view, let time pass and read what the delegate was told. Answers come from shared
 * state such as user defaults, the gallery settings, the documents folder and the bundle path,
 * which the tests change between calls. The fixture joins a fresh bridge to a recorder, whose list
 * of calls shows the order of events.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>

#include <nlohmann/json.hpp>

#include "../Mediation/AdsTestEnv.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/PropertyList.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Services/DeviceIdentifiers.h"
#include "S2SRecorders.h"
#include "S2STestSupport.h"
#include "Y4Ads/Classes/S2S/Y4S2SInterface.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"
#include "Y4Marketing/Classes/VideoGallery/Y4MediaGalleryHelper.h"
#include "support/CaseName.h"
#include "support/RecordingWebView.h"
#include "support/SlowBuild.h"

namespace {

using corvo::test::BridgeRecorder;

class Y4S2SInterfaceTest : public corvo::test::AdsTestEnv {
protected:
    // The environment is set up first, and leftover request state is cleared before the bridge
    // exists, so a request from an earlier test cannot mix with this one's.
    void SetUp() override {
        AdsTestEnv::SetUp();
        Y4AsyncHttpRequest::resetForTests();
        recorder = std::make_shared<BridgeRecorder>();
        bridge = std::make_shared<Y4S2SInterface>();
        bridge->setDelegate(recorder);
    }
    // The bridge goes first, while the request layer and the environment it works with are still
    // in place.
    void TearDown() override {
        bridge.reset();
        Y4AsyncHttpRequest::resetForTests();
        AdsTestEnv::TearDown();
    }
    // Replaces the whole cached gallery file, so a setting written by an earlier call is gone
    // unless it is passed again.
    static void writeGallerySettings(const nlohmann::json& settings) {
        const std::string path = Y4MediaGalleryHelper::getCachedGalleryJSON();
        pf::createDirectories(pf::deletingLastPathComponent(path));
        pf::writeFileAtomically(path, nlohmann::json{{"settings", settings}}.dump());
    }
    std::shared_ptr<BridgeRecorder> recorder;
    std::shared_ptr<Y4S2SInterface> bridge;
};

TEST_F(Y4S2SInterfaceTest, EnvironmentAnswers) {
    EXPECT_EQ(Y4S2SInterface::getVersion(), "16");
    // There are three answers, not two: until child mode has been set either way, the text is
    // "(null)".
    EXPECT_EQ(Y4S2SInterface::isCoppaCompliant(), "(null)");
    m_grid->setChildModeAdsEnabled(true);
    EXPECT_EQ(Y4S2SInterface::isCoppaCompliant(), "1");
    m_grid->setChildModeAdsEnabled(false);
    EXPECT_EQ(Y4S2SInterface::isCoppaCompliant(), "0");

    EXPECT_EQ(Y4S2SInterface::getBuildInfoWithParam(std::nullopt, "MODEL"), pf::Device::current().machine);
    EXPECT_NE(Y4S2SInterface::getBuildInfoWithParam(std::nullopt, "MODEL"), pf::Device::current().model);
    EXPECT_EQ(Y4S2SInterface::getBuildInfoWithParam(std::nullopt, "RELEASE"), pf::Device::current().systemVersion);
    EXPECT_EQ(Y4S2SInterface::getBuildInfoWithParam(std::nullopt, "SERIAL"), "");
    EXPECT_EQ(Y4S2SInterface::getBuildInfoWithParam(std::nullopt, "MANUFACTURER"), "Apple");

    // With no gallery file written yet the answer is 30; the value is looked up again on the next
    // call, so the new setting shows at once.
    EXPECT_EQ(Y4S2SInterface::getMaxDuration(), "30");
    writeGallerySettings({{"maxAdDurationSeconds", 45}});
    EXPECT_EQ(Y4S2SInterface::getMaxDuration(), "45");

    // Fractions are cut off, not rounded: 728.9 gives "728".
    bridge->setAdRect({0, 0, 728.9, 90.2});
    EXPECT_EQ(bridge->adWidth(), "728");
    EXPECT_EQ(bridge->adHeight(), "90");
    EXPECT_EQ(Y4S2SInterface::screenWidth(), "768");
    // Width and height are formatted differently, one as a whole number and one with six decimals.
    // Both texts are what a caller gets, so a change to either shows here.
    EXPECT_EQ(Y4S2SInterface::screenHeight(), "1024.000000");
    EXPECT_EQ(Y4S2SInterface::getConnTypeName(), "WIFI");

    EXPECT_EQ(Y4S2SInterface::SHA1("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    // A space becomes %20 and not a plus sign, the marks !*'() are escaped too, and ~ stays. The
    // letter é is two bytes in UTF-8 and so gives two escapes, %C3%A9.
    EXPECT_EQ(Y4S2SInterface::urlEncode("a b!*'();:@&=+$,/?%#[]\"é~"),
              "a%20b%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%22%C3%A9~");
    EXPECT_EQ(Y4S2SInterface::urlEncodeUsingEncoding("é &", Y4S2SInterface::kUTF8Encoding), "%C3%A9%20%26");
    EXPECT_EQ(Y4S2SInterface::urlEncodeUsingEncoding("a b", Y4S2SInterface::kASCIIEncoding), "a%20b");
    // The letter has no ASCII form, so there is no answer at all rather than a text with the
    // letter left out.
    EXPECT_EQ(Y4S2SInterface::urlEncodeUsingEncoding("é", Y4S2SInterface::kASCIIEncoding), std::nullopt);
    EXPECT_EQ(Y4S2SInterface::urlEncodeUsingEncoding("a", 99), std::nullopt) << "an encoding it does not know";
    EXPECT_EQ(Y4S2SInterface::decodeBase64("aMOpbGxv"), "héllo");
    EXPECT_EQ(Y4S2SInterface::decodeBase64("//79"), std::nullopt); // not UTF-8

    // The fixed test answer: a VAST document with one MP4 media file, in Base64 under "vast".
    auto answer = nlohmann::json::parse(Y4S2SInterface::loadFromResource());
    auto vast = Y4S2SInterface::decodeBase64(answer.at("vast").get<std::string>());
    ASSERT_TRUE(vast);
    EXPECT_NE(vast->find("<VAST version=\"2.0\">"), std::string::npos);
    EXPECT_NE(vast->find("type=\"video/mp4\""), std::string::npos);
}

TEST_F(Y4S2SInterfaceTest, TheDeviceIdIsGivenOnlyWhenTrackingIsAllowed) {
    // The identifier is set in lower case and must come back in upper case.
    pf::DeviceIdentifiers::setAdvertising(true, "6d1f0c2a-0b7e-4b55-9a57-3c1e2f4a5b6c", true);
    const std::string upper = "6D1F0C2A-0B7E-4B55-9A57-3C1E2F4A5B6C";
    EXPECT_EQ(Y4S2SInterface::canTrackUser(), "true");
    EXPECT_EQ(Y4S2SInterface::getDeviceID(), upper);
    // The app's own switch wins although the device still allows tracking. The refusal is an empty
    // text, not "false".
    pf::UserDefaults::standard().setBool("y4adtrackingdisabled", true);
    EXPECT_EQ(Y4S2SInterface::canTrackUser(), "");
    EXPECT_EQ(Y4S2SInterface::getDeviceID(), "");
    // The app's switch is put back first, so that only the device's refusal is left to hold the
    // identifier back.
    pf::UserDefaults::standard().setBool("y4adtrackingdisabled", false);
    pf::DeviceIdentifiers::setAdvertising(true, "6d1f0c2a-0b7e-4b55-9a57-3c1e2f4a5b6c", false);
    EXPECT_EQ(Y4S2SInterface::getDeviceID(), "");
}

TEST_F(Y4S2SInterfaceTest, PagesReadOnlyConsentPrefsAndPlainJsonFilesOfTheDocumentsFolder) {
    auto& defaults = pf::UserDefaults::standard();
    defaults.setString("IABConsent_ConsentString", "BOE");
    // This preference does exist, so the missing answer below is a refusal. To the caller it looks
    // the same as a preference that was never set.
    defaults.setString("y4_secret_state", "x");
    EXPECT_EQ(Y4S2SInterface::getPref("IABConsent_ConsentString"), "BOE");
    EXPECT_EQ(Y4S2SInterface::getPref("y4_secret_state"), std::nullopt);
    EXPECT_EQ(Y4S2SInterface::getPref("IABUSPrivacy_String"), std::nullopt);

    const std::string docs = pf::Sandbox::documentsPath();
    pf::createDirectories(pf::joinPath(docs, "sub"));
    pf::writeFileAtomically(pf::joinPath(docs, "ads.json"), std::string("{\"a\":1}"));
    pf::writeFileAtomically(pf::joinPath(docs, "sub/in.json"), std::string("{}"));
    pf::writeFileAtomically(pf::joinPath(pf::Sandbox::libraryPath(), "out.json"), std::string("{}"));
    // The app's own configuration, and what is not JSON, stay the app's.
    pf::writeFileAtomically(pf::joinPath(docs, "Grid2.json"), std::string("{\"ad\":{\"secret\":1}}"));
    pf::writeFileAtomically(pf::joinPath(docs, "notes.txt"), std::string("{}"));
    pf::writeFileAtomically(pf::joinPath(docs, ".hidden.json"), std::string("{}"));
    EXPECT_EQ(Y4S2SInterface::getJSONData("ads.json"), "{\"a\":1}");
    // Several of these files were really written above, so they are refused by the rule on names
    // and not for being absent. The rest cover an empty name, the parent folder, a folder, a
    // missing file and the configuration's name in other letter case.
    for (const char* name : {"sub/in.json", "../Library/out.json", "..", "", "missing.json", "sub", "Grid2.json",
                             "grid2.JSON", "notes.txt", ".hidden.json"})
        EXPECT_EQ(Y4S2SInterface::getJSONData(name), std::nullopt) << name;

    // The page is given the same, and nothing else.
    const auto facts = bridge->pageFacts();
    // Only what is set and allowed appears; a file's content is passed on as text, not as parsed
    // JSON.
    EXPECT_EQ(facts["prefs"], (nlohmann::json{{"IABConsent_ConsentString", "BOE"}}));
    EXPECT_EQ(facts["json"], (nlohmann::json{{"ads.json", "{\"a\":1}"}}));
}

// The agent names the app's version as the bundle's information file gives it.
TEST_F(Y4S2SInterfaceTest, TheUserAgentGivesTheBuildVersionWhenItDiffers) {
    // The bundle path is shared by the whole process, so it is remembered here and put back at the
    // end.
    const std::string previous = pf::Sandbox::bundlePath();
    const std::string bundle = pf::joinPath(home(), "versioned-bundle");
    pf::createDirectories(bundle);
    pf::Sandbox::setBundlePath(bundle);
    // When the two versions differ both are given, as in "2.1 rv:215"; when they are equal, or
    // only one is there, a single one stands alone.
    const struct {
        nlohmann::json info;
        std::string version;
    } cases[] = {
        {{{"CFBundleShortVersionString", "2.1"}, {"CFBundleVersion", "215"}}, "2.1 rv:215"},
        {{{"CFBundleShortVersionString", "2.10"}, {"CFBundleVersion", "2.10"}}, "2.10"}, // another size: a new read
        {{{"CFBundleVersion", "215"}}, "215"},
        {{{"CFBundleShortVersionString", "2.1"}}, "2.1"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(pf::PropertyList::writeFile(pf::joinPath(bundle, "Info.plist"), pf::Plist::fromJson(c.info)));
        const auto agent = Y4S2SInterface::getDefaultUserAgentString();
        ASSERT_TRUE(agent);
        // rfind with start position 0 can match only at the beginning, so this asks whether the
        // agent starts with the name and version.
        EXPECT_EQ(agent->rfind(pf::Sandbox::bundleDisplayName() + " " + c.version + " (", 0), 0u)
            << c.info.dump() << " gave " << *agent;
    }
    pf::Sandbox::setBundlePath(previous);
}

// The documents folder is scanned before every script step: a file is read again only once it changed.
TEST_F(Y4S2SInterfaceTest, AJsonFileIsReadAgainOnlyOnceItChanged) {
    namespace fs = std::filesystem;
    const std::string path = pf::joinPath(pf::Sandbox::documentsPath(), "ads.json");
    // Asks for the facts anew on each call, so every check below makes its own scan of the folder.
    const auto json = [] { return Y4S2SInterface::freshFacts()["json"]; };
    ASSERT_TRUE(pf::writeFileAtomically(path, std::string("{\"a\":1}")));
    EXPECT_EQ(json(), (nlohmann::json{{"ads.json", "{\"a\":1}"}}));

    // The same file, size and time: what was read stands (the new bytes are not looked at).
    const auto written = fs::last_write_time(path);
    const std::string same = "{\"a\":2}";
    // Writing in place keeps the same file, both texts are seven bytes long, and the time is set
    // back next. Nothing the scan can compare has changed.
    ASSERT_TRUE(pf::writeFileInPlace(path, same.data(), same.size()));
    fs::last_write_time(path, written);
    EXPECT_EQ(json(), (nlohmann::json{{"ads.json", "{\"a\":1}"}}));

    // A new time, a new size or a replaced file is read again.
    fs::last_write_time(path, written + std::chrono::seconds(1));
    // The bytes are those written before; the time moved by one second is what makes them visible.
    EXPECT_EQ(json(), (nlohmann::json{{"ads.json", same}}));
    const std::string longer = "{\"a\":22}";
    ASSERT_TRUE(pf::writeFileInPlace(path, longer.data(), longer.size()));
    // The time is set to the value of the last read, so only the size, now eight bytes instead of
    // seven, tells the files apart.
    fs::last_write_time(path, written + std::chrono::seconds(1));
    EXPECT_EQ(json(), (nlohmann::json{{"ads.json", longer}}));
    ASSERT_TRUE(pf::writeFileAtomically(path, std::string("{\"a\":3}")));
    fs::last_write_time(path, written + std::chrono::seconds(1));
    EXPECT_EQ(json(), (nlohmann::json{{"ads.json", "{\"a\":3}"}}));
    // A removed file must leave the answer too, so what was read earlier is not handed out for it.
    fs::remove(path);
    EXPECT_EQ(json(), nlohmann::json::object());
}

struct HeaderCase {
    std::optional<std::string> text;
    std::map<std::string, std::string> headers;
    // GoogleTest finds this by argument lookup and uses it to show a failing case as its text.
    friend void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.text.value_or("(none)"); }
};
class Y4S2SInterfaceHeaderTest : public ::testing::TestWithParam<HeaderCase> {};
TEST_P(Y4S2SInterfaceHeaderTest, PairsNamesAndValuesAndDropsAnOddLastPiece) {
    EXPECT_EQ(Y4S2SInterface::constructHeaders(GetParam().text), GetParam().headers);
}
// The comma at the end matters: "X-A,1,X-B" has three pieces and loses X-B, while "X-A,1,X-B," has
// four, the last one empty, and keeps X-B with an empty value.
INSTANTIATE_TEST_SUITE_P(
    Y4S2SInterface, Y4S2SInterfaceHeaderTest,
    ::testing::Values(HeaderCase{std::nullopt, {}}, HeaderCase{"X-A", {}}, HeaderCase{"X-A,1,X-B", {{"X-A", "1"}}},
                      HeaderCase{"X-A,1,X-B,", {{"X-A", "1"}, {"X-B", ""}}},
                      HeaderCase{"Content-Type,text/plain,X-C,3", {{"Content-Type", "text/plain"}, {"X-C", "3"}}}),
    [](const auto& info) { return corvo::test::caseName(info.index, info.param.text.value_or("none")); });

TEST_F(Y4S2SInterfaceTest, ASilentPageFailsAfterItsTimeOutAndLosesItsWebView) {
    // Must be in place before the bridge loads a page. The page then counts as loaded only when
    // the test calls finish(), which lets the two waiting times be tested apart.
    corvo::test::RecordingWebView::Install views;
    bridge->loadHTMLContent("<p>silent</p>");
    ASSERT_TRUE(bridge->jsWebView());
    EXPECT_EQ(views.last()->lastHtml, "<p>silent</p>");
    EXPECT_EQ(views.last()->userScripts.size(), 1u);
    // The time before the page has loaded (the engine starting) does not count.
    runFor(5);
    EXPECT_TRUE(recorder->calls.empty());
    views.last()->finish();
    // The two waits lie on either side of the default of one second: nothing at 0.9, a failure by
    // 1.1.
    runFor(0.9);
    EXPECT_TRUE(recorder->calls.empty());
    runFor(0.2);
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"failed"});
    EXPECT_FALSE(bridge->jsWebView());

    // The gallery's setting lengthens it; a native call stops it for good.
    writeGallerySettings({{"vastJavascriptExecuteSeconds", 3}});
    recorder->calls.clear();
    bridge->loadHTMLContent("<p>silent</p>");
    views.last()->finish();
    // With the setting at 3 the page is still waited for at 2.5 seconds and has failed by 3.5.
    runFor(2.5);
    EXPECT_TRUE(recorder->calls.empty());
    runFor(1);
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"failed"});
    // Narrowed before it is tested: past an int's range it is the longest wait, never a wrapped one.
    for (const long long seconds : {4294967297LL, 2147483648LL}) {
        writeGallerySettings({{"vastJavascriptExecuteSeconds", seconds}});
        bridge->loadHTMLContent("<p>silent</p>");
        views.last()->finish();
        // Cut to 32 bits, 4294967297 would turn into 1 and 2147483648 into a negative number, and
        // either would end the wait far too early.
        EXPECT_EQ(bridge->jsExecuteTimeout(), std::numeric_limits<int>::max()) << seconds;
    }

    recorder->calls.clear();
    bridge->loadHTMLContent("<p>x</p>");
    // Written after the page was loaded, so the page's own copy of the maximum duration is out of
    // date when the next call is made.
    writeGallerySettings({{"maxAdDurationSeconds", 45}});
    bridge->callJSFunction("impression()");
    // The page was never reported as loaded and stays silent, yet no failure comes, because the
    // call above has ended the wait.
    runFor(10);
    EXPECT_TRUE(recorder->calls.empty());
    // Each step first hands the page what may have changed since it loaded (here the maximum duration).
    ASSERT_EQ(views.last()->scripts.size(), 2u);
    EXPECT_NE(views.last()->scripts[0].find("__refresh({\"getMaxDuration\":\"45\""), std::string::npos)
        << views.last()->scripts[0];
    EXPECT_EQ(views.last()->scripts[1], "impression()");

    // A page that hands over its ad without finishing has not failed.
    recorder->calls.clear();
    bridge->loadHTMLContent("<p>ad</p>");
    views.last()->finish();
    bridge->loadAd("<b>ad</b>");
    runFor(5);
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"data <b>ad</b>"});

    // A page that never loads fails once the engine has had its time.
    recorder->calls.clear();
    bridge->loadHTMLContent("<p>never</p>");
    // Stops one second before the limit; the two seconds after it pass the limit by one. finish()
    // is left out on purpose of the case, so this is the loading limit and not the script's.
    runFor(Y4S2SInterface::kPageLoadLimit - 1);
    EXPECT_TRUE(recorder->calls.empty());
    runFor(2);
    EXPECT_EQ(recorder->calls, std::vector<std::string>{"failed"});

    recorder->calls.clear();
    auto clipBridge = std::make_shared<Y4S2SInterface>();
    clipBridge->setDelegate(recorder);
    // With the timer disabled, a page that neither loads nor answers is left alone for the whole
    // minute.
    clipBridge->setJsExecuteTimerDisabled(true);
    clipBridge->loadHTMLContent("<p>clip</p>");
    runFor(60);
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(Y4S2SInterfaceTest, TrackerListsAreKeptApartAndFiredInOrder) {
    corvo::test::S2SServer server;
    server.server().Get(R"(/.*)", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    server.start();
    bridge->setEndCardImpressionTrackers(server.url("/ei1") + "," + server.url("/ei2"));
    bridge->setEndCardClickTrackers(server.url("/ec"));
    bridge->setImpressionTrackers(server.url("/old"));
    // Setting a list again replaces it: /old is missing from the requests expected below.
    bridge->setImpressionTrackers(server.url("/i1") + "," + server.url("/i2"));
    bridge->setBeacon(server.url("/beacon"));
    bridge->fireEndcardImpressionTrackers();
    // Sends the impression trackers along with the beacon, which is why /i1 and /i2 are seen
    // although no other call fires them.
    bridge->fireBeacons();
    bridge->fireClickTrackers(); // none set
    // Five requests are due: two for the end card, one beacon and two impressions.
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([&] { return server.log().size() >= 5; }, 30 * corvo::test::kSlowBuildFactor));
    // Waits half a second more, so that a sixth request, such as /old or the end card's click
    // tracker, would be noticed.
    pf::RunLoop::main().runUntil([&] { return server.log().size() > 5; }, 0.5);
    // Sent at once, so they may arrive in any order.
    auto seen = server.log();
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"GET /beacon", "GET /ei1", "GET /ei2", "GET /i1", "GET /i2"}));
    // A list that was never set is absent, which differs from an empty list.
    EXPECT_EQ(bridge->clickTrackersArray(), std::nullopt);
    EXPECT_EQ(bridge->endcardClickTrackersArray(), std::vector<std::string>{server.url("/ec")});

    bridge->cleanUp();
    EXPECT_EQ(bridge->impressionTrackersArray(), std::nullopt);
    EXPECT_EQ(bridge->beacon(), std::nullopt);
}

TEST_F(Y4S2SInterfaceTest, OptionalOperationsReachOnlyADelegateThatAnswersThem) {
    // Implements only these four operations and leaves the others as the interface has them, to
    // show that the bridge copes with a delegate that does not answer them.
    struct Required : Y4S2SInterfaceDelegate {
        std::vector<std::string> calls;
        void adDataReceived(const std::optional<std::string>& d) override { calls.push_back("data " + *d); }
        void adDataReceivedForStoring(const std::optional<std::string>& d) override { calls.push_back("store " + *d); }
        void adFailed() override { calls.push_back("failed"); }
        void finished() override { calls.push_back("finished"); }
    };
    auto required = std::make_shared<Required>();
    bridge->setDelegate(required);
    bridge->loadAd("<a>");
    bridge->storeAd("<b>");
    // The VAST text arrives through the same operation as an ad's markup, hence the second "data"
    // entry below.
    bridge->setupVast("<VAST/>");
    // These three calls leave no entry with this delegate, and the finish() after them still gets
    // through.
    bridge->close();
    bridge->issueReward();
    bridge->showEndCardWidthHeight("<e>", "320", "480");
    bridge->finish();
    EXPECT_EQ(required->calls, (std::vector<std::string>{"data <a>", "store <b>", "data <VAST/>", "finished"}));

    bridge->setDelegate(recorder);
    // Sizes come as text: "320.7" is cut to 320, and "x", which is no number, counts as 0.
    bridge->showEndCardWidthHeight("<e>", "320.7", "x");
    bridge->setCloseUponCompletion(std::nullopt);
    bridge->setCloseUponCompletion("false");
    bridge->markAsNonVideo();
    bridge->setShowInterstitialCloseDelayedSeconds("12");
    bridge->setFingerPrint("3");
    EXPECT_EQ(recorder->calls, (std::vector<std::string>{"endcard <e> 320x0", "closeUponCompletion"}));
    EXPECT_TRUE(bridge->isNonVideoClip());
    EXPECT_EQ(bridge->playableInterstitialCloseDelaySeconds(), 12);
    EXPECT_EQ(bridge->fingerprintIndexValue(), 3);
    // No request has been made, so there is no result to take.
    EXPECT_EQ(bridge->getResult(), std::nullopt);
}

} // namespace

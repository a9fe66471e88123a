/*
 * Runs the banner view against an HTTP server on this machine and reads the outcome from a
 * recording delegate. A test sets the server's reply with answer(), builds the view with load(),
 * which starts the request by itself, and turns the main loop with waitForResult() until one more
 * success or failure has come in. The reply and the list of queries are shared with the server's
 * handlers and guarded by a mutex. The bad-answer and text-link suites reuse this fixture with
 * parameters, and the last suite checks the request parameters with no server.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Graphics/ImageCodec.h"
#include "Platform/Net/UrlOpener.h"
#include "Platform/Services/MessageComposer.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/Window.h"
#include "Y4Ads/BannerAds/TarvoltAdView.h"
#include "Y4Ads/BannerAds/Y4AdProvider.h"
#include "Y4Ads/Classes/Mediation/AdsTestEnv.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "support/CaseName.h"
#include "support/DesktopLinks.h"
#include "support/LocalHttpServer.h"
#include "support/SlowBuild.h"

namespace {

using corvo::test::AdsTestEnv;
using nlohmann::json;

// Encodes a fully white, opaque picture: each of the four bytes of a pixel is 0xff. The cast comes
// first so that the product is worked out in size_t; 640 x 100 needs 256000 bytes.
std::string png(int w, int h) {
    std::vector<std::uint8_t> argb(static_cast<std::size_t>(w) * h * 4, 0xff);
    std::vector<std::uint8_t> out;
    pf::detail::encodePng(argb.data(), w, h, out);
    return {out.begin(), out.end()};
}

// Counts or stores each report of the view. Two members are answers, not records: images left
// empty means the host offers no built-in pictures, and a null root means there is no controller
// to present over.
struct RecordingDelegate : TarvoltAdViewDelegate {
    int succeeded = 0;
    std::vector<std::string> failures;
    std::optional<std::vector<std::string>> images;
    int defaultClicks = 0;
    void TarvoltAdRequestSucceeded(TarvoltAdView&) override { ++succeeded; }
    void TarvoltAdRequestFailed(TarvoltAdView&, const std::string& reason) override { failures.push_back(reason); }
    std::optional<std::vector<std::string>> TarvoltAdDefaultImages(TarvoltAdView&) override { return images; }
    void TarvoltAdClickOnDefaultAd(TarvoltAdView&) override { ++defaultClicks; }
    std::vector<std::string> fullScreen;
    std::shared_ptr<pf::ViewController> root;
    void TarvoltAdWillPresentFullScreen(TarvoltAdView&) override { fullScreen.push_back("will-present"); }
    void TarvoltAdDidDismissFullScreen(TarvoltAdView&) override { fullScreen.push_back("did-dismiss"); }
    std::shared_ptr<pf::ViewController> TarvoltAdViewControllerForFullScreen(TarvoltAdView&) override { return root; }
};

class TarvoltAdViewServerTest : public AdsTestEnv {
protected:
    // The routes are in place before the server starts, so the first request already finds them.
    void SetUp() override {
        AdsTestEnv::SetUp();
        Y4AsyncHttpRequest::resetForTests();
        m_server.server().Get("/ad", [this](const httplib::Request& req, httplib::Response& res) {
            // The handler runs on a thread of the server while the test's thread may be setting
            // the answer.
            std::lock_guard lock(m_mutex);
            m_queries.push_back(req.target);
            res.set_content(m_answer, "application/json");
        });
        m_server.server().Get(R"(/img/(\w+)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
            ++m_imageRequests;
            // The junk picture goes out as a successful PNG response, so the failure it causes
            // comes from decoding the bytes and not from the transfer.
            if (req.matches[1] == "junk")
                res.set_content("not an image", "image/png");
            else
                res.set_content(png(640, 100), "image/png");
        });
        m_server.start();
    }
    void TearDown() override {
        // Taken down from user to used: the view first, then the server it asks, then the request
        // table, and the environment last.
        m_view.reset();
        m_server.stop();
        Y4AsyncHttpRequest::resetForTests();
        AdsTestEnv::TearDown();
    }
    // Sets the body for requests from now on; a reply already sent keeps the old one. Calling it
    // between two refreshes is how a test changes the ad.
    void answer(const json& body) {
        std::lock_guard lock(m_mutex);
        m_answer = body.dump();
    }
    // The default action uses the reserved "invalid" domain, which never resolves, so following it
    // by mistake could not reach a real host.
    json ad(const std::string& image, const std::string& action = "http://example.invalid/a") const {
        return {{"actionURL", action}, {"imageURL", m_server.url("/img/" + image + ".png")}};
    }
    // The fixture keeps the provider in m_provider because the view does not own it; a provider
    // held only by a temporary would be gone after this call.
    void load(const std::string& providerName) {
        m_provider = Y4AdProvider::providerFromString(providerName);
        m_view = pf::View::make<TarvoltAdView>(m_provider, 11, &m_delegate);
    }
    // Waits for one result more than the caller has already counted, be it a success or a failure.
    // After two results a test passes 2 and the wait ends with the third. The return value is
    // false when the loop gives up first, so callers assert it.
    bool waitForResult(int previous) {
        return pf::RunLoop::main().runUntil(
            [&] { return m_delegate.succeeded + static_cast<int>(m_delegate.failures.size()) > previous; });
    }
    int results() const { return m_delegate.succeeded + static_cast<int>(m_delegate.failures.size()); }

    corvo::test::LocalHttpServer m_server;
    std::mutex m_mutex;
    std::string m_answer;
    std::vector<std::string> m_queries;
    // Atomic because the image handler counts without taking m_mutex.
    std::atomic<int> m_imageRequests{0};
    RecordingDelegate m_delegate;
    std::shared_ptr<Y4AdProvider> m_provider;
    std::shared_ptr<TarvoltAdView> m_view;
};

// Follows one view through three loads: the first fetches the ad and its picture, the second is
// answered from the ad on display, and the third asks the server again but reuses the picture.
TEST_F(TarvoltAdViewServerTest, LoadsTheAdAndItsImageThenAnswersFromItFor20Seconds) {
    // The retina phone has two pixels to a point, so a banner of 320 x 50 points asks for w=640.
    pf::Device::setProfile(pf::DeviceProfile::RetinaPhone);
    answer({{"ad", ad("a")}});
    load("tarvolt:" + m_server.url("/ad?x=1"));
    ASSERT_TRUE(waitForResult(0));
    EXPECT_EQ(m_delegate.succeeded, 1) << (m_delegate.failures.empty() ? "" : m_delegate.failures[0]);
    ASSERT_EQ(m_queries.size(), 1u);
    // rfind with position 0 tests for a prefix: the query in the provider's name must stay in
    // front, with the view's own parameters joined to it by "&".
    EXPECT_EQ(m_queries[0].rfind("/ad?x=1&", 0), 0u) << m_queries[0];
    EXPECT_NE(m_queries[0].find("w=640"), std::string::npos);
    EXPECT_EQ(m_view->adImage()->size(), (pf::Size{320, 50})) << "a 640x100 picture fills a retina phone banner";
    EXPECT_EQ(m_view->frame().size, (pf::Size{320, 50}));

    runFor(5);
    m_view->refreshAd();
    runFor(0.2);
    EXPECT_EQ(m_delegate.succeeded, 2);
    EXPECT_EQ(m_queries.size(), 1u) << "inside 20 s the ad on display answers";

    // The waits add up to 20.2 s since the first load but only 15.2 s since the repeated answer. A
    // new query here shows that a repeated answer does not start the 20 s again.
    runFor(15);
    m_view->refreshAd();
    ASSERT_TRUE(waitForResult(2));
    EXPECT_EQ(m_queries.size(), 2u);
    EXPECT_EQ(m_imageRequests, 1) << "the same image is not fetched again";
}

TEST_F(TarvoltAdViewServerTest, SameImageWithANewActionTakesTheNewAction) {
    // This reply gives the ad as an array of one and the later one as a plain object, so both
    // forms are read in one test.
    answer({{"ad", json::array({ad("a", "http://example.invalid/first")})}});
    load("tarvolt:" + m_server.url("/ad"));
    ASSERT_TRUE(waitForResult(0));
    EXPECT_EQ(m_view->adActionUrl(), "http://example.invalid/first");
    answer({{"ad", ad("a", "http://example.invalid/second")}});
    // 21 s is past the 20 s in which the view answers from the ad it has; any sooner and the new
    // action would not be fetched.
    runFor(21);
    m_view->refreshAd();
    ASSERT_TRUE(waitForResult(1));
    EXPECT_EQ(m_delegate.succeeded, 2);
    EXPECT_EQ(m_view->adActionUrl(), "http://example.invalid/second");
}

// One reply and the single failure text it must lead to.
struct BadAnswer {
    json body;
    std::string failure;
};

// The parameter is an index and not the case itself, because the third case needs the address of a
// server that exists only while the test runs.
class TarvoltAdViewBadAnswerTest : public TarvoltAdViewServerTest, public ::testing::WithParamInterface<int> {};

TEST_P(TarvoltAdViewBadAnswerTest, FailsWithItsReason) {
    // In order: an image address that is a number, a reply with no "ad" at all, and a proper reply
    // whose picture cannot be decoded.
    const BadAnswer cases[] = {
        {{{"ad", {{"actionURL", "x"}, {"imageURL", 5}}}}, "Malformed JSON received."},
        {{{"other", 1}}, "Malformed JSON received."},
        {{{"ad", {{"actionURL", "x"}, {"imageURL", m_server.url("/img/junk.png")}}}}, "Malformed image data received."},
    };
    const auto& c = cases[GetParam()];
    answer(c.body);
    load("tarvolt:" + m_server.url("/ad"));
    ASSERT_TRUE(waitForResult(0));
    EXPECT_EQ(m_delegate.failures, std::vector<std::string>{c.failure});
}

// The values are indices into the cases array of the test body, so a case added there runs only
// when its index is added here.
INSTANTIATE_TEST_SUITE_P(Answers, TarvoltAdViewBadAnswerTest, ::testing::Values(0, 1, 2), [](const auto& info) {
    const auto& p = info.param;
    return corvo::test::caseName("answer", p);
});

TEST_F(TarvoltAdViewServerTest, AReplyForAReplacedProviderIsDropped) {
    answer({{"ad", ad("a")}});
    load("tarvolt:" + m_server.url("/ad"));
    // The provider changes before the main loop has run, so the first reply arrives for a provider
    // that is no longer the view's. m_provider still holds the old record, so the reply is not
    // dropped because its provider died.
    m_view->setAdProvider(Y4AdProvider::providerFromString("tarvolt:" + m_server.url("/ad?other")));
    pf::RunLoop::main().runUntil([] { return Y4AsyncHttpRequest::requestsInTableCount() == 0; });
    // A report that must not come cannot be waited for, so the loop gets another half second in
    // which a late one would show up.
    runFor(0.5);
    EXPECT_EQ(results(), 0);
    EXPECT_FALSE(m_view->isAdLoaded());
}

TEST_F(TarvoltAdViewServerTest, BuiltInImagesAndTheirDefaultAction) {
    // The house provider takes its pictures from the delegate, so the names must be set before the
    // view is made.
    m_delegate.images = std::vector<std::string>{"ButtonClose.png"};
    load("y4default");
    runFor(0.2);
    EXPECT_EQ(m_delegate.succeeded, 1);
    EXPECT_TRUE(m_view->isAdLoaded());
    // A tap on a house ad goes back to the host as a default click.
    m_view->touchesBegan({}, nullptr);
    EXPECT_EQ(m_delegate.defaultClicks, 1);

    // The first view stays alive and shares the delegate, so the single failure expected below
    // also shows that it did not report again.
    m_delegate.images = std::vector<std::string>{"no-such-image.png"};
    auto house = Y4AdProvider::providerFromString("y4default"); // the view does not own its provider
    auto other = pf::View::make<TarvoltAdView>(house, 11, &m_delegate);
    runFor(0.2);
    EXPECT_EQ(m_delegate.failures, std::vector<std::string>{"Default ad image not found."});
}

TEST_F(TarvoltAdViewServerTest, OtherActionUrlsOpenDirectly) {
    std::vector<std::string> opened;
    pf::UrlOpener::setHandler([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    pf::Application::shared().setOpensLinksOnDesktop(true);
    answer({{"ad", ad("a", "https://example.invalid/store")}});
    load("tarvolt:" + m_server.url("/ad"));
    ASSERT_TRUE(waitForResult(0));
    m_view->touchesBegan({}, nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.invalid/store"});
    // The handler refers to the local vector, so it is taken out before that vector goes.
    pf::UrlOpener::setHandler({});
    pf::Application::shared().setOpensLinksOnDesktop(false);
}

TEST_F(TarvoltAdViewServerTest, ABackendActionIsFollowedAndWhereItEndedIsKept) {
    // The local server stands in for the maker's backend: its click link redirects to the store.
    setenv("CORVO_PRIMARY_HOST", m_server.hostAndPort().c_str(), 1);
    // The destructor removes the variable on each way out of the test, a failed ASSERT_TRUE
    // included, so later tests do not see this server as the backend.
    struct HostReset {
        ~HostReset() { unsetenv("CORVO_PRIMARY_HOST"); }
    } hostReset;
    m_server.server().Get("/click", [](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "https://example.invalid/app");
    });
    corvo::test::DesktopLinks links;
    const auto& opened = links.opened();
    answer({{"ad", ad("a", m_server.url("/click"))}});
    load("tarvolt:" + m_server.url("/ad"));
    ASSERT_TRUE(waitForResult(0));
    m_view->touchesBegan({}, nullptr);
    // Checked before the loop runs again: the cover has to be up as soon as the tap is handled,
    // not when the first reply arrives.
    EXPECT_TRUE(m_view->isBusy()) << "the busy cover while the chain is followed";
    EXPECT_TRUE(pf::RunLoop::main().runUntil([&] { return !opened.empty(); }, 10 * corvo::test::kSlowBuildFactor));
    EXPECT_EQ(m_view->iTunesURL(), "https://example.invalid/app");
    EXPECT_EQ(m_view->redirectCount(), 2) << "the backend hop and the store link it led to";
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.invalid/app"});
    EXPECT_FALSE(m_view->isBusy());
}

// One tap on a message link. canSendText and hasRoot are the two conditions for a composer, and
// each of the last two cases takes one of them away.
struct TextLinkCase {
    std::string name;
    std::string action; // "{base}" is the local server
    bool canSendText;
    bool hasRoot;
    std::string message; // the composer's text; "" for no composer
};

class TarvoltAdViewTextLinkTest : public TarvoltAdViewServerTest, public ::testing::WithParamInterface<TextLinkCase> {
protected:
    // The URL handler refers to a vector inside the test body, which also returns early when no
    // composer is expected. Undoing it here covers each of those ways out.
    void TearDown() override {
        pf::MessageComposeViewController::resetForTests();
        pf::UrlOpener::setHandler({});
        pf::Application::shared().setOpensLinksOnDesktop(false);
        TarvoltAdViewServerTest::TearDown();
    }
};

TEST_P(TarvoltAdViewTextLinkTest, TapOpensTheComposerFramedByFullScreenReports) {
    const auto& c = GetParam();
    std::vector<std::string> opened;
    pf::UrlOpener::setHandler([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    pf::Application::shared().setOpensLinksOnDesktop(true);
    pf::MessageComposeViewController::setCanSendTextForTests(c.canSendText);
    auto window = pf::View::make<pf::Window>(pf::Rect{0, 0, 320, 480});
    if (c.hasRoot) {
        m_delegate.root = pf::ViewController::make<pf::ViewController>();
        window->setRootViewController(m_delegate.root);
    }
    std::string action = c.action;
    // The placeholder is six characters long. "{base}/click" becomes the server's address followed
    // by "/click"; an action without the placeholder stays as it is.
    if (auto at = action.find("{base}"); at != std::string::npos)
        action.replace(at, 6, m_server.url(""));
    answer({{"ad", ad("a", action)}});
    load("tarvolt:" + m_server.url("/ad"));
    ASSERT_TRUE(waitForResult(0));
    m_view->touchesBegan({}, nullptr);

    EXPECT_TRUE(opened.empty()) << "a text-message link is never opened as a page";
    if (c.message.empty()) {
        EXPECT_TRUE(m_delegate.fullScreen.empty()) << "no composer: the banner must not pause";
        return;
    }
    // The composer is looked for straight after the tap, without running the loop, so it has to be
    // presented within the touch itself.
    auto composer =
        std::dynamic_pointer_cast<pf::MessageComposeViewController>(m_delegate.root->presentedViewController());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->body(), c.message);
    EXPECT_EQ(m_delegate.fullScreen, std::vector<std::string>{"will-present"});
    // Closing the composer is what brings the second report; the short run gives the dismissal
    // time to arrive.
    composer->cancel();
    runFor(0.1);
    EXPECT_EQ(m_delegate.fullScreen, (std::vector<std::string>{"will-present", "did-dismiss"}));
    EXPECT_FALSE(m_delegate.root->presentedViewController());
}

INSTANTIATE_TEST_SUITE_P(
    Links, TarvoltAdViewTextLinkTest,
    ::testing::Values(TextLinkCase{"DirectLink", "y4msg://Hello%20there", true, true, "Hello there"},
                      TextLinkCase{"InRedirectUrl", "{base}/click?redirectUrl=y4msg%3A%2F%2FHi", true, true, "Hi"},
                      TextLinkCase{"NoComposerOnTheDevice", "y4msg://Hello", false, true, ""},
                      TextLinkCase{"NothingToOpenOver", "y4msg://Hello", true, false, ""}),
    [](const ::testing::TestParamInfo<TextLinkCase>& info) { return info.param.name; });

} // namespace

namespace {

// Needs no server, because the parameters come from a static method that depends on the device and
// the environment.
class TarvoltAdViewTest : public corvo::test::AdsTestEnv {};

TEST_F(TarvoltAdViewTest, BannerSizeInPixelsAndFullParameters) {
    // The tablet's facts are copied and given a scale of 2. A banner of 728 x 90 points then asks
    // for 1456 x 180 pixels.
    auto facts = pf::Device::factsFor(pf::DeviceProfile::Tablet);
    facts.scale = 2;
    pf::Device::setFacts(facts);
    auto params = TarvoltAdView::getParametersForRequest(false);
    EXPECT_EQ(params, (nlohmann::ordered_json{{"w", "1456"}, {"h", "180"}}));
    pf::Device::setProfile(pf::DeviceProfile::Phone);
    params = TarvoltAdView::getParametersForRequest(true);
    EXPECT_EQ(params["w"], "320");
    EXPECT_EQ(params["h"], "50");
    EXPECT_EQ(params["platform"], "iPhone");
    EXPECT_EQ(params["wifi"], "true");
    EXPECT_EQ(params["lv"], "5.4.0");
    // The count makes the test fail when a parameter is added or lost, even one that is not
    // checked by name above.
    EXPECT_EQ(params.size(), 12u);
}

} // namespace

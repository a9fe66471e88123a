/*
 * Checks how an ad page template is located, downloaded, unpacked, cached and refused, against a
 * local HTTP server. The fixture builds a template from a "provider:version:params" string and
 * hands it a recorder as delegate. requestTemplate answers through that recorder, either with a
 * page (possibly an absent one) or with "no templates found", so tests turn the main run loop
 * until enough answers are counted. Routes and location bases are set before a template is made or
 * its locations are refreshed. The server's gate holds responses back, so that cancelling can be
 * checked while a download is in flight.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "../Mediation/AdsTestEnv.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "S2STestSupport.h"
#include "Y4Ads/Classes/S2S/Y4S2STemplate.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "support/CaseName.h"
#include "support/SlowBuild.h"

namespace {

using corvo::test::S2SServer;

// An absent part and an empty one are different results: "smaato:3" has no params at all, while
// "smaato:3:" has params that are the empty string. The expected values are optionals to keep the
// two apart.
struct SplitCase {
    std::optional<std::string> input;
    std::optional<std::string> provider, version, params;
    // GoogleTest finds this by argument-dependent lookup and prints the input string on a failure
    // instead of the raw bytes of the struct.
    friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.input.value_or("(none)"); }
};

class Y4S2STemplateSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(Y4S2STemplateSplitTest, SplitsAtTheFirstTwoColonsOnly) {
    const auto& c = GetParam();
    const auto p = Y4S2SParams::split(c.input);
    EXPECT_EQ(p.provider, c.provider);
    EXPECT_EQ(p.version, c.version);
    EXPECT_EQ(p.params, c.params);
}

// Without a colon the single word serves as provider and version both, and an absent input gives
// three absent parts rather than empty ones.
INSTANTIATE_TEST_SUITE_P(Y4S2STemplate, Y4S2STemplateSplitTest,
                         ::testing::Values(SplitCase{"smaato:3:{\"a\":\"b:c\",\"u\":\"http://x\"}", "smaato", "3",
                                                     "{\"a\":\"b:c\",\"u\":\"http://x\"}"},
                                           SplitCase{"smaato:3", "smaato", "3", std::nullopt},
                                           SplitCase{"smaato:3:", "smaato", "3", ""},
                                           SplitCase{"smaato", "smaato", "smaato", std::nullopt},
                                           SplitCase{std::nullopt, std::nullopt, std::nullopt, std::nullopt}),
                         [](const auto& info) {
                             // GoogleTest needs unique test names without punctuation, which these
                             // inputs with colons and braces are not; the index is passed along to
                             // tell the cases apart.
                             return corvo::test::caseName(info.index, info.param.input.value_or("none"));
                         });

// A page that arrives as nullopt is still pushed to the list, so an answer without a usable page
// stays distinct from noTemplatesFound, which has its own counter.
struct TemplateRecorder : Y4S2STemplateDelegate {
    std::vector<std::optional<std::string>> pages;
    int notFound = 0;
    void templateRetrieved(const std::optional<std::string>& page) override { pages.push_back(page); }
    void noTemplatesFound() override { ++notFound; }
    // Either kind of answer counts, so a test that expects silence after a cancel catches both.
    bool answered() const { return !pages.empty() || notFound > 0; }
};

class Y4S2STemplateTest : public corvo::test::AdsTestEnv {
protected:
    // The base environment comes up first and goes down last, so the request reset runs inside it
    // at both ends. The last argument of setenv replaces a value already present, which keeps the
    // developer's own environment out of the test.
    void SetUp() override {
        AdsTestEnv::SetUp();
        Y4AsyncHttpRequest::resetForTests();
        // The built-in location points at a closed port, so a test never leaves the machine.
        setenv("CORVO_S2S_TEMPLATES_URL", "http://127.0.0.1:1", 1);
        recorder = std::make_shared<TemplateRecorder>();
    }
    // The variable belongs to the whole process, so it is removed here or tests that run later
    // would inherit it.
    void TearDown() override {
        unsetenv("CORVO_S2S_TEMPLATES_URL");
        Y4AsyncHttpRequest::resetForTests();
        AdsTestEnv::TearDown();
    }
    // The type is fixed to "banner", so the default string leads to the cache file
    // banner_acme_2.html.gz. Templates made here all answer to the same recorder; a test that uses
    // several in turn has to clear the pages or wait for a higher count.
    std::shared_ptr<Y4S2STemplate> make(const std::string& s2s = "acme:2:{}") {
        auto p = Y4S2SParams::split(s2s);
        return Y4S2STemplate::initWithTypeProviderVersionParamsDelegate("banner", p.provider, p.version, p.params,
                                                                        recorder);
    }
    // The count is the total the recorder holds, not the number of new answers: after one answer,
    // waiting for the next takes 2. On a timeout the ASSERT leaves only this helper, so the
    // calling test goes on to its own checks.
    void await(const std::shared_ptr<TemplateRecorder>& r, size_t answers = 1) {
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return r->pages.size() + size_t(r->notFound) >= answers; },
                                                 30 * corvo::test::kSlowBuildFactor));
    }
    // The bases given here end in a slash, with the template's file name following directly after
    // it.
    void useLocations(const std::vector<std::string>& bases) { setAdAttributes({{"s2sTemplateURLs", bases}}); }
    // A template whose download the server holds at its gate (none if it never arrives there).
    std::shared_ptr<Y4S2STemplate> makeWithDownloadHeld() {
        // The route matches any path, and its handler blocks on the server's side until the test
        // opens the gate.
        server.server().Get(R"(/.*)", [&](const httplib::Request&, httplib::Response& res) {
            server.gate().wait();
            res.set_content("x", "text/plain");
        });
        server.start();
        useLocations({server.url("/a/")});
        auto t = make();
        t->requestTemplate();
        // One waiter at the gate proves that the request has reached the handler, so what the
        // caller then cancels or replaces is a download really in flight. The nullptr on a timeout
        // is turned into a failure by the caller's ASSERT_TRUE.
        if (!pf::RunLoop::main().runUntil([&] { return server.gate().waiting() == 1; },
                                          30 * corvo::test::kSlowBuildFactor))
            return nullptr;
        return t;
    }
    std::shared_ptr<TemplateRecorder> recorder;
    S2SServer server;
};

// Configured bases keep their order and the built-in location comes last, so it is used only once
// the others have failed. With nothing configured it is the only entry.
TEST_F(Y4S2STemplateTest, LocationsAreTheConfiguredBasesThenOneDefault) {
    EXPECT_EQ(make()->templateLocations(), std::deque<std::string>{"http://127.0.0.1:1/s2s/templates/ios/"});
    useLocations({"http://a.test/", "http://b.test/"});
    auto t = make();
    EXPECT_EQ(t->templateLocations(),
              (std::deque<std::string>{"http://a.test/", "http://b.test/", "http://127.0.0.1:1/s2s/templates/ios/"}));
    // The remote and the local name are built differently from the same parts: "setup.", a hyphen
    // and dots in the URL, underscores in the cache file.
    EXPECT_EQ(t->getTemplateURLForTypeBaseURL("banner", "http://a.test/"), "http://a.test/setup.banner-acme.2.html.gz");
    EXPECT_EQ(t->formatTemplateFileName(), "banner_acme_2.html.gz");
}

// The 404 from /first/ moves the download on to /second/ without telling the delegate: one page,
// no "not found", and the log shows the two requests in list order. The accented letter checks
// that UTF-8 text survives the packing and unpacking.
TEST_F(Y4S2STemplateTest, AFailingLocationIsSkippedAndTheTemplateIsKeptAndServedOffline) {
    server.server().Get("/first/setup.banner-acme.2.html.gz",
                        [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    server.serveTemplate("/second/setup.banner-acme.2.html.gz", "<p>héllo</p>");
    server.start();
    useLocations({server.url("/first/"), server.url("/second/")});
    auto t = make();
    t->requestTemplate();
    await(recorder);
    EXPECT_EQ(recorder->pages, std::vector<std::optional<std::string>>{"<p>héllo</p>"});
    EXPECT_EQ(recorder->notFound, 0);
    EXPECT_EQ(server.log(), (std::vector<std::string>{"GET /first/setup.banner-acme.2.html.gz",
                                                      "GET /second/setup.banner-acme.2.html.gz"}));
    // Kept as received.
    auto kept = pf::readFileBytes(pf::joinPath(pf::Sandbox::documentsPath(), "banner_acme_2.html.gz"));
    ASSERT_TRUE(kept);
    // 0x1f is the first byte of the gzip signature, so the file on disk is the packed body and not
    // the unpacked page.
    EXPECT_EQ((*kept)[0], 0x1f);

    // Later requests, also of a spent template and with no location reachable, come from the cache.
    server.stop();
    // Nothing turns the run loop between these calls and the checks below, so a cached page must
    // be delivered before requestTemplate returns. The recorder ends at 3 pages, one downloaded
    // and two cached, and the log stays at the 2 requests of the first round.
    t->requestTemplate();
    t->requestTemplate();
    auto fresh = std::make_shared<TemplateRecorder>();
    // A different object with the same type, provider and version maps to the same cache file, so
    // it gets the page without a download of its own.
    auto other = Y4S2STemplate::initWithTypeProviderVersionParamsDelegate("banner", "acme", "2", "{}", fresh);
    other->requestTemplate();
    EXPECT_EQ(recorder->pages.size(), 3u);
    EXPECT_EQ(fresh->pages, std::vector<std::optional<std::string>>{"<p>héllo</p>"});
    EXPECT_EQ(server.log().size(), 2u);
}

TEST_F(Y4S2STemplateTest, WhenEveryLocationFailsNoTemplatesFoundComesOnce) {
    server.server().Get(R"(/.*)", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    server.start();
    useLocations({server.url("/a/"), server.url("/b/")});
    auto t = make();
    t->requestTemplate();
    await(recorder);
    // The extra five seconds leave room for a second "not found" or a repeated request, either of
    // which would break the counts below.
    pf::RunLoop::main().runFor(5);
    EXPECT_EQ(recorder->notFound, 1);
    EXPECT_TRUE(recorder->pages.empty());
    // Only the two configured bases show up here; the built-in location points at another port, so
    // an attempt there leaves no trace in this log.
    EXPECT_EQ(server.log().size(), 2u);
    // Locations are used up as they are tried, so after a complete failure the list is empty.
    EXPECT_TRUE(t->templateLocations().empty());
    EXPECT_FALSE(pf::fileExists(t->getTemplatePath()));
}

TEST_F(Y4S2STemplateTest, PlainAndBrokenBodiesAreDeliveredButOnlyGzipIsKept) {
    // The last argument serves the body unpacked. The page still reaches the delegate, but no file
    // is left at the template's path.
    server.serveTemplate("/plain/setup.banner-acme.2.html.gz", "<b>plain</b>", false);
    server.server().Get("/broken/setup.banner-acme.3.html.gz", [](const httplib::Request&, httplib::Response& res) {
        // The explicit length of 4 keeps the NUL byte, at which a plain C string would end. The
        // body thus begins like gzip data but carries nothing that can be unpacked.
        res.set_content(std::string("\x1f\x8b\x08\x00", 4) + "garbage", "application/octet-stream");
    });
    server.start();

    useLocations({server.url("/plain/")});
    auto plain = make();
    plain->requestTemplate();
    await(recorder);
    EXPECT_EQ(recorder->pages, std::vector<std::optional<std::string>>{"<b>plain</b>"});
    EXPECT_FALSE(pf::fileExists(plain->getTemplatePath()));

    // Bytes that do not unpack arrive as no page, and no further location is tried.
    useLocations({server.url("/broken/"), server.url("/plain/")});
    auto broken = make("acme:3");
    // The page from the plain template is dropped here, so that the wait for one answer below is
    // met only by the broken one.
    recorder->pages.clear();
    broken->requestTemplate();
    await(recorder);
    EXPECT_EQ(recorder->pages, std::vector<std::optional<std::string>>{std::nullopt});
    // /plain/ stands second in the list, so an attempt to go on after the broken body would appear
    // as the last log entry.
    EXPECT_EQ(server.log().back(), "GET /broken/setup.banner-acme.3.html.gz");
    // A kept file that does not unpack is fetched again.
    server.clearLog();
    // The first request used up the /broken/ entry, so the list is filled again before the second
    // one.
    broken->updateTemplateLocations();
    broken->requestTemplate();
    // The recorder still holds the absent page of the first request, so the new answer is the
    // second in total.
    await(recorder, 2);
    EXPECT_EQ(server.log(), std::vector<std::string>{"GET /broken/setup.banner-acme.3.html.gz"});
}

TEST_F(Y4S2STemplateTest, ATemplateThatUnpacksPastTheBoundIsNoPageAndIsNeverKept) {
    // A few kilobytes that would unpack to 16 MB; a page just under the bound is still a template.
    const auto bomb = Y4S2STemplate::encodeTemplateData(std::string(16u * 1024 * 1024, ' '));
    // The tags add 3 + 4 characters to the x's, so the page is kMaxTemplateBytes - 16 + 7, nine
    // bytes below the bound.
    const std::string big = "<p>" + std::string(Y4S2STemplate::kMaxTemplateBytes - 16, 'x') + "</p>";
    server.server().Get("/bomb/setup.banner-acme.2.html.gz", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(bomb.begin(), bomb.end()), "application/octet-stream");
    });
    server.serveTemplate("/good/setup.banner-acme.2.html.gz", big);
    server.start();
    // The packed body has to be small for the case to mean anything: it shows that the refusal
    // depends on the unpacked size and not on the size of the download.
    ASSERT_LT(bomb.size(), 64u * 1024);

    useLocations({server.url("/bomb/")});
    auto t = make();
    t->requestTemplate();
    await(recorder);
    EXPECT_EQ(recorder->pages, std::vector<std::optional<std::string>>{std::nullopt});
    EXPECT_FALSE(pf::fileExists(t->getTemplatePath())) << "what fails is never kept";

    // One kept before, by a build without the bound, goes at its first use and is fetched again.
    ASSERT_TRUE(pf::writeFileAtomically(t->getTemplatePath(), bomb));
    useLocations({server.url("/good/")});
    auto again = make();
    recorder->pages.clear();
    again->requestTemplate();
    await(recorder);
    ASSERT_EQ(recorder->pages.size(), 1u);
    EXPECT_EQ(recorder->pages[0], big);
    EXPECT_EQ(server.log().back(), "GET /good/setup.banner-acme.2.html.gz");
    EXPECT_EQ(again->getCachedTemplate(), big) << "the good one is kept in its place";
}

// A provider or version from the server that is not a name reaches neither the disk nor the template
// server: a version climbing out of the documents folder writes nothing there, and one ending in NUL
// (JSON "\u0000") cannot cut the path short onto a user's file, which stays however it decodes.
TEST_F(Y4S2STemplateTest, AVersionThatIsNoNameFindsNoTemplateAndTouchesNothingOutsideDocuments) {
    // Any path would be answered with a valid template, so a version that got through would show
    // up three ways: a page, a log entry and a file.
    server.server().Get(R"(/.*)", [](const httplib::Request&, httplib::Response& res) {
        const auto bytes = Y4S2STemplate::encodeTemplateData("<p>written</p>");
        res.set_content(std::string(bytes.begin(), bytes.end()), "application/octet-stream");
    });
    server.start();
    useLocations({server.url("/a/")});
    const std::string documents = pf::Sandbox::documentsPath();
    // What an earlier hostile write would have left on the way, and a user's photo beside the sandbox.
    ASSERT_TRUE(pf::createDirectories(documents + "/banner_acme_x"));
    const std::string photo = home() + "/photo.jpg";
    // The fifth byte is NUL, so the length is given to keep all ten bytes.
    const std::string photoBytes("\xff\xd8\xff\xe0\x00\x10JFIF", 10);
    ASSERT_TRUE(pf::writeFileAtomically(photo, photoBytes));

    // The lengths 18 and 2 include the closing NUL: "x/../../photo.jpg" has 17 characters. The
    // last version, "x/../2", would stay inside the documents folder and is refused all the same,
    // so the rule looks at the name itself and not at where the path ends up.
    for (const std::string& version : {std::string("x/../../outside/written"), std::string("x/../../photo.jpg\0", 18),
                                       std::string("2\0", 2), std::string(".."), std::string("x/../2")}) {
        // Each version gets its own recorder, so the single "not found" is known to come from that
        // version.
        auto r = std::make_shared<TemplateRecorder>();
        auto t = Y4S2STemplate::initWithTypeProviderVersionParamsDelegate("banner", "acme", version, "{}", r);
        // A refused name yields an empty path and an empty URL, and callers see the ordinary "no
        // templates found" answer.
        EXPECT_EQ(t->getTemplatePath(), "");
        EXPECT_EQ(t->getTemplateURLForTypeBaseURL("banner", server.url("/a/")), "");
        t->requestTemplate();
        await(r);
        EXPECT_EQ(r->notFound, 1);
        EXPECT_TRUE(r->pages.empty());
    }
    // A request sent by mistake gets a second to arrive before the log is taken as empty.
    pf::RunLoop::main().runFor(1);
    EXPECT_TRUE(server.log().empty()) << server.log().front();
    EXPECT_FALSE(pf::fileExists(home() + "/outside"));
    EXPECT_EQ(pf::readFileBytes(photo), std::vector<std::uint8_t>(photoBytes.begin(), photoBytes.end()));
    std::error_code ec;
    EXPECT_TRUE(pf::regularFilesIn(documents + "/banner_acme_x", ec).empty());
}

// A kept template that does not decode goes only when it is a regular file of the documents folder:
// a link of that name, or a folder, is left, and so is what the link stands for.
TEST_F(Y4S2STemplateTest, AKeptTemplateIsReadAndRemovedOnlyWhenItIsAFileOfItsOwn) {
    const std::string documents = pf::Sandbox::documentsPath();
    const std::string photo = home() + "/photo.jpg";
    ASSERT_TRUE(pf::writeFileAtomically(photo, std::string("\xff\xd8\xff", 3)));
    auto linked = make("acme:2:{}");
    // The link sits exactly where the cached template would be, and its target does not decode as
    // a template. Removing or overwriting through it would hit the photo.
    ASSERT_EQ(::symlink(photo.c_str(), linked->getTemplatePath().c_str()), 0);
    EXPECT_FALSE(linked->getCachedTemplate());
    EXPECT_TRUE(pf::fileExists(photo));
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it to the photo; 0 therefore means
    // that the link is still there.
    EXPECT_EQ(::lstat(linked->getTemplatePath().c_str(), &st), 0) << "a link is not the app's file to remove";
    // A link to a page that would decode is not the app's template either: it is never read through.
    const std::string page = home() + "/page.html.gz";
    const auto encoded = Y4S2STemplate::encodeTemplateData("<html>elsewhere</html>");
    ASSERT_TRUE(pf::writeFileAtomically(page, encoded.data(), encoded.size()));
    auto planted = make("acme:5:{}");
    ASSERT_EQ(::symlink(page.c_str(), planted->getTemplatePath().c_str()), 0);
    EXPECT_FALSE(planted->getCachedTemplate());
    auto folder = make("acme:3:{}");
    // The inner folder would vanish if the cleanup removed a directory with its content, so it
    // serves as the witness below.
    ASSERT_TRUE(pf::createDirectories(folder->getTemplatePath() + "/inner"));
    EXPECT_FALSE(folder->getCachedTemplate());
    EXPECT_TRUE(pf::isDirectory(folder->getTemplatePath() + "/inner"));
    auto damaged = make("acme:4:{}");
    // The contrasting case: a regular file with two bytes that do not unpack, which is removed as
    // soon as the cache is read.
    ASSERT_TRUE(pf::writeFileAtomically(damaged->getTemplatePath(), std::string("\xff\xfe", 2)));
    EXPECT_FALSE(damaged->getCachedTemplate());
    EXPECT_FALSE(pf::fileExists(damaged->getTemplatePath()));
}

TEST_F(Y4S2STemplateTest, CancelledDownloadsTellNothing) {
    auto t = makeWithDownloadHeld();
    ASSERT_TRUE(t);
    t->cancelLoading();
    server.gate().open();
    // The gate is open by now, so the server can finish its response. The result is not asserted
    // because running out the full second without an answer is the expected outcome.
    pf::RunLoop::main().runUntil([&] { return recorder->answered(); }, 1);
    EXPECT_FALSE(recorder->answered());
}

// A request handed over takes the place of the template's own download, which is cancelled and
// never answers; cancelLoading then stops the request now held. The same request handed over again
// is kept.
TEST_F(Y4S2STemplateTest, ANewRequestCancelsTheOneInFlightAndIsTheOneCancelled) {
    auto t = makeWithDownloadHeld();
    ASSERT_TRUE(t);
    int otherAnswers = 0, thirdAnswers = 0;
    auto other = Y4AsyncHttpRequest::initWithStringURL(server.url("/other"));
    other->setCallbackSelector([&](Y4AsyncHttpRequest&) { ++otherAnswers; });
    ASSERT_TRUE(other->sendRequest());
    // Two waiters mean that the template's own download and /other are both held, so the
    // replacement takes place with both in flight.
    ASSERT_TRUE(
        pf::RunLoop::main().runUntil([&] { return server.gate().waiting() == 2; }, 30 * corvo::test::kSlowBuildFactor));

    t->setRequest(other);
    // If the second handover treated the held request as one to replace, it would cancel it, and
    // the single answer awaited below would never come.
    t->setRequest(other);
    EXPECT_EQ(t->request(), other);
    server.gate().open();
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return otherAnswers == 1; }, 30 * corvo::test::kSlowBuildFactor));
    pf::RunLoop::main().runUntil([&] { return recorder->answered(); }, 1);
    EXPECT_FALSE(recorder->answered()) << "the replaced download answered";

    auto third = Y4AsyncHttpRequest::initWithStringURL(server.url("/third"));
    third->setCallbackSelector([&](Y4AsyncHttpRequest&) { ++thirdAnswers; });
    ASSERT_TRUE(third->sendRequest());
    t->setRequest(third);
    // The run loop does not turn between sending and cancelling, so the callback has had no chance
    // to run and a count of 0 is due to the cancel.
    t->cancelLoading();
    EXPECT_FALSE(t->request());
    pf::RunLoop::main().runUntil([&] { return thirdAnswers > 0; }, 1);
    EXPECT_EQ(thirdAnswers, 0);
}

} // namespace

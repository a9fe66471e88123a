/*
 * Drives the uploader through both steps of a resumable upload against a scripted HTTP peer and
 * checks what is sent and what the delegate hears. The opening POST is answered with a Location,
 * the file's bytes go there by PUT, and the JSON answer gives the watch link and thumbnail. A
 * reporter, where one is set, sends its signed report before the delegate is told of the finish.
 * Tests script the peer first, then upload and turn the main run loop until the delegate has an
 * end. The session data, the request table and the environment outlive a test, so the fixtures
 * reset them.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Classes/Sharing/Online/OnlinePeer.h"
#include "Classes/Sharing/Online/Y4SharingConfig.h"
#include "Classes/Sharing/Online/Y4YouTubeSessionData.h"
#include "Classes/Sharing/Online/Y4YouTubeUploader.h"
#include "Classes/Sharing/Online/Y4YouTubeVideoGaeReporter.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/XmlParser.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridPush.h"
#include "Y4Marketing/Classes/Network/Y4AsyncHttpRequest.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "support/CaseName.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

using sharingtest::OnlinePeer;

namespace {

// The peer's handlers are keyed by method, a blank and the path, so this is joined to "POST " when
// scripted but used alone to look up recorded requests.
constexpr const char* kOpenPath = "/upload/youtube/v3/videos";

// Keeps the order of the delegate's calls. Progress goes to its own list, because the number of
// progress values may vary while the calls are compared as an exact sequence.
struct UploadRecorder : Y4YouTubeUploaderDelegate {
    std::vector<std::string> calls;
    std::vector<float> progress;
    std::optional<pf::Error> error;
    std::string videoUrl;
    std::optional<std::string> thumbnail;
    // Filled inside the finish callback, since a count taken after upload() returns could not show
    // that the report was already under way when the delegate was told.
    std::size_t reportsSeenAtFinish = 0;
    std::function<std::size_t()> countReports;
    void youTubeUploadStarted() override { calls.push_back("started"); }
    void youTubeUploadProgress(float p) override { progress.push_back(p); }
    void youTubeUploadCanceled() override { calls.push_back("canceled"); }
    void youTubeUploadFinishedThumbnailUrl(const std::string& url, const std::optional<std::string>& thumb) override {
        calls.push_back("finished");
        videoUrl = url;
        thumbnail = thumb;
        if (countReports)
            reportsSeenAtFinish = countReports();
    }
    void youTubeUploadError(const pf::Error& e) override {
        calls.push_back("error");
        error = e;
    }
    // An empty list means nothing has happened yet, and "started" as the last call means the
    // upload is still running. Finished, canceled and error count as an end.
    bool ended() const { return !calls.empty() && calls.back() != "started"; }
};

class Y4YouTubeUploaderTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        peer = std::make_unique<OnlinePeer>();
        // The session data is one object for the whole process, so what an earlier test left is
        // cleared before the token is set. The uploader sends this token in its Authorization
        // headers.
        Y4YouTubeSessionData::instance().clearNow();
        Y4YouTubeSessionData::instance().setAccessToken("ya29.token");
        video = pf::joinPath(pf::Sandbox::tmpPath(), "AR_Video.mp4");
        bytes = std::string(50000, 'v');
        pf::writeFileAtomically(video, bytes);
        delegate = std::make_shared<UploadRecorder>();
        uploader = Y4YouTubeUploader::create();
    }
    void TearDown() override {
        // The uploader and the request table let go of their work first, while the peer is still
        // there to answer.
        uploader.reset();
        Y4AsyncHttpRequest::resetForTests();
        peer->server().stop(); // handlers still read the peer
        peer.reset();
        Y4YouTubeSessionData::instance().clearNow();
        TestEnv::TearDown();
    }
    // The opening answer grants the upload at /session/1.
    void grant(int status = 200) {
        peer->on(std::string("POST ") + kOpenPath, [this, status](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            // Only the 2xx class carries an address for the bytes: 200 / 100 is 2, while 308 / 100
            // is 3 and 401 / 100 is 4, so those answers come without a Location.
            if (status / 100 == 2)
                res.set_header("Location", peer->url("/session/1"));
        });
    }
    void answerBytes(int status, const std::string& body) {
        // Status and body are captured by value because the handler runs long after this call has
        // returned.
        peer->on("PUT /session/1", [status, body](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "application/json");
        });
    }
    void upload(const std::string& keywords = "parrot, funny, talking bird") {
        uploader->uploadVideoWithTitleDescriptionKeywordsCategoryAndDelegate(video, "My parrot", "He talks", keywords,
                                                                             "Entertainment", delegate);
        // The uploader's answers are handled on the main run loop, so it has to be turned here for
        // the upload to advance. The limit grows with the slow build factor, and reaching it fails
        // the test.
        ASSERT_TRUE(
            pf::RunLoop::main().runUntil([&] { return delegate->ended(); }, 20 * corvo::test::kSlowBuildFactor));
    }

    std::unique_ptr<OnlinePeer> peer;
    std::string video, bytes;
    std::shared_ptr<UploadRecorder> delegate;
    std::shared_ptr<Y4YouTubeUploader> uploader;
};

TEST_F(Y4YouTubeUploaderTest, OpensTheResumableUploadWithExactlyTheServiceHeadersAndBody) {
    // A refusal ends the upload right after the opening request, so the headers and body can be
    // checked without scripting an answer for the bytes.
    grant(401);
    upload();
    const auto opens = peer->requestsTo(kOpenPath);
    ASSERT_EQ(opens.size(), 1u);
    const auto& r = opens[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.params.at("uploadType"), "resumable");
    EXPECT_EQ(r.params.at("part"), "snippet,status,contentDetails");
    EXPECT_EQ(r.header("Authorization"), "Bearer ya29.token");
    EXPECT_EQ(r.header("Content-Type"), "application/json; charset=UTF-8");
    EXPECT_EQ(r.header("X-Upload-Content-Length"), "50000");
    EXPECT_TRUE(r.hasHeaderSpelled("x-upload-content-type")) << "the service's own spelling, lower case";
    EXPECT_EQ(r.header("x-upload-content-type"), "video/*");
    EXPECT_EQ(r.header("Content-Length"), std::to_string(r.body.size()));
    EXPECT_EQ(r.body.find('\n'), std::string::npos) << "compact JSON";
    const auto body = nlohmann::json::parse(r.body);
    EXPECT_EQ(body["snippet"]["title"], "My parrot");
    EXPECT_EQ(body["snippet"]["description"], "He talks");
    // The default keywords split into three tags, and the blank inside "talking bird" does not
    // divide it.
    EXPECT_EQ(body["snippet"]["tags"], nlohmann::json({"parrot", "funny", "talking bird"}));
    EXPECT_EQ(body["snippet"]["category"], "Entertainment");
    // The whole object is compared, so an added or missing key fails. "embeddable" must be the
    // string "True", as a JSON boolean would not be equal to it.
    EXPECT_EQ(body["status"],
              nlohmann::json({{"privacyStatus", "public"}, {"embeddable", "True"}, {"license", "youtube"}}));
}

TEST(Y4YouTubeUploaderKeywordsTest, SplitsAtCommaAndBlankOnly) {
    using V = std::vector<std::string>;
    // The separator is the pair of comma and blank, and n separators give n + 1 parts. So "a,b"
    // stays whole, "a, " ends with an empty part, and an empty text gives one empty part, not an
    // empty list.
    EXPECT_EQ(Y4YouTubeUploader::splitKeywords("a, b, c"), (V{"a", "b", "c"}));
    EXPECT_EQ(Y4YouTubeUploader::splitKeywords("a,b"), (V{"a,b"}));
    EXPECT_EQ(Y4YouTubeUploader::splitKeywords(""), (V{""}));
    EXPECT_EQ(Y4YouTubeUploader::splitKeywords("a, "), (V{"a", ""}));
}

// A refused opening answer (an expired token, or a 308 where a grant belongs) ends with an error
// object that names the status, and no byte is sent.
class Y4YouTubeUploaderRefusalTest : public Y4YouTubeUploaderTest, public ::testing::WithParamInterface<int> {};

TEST_P(Y4YouTubeUploaderRefusalTest, EndsWithAnUploadErrorCarryingTheStatus) {
    grant(GetParam());
    upload();
    // There is no "started" before the error: the start is announced only once the opening request
    // has been granted.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"error"}));
    ASSERT_TRUE(delegate->error);
    EXPECT_EQ(delegate->error->domain, Y4YouTubeUploader::kUploadErrorDomain);
    // In the opening step the error code is the HTTP status itself. A refusal of the bytes uses
    // the same domain with a fixed code instead, as the table of byte answers below shows.
    EXPECT_EQ(delegate->error->code, GetParam());
    EXPECT_TRUE(peer->requestsTo("/session/1").empty());
    EXPECT_EQ(uploader->feedback(), nullptr) << "the callbacks' cycle is broken";
}

INSTANTIATE_TEST_SUITE_P(Statuses, Y4YouTubeUploaderRefusalTest, ::testing::Values(401, 308, 500),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return corvo::test::caseName("status", p);
                         });

TEST_F(Y4YouTubeUploaderTest, SendsTheWholeFileAndReportsBeforeTellingTheDelegate) {
    grant();
    answerBytes(200, R"({"id":"abc123","snippet":{"thumbnails":{"default":{"url":"http://img.test/abc123.jpg"}}}})");
    peer->on("POST /rest/brindleKin/v1/video/register-upload/YouTube/" +
                 std::string(pf::Device::isPad() ? "iPad" : "iPhone") + "/" + Y4AppsGridItem::getAppURLScheme() + "/",
             [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    // The finish callback calls this to count the requests in the table at that very moment. The
    // report must be there by then, which gives the 1 expected at the end of the test.
    delegate->countReports = [] { return Y4AsyncHttpRequest::requestsInTableCount(); };
    uploader->setGaeReporter(std::make_shared<Y4YouTubeVideoGaeReporter>());
    upload();
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"started", "finished"}));
    EXPECT_EQ(delegate->videoUrl, Y4SharingConfig::youTubeWebUrl() + "/watch?v=abc123");
    EXPECT_EQ(delegate->thumbnail, "http://img.test/abc123.jpg");
    ASSERT_FALSE(delegate->progress.empty());
    EXPECT_FLOAT_EQ(delegate->progress.back(), 1.0f);
    // Neighbouring values must differ, so a repeated progress value is not passed on. The values
    // before the last are otherwise left open, since they depend on how the bytes are sent.
    for (std::size_t i = 1; i < delegate->progress.size(); ++i)
        EXPECT_NE(delegate->progress[i], delegate->progress[i - 1]);

    const auto puts = peer->requestsTo("/session/1");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].method, "PUT");
    // The test's bytes are compared with what arrived, so a cut or altered file fails even if its
    // length header is right.
    EXPECT_EQ(puts[0].body, bytes);
    EXPECT_EQ(puts[0].header("Content-Type"), "video/*");
    EXPECT_EQ(puts[0].header("Content-Length"), "50000");
    EXPECT_EQ(puts[0].header("Authorization"), "Bearer ya29.token");

    // The signed register-upload report carries the service's answer as its body.
    const std::string device = pf::Device::isPad() ? "iPad" : "iPhone";
    const std::string reportPath =
        "/rest/brindleKin/v1/video/register-upload/YouTube/" + device + "/" + Y4AppsGridItem::getAppURLScheme() + "/";
    // upload() returns at the delegate's finish, and the report may still be travelling then, so
    // its arrival is waited for separately.
    ASSERT_TRUE(peer->waitFor(reportPath));
    // Other requests (events) may reach the peer after it.
    auto report = peer->requestsTo(reportPath).back();
    EXPECT_EQ(report.method, "POST");
    EXPECT_EQ(report.body,
              R"({"id":"abc123","snippet":{"thumbnails":{"default":{"url":"http://img.test/abc123.jpg"}}}})");
    const auto p = Y4AppsGridPush::genericPushParameters();
    const std::string watch = delegate->videoUrl;
    EXPECT_EQ(report.params.at("videoUrl"), watch);
    EXPECT_EQ(report.params.at("yv"), "3");
    EXPECT_EQ(report.params.at("addOns"), "");
    // The app name is not sent as a parameter of its own, yet it is part of the signed text below.
    EXPECT_EQ(report.params.count("appname"), 0u);
    // The parts are joined without separators and the salt comes last, so their order matters: a
    // swap of two parts gives another hash and the signature no longer matches.
    const std::string signedText = "YouTube" + device + p["appname"].get<std::string>() + watch +
                                   p["uid"].get<std::string>() + p["lc"].get<std::string>() +
                                   p["v"].get<std::string>() + p["model"].get<std::string>() +
                                   Y4SharingConfig::uploadReportSalt();
    EXPECT_EQ(report.params.at("sig"), Y4URLUtils::sha1StringWithString(signedText));
    EXPECT_EQ(delegate->reportsSeenAtFinish, 1u) << "the report is on its way, not awaited";
}

TEST_F(Y4YouTubeUploaderTest, ByteAnswersThatCannotGiveALinkFail) {
    // One refused status and two successful ones that yield no link. The 500 ends in the upload
    // domain with code 2, while the 200 without an id and the 201 that is not JSON get past the
    // status check and end in the no-link domain with code 1.
    struct Case {
        int status;
        std::string body;
        std::string domain;
        int code;
    };
    for (const Case& c : {Case{500, "{}", Y4YouTubeUploader::kUploadErrorDomain, 2},
                          Case{200, R"({"kind":"video"})", Y4YouTubeUploader::kNoVideoUrlDomain, 1},
                          Case{201, "not json", Y4YouTubeUploader::kNoVideoUrlDomain, 1}}) {
        SCOPED_TRACE(c.body);
        // Each case needs a new recorder: the old one would still end in "error", so ended() would
        // be true at once and upload() would return before this case had run.
        delegate = std::make_shared<UploadRecorder>();
        uploader = Y4YouTubeUploader::create();
        grant();
        answerBytes(c.status, c.body);
        upload();
        EXPECT_EQ(delegate->calls.back(), "error");
        EXPECT_EQ(delegate->error->domain, c.domain);
        EXPECT_EQ(delegate->error->code, c.code);
    }
}

TEST_F(Y4YouTubeUploaderTest, SuccessWithoutThumbnailsStillFinishesWithoutAReporter) {
    grant();
    answerBytes(200, R"({"id":"x1","snippet":{}})");
    upload();
    EXPECT_EQ(delegate->calls.back(), "finished");
    EXPECT_FALSE(delegate->thumbnail);
    // The two requests are the opening POST and the PUT with the bytes; a report would make a
    // third.
    EXPECT_EQ(peer->requests().size(), 2u) << "no report without a reporter";
}

TEST_F(Y4YouTubeUploaderTest, GrantWithoutLocationEndsWithAnError) {
    peer->on(std::string("POST ") + kOpenPath,
             [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    upload();
    // A 200 alone is not a grant. Without an address for the bytes the upload fails before
    // "started" is announced.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"error"}));
    EXPECT_EQ(delegate->error->domain, Y4YouTubeUploader::kUploadErrorDomain);
}

TEST_F(Y4YouTubeUploaderTest, CancelWhileOpeningEndsCanceledAndSendsNoBytes) {
    peer->on(std::string("POST ") + kOpenPath, [this](const httplib::Request&, httplib::Response& res) {
        peer->server().gate().wait();
        res.status = 200;
        res.set_header("Location", peer->url("/session/1"));
    });
    uploader->uploadVideoWithTitleDescriptionKeywordsCategoryAndDelegate(video, "t", "d", "k", "Entertainment",
                                                                         delegate);
    // The handler is now holding the opening request, so the cancel comes before the uploader can
    // know any address for the bytes.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return peer->server().gate().waiting() == 1; }));
    uploader->cancel();
    // Checked without turning the run loop, so cancel() has to tell the delegate before it
    // returns.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"canceled"}));
    peer->server().gate().open();
    // The condition is never true, so the loop runs for the full 0.3 seconds. That gives the late
    // grant time to arrive, and it must neither add a call nor start the PUT.
    pf::RunLoop::main().runUntil([] { return false; }, 0.3);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"canceled"}));
    EXPECT_TRUE(peer->requestsTo("/session/1").empty());
}

TEST_F(Y4YouTubeUploaderTest, CancelMidUploadEndsCanceled) {
    grant();
    peer->on("PUT /session/1", [this](const httplib::Request&, httplib::Response& res) {
        peer->server().gate().wait();
        res.status = 200;
    });
    uploader->uploadVideoWithTitleDescriptionKeywordsCategoryAndDelegate(video, "t", "d", "k", "Entertainment",
                                                                         delegate);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return peer->server().gate().waiting() == 1; }));
    // The peer can hold the PUT before the main run loop has delivered "started". Cancelling
    // without this wait could leave that call out of the expected sequence.
    pf::RunLoop::main().runUntil([&] { return !delegate->calls.empty(); }, 2 * corvo::test::kSlowBuildFactor);
    uploader->cancel();
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"started", "canceled"}));
}

// The older data interface answered with an Atom entry; the parser callbacks read its links.
TEST_F(Y4YouTubeUploaderTest, AnAtomEntryGivesTheWatchAndThumbnailLinks) {
    // Four links test the choice: the first has the wrong rel, the second the wrong type, the
    // third fits, and the fourth fits but has no href and must not wipe out the third.
    pf::XmlParser entry(R"(<?xml version="1.0" encoding="UTF-8"?>
<entry xmlns="http://www.w3.org/2005/Atom" xmlns:media="http://search.yahoo.com/mrss/"
       xmlns:yt="http://gdata.youtube.com/schemas/2007">
  <link rel="self" type="application/atom+xml" href="http://gdata.test/feeds/abc"/>
  <link rel="alternate" type="application/atom+xml" href="http://gdata.test/wrong"/>
  <link rel="alternate" type="text/html" href="http://www.youtube.com/watch?v=abc&amp;feature=youtube_gdata"/>
  <link rel="alternate" type="text/html"/>
  <media:group>
    <media:thumbnail url="http://i.test/vi/abc/0.jpg" yt:name="hqdefault"/>
    <media:thumbnail url="http://i.test/vi/abc/default.jpg" yt:name="default"/>
    <media:thumbnail url="http://i.test/vi/abc/1.jpg"/>
  </media:group>
</entry>)");
    // The uploader is itself the parser's delegate, so its link reading can be tested without an
    // upload. The parser gets a plain pointer, and the fixture's uploader outlives both parsers
    // here.
    entry.setDelegate(uploader.get());
    ASSERT_TRUE(entry.parse());
    EXPECT_EQ(uploader->videoUrl(), "http://www.youtube.com/watch?v=abc&feature=youtube_gdata")
        << "a link without an address is passed over";
    // The wanted thumbnail stands between two others, so taking simply the first or the last would
    // fail; it is chosen by its name "default".
    EXPECT_EQ(uploader->videoThumbnailUrl(), "http://i.test/vi/abc/default.jpg");

    // A new document starts without a watch link; the thumbnail stays until one replaces it.
    pf::XmlParser other(R"(<entry xmlns="http://www.w3.org/2005/Atom"><link rel="alternate" href="x"/></entry>)");
    other.setDelegate(uploader.get());
    ASSERT_TRUE(other.parse());
    // This link has the right rel and an address but no type, which is not enough to be taken as
    // the watch link.
    EXPECT_EQ(uploader->videoUrl(), std::nullopt);
    EXPECT_EQ(uploader->videoThumbnailUrl(), "http://i.test/vi/abc/default.jpg");
}

class Y4YouTubeVideoGaeReporterTest : public Y4YouTubeUploaderTest {
protected:
    // The variable belongs to the whole process and would change the signatures expected by later
    // tests.
    void TearDown() override {
        ::unsetenv("CORVO_UPLOAD_REPORT_SALT");
        Y4YouTubeUploaderTest::TearDown();
    }
};

TEST_F(Y4YouTubeVideoGaeReporterTest, TheSaltSettingSignsTheReport) {
    const std::string device = pf::Device::isPad() ? "iPad" : "iPhone";
    const std::string path =
        "/rest/brindleKin/v1/video/register-upload/YouTube/" + device + "/" + Y4AppsGridItem::getAppURLScheme() + "/";
    peer->on("POST " + path, [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    // Read before the loop sets the variable, so it is the salt expected when a setting is
    // refused.
    const std::string builtIn = Y4SharingConfig::uploadReportSalt();
    const std::string watch = "http://www.youtube.com/watch?v=abc";
    const auto p = Y4AppsGridPush::genericPushParameters();
    const std::string signedText = "YouTube" + device + p["appname"].get<std::string>() + watch +
                                   p["uid"].get<std::string>() + p["lc"].get<std::string>() +
                                   p["v"].get<std::string>() + p["model"].get<std::string>();
    struct Case {
        const char* value;
        bool taken;
    };
    // The two values differ only in the final exclamation mark. The first is used as the salt; the
    // second is not taken, even in part, and the report is signed with the salt read above.
    for (const Case& c : {Case{"Backend2Key", true}, Case{"Backend2Key!", false}}) {
        SCOPED_TRACE(c.value);
        ::setenv("CORVO_UPLOAD_REPORT_SALT", c.value, 1);
        // The second case finds the first case's report already recorded, so it waits for the
        // count to pass 1 and does not check the old signature again.
        const auto before = peer->requestsTo(path).size();
        // The test keeps no reference to the reporter after this statement, so the report has to
        // reach the peer without its caller holding on to it.
        std::make_shared<Y4YouTubeVideoGaeReporter>()->reportSuccessfulUploadToGaeWithResponseBody(watch, "{}");
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return peer->requestsTo(path).size() > before; },
                                                 10 * corvo::test::kSlowBuildFactor));
        EXPECT_EQ(peer->requestsTo(path).back().params.at("sig"),
                  Y4URLUtils::sha1StringWithString(signedText + (c.taken ? std::string(c.value) : builtIn)));
    }
}

} // namespace

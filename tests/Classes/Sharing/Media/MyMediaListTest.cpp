// The shared-video lists: the list document's parsing and filtering, the user's ratings and reports
// with their file, and the signed report upload against a loopback backend.
#include "Classes/Sharing/Media/MyMediaList.h"

#include <cstdlib>

#include "Classes/Sharing/Media/MediaList.h"
#include "Classes/Sharing/Online/OnlinePeer.h"
#include "Classes/Sharing/Online/Y4SharingConfig.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Subscription.h"
#include "Y4Marketing/Classes/Utils/Y4URLUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

namespace {

// The extra fields are merged last and replace those of the same name, so a test can spoil a
// single field of an otherwise complete entry.
nlohmann::json item(const std::string& id, nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json j = {
        {"videoId", id}, {"title", "T" + id}, {"thumbnailUrl", "http://t/" + id}, {"videoUrl", "http://v/" + id}};
    j.update(extra);
    return j;
}

// Goes through the list's own parser and gives a new object each time, so two calls with one id
// share the id but not the object.
std::shared_ptr<MediaInfo> media(const std::string& id) {
    return MediaInfo::fromListItem(item(id));
}

class MediaListFixture : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        MyMediaList::resetSharedForTests();
        MediaList::resetSharedForTests();
    }
    void TearDown() override {
        MyMediaList::resetSharedForTests();
        MediaList::resetSharedForTests();
        TestEnv::TearDown();
    }
    std::vector<std::string> ids(const MediaInfoList& list) {
        std::vector<std::string> out;
        for (const auto& m : list)
            out.push_back(m->videoId);
        return out;
    }
};

class MediaListTest : public MediaListFixture {};

TEST_F(MediaListTest, ParsesTheDocumentKeepingOnlyCompleteItems) {
    // Title and video address decide: b goes for a title of nothing but whitespace, c for a null
    // address, and the plain string for not being an object. A thumbnail of the wrong type does
    // not cost d its place. Counts may be numbers or text, and text is read up to the first
    // character that is no digit, so 7x gives 7.
    const auto doc = nlohmann::json{
        {"topList",
         {item("a", {{"viewCount", "1234"}, {"duration", 125}, {"thumbsUpCount", "7x"}, {"impUrl", "http://imp/a"}}),
          item("b", {{"title", " \n\t"}}), item("c", {{"videoUrl", nullptr}}), item("d", {{"thumbnailUrl", 5}}),
          "not an object", item("e", {{"author", {{"odd", 1}}}, {"viewCount", nullptr}})}}};
    auto& list = MediaList::sharedMediaList();
    list.updateListWithJson(doc);
    EXPECT_EQ(ids(*list.mediaArray()[0]), (std::vector<std::string>{"a", "d", "e"}));
    EXPECT_TRUE(list.mediaArray()[1]->empty()) << "no newList";
    const auto& a = *list.mediaArray()[0]->at(0);
    EXPECT_EQ(a.viewCount, 1234);
    EXPECT_EQ(a.duration, 125);
    EXPECT_EQ(a.thumbsUp, 7);
    EXPECT_EQ(a.mediaUrl, "http://v/a");
    EXPECT_EQ(a.impressUrl, "http://imp/a");
    EXPECT_EQ(list.mediaArray()[0]->at(2)->author, "") << "a foreign value reads as empty";
    EXPECT_TRUE(list.isDataReady());

    // A document that is not an object empties the lists instead of keeping the previous ones. The
    // third list is compared by pointer: it is the very object that ratings change, so they show
    // there without another update.
    list.updateListWithJson(nlohmann::json::array());
    EXPECT_FALSE(list.isDataReady());
    EXPECT_EQ(list.mediaArray()[2], MyMediaList::sharedMyMediaList()->myList()) << "the user's very list";

    // The result says whether the address was new: true the first time, false for a repeat. This
    // memory keeps an impression to one request until the list is closed and the addresses are
    // forgotten.
    EXPECT_TRUE(list.addSentVideoImpressUrl("http://imp/a"));
    EXPECT_FALSE(list.addSentVideoImpressUrl("http://imp/a"));
    list.resetVideoSentImpressUrls();
    EXPECT_TRUE(list.addSentVideoImpressUrl("http://imp/a"));
}

// The backend's counts are taken whatever their size or form: past the range they stop at its ends.
TEST_F(MediaListTest, CountsPastTheIntegerRangeStopAtItsEnds) {
    auto& list = MediaList::sharedMediaList();
    // The counts go past the range in different forms: floating-point, text and the largest
    // unsigned 64-bit number, which would turn into -1 if simply cast to a signed type.
    // 2147483647.9 is beyond the upper end by its fraction alone.
    list.updateListWithJson({{"topList",
                              {item("a", {{"viewCount", 1e12},
                                          {"duration", -1e300},
                                          {"thumbsUpCount", "99999999999"},
                                          {"thumbsDownCount", 18446744073709551615u}}),
                               item("b", {{"viewCount", 2147483647.9}, {"duration", "-99999999999"}})}}});
    ASSERT_EQ(list.mediaArray()[0]->size(), 2u) << "the entries are kept";
    const auto& a = *list.mediaArray()[0]->at(0);
    EXPECT_EQ(a.viewCount, INT32_MAX);
    EXPECT_EQ(a.duration, INT32_MIN);
    EXPECT_EQ(a.thumbsUp, INT32_MAX);
    EXPECT_EQ(a.thumbsDown, INT32_MAX);
    const auto& b = *list.mediaArray()[0]->at(1);
    EXPECT_EQ(b.viewCount, INT32_MAX);
    EXPECT_EQ(b.duration, INT32_MIN);
}

TEST_F(MediaListTest, RatingsFillTheUsersListAndReportsHideVideosForGood) {
    auto mine = MyMediaList::sharedMyMediaList();
    auto a = media("a"), b = media("b");
    int thumbed = 0;
    // Naming a as the sender leaves out the ratings of b. Three are counted for a: up, up again,
    // then down.
    auto observer = pf::NotificationCenter::defaultCenter().observe(MyMediaList::kMediaThumbedNotification, a.get(),
                                                                    [&](const pf::Notification&) { ++thumbed; });
    mine->updateMediaThumbUpThumbDownFlag(a, true, false, false);
    mine->updateMediaThumbUpThumbDownFlag(b, true, false, false);
    mine->updateMediaThumbUpThumbDownFlag(a, true, false, false);
    // Rating a again neither adds a copy nor moves it forward: b was added later and stays first.
    EXPECT_EQ(ids(*mine->myList()), (std::vector<std::string>{"b", "a"})) << "newest first, one copy";
    mine->updateMediaThumbUpThumbDownFlag(a, false, true, false);
    EXPECT_EQ(ids(*mine->myList()), (std::vector<std::string>{"b"}));
    EXPECT_EQ(thumbed, 3);
    const auto row = mine->mediaReport()->rowFor("a");
    EXPECT_TRUE(row->thumbDown());
    EXPECT_FALSE(row->thumbUp());

    // A report takes the video off the user's list as well, although it had been rated up.
    mine->updateMediaThumbUpThumbDownFlag(b, false, false, true);
    EXPECT_TRUE(mine->myList()->empty());
    EXPECT_EQ(thumbed, 3) << "a report is not a rating";
    // The reported video is filtered out when the document is read, from both lists, although the
    // backend still sends it. The one rated down stays on the top list; a low rating hides nothing
    // there.
    MediaList::sharedMediaList().updateListWithJson({{"topList", {item("a"), item("b")}}, {"newList", {item("b")}}});
    EXPECT_EQ(ids(*MediaList::sharedMediaList().mediaArray()[0]), std::vector<std::string>{"a"});
    EXPECT_TRUE(MediaList::sharedMediaList().mediaArray()[1]->empty());
}

class MyMediaListTest : public MediaListFixture {};

TEST_F(MyMediaListTest, TheFileKeepsListRowsAndTheirBits) {
    auto mine = MyMediaList::sharedMyMediaList();
    auto a = media("a");
    // A value other than the default, so the reload below can show that the video's details are
    // stored and not just its id.
    a->viewCount = 9;
    mine->updateMediaThumbUpThumbDownFlag(a, true, false, false);
    mine->updateMediaThumbUpThumbDownFlag(media("x"), false, false, true);
    ASSERT_TRUE(MyMediaList::save(mine));

    const auto file = pf::PropertyList::readFile(Y4Utils::documentsPath("myMediaList.plist"));
    ASSERT_TRUE(file);
    // These keys are the stored format. Renaming one would leave existing files unreadable, which
    // is why the test walks through them by hand instead of relying on the loader.
    const auto& root = file->asDict().at("$top").asDict().at("kMediaList").asDict();
    EXPECT_EQ(root.at("$class").asString(), "MyMediaList");
    const auto& rows = root.at("mr").asDict().at("mr").asArray();
    ASSERT_EQ(rows.size(), 2u);
    // The bits add up: 2 is up, 4 is dirty and 8 is flag. A rating up that has not been sent is 4
    // + 2 = 6, and an unsent report is 8 + 4 = 12.
    EXPECT_EQ(rows[0].asDict().at("f").asInteger(), 4 | 2) << "dirty, up";
    EXPECT_EQ(rows[1].asDict().at("f").asInteger(), 12) << "flag and dirty";

    auto loaded = MyMediaList::loadMyMediaList();
    ASSERT_EQ(loaded->myList()->size(), 1u);
    EXPECT_EQ(loaded->myList()->at(0)->viewCount, 9);
    EXPECT_EQ(loaded->mediaReport()->flaggedMedia(), std::set<std::string>{"x"});
    EXPECT_TRUE(loaded->mediaReport()->rowFor("x")->flag());
    // The dirty bit survives the file, so a change that was not uploaded before the app ended is
    // still due after the next start.
    EXPECT_TRUE(loaded->mediaReport()->rowFor("x")->dirty());

    // A file that cannot be read gives an empty list rather than a null one, so callers can go on
    // using the result.
    pf::writeFileAtomically(MyMediaList::filePath(), std::string("not a plist"));
    EXPECT_TRUE(MyMediaList::loadMyMediaList()->myList()->empty());
}

TEST_F(MyMediaListTest, ADelayedSaveWaitsASecondAndTheLastCallWins) {
    auto mine = MyMediaList::sharedMyMediaList();
    mine->updateMediaThumbUpThumbDownFlag(media("a"), true, false, false);
    // The clock runs like this: the first call at 0 would save at 1.0, and the second at 0.6 moves
    // that to 1.6. Nothing is there at 1.2, which proves the first was cancelled, and the file
    // exists by 1.7.
    mine->saveMyListWithDelay();
    runFor(0.6);
    mine->saveMyListWithDelay();
    runFor(0.6);
    EXPECT_FALSE(pf::fileExists(MyMediaList::filePath()));
    runFor(0.5);
    EXPECT_TRUE(pf::fileExists(MyMediaList::filePath()));
}

class MediaReportTest : public MediaListFixture {
protected:
    void SetUp() override {
        MediaListFixture::SetUp();
        peer = std::make_unique<sharingtest::OnlinePeer>();
    }
    void TearDown() override {
        peer.reset();
        MediaListFixture::TearDown();
    }
    // The status is captured by value because the handler outlives this call. A further call
    // changes the answer for later uploads.
    void answerWith(int status) {
        peer->on(std::string("POST ") + MediaReport::kReportPath,
                 [status](const httplib::Request&, httplib::Response& res) { res.status = status; });
    }
    // The report needs at least one dirty row, as nothing is sent otherwise and the count below
    // would fail. The wait relies on isSending being true by the time sendData returns; otherwise
    // it would end at once.
    void sendAndWait(MediaReport& report) {
        const auto before = peer->requests().size();
        report.sendData();
        ASSERT_TRUE(
            pf::RunLoop::main().runUntil([&] { return !report.isSending(); }, 10 * corvo::test::kSlowBuildFactor));
        EXPECT_EQ(peer->requests().size(), before + 1);
    }
    std::unique_ptr<sharingtest::OnlinePeer> peer;
};

TEST_F(MediaReportTest, SendsTheChangedRowsSignedAndClearsThemOnlyWhenAccepted) {
    auto report = std::make_shared<MediaReport>();
    report->sendData();
    EXPECT_FALSE(report->isSending()) << "nothing to send";
    report->updateMediaThumbUpThumbDownFlag("a", true, false, false);
    report->updateMediaThumbUpThumbDownFlag("b", false, false, true);

    answerWith(500);
    sendAndWait(*report);
    EXPECT_TRUE(report->rowFor("a")->dirty()) << "a refused upload keeps the rows for the next one";

    answerWith(200);
    // Nothing was changed since the refusal, so the rows in this request are the ones the first
    // attempt kept.
    sendAndWait(*report);
    const auto r = peer->requests().back();
    const auto body = nlohmann::json::parse(r.body);
    // Both rows travel in one request, with 0 or 1 for each state instead of booleans. Comparing
    // parsed JSON leaves the order of the keys out of it.
    EXPECT_EQ(body, (nlohmann::json{{"eventReports",
                                     {{{"videoId", "a"}, {"up", 1}, {"down", 0}, {"flag", 0}},
                                      {{"videoId", "b"}, {"up", 0}, {"down", 0}, {"flag", 1}}}}}));
    const std::string ts = r.params.at("timestamp");
    EXPECT_EQ(r.params.at("uid"), Y4Utils::appUUID());
    // The signature is a SHA-1 over a fixed word, the user id, the timestamp, the body and the
    // salt, in that order. The body is used exactly as received, because writing the parsed JSON
    // out again could change its bytes and so the digest.
    EXPECT_EQ(r.params.at("sig"), Y4URLUtils::sha1StringWithString("YouTube" + Y4Utils::appUUID() + ts + r.body +
                                                                   Y4SharingConfig::videoReportSalt()));
    EXPECT_EQ(ts.size(), 13u) << "milliseconds";
    EXPECT_FALSE(report->rowFor("a")->dirty());
    EXPECT_FALSE(report->rowFor("b")->dirty());
}

TEST_F(MediaReportTest, ARowChangedWhileTheUploadRunsStaysDirty) {
    auto report = std::make_shared<MediaReport>();
    report->updateMediaThumbUpThumbDownFlag("a", true, false, false);
    report->updateMediaThumbUpThumbDownFlag("b", true, false, false);
    answerWith(200);
    report->sendData();
    // No main-loop time passes after sendData, so this change comes while the upload is still
    // under way. The answer may therefore clear only what was really sent: a is done, while b has
    // gone from up to down since and must go out again.
    report->updateMediaThumbUpThumbDownFlag("b", false, true, false);
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return !report->isSending(); }, 10 * corvo::test::kSlowBuildFactor));
    EXPECT_FALSE(report->rowFor("a")->dirty());
    EXPECT_TRUE(report->rowFor("b")->dirty()) << "its new rating has not been sent";
}

TEST_F(MediaReportTest, TheSaltSettingSignsTheReport) {
    // A backend that checks with another salt; a value that is not 11 letters and digits is refused.
    struct Case {
        const char* value;
        bool taken;
    };
    // Read before the variable is set below, so that it holds the salt used when there is no
    // setting.
    const std::string builtIn = Y4SharingConfig::videoReportSalt();
    answerWith(200);
    // The first value has exactly 11 letters and digits and is taken. The second has 9 characters,
    // one of them a hyphen, so the report is signed with the built-in salt as if nothing had been
    // set.
    for (const Case& c : {Case{"Backend2Key", true}, Case{"too-short", false}}) {
        SCOPED_TRACE(c.value);
        ::setenv("CORVO_VIDEO_REPORT_SALT", c.value, 1);
        // A new report each round gives a dirty row to send again. Both rounds run in one process,
        // so the setting must be read anew for each and not remembered from the first.
        auto report = std::make_shared<MediaReport>();
        report->updateMediaThumbUpThumbDownFlag("a", true, false, false);
        sendAndWait(*report);
        const auto r = peer->requests().back();
        const std::string signedText = "YouTube" + Y4Utils::appUUID() + r.params.at("timestamp") + r.body;
        EXPECT_EQ(r.params.at("sig"),
                  Y4URLUtils::sha1StringWithString(signedText + (c.taken ? std::string(c.value) : builtIn)));
    }
    ::unsetenv("CORVO_VIDEO_REPORT_SALT");
}

} // namespace

/*
 * Tests the event queue from end to end: adding and filtering events, the exact upload request,
 * retries, archives and sessions. Events go into the queue in memory and are saved to the queue
 * file; a full queue moves to a numbered archive, and uploads send the archives first and then the
 * queue. Most tests start a session offline, fill the queue, go online and then trigger an upload,
 * because going online does not send anything by itself. Timers run on the test clock, which
 * runFor moves on, while the server's answers arrive in real time, so a test waits for the answer
 * before it moves the clock. A process end is played by resetting the manager and loading again
 * from the files.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <thread>

#include "EventQueueTestEnv.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Services/Crypto.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"
#include "Y4Marketing/Classes/Config/Y4ClientConfig.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"
#include "support/LogCapture.h"
#include "support/MediaTestSupport.h"
#include "support/PaddedDocument.h"

using corvo::test::ReceivedUpload;

namespace {

// Gives milliseconds without a fraction, so 1.5 becomes "1500". The expected timestamps are built
// with it instead of with the event's own formatter.
std::string ms(double seconds) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", seconds * 1000);
    return buf;
}

} // namespace

class Y4EventManagerTest : public corvo::test::EventQueueTestEnv {
protected:
    // A session started offline: the queue holds only "new-session" and nothing was sent.
    void startOffline() {
        setOnline(false);
        Y4EventManager::startSession();
        ASSERT_EQ(queuedEids(), std::vector<std::string>{"new-session"});
    }
    // Null until the first session starts and again after resetForTests, so tests fetch it anew
    // instead of keeping it.
    static std::shared_ptr<Y4EventManager> manager() { return Y4EventManager::sharedManager(); }
};

// --- Queueing

TEST_F(Y4EventManagerTest, EventsBeforeTheFirstSessionAreDropped) {
    // The manager exists only from the first session on. The early event is not kept for later
    // either: after the start the queue holds just the session event.
    add("early");
    EXPECT_EQ(Y4EventManager::sharedManager(), nullptr);
    EXPECT_EQ(Y4EventManager::getEventsToSendCount(), 0);
    startOffline();
    EXPECT_EQ(queuedEids(), std::vector<std::string>{"new-session"});
}

// The session event and e0 to e8 make ten, which stay. e9 is the eleventh, and the upload it
// starts carries all eleven.
TEST_F(Y4EventManagerTest, EleventhEventStartsTheUpload) {
    startOffline();
    setOnline(true);
    addMany(9, "e");
    settle();
    EXPECT_EQ(uploadCount(), 0u) << "ten waiting events are not enough";
    add("e9");
    ASSERT_TRUE(waitForUploads(1));
    ASSERT_TRUE(waitUntilIdle());
    const auto sent = uploads()[0].eids();
    ASSERT_EQ(sent.size(), 11u);
    EXPECT_EQ(sent.front(), "new-session");
    EXPECT_EQ(sent.back(), "e9");
    EXPECT_TRUE(queuedEids().empty());
    // An empty list means that the file is still there and readable but holds no events; a missing
    // file would give none.
    EXPECT_EQ(diskQueueEids(), std::vector<std::string>{}) << "deleted from the file too";
    // Numbers 0 to 10 were used, so 11 is next. Emptying the queue does not restart the numbering.
    EXPECT_EQ(manager()->currentSeqNum(), 11);
}

// The session event took 0 and both rejected calls leave the next number at 1, so the backend sees
// no gap in the row.
TEST_F(Y4EventManagerTest, EventWithoutIdIsDroppedWithoutUsingASequenceNumber) {
    startOffline();
    Y4EventManager::addEvent(event(""));
    Y4EventManager::addEvent(nullptr);
    EXPECT_EQ(manager()->currentSeqNum(), 1);
    add("kept");
    EXPECT_EQ(manager()->eventsToSend().back()->seqNum(), 1);
}

TEST_F(Y4EventManagerTest, ProducersOnOtherThreadsAreMovedToTheMainThread) {
    startOffline();
    // The join makes sure that all five calls have returned before the check. The main loop has
    // not run since then, so the events are still on their way to the main thread.
    std::thread([] {
        for (int i = 0; i < 5; ++i)
            add("bg" + std::to_string(i));
    }).join();
    EXPECT_EQ(queuedEids().size(), 1u) << "nothing touched off the main thread";
    // Six are the session event and the five from the thread. With bg4 last, the order of the
    // calls is kept.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([] { return queuedEids().size() == 6; }));
    EXPECT_EQ(queuedEids().back(), "bg4");
}

// One row of the filter table. activeGroups set to none means that no list is known, which differs
// from an empty list, and queued is the expected outcome.
struct FilterCase {
    const char* name;
    std::optional<std::vector<std::string>> activeGroups;
    std::optional<std::string> gid;
    bool useFilter;
    bool debugMode;
    bool queued;
};

// Adds the table parameter to the manager fixture, so each row gets a session and sandbox of its
// own.
class Y4EventManagerFilterTest : public Y4EventManagerTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(Y4EventManagerFilterTest, ActiveEventGroups) {
    const FilterCase& c = GetParam();
    // The session starts before the filter is set up, so its event is in the queue in every case.
    // The expected size is therefore 2 when "x" is kept and 1 when it is dropped.
    startOffline();
    Y4AppsGridAnalyticsAccess::setActiveEventGroups(c.activeGroups);
    Y4News::sharedNews()->setDebugMode(c.debugMode);
    add("x", c.gid, c.useFilter);
    EXPECT_EQ(queuedEids().size(), c.queued ? 2u : 1u);
}

// The filter drops an event only if it was asked for, debug mode is off, and the event has a group
// that is not listed. Having no list counts as not listed, but an event without a group passes.
// The last argument turns each row's name into the test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, Y4EventManagerFilterTest,
    ::testing::Values(FilterCase{"ListedGroup", std::vector<std::string>{"session", "ads"}, "ads", true, false, true},
                      FilterCase{"UnlistedGroup", std::vector<std::string>{"session"}, "ads", true, false, false},
                      FilterCase{"NoListDropsGrouped", std::nullopt, "ads", true, false, false},
                      FilterCase{"DebugModeSkipsFilter", std::nullopt, "ads", true, true, true},
                      FilterCase{"FilterNotAsked", std::nullopt, "ads", false, false, true},
                      FilterCase{"NoGroupPasses", std::nullopt, std::nullopt, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Network state, rewarded push flag, time and zone offset are taken when the event is made, not
// when it is sent. No session is needed for that. The wifi value is 0 offline, 1 on cellular and 2
// on Wi-Fi.
TEST_F(Y4EventManagerTest, NewEventsCarryTheirMakingFacts) {
    setOnline(false);
    Y4EventManager::setRewardedPushInSession();
    auto offline = event("a", std::string("g"));
    EXPECT_EQ(offline->wifi(), 0);
    EXPECT_TRUE(offline->rp());
    // The event's time counts from the Unix epoch, so the offset is added to the test clock's
    // value.
    EXPECT_DOUBLE_EQ(offline->rts(), clock().now() + pf::Date::kUnixOffset);
    EXPECT_EQ(offline->rtzo(), Y4Utils::getTimeZoneOffsetNumber() * 1000);
    pf::Reachability::setStandIn(pf::NetworkStatus::ReachableViaWWAN);
    EXPECT_EQ(Y4EventManager::getWifiState(), 1);
    setOnline(true);
    EXPECT_EQ(event("b")->wifi(), 2);
}

// --- The upload's exact form

TEST_F(Y4EventManagerTest, UploadQueryAndBody) {
    // Copied into a string below, because the pointer from getenv may no longer be valid once
    // setenv has changed the variable. Afterwards the pointer only tells whether the variable was
    // set at all.
    const char* savedTz = std::getenv("TZ");
    const std::string restoreTz = savedTz ? savedTz : "";
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    // Has to follow the zone change, so that no offset cached for the earlier zone is used. With
    // UTC the expected rtzo is 0.
    Y4Utils::resetCachesForTests();
    const std::string uid = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";
    ASSERT_TRUE(Y4Utils::setKeychainBaseID(uid));
    pf::UserDefaults::standard().setString("aiid", "11111111-2222-3333-4444-555555555555");
    Y4AppsGridAnalyticsAccess::setReportingId(std::string("rep-7"));
    Y4AppsGridAnalyticsAccess::setClientCountryCode(std::string("SI"));
    // The ampersand shows that query values are escaped: it must arrive as p%261, or it would
    // start a new query field.
    Y4AppsGridAnalyticsAccess::setCurrentPlayerId(std::string("p&1"));

    setOnline(false);
    Y4EventManager::startSession();
    auto e = event("tap", std::string("screen"));
    e->addParamForKey(std::string("head"), std::string("p1"));
    e->addIntParamForKey(3, std::string("p3"));
    // A parameter named like a built-in field replaces that field's value in its place. The body
    // below has "wifi":"overridden" between seqNum and rp and no second wifi at the end.
    e->addParamForKey(std::string("overridden"), std::string("wifi"));
    Y4EventManager::addEvent(e);
    setOnline(true);
    // Two events are far from enough to start an upload on their own, so it is asked for here.
    Y4EventManager::sendEventsNow();
    ASSERT_TRUE(waitForUploads(1));
    const ReceivedUpload up = uploads()[0];

    // The test clock has not moved since the session started, so the request's ts and the rts of
    // both events are the same moment.
    const double now = clock().now() + pf::Date::kUnixOffset;
    const std::string ts = ms(now);
    // Worked out here from its parts, the hex SHA-1 of uid, ts and the salt in that order, so a
    // change of the order in the manager shows up.
    const std::string signature =
        pf::crypto::hexString(pf::crypto::sha1(uid + ts + Y4ClientConfig::eventUploadSignatureSalt()));
    const std::string expectedTarget = std::string(Y4EventManager::kEventsPath) + "?uid=" + uid +
                                       "&platform=ipad&appId=" + Y4AppsGridItem::getAppURLScheme() +
                                       "&appVersion=" + Y4AppsGridItem::getAppVersion() +
                                       "&reportingId=rep-7&cc=SI&lv=5.7.1&model=iPad2%2C1&os=7.1&ts=" + ts +
                                       "&pid=p%261&s=" + signature + "&etid=11111111-2222-3333-4444-555555555555";
    // Compared as raw text because the order and the escaping of the fields are part of the form;
    // the parsed query would hide both.
    EXPECT_EQ(up.target, expectedTarget);
    EXPECT_EQ(up.contentType, "application/json");
    const std::string rts = ms(now);
    // wifi is 0 although the upload goes out online, because both events were made offline.
    EXPECT_EQ(up.body, R"([{"eid":"new-session","gid":"session","seqNum":0,"wifi":0,"rp":"false","rts":")" + rts +
                           R"(","rtzo":0},{"eid":"tap","gid":"screen","seqNum":1,"wifi":"overridden","rp":"false",)"
                           R"("rts":")" +
                           rts + R"(","rtzo":0,"p1":"head","p3":3}])");

    // Puts the zone back as it was, including not being set at all. Then the caches are cleared
    // again so later tests do not work with the UTC offset.
    if (savedTz)
        ::setenv("TZ", restoreTz.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
    Y4Utils::resetCachesForTests();
}

// Fixes only the length and the set of characters, so the test notices a damaged value without
// repeating it. The cast is needed because isalnum is undefined for negative char values.
TEST_F(Y4EventManagerTest, SignatureSaltIsTheAgreedForm) {
    const std::string& salt = Y4ClientConfig::eventUploadSignatureSalt();
    EXPECT_EQ(salt.size(), 38u);
    for (char c : salt)
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '-') << c;
}

TEST_F(Y4EventManagerTest, ConsoleLinesNeverCarryTheSalt) {
    // Capture and console logs are both on before the session starts, because the line about
    // "new-session" is written during the start.
    corvo::test::LogCapture log;
    Y4EventManager::setConsoleLogsEnabled(true);
    startOffline();
    setOnline(true);
    Y4EventManager::sendEventsNow();
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_TRUE(log.contains("Y4EventManager: added to queue new-session,session,0,"));
    EXPECT_TRUE(log.contains("Y4EventManager: sendEvents http://"));
    EXPECT_TRUE(log.contains("Y4EventManager: sendEventsCallback OK (r=0)"));
    // The logged address carries the signature made from this value, so the check makes sure that
    // the value itself is not printed with it.
    EXPECT_FALSE(log.contains(Y4ClientConfig::eventUploadSignatureSalt()));
}

// --- Failures delete nothing; only a 2xx does

struct FailureCase {
    // Names one way in which an upload can fail; the same expectations hold for all of them.
    const char* name;
    corvo::test::EventQueueTestEnv::Answer answer;
};

class Y4EventManagerFailureTest : public Y4EventManagerTest, public ::testing::WithParamInterface<FailureCase> {};

// Every kind of failure must lead to the same result: three attempts in all, each with the same
// archive, and no event removed from memory or disk.
TEST_P(Y4EventManagerFailureTest, ThreeAttemptsThenEverythingStays) {
    writeArchive(4, {"a0", "a1"});
    startOffline();
    addMany(3, "q");
    setAnswer(GetParam().answer);
    // Keeps the held case short: its request gets no answer, so only this timeout ends the
    // attempt.
    Y4EventManager::setUploadTimeoutForTests(0.3);
    setOnline(true);
    Y4EventManager::sendEventsNow();
    for (size_t attempt = 1; attempt <= 3; ++attempt) {
        ASSERT_TRUE(waitForUploads(attempt)) << attempt;
        // The request's arrival is not enough. The count goes up once the failure has been
        // applied, and only then may the clock move, or the delay would pass before the retry was
        // scheduled.
        ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return manager()->retryCount() == int(attempt); }));
        runFor(Y4EventManager::kRetryDelay);
    }
    runFor(30);
    settle();
    EXPECT_EQ(uploadCount(), 3u) << "no fourth attempt";
    EXPECT_FALSE(manager()->isSending());
    for (const auto& up : uploads())
        EXPECT_EQ(up.eids(), (std::vector<std::string>{"a0", "a1"})) << "the archive goes first, each time";
    // The four queued events were not sent at all, since the queue waits for the archives, and
    // they must still be in memory and in the file.
    EXPECT_EQ(archiveEids(4), (std::vector<std::string>{"a0", "a1"}));
    EXPECT_EQ(queuedEids().size(), 4u);
    EXPECT_EQ(diskQueueEids()->size(), 4u);
    // Lets the handlers of the held case finish before TearDown stops the server.
    m_server.gate().open();
}

// Covers an error status, a connection cut in the middle of the body and no answer at all.
INSTANTIATE_TEST_SUITE_P(
    Answers, Y4EventManagerFailureTest,
    ::testing::Values(FailureCase{"ServerError", corvo::test::EventQueueTestEnv::Answer::ServerError},
                      FailureCase{"DroppedConnection", corvo::test::EventQueueTestEnv::Answer::Drop},
                      FailureCase{"Timeout", corvo::test::EventQueueTestEnv::Answer::Hold}),
    [](const auto& info) { return std::string(info.param.name); });

// The configured address gets only the first attempt. The retry goes to the default path and
// carries f=true, which marks it as a fallback.
TEST_F(Y4EventManagerTest, RetriesOfAConfiguredUrlGoToTheDefaultWithF) {
    Y4AppsGridAnalyticsAccess::setEventManagerUrl(m_server.url("/custom/events"));
    startOffline();
    setAnswer(Answer::ServerError);
    setOnline(true);
    Y4EventManager::sendEventsNow();
    ASSERT_TRUE(waitForUploads(1));
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return manager()->retryCount() == 1; }));
    // 4.9 seconds must not start the retry and 0.1 more must. The answer changes to Ok in between,
    // so the second attempt succeeds and empties the queue.
    runFor(4.9);
    settle();
    EXPECT_EQ(uploadCount(), 1u) << "the retry waits 5 s";
    setAnswer(Answer::Ok);
    runFor(0.1);
    ASSERT_TRUE(waitForUploads(2));
    ASSERT_TRUE(waitUntilIdle());
    const auto ups = uploads();
    EXPECT_EQ(ups[0].path, "/custom/events");
    EXPECT_EQ(ups[0].query.count("f"), 0u);
    EXPECT_EQ(ups[1].path, Y4EventManager::kEventsPath);
    EXPECT_EQ(ups[1].query.at("f"), "true");
    EXPECT_TRUE(queuedEids().empty());
}

// Without a configured address the retry goes where the first attempt went, so it is not a
// fallback and must not carry f.
TEST_F(Y4EventManagerTest, WithoutAConfiguredUrlEveryAttemptGoesToTheDefault) {
    startOffline();
    setAnswer(Answer::ServerError);
    setOnline(true);
    Y4EventManager::sendEventsNow();
    ASSERT_TRUE(waitForUploads(1));
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return manager()->retryCount() == 1; }));
    runFor(5);
    ASSERT_TRUE(waitForUploads(2));
    for (const auto& up : uploads()) {
        EXPECT_EQ(up.path, Y4EventManager::kEventsPath);
        EXPECT_EQ(up.query.count("f"), 0u);
    }
}

// A successful upload removes the events marked as sending, not the whole queue. The upload takes
// new-session, first0 and first1; "late" arrives while the answer is held, is not marked, and so
// stays in memory and on disk.
TEST_F(Y4EventManagerTest, EventsAddedDuringAnUploadStay) {
    startOffline();
    addMany(2, "first");
    setAnswer(Answer::Hold);
    setOnline(true);
    Y4EventManager::sendEventsNow();
    ASSERT_TRUE(waitForUploads(1));
    add("late");
    EXPECT_FALSE(manager()->eventsToSend().back()->sending());
    m_server.gate().open();
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(uploads()[0].eids().size(), 3u);
    EXPECT_EQ(queuedEids(), std::vector<std::string>{"late"});
    EXPECT_EQ(diskQueueEids(), std::vector<std::string>{"late"});
    EXPECT_FALSE(manager()->eventsToSend()[0]->sending());
}

// The first call would send at 1.0 s. The second comes at 0.5 s and replaces that with 2.5 s. At
// 1.5 s nothing has gone out, and at 2.5 s a single upload carries all three events.
TEST_F(Y4EventManagerTest, SendAfterDelayUsesTheLastCallsDelay) {
    startOffline();
    setOnline(true);
    Y4EventManager::addEventAndSendAfterDelay(event("d1"), 1.0);
    runFor(0.5);
    Y4EventManager::addEventAndSendAfterDelay(event("d2"), 2.0);
    runFor(1.0);
    settle();
    EXPECT_EQ(uploadCount(), 0u) << "the first call's send was replaced";
    runFor(1.0);
    ASSERT_TRUE(waitForUploads(1));
    settle();
    EXPECT_EQ(uploadCount(), 1u);
    EXPECT_EQ(uploads()[0].eids(), (std::vector<std::string>{"new-session", "d1", "d2"}));
}

// Sixteen events are past the threshold, so only the missing network holds them back at first.
// After that the network is there and only the disabled reporting stops both the explicit send and
// the new event.
TEST_F(Y4EventManagerTest, OfflineOrDisabledSendsNothing) {
    startOffline();
    addMany(15, "e");
    settle();
    EXPECT_EQ(uploadCount(), 0u);
    setOnline(true);
    Y4EventManager::disableReporting();
    Y4EventManager::sendEventsNow();
    add("dropped");
    settle();
    EXPECT_EQ(uploadCount(), 0u);
    EXPECT_EQ(queuedEids().size(), 16u) << "disabled reporting drops new events and keeps the old";
    Y4EventManager::enableReporting();
    Y4EventManager::sendEventsNow();
    ASSERT_TRUE(waitForUploads(1));
}

// --- Archives

TEST_F(Y4EventManagerTest, FullQueueMovesToTheNextArchive) {
    // The queue file is already at its limit of 500, so adding the session event first moves the
    // whole queue away. The new archive takes the number after the highest one present, 4 after 3,
    // and does not fill the gap at 1.
    writeQueueFile(500, "old", 500);
    writeArchive(3, {"x"});
    setOnline(false);
    Y4EventManager::startSession();
    EXPECT_EQ(queuedEids(), std::vector<std::string>{"new-session"});
    // The old events have 0 to 499. The stored next number lives on after the move, so the session
    // event gets 500.
    EXPECT_EQ(manager()->eventsToSend()[0]->seqNum(), 500) << "the numbering goes on";
    EXPECT_EQ(archiveEids(4), prefixed(500, "old"));
    EXPECT_EQ(diskQueueEids(), std::vector<std::string>{"new-session"});
}

// The queue is filled through its file and no archive is written beforehand, so the manager itself
// creates the folder and has to mark it. With no archive present the numbering starts at 1.
TEST_F(Y4EventManagerTest, NewArchiveFolderIsNotBackedUp) {
    writeQueueFile(500, "old", 500);
    setOnline(false);
    Y4EventManager::startSession();
    EXPECT_EQ(archiveEids(1).size(), 500u);
    EXPECT_TRUE(pf::isExcludedFromBackup(Y4EventManager::archiveFolderPath()));
}

// With 20 archives and a full queue there is nowhere to put the session event, so the newest event
// is given up and the old ones stay. It uses no number: the next is still 500.
TEST_F(Y4EventManagerTest, TwentyArchivesDropTheNewEvent) {
    for (int n = 1; n <= 20; ++n)
        writeArchive(n, {"a" + std::to_string(n)});
    writeQueueFile(500, "old", 500);
    setOnline(false);
    Y4EventManager::startSession();
    EXPECT_EQ(queuedEids().size(), 500u);
    EXPECT_EQ(queuedEids().back(), "old499");
    EXPECT_EQ(manager()->currentSeqNum(), 500);
    EXPECT_FALSE(pf::fileExists(archivePath(21)));
}

// Archive 7 is written before 3, so the expected order can come only from the numbers, not from
// the age of the files. One call is enough for all three uploads: each success starts the next
// until archives and queue are empty.
TEST_F(Y4EventManagerTest, ArchivesDrainOldestFirstThenTheQueue) {
    writeArchive(7, {"seven"});
    writeArchive(3, {"three"});
    startOffline();
    addMany(3, "q");
    setOnline(true);
    Y4EventManager::sendEventsNow();
    ASSERT_TRUE(waitForUploads(3));
    ASSERT_TRUE(waitUntilIdle());
    const auto ups = uploads();
    EXPECT_EQ(ups[0].eids(), std::vector<std::string>{"three"});
    EXPECT_EQ(ups[1].eids(), std::vector<std::string>{"seven"});
    EXPECT_EQ(ups[2].eids(), (std::vector<std::string>{"new-session", "q0", "q1", "q2"}));
    EXPECT_FALSE(pf::fileExists(archivePath(3)));
    EXPECT_FALSE(pf::fileExists(archivePath(7)));
    EXPECT_TRUE(queuedEids().empty());
}

TEST_F(Y4EventManagerTest, UnreadableArchiveIsSetAsideAndTheNextOneGoes) {
    pf::createDirectories(Y4EventManager::archiveFolderPath());
    // Cut off in the middle of a tag, so the file exists but cannot be parsed.
    ASSERT_TRUE(pf::writeFileAtomically(archivePath(2), std::string("<plist>half a fi")));
    writeArchive(5, {"five"});
    startOffline();
    setOnline(true);
    Y4EventManager::sendEventsNow();
    ASSERT_TRUE(waitForUploads(2));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(uploads()[0].eids(), std::vector<std::string>{"five"});
    EXPECT_EQ(uploads()[1].eids(), std::vector<std::string>{"new-session"});
    EXPECT_FALSE(pf::fileExists(archivePath(2)));
    bool keptAside = false;
    // The name in the side folder is not fixed, so every file there is compared by content.
    for (const auto& entry : std::filesystem::directory_iterator(Y4EventManager::unreadableFolderPath()))
        keptAside |= pf::readFileText(entry.path().string()) == std::string("<plist>half a fi");
    EXPECT_TRUE(keptAside) << "set aside, not deleted";
}

// A damaged queue file must not stop the session. The queue starts empty with numbering from 0,
// and the old file goes to the side folder before a new one is written.
TEST_F(Y4EventManagerTest, UnreadableQueueFileIsKeptAsideAndTheQueueStartsEmpty) {
    ASSERT_TRUE(pf::writeFileAtomically(Y4EventManager::queueFilePath(), std::string("not a plist")));
    startOffline();
    EXPECT_EQ(manager()->eventsToSend()[0]->seqNum(), 0);
    EXPECT_EQ(diskQueueEids(), std::vector<std::string>{"new-session"});
    EXPECT_FALSE(std::filesystem::is_empty(Y4EventManager::unreadableFolderPath()));
}

// Plays a full disk: a failed save may leave the file behind the queue in memory, but it must not
// damage a file that was whole.
TEST_F(Y4EventManagerTest, FilesAreWrittenWholeOrNotAtAll) {
    writeQueueFile(500, "old", 500);
    setOnline(false);
    Y4EventManager::startSession(); // archive 1 and a queue of one
    const auto archiveBytes = pf::readFileBytes(archivePath(1));
    ASSERT_TRUE(archiveBytes);
    {
        // A disk with room for neither a queue of 500 nor an archive of it.
        corvo::test::ScopedFileSizeLimit limit(archiveBytes->size() / 4);
        // The session event and n0 to n498 make exactly 500, so the queue is full but nothing has
        // to be archived yet.
        addMany(499, "n"); // the queue file grows past the limit: later saves fail
        EXPECT_EQ(queuedEids().size(), 500u) << "the queue in memory stays";
        auto disk = diskQueueEids();
        ASSERT_TRUE(disk) << "the last whole queue file is still there";
        EXPECT_LT(disk->size(), 500u);
        add("overflow"); // archiving fails: the event is dropped
        EXPECT_EQ(queuedEids().size(), 500u);
        EXPECT_EQ(queuedEids().back(), "n498");
    }
    // Counts every entry in the folder, so a leftover temporary file would fail the test as well.
    // The one entry is archive 1.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Y4EventManager::archiveFolderPath()),
                            std::filesystem::directory_iterator()),
              1)
        << "no partial archive";
    // The limit is gone, so the move that failed before now works and takes all 500 events along,
    // including those the queue file had missed.
    add("room again"); // archive 2 now
    EXPECT_EQ(archiveEids(2).size(), 500u);
    EXPECT_EQ(queuedEids(), std::vector<std::string>{"room again"});
}

// --- Nothing queued is lost

TEST_F(Y4EventManagerTest, ProcessEndBeforeUploadKeepsEveryEvent) {
    // Each event has to be saved when it is added, because the reset gives no further chance. The
    // second start finds all six and adds its own session event, which makes seven with numbers 0
    // to 6.
    startOffline();
    addMany(5, "e");
    Y4EventManager::resetForTests(); // the process ends without another save
    Y4EventManager::startSession();
    EXPECT_EQ(queuedEids(), (std::vector<std::string>{"new-session", "e0", "e1", "e2", "e3", "e4", "new-session"}));
    EXPECT_EQ(manager()->currentSeqNum(), 7);
}

// Events leave the file only after an accepted answer has been applied. Here the answer is Ok but
// comes after the manager is gone, so the events stay and will be sent again: a repeat is
// preferred to a loss.
TEST_F(Y4EventManagerTest, ProcessEndDuringUploadKeepsEveryEvent) {
    startOffline();
    addMany(3, "e");
    setAnswer(Answer::Hold);
    setOnline(true);
    Y4EventManager::sendEventsNow();
    ASSERT_TRUE(waitForUploads(1));
    Y4EventManager::resetForTests();
    m_server.gate().open(); // the answer arrives after the end
    settle();
    setOnline(false);
    Y4EventManager::startSession();
    EXPECT_EQ(queuedEids(), (std::vector<std::string>{"new-session", "e0", "e1", "e2", "new-session"}));
}

// Two uploads overlap here, one abandoned and one current. The late answer to the abandoned one
// may delete only the archive it carried, not whatever the manager is sending by then.
TEST_F(Y4EventManagerTest, AbandonedUploadDeletesOnlyWhatItCarried) {
    writeArchive(3, {"three"});
    writeArchive(4, {"four"});
    startOffline();
    scriptAnswers({Answer::Hold, Answer::Ok, Answer::ServerError});
    setOnline(true);
    Y4EventManager::sendEventsNow(); // archive 3, held
    // Answers are handed out in order of arrival, so the first upload must have taken Hold before
    // the next one is sent.
    ASSERT_TRUE(waitForUploads(1));
    // Going to the background gives up the current upload on the manager's side, while the server
    // still holds the request.
    pf::NotificationCenter::defaultCenter().post(pf::Application::kDidEnterBackgroundNotification);
    EXPECT_FALSE(manager()->isSending());
    runFor(1);                       // a later upload, not a twin of the held one
    Y4EventManager::sendEventsNow(); // archive 3 again: accepted; then archive 4: refused
    ASSERT_TRUE(waitForUploads(3));
    // Waits until the refusal of archive 4 has been applied. The manager then has archive 4 as its
    // current file and one failure counted, the state that the late answer must not change.
    ASSERT_TRUE(pf::RunLoop::main().runUntil([&] { return manager()->retryCount() == 1; }));
    EXPECT_EQ(manager()->sendingArchiveFile(), std::optional<std::string>(archivePath(4)));
    m_server.gate().open(); // the abandoned upload of archive 3 is accepted too, late
    settle();
    EXPECT_FALSE(pf::fileExists(archivePath(3)));
    EXPECT_EQ(archiveEids(4), std::vector<std::string>{"four"}) << "the archive in flight now is not touched";
    EXPECT_EQ(manager()->retryCount(), 1) << "the late answer does not drive the current upload";
    EXPECT_EQ(queuedEids(), std::vector<std::string>{"new-session"});
}

// --- Sessions

TEST_F(Y4EventManagerTest, LeavingTheForegroundNotesTheSessionLength) {
    // 42.5 seconds in the foreground are noted as "42500" milliseconds. Leaving also ends the
    // session's own state: its event is released and the rewarded push flag is cleared.
    startOffline();
    Y4EventManager::setRewardedPushInSession();
    runFor(42.5);
    pf::NotificationCenter::defaultCenter().post(pf::Application::kDidEnterBackgroundNotification);
    EXPECT_EQ(manager()->prevSessionDuration(), std::optional<std::string>("42500"));
    EXPECT_EQ(manager()->iNewSessionEvent(), nullptr);
    EXPECT_FALSE(Y4EventManager::isRewardedPushInSession());

    // The reset shows that the length survives the end of the process. The next session event
    // carries it as "res", and it is then cleared so that it is reported once.
    Y4EventManager::resetForTests();
    Y4EventManager::startSession();
    const auto session = manager()->eventsToSend().back();
    EXPECT_EQ(session->eid(), "new-session");
    EXPECT_EQ(session->params().at("res"), "42500");
    EXPECT_FALSE(manager()->prevSessionDuration());
}

// Only the session event is left out. Starting a session still succeeds, the second time too.
TEST_F(Y4EventManagerTest, DisabledSessionReportingQueuesNoSessionEvent) {
    setOnline(false);
    Y4EventManager::disableSessionReporting();
    Y4EventManager::startSession();
    EXPECT_TRUE(queuedEids().empty());
    EXPECT_TRUE(Y4EventManager::startSession());
    EXPECT_TRUE(queuedEids().empty());
}

// A second start must keep the same manager and its queue. It only adds another session event
// behind "x"; loading again would replace the queue in use.
TEST_F(Y4EventManagerTest, OnlyTheFirstStartLoadsTheQueue) {
    startOffline();
    auto first = manager();
    add("x");
    Y4EventManager::startSession();
    EXPECT_EQ(manager(), first);
    EXPECT_EQ(queuedEids(), (std::vector<std::string>{"new-session", "x", "new-session"}));
}

// The queue holds at most 500 events of a few hundred bytes: a queue file of megabytes is set aside
// unread rather than held in memory at the launch.
TEST_F(Y4EventManagerTest, AQueueFilePastItsBoundIsSetAsideUnread) {
    const std::string path = pf::joinPath(pf::Sandbox::documentsPath(), Y4EventManager::kQueueFileName);
    // A minimal queue with a single event that has just an id and a group. It loads at its normal
    // size, so when the padded copy is refused, the size is the only reason.
    const std::string queue = pf::PropertyList::toXml(pf::Plist(pf::PlistDict{
        {"er", pf::Plist(pf::PlistDict{{"ea", pf::Plist(pf::PlistArray{pf::Plist(pf::PlistDict{
                                                  {"eid", pf::Plist("kept")}, {"gid", pf::Plist("session")}})})}})}}));
    ASSERT_TRUE(pf::writeFileAtomically(path, queue));
    EXPECT_EQ(Y4EventManager::loadEvents()->eventsToSend().size(), 1u);
    ASSERT_TRUE(pf::writeFileAtomically(path, corvo::test::paddedXmlPast(queue, Y4EventManager::kMaxQueueFileBytes)));
    EXPECT_TRUE(Y4EventManager::loadEvents()->eventsToSend().empty());
    EXPECT_FALSE(pf::fileExists(path)) << "moved aside";
}

// Events far larger than usual: the queue never grows past the bound it is read back under. It goes
// to an archive first, each archive reads back whole, and the next start finds every event.
TEST_F(Y4EventManagerTest, LargeEventsKeepTheQueueFileWithinTheBoundItIsReadUnder) {
    // Gives 0 for a file that cannot be measured. The upper bounds would accept that, so the
    // contents are read back as well.
    const auto fileSize = [](const std::string& path) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(path, ec);
        return ec ? 0 : static_cast<std::size_t>(size);
    };
    startOffline();
    // 60 events of 40 KiB are about 2.3 MiB of text, although 60 is far below the limit of 500
    // events. Only the size in bytes can make the queue move to an archive here.
    const std::string padding(40 * 1024, 'x');
    for (int i = 0; i < 60; ++i) {
        auto e = event("big" + std::to_string(i));
        e->addParamForKey(padding, std::string("p"));
        Y4EventManager::addEvent(e);
    }
    std::vector<std::string> found;
    std::vector<std::int32_t> seqs;
    int archives = 0;
    // Goes through the archives 1, 2, 3 and so on up to the first missing number. After archive 1
    // the count is 1 and n becomes 2, so at the end the count is the number of archives read.
    for (int n = 1; pf::fileExists(archivePath(n)); n = ++archives + 1) {
        EXPECT_LE(fileSize(archivePath(n)), Y4EventManager::kMaxQueueFileBytes);
        const auto events = manager()->loadEventsFromArchiveFile(archivePath(n));
        ASSERT_TRUE(events) << "archive " << n << " reads back";
        for (const auto& e : *events) {
            found.push_back(e->eid());
            seqs.push_back(e->seqNum());
        }
    }
    EXPECT_GE(archives, 1) << "the events filled more than one file";
    EXPECT_LE(fileSize(Y4EventManager::queueFilePath()), Y4EventManager::kMaxQueueFileBytes);

    Y4EventManager::resetForTests(); // the process ends; the next start reads the files
    // Loads without starting a session, so no second session event gets into the comparison.
    const auto next = Y4EventManager::loadEvents();
    for (const auto& e : next->eventsToSend()) {
        found.push_back(e->eid());
        seqs.push_back(e->seqNum());
    }
    std::vector<std::string> expected{"new-session"};
    const auto big = prefixed(60, "big");
    expected.insert(expected.end(), big.begin(), big.end());
    // Archives were read in order of their numbers and the queue last, so the list must be the
    // order in which the events were added, with none missing and none twice.
    EXPECT_EQ(found, expected);
    // 61 events must have the numbers 0 to 60, across the borders between the files too.
    for (std::size_t i = 0; i < seqs.size(); ++i)
        EXPECT_EQ(seqs[i], static_cast<std::int32_t>(i)) << "numbered in order, none skipped";
}

// The parameter alone is as long as the largest allowed file, so not even an empty queue could
// take the event. It must be refused before anything is archived or numbered, since moving the
// queue away would make no room for it.
TEST_F(Y4EventManagerTest, AnEventTooLargeForAFileOfItsOwnIsDropped) {
    startOffline();
    auto e = event("huge");
    e->addParamForKey(std::string(Y4EventManager::kMaxQueueFileBytes, 'x'), std::string("p"));
    Y4EventManager::addEvent(e);
    add("next");
    EXPECT_EQ(queuedEids(), (std::vector<std::string>{"new-session", "next"}));
    EXPECT_EQ(manager()->eventsToSend().back()->seqNum(), 1) << "the dropped event used no number";
    EXPECT_FALSE(pf::fileExists(archivePath(1))) << "the queue was not archived for it";
    EXPECT_EQ(diskQueueEids(), (std::vector<std::string>{"new-session", "next"}));
}

// The tools as a user starts them: --help answers on stdout and succeeds, a command line a tool
// cannot use is refused in one line with status 2, before anything runs.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Core/FileUtils.h"
#include "support/HostileXml.h"
#include "support/HungXServer.h"
#include "support/LocalHttpServer.h"
#include "support/RefusingPort.h"
#include "support/TestEnv.h"

namespace corvo {
namespace {

struct ToolRunResult {
    int status = -1;
    std::string out, err;
};

struct ToolCommandLineCase {
    const char* name;
    const char* program;
};

class ToolCommandLineTest : public corvo::test::TestEnv, public ::testing::WithParamInterface<ToolCommandLineCase> {
protected:
    ToolRunResult runTool(const std::string& arguments) {
        const std::string out = home() + "/out.txt", err = home() + "/err.txt";
        const std::string command = std::string("CORVO_HOME='") + home() + "/sandbox' '" + GetParam().program + "' " +
                                    arguments + " >'" + out + "' 2>'" + err + "' </dev/null";
        const int status = std::system(command.c_str());
        ToolRunResult run;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.out = pf::readFileText(out).value_or("");
        run.err = pf::readFileText(err).value_or("");
        return run;
    }
};

TEST_P(ToolCommandLineTest, HelpGoesToStandardOutputAndSucceeds) {
    const ToolRunResult run = runTool("--help");
    EXPECT_EQ(run.status, 0) << run.err;
    std::string opening = run.out.substr(0, 7);
    for (char& c : opening)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(opening, "usage: ") << run.out;
    EXPECT_NE(run.out.find("--help"), std::string::npos) << "the options are listed:\n" << run.out;
    EXPECT_EQ(run.err, "");
}

TEST_P(ToolCommandLineTest, AnUnknownOptionIsRefusedInOneLine) {
    const ToolRunResult run = runTool("--no-such-option");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolCommandLineTest,
                         ::testing::Values(ToolCommandLineCase{"corvo", CORVO_PROGRAM},
                                           ToolCommandLineCase{"vast_play", CORVO_TOOL_VAST_PLAY},
                                           ToolCommandLineCase{"mraid_show", CORVO_TOOL_MRAID_SHOW},
                                           ToolCommandLineCase{"s2s_show", CORVO_TOOL_S2S_SHOW},
                                           ToolCommandLineCase{"rewarded_demo", CORVO_TOOL_REWARDED_DEMO},
                                           ToolCommandLineCase{"plumo_demo", CORVO_TOOL_PLUMO_DEMO},
                                           ToolCommandLineCase{"convert_sound", CORVO_TOOL_CONVERT_SOUND}
#ifdef CORVO_BENCH_EXPORT_BENCH
                                           ,
                                           ToolCommandLineCase{"export_bench", CORVO_BENCH_EXPORT_BENCH}
#endif
#ifdef CORVO_BENCH_VOICE_ANSWER
                                           ,
                                           ToolCommandLineCase{"voice_answer", CORVO_BENCH_VOICE_ANSWER}
#endif
                                           ),
                         [](const auto& info) { return std::string(info.param.name); });

// A value a tool cannot use is refused like an unknown option, before anything is written.
struct ToolOptionValueCase {
    const char* name;
    const char* program;
    const char* arguments;
    const char* says = ""; // a part of the line, where it matters
};

class ToolOptionValueTest : public corvo::test::TestEnv, public ::testing::WithParamInterface<ToolOptionValueCase> {};

TEST_P(ToolOptionValueTest, IsRefusedInOneLineBeforeAnythingIsWritten) {
    const std::string out = home() + "/out.txt", err = home() + "/err.txt", sandbox = home() + "/sandbox";
    const std::string command = "cd '" + home() + "' && CORVO_HOME='" + sandbox + "' '" + GetParam().program + "' " +
                                GetParam().arguments + " >'" + out + "' 2>'" + err + "' </dev/null";
    const int status = std::system(command.c_str());
    const std::string said = pf::readFileText(err).value_or("");
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2) << said;
    EXPECT_EQ(pf::readFileText(out).value_or(""), "");
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    EXPECT_NE(said.find(GetParam().says), std::string::npos) << said;
    EXPECT_FALSE(pf::fileExists(sandbox));
    EXPECT_FALSE(pf::fileExists(home() + "/shot.png"));
    EXPECT_FALSE(pf::fileExists(home() + "/missing")) << "no chain of folders is made";
}

INSTANTIATE_TEST_SUITE_P(
    Values, ToolOptionValueTest,
    ::testing::Values(
        ToolOptionValueCase{"RewardedShowsNotANumber", CORVO_TOOL_REWARDED_DEMO, "--shows abc VungleClips"},
        ToolOptionValueCase{"RewardedShowsZero", CORVO_TOOL_REWARDED_DEMO, "--shows 0 VungleClips"},
        ToolOptionValueCase{"RewardedEveryNegative", CORVO_TOOL_REWARDED_DEMO, "--every -3 VungleClips"},
        ToolOptionValueCase{"RewardedUnknownProvider", CORVO_TOOL_REWARDED_DEMO, "NoSuchNetwork"},
        ToolOptionValueCase{"S2sWaitWithUnit", CORVO_TOOL_S2S_SHOW, "--wait 5s --shot shot.png"},
        ToolOptionValueCase{"VastDurationNotANumber", CORVO_TOOL_VAST_PLAY, "--duration abc ad.xml"},
        ToolOptionValueCase{"VastDurationWithUnit", CORVO_TOOL_VAST_PLAY, "--duration 5s ad.xml"},
        ToolOptionValueCase{"VastPictureAtNotANumber", CORVO_TOOL_VAST_PLAY, "--picture-at abc shot.png ad.xml"},
        ToolOptionValueCase{"VastPauseAtInfinite", CORVO_TOOL_VAST_PLAY, "--pause-at inf ad.xml"},
        // A file that cannot be read is named with the system's reason.
        ToolOptionValueCase{"VastFileMissing", CORVO_TOOL_VAST_PLAY, "nosuch.xml",
                            "vast_play: cannot read nosuch.xml: No such file or directory"},
        ToolOptionValueCase{"VastFileIsAFolder", CORVO_TOOL_VAST_PLAY, ".", "cannot read .: it is a folder"},
        ToolOptionValueCase{"MraidAdIsADevice", CORVO_TOOL_MRAID_SHOW, "--shots shots /dev/zero",
                            "cannot read /dev/zero: it is a device, not a regular file"},
        ToolOptionValueCase{"ConvertSourceMissing", CORVO_TOOL_CONVERT_SOUND, "missing.wav out.wav",
                            "convert_sound: cannot read missing.wav: No such file or directory"},
        ToolOptionValueCase{"ConvertDestinationFolderMissing", CORVO_TOOL_CONVERT_SOUND,
                            "/etc/passwd missing/dir/out.wav",
                            "convert_sound: cannot write into missing/dir: its folder missing does not exist"},
        ToolOptionValueCase{"RewardedNetworksMissing", CORVO_TOOL_REWARDED_DEMO, "--networks nosuch.json VungleClips",
                            "cannot read nosuch.json: No such file or directory"},
        ToolOptionValueCase{"RewardedNetworksNotJson", CORVO_TOOL_REWARDED_DEMO, "--networks /etc/passwd VungleClips",
                            "rewarded_demo: cannot use /etc/passwd: "},
        ToolOptionValueCase{"RewardedCapsNotAnObject", CORVO_TOOL_REWARDED_DEMO, "--caps '[1]' VungleClips",
                            "--caps is not a JSON object"},
        ToolOptionValueCase{"PlumoPromoConfigMissing", CORVO_TOOL_PLUMO_DEMO,
                            "--backend http://127.0.0.1:9 --promo-config nosuch.json",
                            "cannot read nosuch.json: No such file or directory"},
        ToolOptionValueCase{"PlumoMakeClaimWithoutPoints", CORVO_TOOL_PLUMO_DEMO,
                            "--backend http://127.0.0.1:9 --make-claim source", "--make-claim wants SOURCE:POINTS"},
        // A template is named by its provider and its version.
        ToolOptionValueCase{"S2sAdWithoutVersion", CORVO_TOOL_S2S_SHOW, "demo",
                            "s2s_show: 'demo' is not PROVIDER:VERSION[:PARAMS]"},
        ToolOptionValueCase{"S2sAdWithEmptyVersion", CORVO_TOOL_S2S_SHOW, "demo::x",
                            "s2s_show: 'demo::x' is not PROVIDER:VERSION[:PARAMS]"},
        ToolOptionValueCase{"S2sAdVersionThatIsNoName", CORVO_TOOL_S2S_SHOW, "demo:../x",
                            "s2s_show: 'demo:../x': PROVIDER and VERSION are letters, digits"},
        ToolOptionValueCase{"S2sTemplateMissing", CORVO_TOOL_S2S_SHOW, "--template nosuch.html demo:1",
                            "cannot read nosuch.html: No such file or directory"},
        // A folder for pictures that cannot be made is refused before the tool starts anything.
        ToolOptionValueCase{"PlumoShotsCannotBeMade", CORVO_TOOL_PLUMO_DEMO,
                            "--backend http://127.0.0.1:9 --shots /proc/nope", "cannot write into /proc/nope: "},
        ToolOptionValueCase{"MraidShotsCannotBeMade", CORVO_TOOL_MRAID_SHOW, "--shots /proc/nope /etc/passwd",
                            "cannot write into /proc/nope: "},
        ToolOptionValueCase{"MraidAdMissing", CORVO_TOOL_MRAID_SHOW, "--shots shots nosuch.html",
                            "cannot read nosuch.html: No such file or directory"},
        // An output's own folder may be made, never a chain of them: a mistyped path is refused.
        ToolOptionValueCase{"VastPictureFolderMissing", CORVO_TOOL_VAST_PLAY,
                            "--picture-at 3 missing/dir/ad.png /dev/null",
                            "vast_play: cannot write into missing/dir: its folder missing does not exist"},
        ToolOptionValueCase{"VastPictureIsAFolder", CORVO_TOOL_VAST_PLAY, "--duration 5 --picture-at 3 . /dev/null",
                            "vast_play: cannot write .: it is a folder"},
        ToolOptionValueCase{"S2sShotFolderMissing", CORVO_TOOL_S2S_SHOW, "--shot missing/dir/shot.png demo:1",
                            "s2s_show: cannot write into missing/dir: its folder missing does not exist"},
        ToolOptionValueCase{"PlumoShotsFolderMissing", CORVO_TOOL_PLUMO_DEMO,
                            "--backend http://127.0.0.1:9 --shots missing/shots",
                            "plumo_demo: cannot write into missing/shots: its folder missing does not exist"},
        ToolOptionValueCase{"RewardedShotsFolderMissing", CORVO_TOOL_REWARDED_DEMO, "--shots missing/shots VungleClips",
                            "rewarded_demo: cannot write into missing/shots: its folder missing does not exist"}
#ifdef CORVO_BENCH_WEB_SNAPSHOT
        ,
        // A missing input is refused as the other tools refuse one, with the program's name.
        ToolOptionValueCase{"WebSnapshotPageMissing", CORVO_BENCH_WEB_SNAPSHOT, "nosuch.html shot.png",
                            "web_snapshot: cannot read nosuch.html: No such file or directory"},
        ToolOptionValueCase{"WebSnapshotFolderMissing", CORVO_BENCH_WEB_SNAPSHOT, "/dev/null missing/dir/shot.png",
                            "web_snapshot: cannot write into missing/dir: its folder missing does not exist"},
        // A size the engine cannot draw in one picture, or no size at all, is refused before it starts.
        ToolOptionValueCase{"WebSnapshotSizeTooLarge", CORVO_BENCH_WEB_SNAPSHOT, "/dev/null shot.png 99999x99999",
                            "web_snapshot: size must be WIDTHxHEIGHT, each from 1 to 16384 and no more than 8192x8192 "
                            "pixels in all, not 99999x99999"},
        ToolOptionValueCase{"WebSnapshotSizeOneSideTooLarge", CORVO_BENCH_WEB_SNAPSHOT, "/dev/null shot.png 320x16385",
                            "not 320x16385"},
        ToolOptionValueCase{"WebSnapshotSizeTooManyPixels", CORVO_BENCH_WEB_SNAPSHOT, "/dev/null shot.png 16384x8192",
                            "not 16384x8192"},
        ToolOptionValueCase{"WebSnapshotSizeZero", CORVO_BENCH_WEB_SNAPSHOT, "/dev/null shot.png 0x0", "not 0x0"},
        ToolOptionValueCase{"WebSnapshotSizeNegative", CORVO_BENCH_WEB_SNAPSHOT, "/dev/null shot.png -5x10",
                            "not -5x10"},
        ToolOptionValueCase{"WebSnapshotSizeTrailingText", CORVO_BENCH_WEB_SNAPSHOT, "/dev/null shot.png 320x240px",
                            "not 320x240px"}
#endif
        ),
    [](const auto& info) { return std::string(info.param.name); });

// An ad whose media server is not listening fails as soon as its file cannot be opened: the player's
// playback failure and the ad's Error URL are printed and the run ends with status 1.
class VastPlayRunTest : public corvo::test::TestEnv {
protected:
    // Plays the ad file as a user would; its exit status (-1 when it did not exit) and what it printed.
    int playAd(const std::string& ad, std::string& printed) {
        const std::string out = home() + "/out.txt";
        const std::string command = std::string("CORVO_HOME='") + home() + "/sandbox' '" + CORVO_TOOL_VAST_PLAY +
                                    "' '" + ad + "' >'" + out + "' 2>/dev/null </dev/null";
        const int status = std::system(command.c_str());
        printed = pf::readFileText(out).value_or("");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(VastPlayRunTest, AMediaFileThatCannotBeOpenedEndsTheRunAsAFailure) {
    const corvo::test::RefusingPort closed;
    ASSERT_NE(closed.port(), 0);
    const std::string base = closed.url();
    const std::string ad = home() + "/ad.xml";
    ASSERT_TRUE(pf::writeFileAtomically(
        ad, "<VAST version=\"2.0\"><Ad><InLine><Error>" + base + "/error</Error><Impression>" + base +
                "/imp</Impression><Creatives><Creative><Linear><MediaFiles><MediaFile type=\"video/mp4\" "
                "width=\"320\" height=\"180\">" +
                base + "/clip.mp4</MediaFile></MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>"));
    std::string printed;
    EXPECT_EQ(playAd(ad, printed), 1);
    EXPECT_NE(printed.find("error: 8 (the media file could not be played)\n"), std::string::npos) << printed;
    EXPECT_NE(printed.find("request: " + base + "/error\n"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("/imp"), std::string::npos) << "nothing was shown:\n" << printed;
}

// A file that is no VAST at all is refused with what is wrong with it, not a bare number.
TEST_F(VastPlayRunTest, AFileThatIsNotXmlIsNamedForWhatIsWrongWithIt) {
    const std::string notes = home() + "/notes.md";
    ASSERT_TRUE(pf::writeFileAtomically(notes, std::string("# Notes\n\nNot an ad: <b>bold\n")));
    std::string printed;
    EXPECT_EQ(playAd(notes, printed), 1);
    const std::string opening = "error: 1 (the ad is not well-formed XML: ";
    ASSERT_NE(printed.find(opening), std::string::npos) << printed;
    EXPECT_GT(printed.find(')', printed.find(opening)), printed.find(opening) + opening.size())
        << "the reader's own complaint follows:\n"
        << printed;
}

// An ad whose DOCTYPE declares anything (here attributes given by default to every element, which
// the start tags do not show) is refused at once, before any element is read.
TEST_F(VastPlayRunTest, AnAdThatDeclaresAnythingIsRefusedAtOnce) {
    const std::string ad = home() + "/declaring.xml";
    ASSERT_TRUE(pf::writeFileAtomically(
        ad, corvo::test::hostileXmlDefaultedAttributes("VAST", "<Ad id=\"a\"><InLine><Impression>"
                                                               "http://127.0.0.1:9/imp</Impression></InLine></Ad>")));
    std::string printed;
    EXPECT_EQ(playAd(ad, printed), 1);
    EXPECT_NE(printed.find("error: 1 (the ad is not well-formed XML: the document declares an internal subset)"),
              std::string::npos)
        << printed;
    EXPECT_EQ(printed.find("/imp"), std::string::npos) << "nothing was shown:\n" << printed;
}

// A display that never comes costs the ad only the engine's few seconds of waiting, said on the
// terminal: the ad plays, its tracking goes with the app's own User-Agent, and the tool ends. Either
// the X server named takes the connection and never answers, or, with no display named, the private
// X server never reports the display it opened.
struct VastPlayDisplayCase {
    const char* name;
    bool privateServer;
    const char* says;
};

class VastPlayDisplayTest : public VastPlayRunTest, public ::testing::WithParamInterface<VastPlayDisplayCase> {};

TEST_P(VastPlayDisplayTest, ThatNeverComesCostsSecondsAndTheTrackingGoesWithTheAppsOwnAgent) {
    const corvo::test::HungXServer hung;
    ASSERT_TRUE(hung.ok());
    std::string environment = "DISPLAY='" + hung.display() + "'";
    if (GetParam().privateServer) {
        const std::string bin = home() + "/bin";
        ASSERT_TRUE(pf::writeFileAtomically(bin + "/Xvfb", std::string("#!/bin/sh\nexec sleep 120\n")));
        ASSERT_EQ(::chmod((bin + "/Xvfb").c_str(), 0700), 0);
        environment = "DISPLAY= PATH='" + bin + "':\"$PATH\"";
    }
    corvo::test::LocalHttpServer server;
    std::mutex mutex;
    std::vector<std::string> agents;
    server.server().Get(R"(/(imp|start))", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(mutex);
        agents.push_back(req.get_header_value("User-Agent"));
        res.set_content("", "text/plain");
    });
    server.start();
    const std::string base = server.url(""), ad = home() + "/ad.xml", err = home() + "/err.txt";
    ASSERT_TRUE(pf::writeFileAtomically(
        ad, "<VAST version=\"2.0\"><Ad><InLine><Impression>" + base +
                "/imp</Impression><Creatives><Creative><Linear><TrackingEvents><Tracking event=\"start\">" + base +
                "/start</Tracking></TrackingEvents><MediaFiles><MediaFile type=\"video/mp4\" width=\"320\" "
                "height=\"180\">" +
                base + "/clip.mp4</MediaFile></MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>"));
    const auto began = std::chrono::steady_clock::now();
    // Killed where it would hang, so the test ends either way.
    const std::string command = environment + " CORVO_HOME='" + home() + "/sandbox' timeout -s KILL 60 '" +
                                CORVO_TOOL_VAST_PLAY + "' --duration 1 '" + ad + "' >/dev/null 2>'" + err +
                                "' </dev/null";
    const int status = std::system(command.c_str());
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const std::string said = pf::readFileText(err).value_or("");
    ASSERT_TRUE(WIFEXITED(status)) << said;
    EXPECT_EQ(WEXITSTATUS(status), 0) << said;
    EXPECT_LT(took, 15) << said;
    EXPECT_NE(said.find("vast_play: starting the web engine"), std::string::npos) << said;
    EXPECT_NE(said.find(GetParam().privateServer ? std::string(GetParam().says)
                                                 : "the display " + hung.display() + GetParam().says),
              std::string::npos)
        << said;
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(agents.size(), 2u) << said;
    for (const auto& agent : agents) {
        EXPECT_FALSE(agent.empty());
        EXPECT_EQ(agent.find("AppleWebKit"), std::string::npos) << agent;
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, VastPlayDisplayTest,
                         ::testing::Values(VastPlayDisplayCase{"ServerNeverAnswers", false,
                                                               " did not answer within 8 s"},
                                           VastPlayDisplayCase{"PrivateServerNeverReports", true,
                                                               "no display, and Xvfb did not report one within 8 s"}),
                         [](const auto& info) { return std::string(info.param.name); });

// What cannot be an ad is refused before the web engine starts, so it costs nothing of the display's
// time (here a display that would never answer); one that cannot be fetched is named for why.
TEST_F(VastPlayRunTest, AnAdThatCannotBeHadIsRefusedBeforeTheEngineStartsAndSaysWhy) {
    const corvo::test::HungXServer hung;
    ASSERT_TRUE(hung.ok());
    const corvo::test::RefusingPort closed;
    ASSERT_NE(closed.port(), 0);
    const std::string notes = home() + "/notes.md", out = home() + "/out.txt", err = home() + "/err.txt";
    ASSERT_TRUE(pf::writeFileAtomically(notes, std::string("# Notes\n\nNot an ad: <b>bold\n")));
    const auto play = [&](const std::string& source) {
        const std::string command = "DISPLAY='" + hung.display() + "' CORVO_HOME='" + home() +
                                    "/sandbox' timeout -s KILL 60 '" + CORVO_TOOL_VAST_PLAY + "' '" + source + "' >'" +
                                    out + "' 2>'" + err + "' </dev/null";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(play(notes), 1);
    EXPECT_NE(pf::readFileText(out).value_or("").find("error: 1 (the ad is not well-formed XML: "), std::string::npos)
        << pf::readFileText(out).value_or("");
    EXPECT_EQ(pf::readFileText(err).value_or("").find("web engine"), std::string::npos)
        << pf::readFileText(err).value_or("");

    const std::string url = closed.url() + "/vast.xml";
    EXPECT_EQ(play(url), 1);
    const std::string printed = pf::readFileText(out).value_or("");
    const std::string opening = "error: 1 (the ad could not be fetched from " + url + ": ";
    ASSERT_NE(printed.find(opening), std::string::npos) << printed;
    EXPECT_GT(printed.find(')', printed.find(opening)), printed.find(opening) + opening.size()) << printed;
    EXPECT_EQ(pf::readFileText(err).value_or("").find("web engine"), std::string::npos)
        << pf::readFileText(err).value_or("");
}

// An ad declared in Latin-1 with an accented title plays through to its end as a UTF-8 one does.
TEST_F(VastPlayRunTest, AnAdDeclaredLatin1Plays) {
    std::string xml = pf::readFileText(corvo::test::sourcePath("samples/vast.xml")).value_or("");
    ASSERT_NE(xml.find("encoding=\"UTF-8\""), std::string::npos);
    xml.replace(xml.find("UTF-8"), 5, "ISO-8859-1");
    xml.replace(xml.find("Sample video ad"), 15, "Caf\xE9");
    const std::string ad = home() + "/latin1.xml";
    ASSERT_TRUE(pf::writeFileAtomically(ad, xml));
    const std::string out = home() + "/out.txt";
    const std::string command = std::string("CORVO_HOME='") + home() + "/sandbox' '" + CORVO_TOOL_VAST_PLAY +
                                "' --duration 2 '" + ad + "' >'" + out + "' 2>/dev/null </dev/null";
    const int status = std::system(command.c_str());
    const std::string printed = pf::readFileText(out).value_or("");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
    EXPECT_NE(printed.find("ready: http://127.0.0.1:8797/clip.mp4"), std::string::npos) << printed;
    EXPECT_NE(printed.find("event: complete"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("error:"), std::string::npos) << printed;
}

// A player that only follows the clock shows no video: a picture asked of it is still written, with a
// warning that it holds no video rather than a silent blank.
TEST_F(VastPlayRunTest, APictureOfAClockOnlyPlayerComesWithAWarning) {
    const std::string shot = home() + "/shot.png", err = home() + "/err.txt";
    const std::string command = std::string("CORVO_HOME='") + home() + "/sandbox' '" + CORVO_TOOL_VAST_PLAY +
                                "' --duration 2 --picture-at 1 '" + shot + "' '" +
                                corvo::test::sourcePath("samples/vast.xml") + "' >/dev/null 2>'" + err + "' </dev/null";
    std::system(command.c_str());
    const std::string said = pf::readFileText(err).value_or("");
    EXPECT_NE(said.find("vast_play: warning: --duration plays no media, so the picture at 1 s shows no video"),
              std::string::npos)
        << said;
}

// A backend that does not answer: the demo's own lines reach a pipe as they are printed, in order
// with the log's lines on stderr, and the failure names the backend the user gave before the
// fallback the SDK tried next.
class PlumoDemoRunTest : public corvo::test::TestEnv {};

TEST_F(PlumoDemoRunTest, ABackendThatDoesNotAnswerIsNamedFirstAndEachLineArrivesInOrder) {
    const corvo::test::RefusingPort closed;
    ASSERT_NE(closed.port(), 0);
    const std::string out = home() + "/out.txt";
    const std::string command = std::string("CORVO_HOME='") + home() + "/sandbox' '" + CORVO_TOOL_PLUMO_DEMO +
                                "' --backend " + closed.url() + " 2>&1 </dev/null | cat >'" + out + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string printed = pf::readFileText(out).value_or("");
    const std::size_t publisher = printed.find("publisher: "), logged = printed.find("[error] ");
    ASSERT_NE(publisher, std::string::npos) << printed;
    ASSERT_NE(logged, std::string::npos) << printed;
    EXPECT_LT(publisher, logged) << "the demo's line waited for the end:\n" << printed;
    const std::size_t failed = printed.find("start: failed: ");
    ASSERT_NE(failed, std::string::npos) << printed;
    const std::string line = printed.substr(failed, printed.find('\n', failed) - failed);
    const std::size_t backend = line.find("the backend failed: "), fallback = line.find("the fallback tried next");
    ASSERT_NE(backend, std::string::npos) << line;
    EXPECT_LT(backend, fallback) << line;
    EXPECT_NE(line.find("127.0.0.1"), std::string::npos) << line;
}

} // namespace
} // namespace corvo

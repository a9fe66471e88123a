// The tools as a user starts them: --help answers on stdout and succeeds, a command line a tool
// cannot use is refused in one line with status 2, before anything runs.
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Core/FileUtils.h"
#include "Platform/Graphics/Image.h"
#include "app/tools/ToolTrust.h"
#include "support/HostileXml.h"
#include "support/HungXServer.h"
#include "support/LocalHttpServer.h"
#include "support/MediaTestSupport.h"
#include "support/Processes.h"
#include "support/RefusingPort.h"
#include "support/SlowBuild.h"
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
        // An address another app could not open the app with is named for what it is.
        ToolOptionValueCase{"CorvoUrlScript", CORVO_PROGRAM, "--url 'javascript:alert(1)'",
                            "corvo: --url takes a URL another app opens this one with (scheme://...); a javascript: "
                            "address is a script to run, not such a URL"},
        ToolOptionValueCase{"CorvoUrlData", CORVO_PROGRAM, "--url 'data:text/html,<b>x</b>'",
                            "a data: address is content, not such a URL"},
        ToolOptionValueCase{"CorvoUrlWithoutScheme", CORVO_PROGRAM, "--url example.com/page",
                            "--url needs a URL with a scheme (scheme://...), not 'example.com/page'"},
        ToolOptionValueCase{"RewardedShowsNotANumber", CORVO_TOOL_REWARDED_DEMO, "--shows abc VungleClips"},
        ToolOptionValueCase{"RewardedShowsZero", CORVO_TOOL_REWARDED_DEMO, "--shows 0 VungleClips"},
        ToolOptionValueCase{"RewardedEveryNegative", CORVO_TOOL_REWARDED_DEMO, "--every -3 VungleClips"},
        ToolOptionValueCase{"RewardedUnknownProvider", CORVO_TOOL_REWARDED_DEMO, "NoSuchNetwork"},
        ToolOptionValueCase{"S2sWaitWithUnit", CORVO_TOOL_S2S_SHOW, "--wait 5s --shot shot.png"},
        ToolOptionValueCase{"VastDurationNotANumber", CORVO_TOOL_VAST_PLAY, "--duration abc ad.xml"},
        ToolOptionValueCase{"VastDurationWithUnit", CORVO_TOOL_VAST_PLAY, "--duration 5s ad.xml"},
        ToolOptionValueCase{"VastPictureAtNotANumber", CORVO_TOOL_VAST_PLAY, "--picture-at abc shot.png ad.xml"},
        ToolOptionValueCase{"VastPauseAtInfinite", CORVO_TOOL_VAST_PLAY, "--pause-at inf ad.xml"},
        // Values no run reaches, or no screen has, are refused with the range taken.
        ToolOptionValueCase{"VastDurationPastTheLongestAd", CORVO_TOOL_VAST_PLAY, "--duration 1e7 ad.xml",
                            "vast_play: --duration wants seconds from 0 to 600 (the longest ad played), not '1e7'"},
        ToolOptionValueCase{"RewardedEveryPastAWeek", CORVO_TOOL_REWARDED_DEMO, "--every 1e308 VungleClips",
                            "rewarded_demo: --every wants seconds from 0 to 604800 (a week), not '1e308'"},
        ToolOptionValueCase{"MraidSizeZero", CORVO_TOOL_MRAID_SHOW, "--size 0x0 nosuch.html",
                            "mraid_show: --size wants WIDTHxHEIGHT, each from 1 to 4096, not '0x0'"},
        ToolOptionValueCase{"MraidSizeTooLarge", CORVO_TOOL_MRAID_SHOW, "--size 99999x99999 nosuch.html",
                            "not '99999x99999'"},
        ToolOptionValueCase{"MraidSizeNotASize", CORVO_TOOL_MRAID_SHOW, "--size 320 nosuch.html", "not '320'"},
        ToolOptionValueCase{"MraidFrameEmpty", CORVO_TOOL_MRAID_SHOW, "--frame 0,0,0,0 nosuch.html",
                            "mraid_show: --frame wants X,Y,W,H: W and H each from 1 to 4096, X and Y each from -4096 "
                            "to 4096, not '0,0,0,0'"},
        ToolOptionValueCase{"MraidFramePastAnyScreen", CORVO_TOOL_MRAID_SHOW, "--frame 1e308,0,320,50 nosuch.html",
                            "not '1e308,0,320,50'"},
        ToolOptionValueCase{"MraidFrameTooLarge", CORVO_TOOL_MRAID_SHOW, "--frame 0,0,320,1e308 nosuch.html",
                            "not '0,0,320,1e308'"},
        ToolOptionValueCase{"S2sWaitPastTheBound", CORVO_TOOL_S2S_SHOW, "--wait 1e308 demo:1",
                            "s2s_show: --wait wants seconds from 0 to 600, not '1e308'"},
        // A file that cannot be read is named with the system's reason.
        ToolOptionValueCase{"VastFileMissing", CORVO_TOOL_VAST_PLAY, "nosuch.xml",
                            "vast_play: cannot read nosuch.xml: No such file or directory"},
        ToolOptionValueCase{"VastFileIsAFolder", CORVO_TOOL_VAST_PLAY, ".", "cannot read .: it is a folder"},
        ToolOptionValueCase{"VastSchemeNotFetched", CORVO_TOOL_VAST_PLAY, "ftp://127.0.0.1/ad.xml",
                            "vast_play: fetches only http and https addresses, not ftp://127.0.0.1/ad.xml"},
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
                            "not 320x240px"},
        // A scheme the view does not load is refused at once, not after the engine's wait.
        ToolOptionValueCase{"WebSnapshotSchemeNotLoaded", CORVO_BENCH_WEB_SNAPSHOT, "ftp://127.0.0.1/ shot.png",
                            "web_snapshot: loads only http, https and file addresses, not ftp://127.0.0.1/"},
        // Addresses that are no file are named for what they are, not as files that cannot be read.
        ToolOptionValueCase{"WebSnapshotScript", CORVO_BENCH_WEB_SNAPSHOT, "'javascript:alert(1)' shot.png",
                            "web_snapshot: loads only http, https and file addresses; a javascript: address is a "
                            "script to run in a page, not a page to load"},
        ToolOptionValueCase{"WebSnapshotData", CORVO_BENCH_WEB_SNAPSHOT, "'data:text/html,<b>x</b>' shot.png",
                            "a data: address is not loaded (save its content to a file and give the file)"}
#endif
        ),
    [](const auto& info) { return std::string(info.param.name); });

// An ad whose media server is not listening fails as soon as its file cannot be opened: the player's
// playback failure and the ad's Error URL are printed and the run ends with status 1.
class VastPlayRunTest : public corvo::test::TestEnv {
protected:
    // An ad of whole seconds (3 unless told) whose video (10 frames a second unless told, each showing
    // its number) the server gives; its file, or none when the clip could not be made.
    std::string numberedClipAd(corvo::test::LocalHttpServer& server, int seconds = 3, int framesPerSecond = 10) {
        const std::string clip = home() + "/clip.mp4";
        if (!corvo::test::writeTestClip(clip, seconds * framesPerSecond, 22050, framesPerSecond))
            return {};
        server.server().Get(
            "/clip.mp4", [body = pf::readFileText(clip).value_or("")](const httplib::Request&, httplib::Response& res) {
                res.set_content(body, "video/mp4");
            });
        server.start();
        const std::string ad = home() + "/ad.xml";
        const bool written = pf::writeFileAtomically(
            ad, "<VAST version=\"2.0\"><Ad><InLine><Creatives><Creative><Linear><Duration>00:00:0" +
                    std::to_string(seconds) +
                    "</Duration>"
                    "<MediaFiles><MediaFile type=\"video/mp4\" delivery=\"progressive\" width=\"640\" height=\"480\">" +
                    server.url("/clip.mp4") +
                    "</MediaFile></MediaFiles></Linear></Creative></Creatives></InLine></Ad></VAST>");
        return written ? ad : std::string();
    }
    // Plays the ad file as a user would; its exit status (-1 when it did not exit) and what it printed.
    int playAd(const std::string& ad, std::string& printed) {
        const std::string out = home() + "/out.txt";
        const std::string command = std::string("CORVO_HOME='") + home() + "/sandbox' '" + CORVO_TOOL_VAST_PLAY +
                                    "' '" + ad + "' >'" + out + "' 2>/dev/null </dev/null";
        const int status = std::system(command.c_str());
        printed = pf::readFileText(out).value_or("");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Takes the ad's picture at `at` seconds as a user would: expects a run that ends well, and gives the
    // number of the frame the picture shows (-1 when there is none) and what the run printed.
    int frameAt(const std::string& ad, const char* at, std::string& printed) {
        const std::string shot = home() + "/shot.png", out = home() + "/out.txt";
        std::filesystem::remove(shot);
        const std::string command = std::string("CORVO_HOME='") + home() + "/sandbox' '" + CORVO_TOOL_VAST_PLAY +
                                    "' --picture-at " + at + " '" + shot + "' '" + ad + "' >'" + out +
                                    "' 2>/dev/null </dev/null";
        const int status = std::system(command.c_str());
        printed = pf::readFileText(out).value_or("");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << at << "\n" << printed;
        const auto picture = pf::Image::fromFile(shot);
        return picture ? corvo::test::testClipFrameOf(*picture) : -1;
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
    EXPECT_NE(printed.find("error: 1 (the XML reader refuses the ad: the document declares an internal subset)"),
              std::string::npos)
        << printed;
    EXPECT_EQ(printed.find("/imp"), std::string::npos) << "nothing was shown:\n" << printed;
}

// A display that never comes costs the ad only the engine's few seconds of waiting, said on the
// terminal: the ad plays, its tracking goes with the app's own User-Agent, and the tool ends. Either
// the X server named takes the connection and never answers, or, with no display named, the private
// X server never reports the display it opened, or reports one that never answers, or ends at once (said
// with its status). A private server given up on does not outlive the tool.
struct VastPlayDisplayCase {
    const char* name;
    bool privateServer;
    bool reportsDisplay; // the private server reports a display that never answers
    const char* says;    // "@" stands for the display
    int endsWith = -1;   // the private server ends at once with this status
};

class VastPlayDisplayTest : public VastPlayRunTest, public ::testing::WithParamInterface<VastPlayDisplayCase> {};

TEST_P(VastPlayDisplayTest, ThatNeverComesCostsSecondsAndTheTrackingGoesWithTheAppsOwnAgent) {
    const corvo::test::HungXServer hung;
    ASSERT_TRUE(hung.ok());
    std::string environment = "DISPLAY='" + hung.display() + "'";
    std::string display = hung.display();
    const std::string serverPid = home() + "/xvfb.pid";
    if (GetParam().privateServer) {
        const std::string bin = home() + "/bin";
        display = hung.localDisplay();
        // Called as Xvfb -displayfd FD ...
        const std::string reports =
            GetParam().reportsDisplay ? "eval \"echo " + std::to_string(hung.number()) + " >&$2\"\n" : "";
        const std::string then =
            GetParam().endsWith >= 0 ? "exit " + std::to_string(GetParam().endsWith) + "\n" : "exec sleep 120\n";
        ASSERT_TRUE(
            pf::writeFileAtomically(bin + "/Xvfb", "#!/bin/sh\necho $$ >'" + serverPid + "'\n" + reports + then));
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
    // The engine's own wait is wall time; the tool around it runs slower in a sanitizer build. A hang
    // would be killed at 60 s.
    EXPECT_LT(took, std::min(15 * corvo::test::kSlowBuildFactor, 50.0)) << said;
    EXPECT_NE(said.find("vast_play: starting the web engine"), std::string::npos) << said;
    std::string says = GetParam().says;
    if (const auto at = says.find('@'); at != std::string::npos)
        says.replace(at, 1, display);
    EXPECT_NE(said.find(says), std::string::npos) << said;
    if (GetParam().privateServer) {
        const std::string pid = pf::readFileText(serverPid).value_or("");
        ASSERT_FALSE(pid.empty()) << said;
        std::string stat;
        std::getline(std::ifstream("/proc/" + pid.substr(0, pid.find('\n')) + "/stat"), stat);
        EXPECT_TRUE(stat.empty() || stat.find(") Z ") != std::string::npos) << "the X server was left: " << stat;
    }
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(agents.size(), 2u) << said;
    for (const auto& agent : agents) {
        EXPECT_FALSE(agent.empty());
        EXPECT_EQ(agent.find("AppleWebKit"), std::string::npos) << agent;
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, VastPlayDisplayTest,
                         ::testing::Values(VastPlayDisplayCase{"ServerNeverAnswers", false, false,
                                                               "the display @ did not answer within 8 s"},
                                           VastPlayDisplayCase{"PrivateServerNeverReports", true, false,
                                                               "no display, and Xvfb did not report one within 8 s"},
                                           VastPlayDisplayCase{"PrivateServerNeverAnswers", true, true,
                                                               "the display @ did not answer within 8 s"},
                                           VastPlayDisplayCase{"PrivateServerEndsAtOnce", true, false,
                                                               "no display, and Xvfb ended with status 3 before it "
                                                               "reported one",
                                                               3}),
                         [](const auto& info) { return std::string(info.param.name); });

// A tool killed while its private X server is up, before any X connection of its own (here a server
// that reports its display and never answers), leaves no X server behind: the server is told to end
// with the process, however the process ends.
TEST_F(VastPlayRunTest, AToolKilledWhileItsPrivateXServerStartsLeavesNoServer) {
    const corvo::test::HungXServer hung;
    ASSERT_TRUE(hung.ok());
    const std::string bin = home() + "/bin", serverPid = home() + "/xvfb.pid";
    ASSERT_TRUE(pf::writeFileAtomically(bin + "/Xvfb", "#!/bin/sh\neval \"echo " + std::to_string(hung.number()) +
                                                           " >&$2\"\necho $$ >'" + serverPid + ".part'\nmv '" +
                                                           serverPid + ".part' '" + serverPid + "'\nexec sleep 120\n"));
    ASSERT_EQ(::chmod((bin + "/Xvfb").c_str(), 0700), 0);
    const std::string ad = home() + "/ad.xml";
    ASSERT_TRUE(pf::writeFileAtomically(
        ad, std::string("<VAST version=\"2.0\"><Ad><InLine><Impression>http://127.0.0.1:9/imp</Impression><Creatives>"
                        "<Creative><Linear><MediaFiles><MediaFile type=\"video/mp4\" width=\"320\" height=\"180\">"
                        "http://127.0.0.1:9/clip.mp4</MediaFile></MediaFiles></Linear></Creative></Creatives>"
                        "</InLine></Ad></VAST>")));
    // Killed once the server is up (watched for, a minute at most), in the engine's wait for it.
    const std::string command = "DISPLAY= PATH='" + bin + "':\"$PATH\" CORVO_HOME='" + home() + "/sandbox' '" +
                                CORVO_TOOL_VAST_PLAY + "' '" + ad + "' >/dev/null 2>&1 </dev/null & tool=$!; " +
                                "for _ in $(seq 1 1200); do [ -s '" + serverPid +
                                "' ] && break; sleep 0.05; done; kill -KILL $tool; wait $tool";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGKILL);
    std::string pid = pf::readFileText(serverPid).value_or("");
    ASSERT_FALSE(pid.empty()) << "the tool started no X server";
    pid = pid.substr(0, pid.find('\n'));
    // The end comes as a signal to the server: moments, bounded here.
    std::string stat;
    for (int tries = 0; tries < 250; ++tries) {
        stat.clear();
        std::getline(std::ifstream("/proc/" + pid + "/stat"), stat);
        if (stat.empty() || stat.find(") Z ") != std::string::npos)
            break;
        ::poll(nullptr, 0, 20);
    }
    EXPECT_TRUE(stat.empty() || stat.find(") Z ") != std::string::npos) << "the X server was left: " << stat;
    if (!stat.empty())
        ::kill(std::stoi(pid), SIGKILL);
}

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

// A picture asked for at a time of the ad is the frame the player shows at that time: at a whole second
// the frame that starts there, not the one before it, and between the player's ticks the frame of that
// moment, not of the next tick. The clip's frames (10 a second) each carry their number in their colour.
TEST_F(VastPlayRunTest, APictureShowsTheFrameOfItsTime) {
    corvo::test::LocalHttpServer server;
    const std::string ad = numberedClipAd(server);
    ASSERT_FALSE(ad.empty());
    struct PictureAt {
        const char* at;
        int frame;
        const char* said;
    };
    for (const auto& [at, frame, said] : {PictureAt{"1", 10, "at 1.00 s"}, PictureAt{"2.5", 25, "at 2.50 s"},
                                          PictureAt{"1.35", 13, "at 1.35 s"}, PictureAt{"0.15", 1, "at 0.15 s"}}) {
        std::string printed;
        EXPECT_EQ(frameAt(ad, at, printed), frame) << at << "\n" << printed;
        EXPECT_NE(printed.find(said), std::string::npos) << at << "\n" << printed;
    }
}

// At 25 frames a second the frames' times fall between the player's own ticks: a picture at a frame's
// start, or just past it, is that frame, not the one before.
TEST_F(VastPlayRunTest, APictureAtAFramesStartShowsThatFrame) {
    corvo::test::LocalHttpServer server;
    const std::string ad = numberedClipAd(server, 4, 25);
    ASSERT_FALSE(ad.empty());
    const std::pair<const char*, int> rows[] = {{"0.04", 1},   {"0.08", 2},   {"1.72", 43}, {"1.73", 43},
                                                {"1.759", 43}, {"1.761", 44}, {"3.04", 76}, {"1.3", 32}};
    for (const auto& [at, frame] : rows) {
        std::string printed;
        EXPECT_EQ(frameAt(ad, at, printed), frame) << at << "\n" << printed;
    }
}

// A picture asked for past the ad's end is never taken: the run says so and fails.
TEST_F(VastPlayRunTest, APicturePastTheAdsEndIsAFailureThatSaysSo) {
    const std::string shot = home() + "/shot.png", out = home() + "/out.txt", err = home() + "/err.txt";
    const std::string command = std::string("CORVO_HOME='") + home() + "/sandbox' '" + CORVO_TOOL_VAST_PLAY +
                                "' --duration 1 --picture-at 5 '" + shot + "' '" +
                                corvo::test::sourcePath("samples/vast.xml") + "' >'" + out + "' 2>'" + err +
                                "' </dev/null";
    const int status = std::system(command.c_str());
    const std::string said = pf::readFileText(err).value_or("");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << said;
    EXPECT_NE(said.find("vast_play: no picture was written: the ad ended at 1.00 s, before 5 s"), std::string::npos)
        << said;
    EXPECT_EQ(pf::readFileText(out).value_or("").find("picture:"), std::string::npos);
    EXPECT_FALSE(pf::fileExists(shot));
}

// A pause comes at the time asked, not at the next quarter second: this ad's midpoint is reported at
// 1.75 s, so a pause asked at 1.7 s comes before it, one at 1.8 s after it.
TEST_F(VastPlayRunTest, APauseComesAtTheTimeAsked) {
    corvo::test::LocalHttpServer server;
    const std::string ad = numberedClipAd(server);
    ASSERT_FALSE(ad.empty());
    for (const auto& [at, beforeMidpoint] : {std::pair{"1.7", true}, std::pair{"1.8", false}}) {
        const std::string out = home() + "/out.txt";
        const std::string command = std::string("CORVO_HOME='") + home() + "/sandbox' '" + CORVO_TOOL_VAST_PLAY +
                                    "' --pause-at " + at + " '" + ad + "' >'" + out + "' 2>/dev/null </dev/null";
        const int status = std::system(command.c_str());
        const std::string printed = pf::readFileText(out).value_or("");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << at << "\n" << printed;
        const std::size_t pause = printed.find("event: pause\n"), midpoint = printed.find("event: midpoint\n");
        ASSERT_NE(pause, std::string::npos) << at << "\n" << printed;
        ASSERT_NE(midpoint, std::string::npos) << at << "\n" << printed;
        EXPECT_EQ(pause < midpoint, beforeMidpoint) << at << "\n" << printed;
    }
}

// An ad in any encoding whose markup bytes stand for themselves plays: its title and an impression
// address holding the same word are written in it; the address is requested as a URI, the word's
// UTF-8 bytes percent-encoded.
struct VastPlayEncodingCase {
    const char* name;
    const char* encoding;
    const char* word; // in UTF-8
};

void PrintTo(const VastPlayEncodingCase& c, std::ostream* os) {
    *os << c.name;
}

class VastPlayEncodingTest : public VastPlayRunTest, public ::testing::WithParamInterface<VastPlayEncodingCase> {
protected:
    static std::string encoded(const std::string& text, const char* encoding) {
        iconv_t cd = iconv_open(encoding, "UTF-8");
        if (cd == reinterpret_cast<iconv_t>(-1))
            return {};
        std::string out(text.size() * 4 + 16, '\0');
        char* in = const_cast<char*>(text.data());
        char* to = out.data();
        std::size_t inLeft = text.size(), outLeft = out.size();
        const bool ok = iconv(cd, &in, &inLeft, &to, &outLeft) != static_cast<std::size_t>(-1) &&
                        iconv(cd, nullptr, nullptr, &to, &outLeft) != static_cast<std::size_t>(-1);
        iconv_close(cd);
        return ok ? out.substr(0, out.size() - outLeft) : std::string();
    }
    static std::string percentEncoded(const std::string& text) {
        std::string out;
        char hex[4];
        for (const unsigned char c : text) {
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += c < 0x80 ? std::string(1, static_cast<char>(c)) : std::string(hex);
        }
        return out;
    }
};

TEST_P(VastPlayEncodingTest, AnAdWrittenInItPlaysAndItsAddressesAreRequested) {
    const auto& c = GetParam();
    std::string xml = pf::readFileText(corvo::test::sourcePath("samples/vast.xml")).value_or("");
    xml.replace(xml.find("UTF-8"), 5, c.encoding);
    xml.replace(xml.find("Sample video ad"), 15, c.word);
    xml.replace(xml.find("/track/impression"), 17, std::string("/track/impression?w=") + c.word);
    const std::string bytes = encoded(xml, c.encoding);
    ASSERT_FALSE(bytes.empty());
    const std::string ad = home() + "/ad.xml", out = home() + "/out.txt";
    ASSERT_TRUE(pf::writeFileAtomically(ad, bytes));
    const std::string command = std::string("CORVO_HOME='") + home() + "/sandbox' '" + CORVO_TOOL_VAST_PLAY +
                                "' --duration 2 '" + ad + "' >'" + out + "' 2>/dev/null </dev/null";
    const int status = std::system(command.c_str());
    const std::string printed = pf::readFileText(out).value_or("");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
    EXPECT_NE(printed.find("event: complete"), std::string::npos) << printed;
    EXPECT_NE(printed.find("request: http://127.0.0.1:8797/track/impression?w=" + percentEncoded(c.word) + "\n"),
              std::string::npos)
        << printed;
    EXPECT_EQ(printed.find("error:"), std::string::npos) << printed;
}

INSTANTIATE_TEST_SUITE_P(
    Encodings, VastPlayEncodingTest,
    ::testing::Values(VastPlayEncodingCase{"Utf8", "UTF-8", "caf\xC3\xA9"},
                      VastPlayEncodingCase{"Latin1", "ISO-8859-1", "caf\xC3\xA9"},
                      // Second bytes '{', '\\' and '@' are parts of their characters.
                      VastPlayEncodingCase{"ShiftJis", "Shift_JIS", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xA1\xA8"},
                      VastPlayEncodingCase{"Gbk", "GBK", "\xE4\xB8\xAD\xE4\xB8\x82"},
                      VastPlayEncodingCase{"EucKr", "EUC-KR", "\xED\x95\x9C\xEA\xB5\xAD"},
                      VastPlayEncodingCase{"Big5", "Big5", "\xE4\xB8\xAD\xE8\xA8\xB1"},
                      VastPlayEncodingCase{"Koi8R", "KOI8-R", "\xD0\x9F\xD1\x80\xD0\xB8"},
                      VastPlayEncodingCase{"Windows874", "windows-874", "\xE0\xB8\xAA\xE0\xB8\xA7"}),
    [](const auto& info) { return std::string(info.param.name); });

// The reader's refusals say what is wrong: an encoding this system has no converter for is named, a byte the declared
// encoding leaves without a character is named with its line, and a bound passed says which.
TEST_F(VastPlayRunTest, AnAdTheReaderRefusesIsNamedForWhy) {
    std::string xml = pf::readFileText(corvo::test::sourcePath("samples/vast.xml")).value_or("");
    const auto play = [&](const std::string& text) {
        const std::string ad = home() + "/refused.xml";
        std::string printed;
        EXPECT_TRUE(pf::writeFileAtomically(ad, text));
        EXPECT_EQ(playAd(ad, printed), 1);
        return printed;
    };
    std::string unknown = xml;
    unknown.replace(unknown.find("UTF-8"), 5, "x-no-such");
    EXPECT_NE(play(unknown).find("error: 1 (the XML reader refuses the ad: the document's encoding is not read: "
                                 "x-no-such (this system has no converter for it))"),
              std::string::npos)
        << play(unknown);

    std::string undefined = xml;
    undefined.replace(undefined.find("UTF-8"), 5, "windows-1252");
    undefined.replace(undefined.find("Sample video ad"), 15, "Caf\x81");
    EXPECT_NE(play(undefined).find("error: 1 (the ad is not well-formed XML: the document is not windows-1252 text: "
                                   "line 6 holds the byte 0x81, which begins no character of it)"),
              std::string::npos)
        << play(undefined);

    // "</Impression><Impression>" in UTF-7: to any reader that does not decode it, one impression.
    std::string utf7 = xml;
    utf7.replace(utf7.find("UTF-8"), 5, "UTF-7");
    utf7.replace(
        utf7.find("<![CDATA[http://127.0.0.1:8797/track/impression]]>"), 50,
        "http://127.0.0.1:8797/track/impression+ADwALwBJAG0AcAByAGUAcwBzAGkAbwBuAD4APABJAG0AcAByAGUAcwBzAGkAbwBu"
        "AD4-http://127.0.0.1:8797/track/second");
    const std::string utf7Printed = play(utf7);
    EXPECT_NE(
        utf7Printed.find("error: 1 (the XML reader refuses the ad: the document's encoding is not read: UTF-7 (it "
                         "can write markup that other readers of the same bytes see as plain text, so the web "
                         "reads no document in it))"),
        std::string::npos)
        << utf7Printed;
    EXPECT_EQ(utf7Printed.find("track/second"), std::string::npos) << utf7Printed;

    // In ISO-2022-JP-2 "ESC ( I" makes the bytes after it katakana: a reader of the bytes sees the second
    // impression inside a comment whose opener and closer this reader would read as letters.
    std::string jp2 = xml;
    jp2.replace(jp2.find("UTF-8"), 5, "ISO-2022-JP-2");
    jp2.insert(jp2.find("</Impression>") + 13, "\x1B(I<!--\x1B(B<Impression><![CDATA[http://127.0.0.1:8797/track/"
                                               "second]]></Impression>\x1B(I-->\x1B(B");
    const std::string jp2Printed = play(jp2);
    EXPECT_NE(jp2Printed.find("error: 1 (the XML reader refuses the ad: the document's encoding is not read: "
                              "ISO-2022-JP-2 (it can write markup that other readers of the same bytes see as plain "
                              "text, so the web reads no document in it))"),
              std::string::npos)
        << jp2Printed;
    EXPECT_EQ(jp2Printed.find("track/second"), std::string::npos) << jp2Printed;

    std::string crowded = "<VAST version=\"2.0\">";
    for (int i = 0; i < 100001; ++i)
        crowded += "<a/>";
    crowded += "</VAST>";
    EXPECT_NE(play(crowded).find("error: 1 (the XML reader refuses the ad: the document has more than 100000 nodes)"),
              std::string::npos)
        << play(crowded).substr(0, 300);
}

// A fetch a server may hold says what the tool waits for and how long; a certificate the checks refuse
// is named for what it is, with the setting that trusts one.
TEST_F(VastPlayRunTest, AFetchSaysWhatItWaitsForAndACertificateRefusedIsNamed) {
    corvo::test::LocalHttpServer server;
    server.server().Get("/vast.xml",
                        [](const httplib::Request&, httplib::Response& res) { res.set_content("no ad", "text/xml"); });
    server.start();
    const std::string out = home() + "/out.txt", err = home() + "/err.txt";
    const auto play = [&](const std::string& url) {
        const std::string command = std::string("CORVO_CA_FILE= CORVO_HOME='") + home() + "/sandbox' '" +
                                    CORVO_TOOL_VAST_PLAY + "' '" + url + "' >'" + out + "' 2>'" + err + "' </dev/null";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    const std::string url = server.url("/vast.xml");
    EXPECT_EQ(play(url), 1);
    EXPECT_NE(pf::readFileText(err).value_or("").find("vast_play: fetching the ad from " + url + " (20 s at most) ..."),
              std::string::npos)
        << pf::readFileText(err).value_or("");

    const std::string certificate = corvo::test::TestEnv::dataPath("tls/loopback.crt");
    corvo::test::LocalHttpServer secure(certificate, corvo::test::TestEnv::dataPath("tls/loopback.key"));
    secure.server().Get("/vast.xml",
                        [](const httplib::Request&, httplib::Response& res) { res.set_content("no ad", "text/xml"); });
    secure.start();
    const std::string secureUrl = secure.url("/vast.xml");
    EXPECT_EQ(play(secureUrl), 1);
    const std::string printed = pf::readFileText(out).value_or("");
    EXPECT_NE(printed.find("error: 1 (the ad could not be fetched from " + secureUrl + ": "), std::string::npos)
        << printed;
    EXPECT_NE(printed.find(": name the certificate to trust in CORVO_CA_FILE)"), std::string::npos) << printed;

    // What the demos ask after a player failed: the same check, in its own words.
    ::unsetenv("CORVO_CA_FILE");
    const std::string problem = corvo::tools::certificateProblem(secureUrl);
    EXPECT_EQ(problem.rfind("the certificate check of " + secureUrl + " failed (", 0), 0u) << problem;
    EXPECT_NE(problem.find("): name the certificate to trust in CORVO_CA_FILE"), std::string::npos) << problem;
    EXPECT_EQ(corvo::tools::certificateProblem(url), "") << "not https";
    ::setenv("CORVO_CA_FILE", certificate.c_str(), 1);
    EXPECT_EQ(corvo::tools::certificateProblem(secureUrl), "") << "the certificate is trusted";
    ::unsetenv("CORVO_CA_FILE");
}

#ifdef CORVO_BENCH_WEB_SNAPSHOT
// A load the engine cancels itself (a port it blocks) is a failed load, not a white picture; the help
// says what a size costs.
TEST(WebSnapshotRunTest, ALoadTheEngineCancelsFailsAndTheHelpSaysWhatASizeCosts) {
    const std::string dir = corvo::test::makeTempDir("corvo-web-snapshot");
    const std::string shot = dir + "/shot.png", err = dir + "/err.txt", help = dir + "/help.txt";
    const std::string command = std::string("cd '") + dir + "' && CORVO_HOME='" + dir +
                                "/sandbox' timeout -s KILL 90 '" + CORVO_BENCH_WEB_SNAPSHOT +
                                "' http://127.0.0.1:1/ shot.png 64x64 >/dev/null 2>'" + err + "' </dev/null";
    const int status = std::system(command.c_str());
    const std::string said = pf::readFileText(err).value_or("");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << said;
    EXPECT_NE(said.find("web_snapshot: load failed: the engine cancelled the load of http://127.0.0.1:1/"),
              std::string::npos)
        << said;
    EXPECT_FALSE(pf::fileExists(shot));
    ASSERT_EQ(std::system((std::string("'") + CORVO_BENCH_WEB_SNAPSHOT + "' --help >'" + help + "'").c_str()), 0);
    EXPECT_NE(pf::readFileText(help).value_or("").find("and 52 bytes a pixel"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// What it writes is its user's alone, as with every tool, whatever the umask: the folder it makes for
// its picture and the pictures.
TEST(WebSnapshotRunTest, APictureAndTheFolderMadeForItAreTheUsersAlone) {
    const std::string dir = corvo::test::makeTempDir("corvo-web-snapshot");
    const std::string page = dir + "/page.html", err = dir + "/err.txt";
    std::ofstream(page) << "<html><body style='background:#08f'>x</body></html>\n";
    const std::string command = std::string("cd '") + dir + "' && umask 022 && CORVO_HOME='" + dir +
                                "/sandbox' timeout -s KILL 90 '" + CORVO_BENCH_WEB_SNAPSHOT + "' '" + page +
                                "' made/shot.png 64x64 >/dev/null 2>'" + err + "' </dev/null";
    const int status = std::system(command.c_str());
    const std::string said = pf::readFileText(err).value_or("");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
    const auto modeOf = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    EXPECT_EQ(modeOf(dir + "/made"), 0700) << said;
    EXPECT_EQ(modeOf(dir + "/made/shot.png"), 0600) << said;
    EXPECT_EQ(modeOf(dir + "/made/shot-reference.png"), 0600) << said;
    std::filesystem::remove_all(dir);
}
#endif

// A shot that cannot be written (here a folder has its name) says why, and the run fails.
TEST(MraidShowRunTest, AShotThatCannotBeWrittenSaysWhy) {
    const std::string dir = corvo::test::makeTempDir("corvo-mraid-show");
    const std::string script = dir + "/shots.script", err = dir + "/err.txt";
    std::filesystem::create_directories(dir + "/shots/ad.png");
    std::ofstream(script) << "shot ad.png\n";
    const std::string command = std::string("cd '") + dir + "' && CORVO_HOME='" + dir +
                                "/sandbox' timeout -s KILL 120 '" + CORVO_TOOL_MRAID_SHOW + "' --script '" + script +
                                "' --shots shots '" + corvo::test::sourcePath("app/tools/mraid_demo/ad.html") +
                                "' >/dev/null 2>'" + err + "' </dev/null";
    const int status = std::system(command.c_str());
    const std::string said = pf::readFileText(err).value_or("");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << said;
    EXPECT_NE(said.find("mraid_show: cannot write shots/ad.png: Is a directory\n"), std::string::npos) << said;
    std::filesystem::remove_all(dir);
}

// The conversion's own lines, the tracks of a file of several among them, are the tool's: each says so.
TEST(ConvertSoundRunTest, TheConversionsLinesAreMarkedAsTheTools) {
    const std::string dir = corvo::test::makeTempDir("corvo-convert-sound");
    int code = -1;
    corvo::test::runCommand("ffmpeg -v error -f lavfi -i sine=sample_rate=22050:duration=1 -f lavfi -i "
                            "sine=sample_rate=44100:duration=1 -map 0 -map 1 -ac:a:1 2 -c:a:0 pcm_s16le -c:a:1 flac "
                            "-y '" +
                                dir + "/two.mka' 2>&1",
                            &code);
    ASSERT_EQ(code, 0);
    const std::string err = dir + "/err.txt";
    const std::string command = std::string("cd '") + dir + "' && CORVO_HOME='" + dir + "/sandbox' '" +
                                CORVO_TOOL_CONVERT_SOUND + "' two.mka two.wav >/dev/null 2>'" + err + "' </dev/null";
    const int status = std::system(command.c_str());
    const std::string said = pf::readFileText(err).value_or("");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << said;
    EXPECT_EQ(said,
              "convert_sound: File has a 2 layered data format:\n"
              "convert_sound: AudioStreamBasicDescription:  1 ch,  22050 Hz, 'lpcm' (0x0000000C) 16 bits/channel\n"
              "convert_sound: AudioStreamBasicDescription:  2 ch,  44100 Hz, 'flac' (0x00000000) 0 bits/channel\n");
    std::filesystem::remove_all(dir);
}

// s2s_show as a user runs it, without CORVO_HOME: its sandbox is a folder of its own under TMPDIR, which
// goes at its end however it ends.
class S2sShowRunTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        corvo::test::TestEnv::SetUp();
        std::filesystem::create_directories(tmp());
    }
    std::string tmp() { return home() + "/tmp"; }
    pid_t start(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv{CORVO_TOOL_S2S_SHOW};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return corvo::test::spawnAsTerminalJob(argv, {"CORVO_HOME=", "TMPDIR=" + tmp()}, home() + "/out.txt",
                                               home() + "/err.txt", true);
    }
    std::string said() {
        return pf::readFileText(home() + "/out.txt").value_or("") + pf::readFileText(home() + "/err.txt").value_or("");
    }
    void expectTmpdirAsFound() {
        for (const auto& entry : std::filesystem::directory_iterator(tmp()))
            ADD_FAILURE() << entry.path() << " was left in TMPDIR\n" << said();
    }
};

// The wait is for the ad to draw itself: once it has shown and its pages have loaded, the screen is
// written and the run ends, however long a wait was given.
TEST_F(S2sShowRunTest, AnAdThatHasShownEndsTheWait) {
    const std::string shot = home() + "/shot.png";
    const pid_t pid = start({"--template", corvo::test::sourcePath("app/tools/s2s_demo/banner.html"), "--wait", "600",
                             "--shot", shot, "demo:1"});
    ASSERT_GT(pid, 0);
    const auto status = corvo::test::waitForChild(pid, std::chrono::seconds(int(120 * corvo::test::kSlowBuildFactor)));
    ASSERT_TRUE(status.has_value()) << "still waiting after two minutes\n" << said();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status << "\n" << said();
    EXPECT_NE(said().find("banner: loaded"), std::string::npos) << said();
    EXPECT_TRUE(pf::fileExists(shot)) << said();
    expectTmpdirAsFound();
}

// Ctrl-C, a hang-up or SIGTERM while the ad is awaited (a template that never hands one back) ends the
// run at once with 128 + the signal, said in one line, its sandbox removed.
class S2sShowSignalTest : public S2sShowRunTest, public ::testing::WithParamInterface<int> {};

TEST_P(S2sShowSignalTest, EndsTheRunAndRemovesItsSandbox) {
    const std::string page = home() + "/silent.html";
    ASSERT_TRUE(pf::writeFileAtomically(page, std::string("<html><body>no ad</body></html>")));
    const pid_t pid = start({"--template", page, "demo:1"});
    ASSERT_GT(pid, 0);
    // Its sandbox is made before it says which template it runs.
    const auto startedBy =
        std::chrono::steady_clock::now() + std::chrono::seconds(int(60 * corvo::test::kSlowBuildFactor));
    while (said().find("template: ") == std::string::npos && std::chrono::steady_clock::now() < startedBy)
        ::poll(nullptr, 0, 20);
    ASSERT_NE(said().find("template: "), std::string::npos) << said();
    ::kill(pid, GetParam());
    const auto status = corvo::test::waitForChild(pid, std::chrono::seconds(int(30 * corvo::test::kSlowBuildFactor)));
    ASSERT_TRUE(status.has_value()) << said();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 128 + GetParam()) << *status << "\n" << said();
    EXPECT_NE(said().find("s2s_show: stopped by signal " + std::to_string(GetParam()) + "\n"), std::string::npos)
        << said();
    expectTmpdirAsFound();
}

INSTANTIATE_TEST_SUITE_P(Signals, S2sShowSignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP), [](const auto& info) {
    return info.param == SIGINT ? "Interrupt" : info.param == SIGTERM ? "Terminate" : "HangUp";
});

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

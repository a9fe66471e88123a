// The real app in a headless run shares a recording: record, poke, stop, save to the photo
// library, mail it. Skipped while the build's bundle is missing.
#include <gtest/gtest.h>

#include <filesystem>

#include "Classes/Game/MurrelAppDelegate.h"
#include "Platform/Audio/FileAudioBackend.h"
#include "Platform/Core/Base64.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Media/PhotoLibrary.h"
#include "Platform/Net/Reachability.h"
#include "Platform/Services/MailComposer.h"
#include "Platform/UI/Application.h"
#include "app/HeadlessRun.h"
#include "support/MediaTestSupport.h"
#include "support/TestEnv.h"

namespace corvo {
namespace {

namespace corvoSharingRunFs = std::filesystem;

// The app delegate, the application, the reachability and the audio backend are shared by the
// whole process, so the fixture resets them around the run to keep one test's state out of the
// next.
class CorvoSharingRunTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        pf::Application::resetForTests();
        // Fixes the network state, so the run does not depend on the machine's own connection;
        // TearDown lifts it with nullopt.
        pf::Reachability::setStandIn(pf::NetworkStatus::NotReachable);
        MurrelAppDelegate::setDiscardsConsoleOutput(false);
    }
    void TearDown() override {
        MurrelAppDelegate::resetForTests();
        pf::Application::resetForTests();
        pf::Reachability::setStandIn(std::nullopt);
        pf::AudioBackend::setCurrent(pf::FileAudioBackend::create({}));
        TestEnv::TearDown();
    }
    // A folder that does not exist gives an empty list, so the caller's count check fails cleanly
    // where directory_iterator would throw. The order of the paths is unspecified.
    static std::vector<std::string> filesIn(const std::string& dir) {
        std::vector<std::string> out;
        if (corvoSharingRunFs::exists(dir))
            for (const auto& e : corvoSharingRunFs::directory_iterator(dir))
                out.push_back(e.path().string());
        return out;
    }
};

// The attachment of a MIME message (the last Base64 part), decoded.
std::vector<std::uint8_t> lastAttachment(const std::string& eml) {
    // Searching from the end picks the last attachment when the message has several.
    const auto disposition = eml.rfind("Content-Disposition: attachment");
    if (disposition == std::string::npos)
        return {};
    const auto start = eml.find("\r\n\r\n", disposition) + 4;
    // Base64 has no '-' in its alphabet, so the first "--" after the headers belongs to the MIME
    // boundary that closes the part.
    const auto end = eml.find("--", start);
    std::string b64;
    for (char c : eml.substr(start, end - start))
        if (c != '\r' && c != '\n')
            b64 += c;
    // Text that does not decode gives an empty attachment, which then fails the probe in the test.
    return pf::base64Decode(b64).value_or(std::vector<std::uint8_t>());
}

TEST_F(CorvoSharingRunTest, RecordsPokesStopsAndSharesToThePhotoLibraryAndMail) {
    if (pf::Sandbox::pathForResource("AnimationsCorvoIpad.7z").empty())
        GTEST_SKIP() << "the bundle in " << pf::Sandbox::bundlePath() << " has not been generated";
    const std::string out = home() + "/run";
    corvoSharingRunFs::create_directories(out);
    const std::string script = pf::readFileText(corvo::test::sourcePath("scripts/share.txt")).value_or("");
    // An unreadable script becomes "" above and has to stop here, because parseScript accepts an
    // empty text and the run would then do nothing.
    ASSERT_FALSE(script.empty());
    std::string text;
    // The script's screenshots go to this test's folder.
    for (std::size_t at = 0; at < script.size();) {
        auto nl = script.find('\n', at);
        std::string line = script.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
        // 11 is the length of "screenshot " with its blank, so `5 screenshot a.png` becomes `5
        // screenshot OUT/a.png`, with OUT the run folder. Other lines pass unchanged.
        if (auto s = line.find("screenshot "); s != std::string::npos)
            line = line.substr(0, s) + "screenshot " + out + "/" + line.substr(s + 11);
        text += line + "\n";
        // A last line without a newline ends the loop here; npos + 1 would wrap to 0 and start
        // over.
        at = nl == std::string::npos ? script.size() : nl + 1;
    }
    CorvoOptions options;
    options.headless = true;
    const ScriptResult parsed = parseScript(text, {768, 1024});
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    HeadlessRun run(options, parsed.actions, MurrelAppDelegate::getDelegate());
    std::string error;
    // The run starts only once prepare has succeeded, and its error text goes into the failure.
    ASSERT_TRUE(run.prepare(&error)) << error;
    EXPECT_EQ(run.run(), 0);

    const auto pictures = filesIn(pf::PhotoLibrary::folder());
    ASSERT_EQ(pictures.size(), 1u) << "one video in the pictures folder";
    const auto video = corvo::test::probeMedia(pictures[0]);
    // Both streams are needed: a file with a picture but no sound would mean that the recording
    // lost its audio.
    EXPECT_TRUE(video.ok && video.stream("video") && video.stream("audio"));

    const auto outbox = filesIn(pf::MailComposeViewController::outboxPath());
    ASSERT_EQ(outbox.size(), 1u) << "one mail in the outbox";
    const std::string eml = pf::readFileText(outbox[0]).value_or("");
    EXPECT_NE(eml.find("Content-Type: video/mp4"), std::string::npos);
    EXPECT_NE(eml.find("filename=\"Parlino.mp4\""), std::string::npos);
    // The probe takes a path, so the decoded attachment goes to a file first. This shows that the
    // mail carries a playable video and not just the right headers.
    const std::string attached = home() + "/attached.mp4";
    ASSERT_TRUE(pf::writeFileAtomically(attached, lastAttachment(eml)));
    const auto mailed = corvo::test::probeMedia(attached);
    EXPECT_TRUE(mailed.ok && mailed.stream("video") && mailed.stream("audio")) << "ffprobe reads the mailed video";

    // These names have to match the ones scripts/share.txt gives its screenshots. Loading them as
    // images also catches a file that exists but is not a readable picture.
    for (const char* shot : {"sharing.png", "converting.png", "saved.png", "composer.png", "scene.png"})
        EXPECT_TRUE(pf::Image::fromFile(out + "/" + shot)) << shot;
}

} // namespace
} // namespace corvo

#include "Platform/Media/MediaModule.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <vector>

#include "Platform/Audio/AudioConverter.h"
#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/WavFile.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Module.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Media/MediaAudioReader.h"
#include "Platform/Media/VideoPlayer.h"
#include "Platform/Media/VideoWriter.h"
#include "support/Processes.h"
#include "support/SelfProgram.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>

namespace {

// Each case needs a process that has not opened the media module yet (ctest runs one test per
// process; a whole-binary run may have opened it already).
class MediaModuleTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        if (pf::MediaModule::isLoaded())
            GTEST_SKIP() << "the media module is open already in this process";
        m_wav = pf::joinPath(home(), "tone.wav");
        std::vector<std::int16_t> tone(2205);
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = static_cast<std::int16_t>((i % 50) * 400 - 10000);
        const auto data = pf::makeWavData(tone.data(), tone.size(), 22050);
        ASSERT_TRUE(pf::writeFileAtomically(m_wav, std::string(data.begin(), data.end())));
    }
    std::string m_wav;
};

TEST_F(MediaModuleTest, WavSoundsAreReadWithoutTheMediaLibrariesWhichComeOnFirstCompressedSound) {
    std::unique_ptr<pf::AudioFile> file;
    ASSERT_EQ(pf::AudioFile::open(m_wav, file), pf::kAudioNoError);
    EXPECT_EQ(file->numFrames(), 2205);
    EXPECT_FALSE(pf::MediaModule::isLoaded());

    const std::string m4a = pf::joinPath(home(), "tone.m4a");
    ASSERT_TRUE(pf::convertAudioFile(m_wav, m4a, pf::AudioFileType::MPEG4Audio).ok());
    EXPECT_TRUE(pf::MediaModule::isLoaded());
    ASSERT_EQ(pf::AudioFile::open(m4a, file), pf::kAudioNoError);
    EXPECT_NEAR(static_cast<double>(file->numFrames()), 2205.0, 2048.0);
}

TEST_F(MediaModuleTest, AKeptEncoderAnswerIsTrustedOnlyWhileTheLibrariesAreUnchanged) {
    const std::string module = pf::joinPath(pf::Module::moduleFolder(), "libcorvo_media.so");
    const std::string cache = pf::joinPath(pf::Sandbox::cachesPath(), "media-encoders");
    struct stat st {};
    ASSERT_EQ(::stat(module.c_str(), &st), 0);
    const std::string identity =
        std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    // An answer no library could give here (a real check would load the module): it is believed.
    ASSERT_TRUE(pf::writeFileAtomically(cache, module + "\t" + identity + "\navailable 0\n"));
    EXPECT_FALSE(pf::VideoWriter::isAvailable());
    EXPECT_FALSE(pf::MediaModule::isLoaded());

    // The module changed since: the libraries are asked, and the answer is kept anew.
    ASSERT_TRUE(pf::writeFileAtomically(cache, module + "\t1 2.3\navailable 0\n"));
    const bool available = pf::VideoWriter::isAvailable();
    EXPECT_TRUE(pf::MediaModule::isLoaded());
    const std::string kept = pf::readFileText(cache).value_or("");
    EXPECT_NE(kept.find(module + "\t" + identity), std::string::npos) << kept;
    EXPECT_NE(kept.find("libavcodec"), std::string::npos) << kept;
    EXPECT_NE(kept.find(available ? "available 1" : "available 0"), std::string::npos) << kept;
}

// A run killed while it wrote the kept answer leaves the write's temporary: the next run clears it,
// and nothing else of the folder.
TEST_F(MediaModuleTest, TheNextRunClearsWhatAKilledWriteOfTheKeptAnswerLeft) {
    const std::string caches = pf::Sandbox::cachesPath();
    const std::vector<std::pair<std::string, bool>> files = {
        {"media-encoders.tmp1-1-0", true}, // process 1 is alive, but not the run that started at tick 1
        {"media-encoders.tmp1-0", true},   // the older naming
        {"notes.tmp1-0", false},           // not the kept answer's
        {"media-encoders.tmpfoo.tmp1-0", false},
        {"media-encoders.txt", false},
    };
    for (const auto& [name, cleared] : files)
        ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(caches, name), std::string("part"))) << name;
    pf::VideoWriter::isAvailable();
    for (const auto& [name, cleared] : files)
        EXPECT_EQ(pf::fileExists(pf::joinPath(caches, name)), !cleared) << name;
}

// Set in the child that runs the case without the module.
constexpr const char* kMediaModuleTestChild = "CORVO_TEST_MEDIA_MODULE_CHILD";

// A module that failed to open stays failed for the process, so the case runs in a child of its own: the
// tests that come after it in a whole-binary run keep their media.
TEST_F(MediaModuleTest, WithoutTheModuleEveryMediaOperationFailsNamingIt) {
    if (!std::getenv(kMediaModuleTestChild)) {
        const std::string empty = corvo::test::makeTempDir("corvo-no-modules");
        std::vector<std::string> env =
            corvo::test::selfEnvironment({std::string(kMediaModuleTestChild) + "=1", "CORVO_MODULE_DIR=" + empty});
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::vector<std::string> args{corvo::test::selfProgram(),
                                      std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name()};
        std::vector<char*> argv = corvo::test::nullEndedPointers(args), envp = corvo::test::nullEndedPointers(env);
        const std::string said = pf::joinPath(home(), "child.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, said.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        ASSERT_EQ(spawned, 0);
        const auto status = corvo::test::waitForChild(
            pid, std::chrono::milliseconds(static_cast<long>(120000 * corvo::test::kSlowBuildFactor)));
        const std::string output = pf::readFileText(said).value_or("");
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << output;
        EXPECT_NE(output.find("[       OK ]"), std::string::npos) << "the child ran no test\n" << output;
        pf::removeAll(empty);
        return;
    }

    pf::MediaAudioReader reader;
    EXPECT_FALSE(reader.open(m_wav));
    ASSERT_TRUE(reader.error());
    EXPECT_NE(reader.error()->message.find("corvo_media"), std::string::npos) << reader.error()->message;

    pf::VideoWriter writer;
    pf::VideoWriterSettings settings;
    settings.width = 64;
    settings.height = 48;
    EXPECT_FALSE(writer.open(pf::joinPath(home(), "v.mp4"), settings));
    ASSERT_TRUE(writer.error());
    EXPECT_NE(writer.error()->message.find("corvo_media"), std::string::npos) << writer.error()->message;
    EXPECT_FALSE(pf::VideoWriter::isAvailable());
    pf::AudioStatus status = pf::kAudioNoError;
    EXPECT_FALSE(pf::isAudioEncoderAvailable(pf::kAudioFormatMPEG4AAC, &status));
    EXPECT_EQ(status, pf::kAudioFileUnspecifiedError); // the encoders cannot be looked up at all
    std::vector<pf::AudioFormatListItem> layers;
    EXPECT_NE(pf::audioFileFormatList(m_wav, layers), pf::kAudioNoError);
    EXPECT_FALSE(pf::convertAudioFile(m_wav, pf::joinPath(home(), "a.m4a"), pf::AudioFileType::MPEG4Audio).ok());
    EXPECT_FALSE(pf::fileExists(pf::joinPath(home(), "a.m4a")));
    auto player = pf::VideoPlayer::create(m_wav);
    pf::RunLoop::main().runUntil([&] { return player->status() != pf::VideoPlayerStatus::Unknown; },
                                 10 * corvo::test::kSlowBuildFactor);
    EXPECT_EQ(player->status(), pf::VideoPlayerStatus::Failed);
    ASSERT_TRUE(player->error());
    EXPECT_NE(player->error()->message.find("corvo_media"), std::string::npos) << player->error()->message;

    // What needs no media library still works.
    std::unique_ptr<pf::AudioFile> file;
    EXPECT_EQ(pf::AudioFile::open(m_wav, file), pf::kAudioNoError);
}

} // namespace

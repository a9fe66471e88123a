// The desktop sign-in's client ids come from the environment, else from "Library/signin.json"; a file
// that is no plain file of ids (a pipe that would hold the start for ever, a link to a device without
// end, one far larger than two ids) reads at once as no file: sign-in is not set up.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Classes/Sharing/Online/Y4SharingConfig.h"
#include "Platform/Core/FileUtils.h"
#include "support/TestEnv.h"

namespace {

class Y4SharingConfigTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        ::unsetenv("CORVO_YOUTUBE_CLIENT_ID");
        ::unsetenv("CORVO_FACEBOOK_APP_ID");
    }
};

TEST_F(Y4SharingConfigTest, TheSignInFileGivesTheIdsAndAnythingButAPlainFileReadsAsNone) {
    namespace fs = std::filesystem;
    const std::string path = Y4SharingConfig::signInSettingsPath();
    pf::createDirectories(pf::deletingLastPathComponent(path));
    const std::string ids = R"({"youtubeClientId":"yt-id","facebookAppId":"fb-id"})";
    ASSERT_TRUE(pf::writeFileAtomically(path, ids));
    EXPECT_EQ(Y4SharingConfig::youTubeDesktopClientId(), "yt-id");
    EXPECT_EQ(Y4SharingConfig::facebookDesktopAppId(), "fb-id");

    for (const std::string kind : {"pipe", "zero", "oversize"}) {
        fs::remove(path);
        if (kind == "pipe")
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        else if (kind == "zero")
            fs::create_symlink("/dev/zero", path);
        else
            ASSERT_TRUE(pf::writeFileAtomically(path, ids + std::string(1024 * 1024, ' ')));
        EXPECT_EQ(Y4SharingConfig::youTubeDesktopClientId(), "") << kind;
        EXPECT_EQ(Y4SharingConfig::facebookDesktopAppId(), "") << kind;
    }
}

} // namespace

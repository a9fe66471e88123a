// The photo library: whole files under fresh names in the sandbox's pictures folder, and refusals.
#include "Platform/Media/PhotoLibrary.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "Platform/Core/FileUtils.h"
#include "support/LogCapture.h"
#include "support/TestEnv.h"

namespace {

// Saves answer through a completion rather than a return value, so each test hands the library a
// completion that fills an Answer, runs the loop briefly with runFor, and only then checks the
// outcome. Files land under the test's own home, where the tests count, plant and replace them
// directly.
class PhotoLibraryTest : public corvo::test::TestEnv {
protected:
    // The refusal switch is static, so it is put back here too: a failed ASSERT leaves a test
    // early and would skip its own reset.
    void TearDown() override {
        pf::PhotoLibrary::setRefusesAccessForTests(false);
        TestEnv::TearDown();
    }
    struct Answer {
        std::optional<std::string> url;
        std::optional<pf::Error> error;
        bool done = false;
    };
    // The completion holds a reference, so the Answer must outlive the runFor that delivers to it.
    static pf::PhotoLibrary::Completion into(Answer& a) {
        return [&a](const std::optional<std::string>& url, const std::optional<pf::Error>& error) {
            a = {url, error, true};
        };
    }
};

TEST_F(PhotoLibraryTest, SavesCopiesUnderFreshNamesInsideTheSandbox) {
    const std::string video = pf::joinPath(home(), "v.mp4");
    ASSERT_TRUE(pf::writeFileAtomically(video, std::string("video bytes")));
    Answer first, second;
    pf::PhotoLibrary::writeVideoAtPath(video, into(first));
    pf::PhotoLibrary::writeVideoAtPath(video, into(second));
    EXPECT_FALSE(first.done) << "never answered inside the call";
    runFor(0.1);
    ASSERT_TRUE(first.url && second.url);
    EXPECT_NE(*first.url, *second.url);
    const std::string saved = first.url->substr(7);
    EXPECT_EQ(pf::deletingLastPathComponent(saved), pf::joinPath(home(), "Pictures/Corvo"));
    EXPECT_EQ(pf::pathExtension(saved), "mp4");
    EXPECT_EQ(pf::readFileText(saved), "video bytes");
    // Two saves must give exactly two entries; a leftover temporary would make a third.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(pf::PhotoLibrary::folder()))
        ++files;
    EXPECT_EQ(files, 2u) << "no temporary file is left";

    Answer image;
    // No name is passed, and the bytes begin like a PNG, so the extension checked below has to
    // come from the data.
    pf::PhotoLibrary::writeImageData({0x89, 'P', 'N', 'G', 0}, into(image));
    runFor(0.1);
    ASSERT_TRUE(image.url);
    EXPECT_EQ(pf::pathExtension(*image.url), "png");
}

TEST_F(PhotoLibraryTest, RefusalMissingFilesAndFolderProblemsAreErrors) {
    Answer missing;
    pf::PhotoLibrary::writeVideoAtPath(pf::joinPath(home(), "none.mp4"), into(missing));
    runFor(0.1);
    ASSERT_TRUE(missing.error);
    EXPECT_FALSE(missing.url);

    pf::PhotoLibrary::setRefusesAccessForTests(true);
    Answer refused;
    pf::PhotoLibrary::writeImageData({1, 2, 3}, into(refused));
    runFor(0.1);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, pf::PhotoLibrary::kErrorAccessDenied);
    // Left on, the refusal could answer the cases below before the folder is ever tried.
    pf::PhotoLibrary::setRefusesAccessForTests(false);

    // What stands where the library's folder, or the one above it, should be is said and logged.
    const std::string pictures = pf::joinPath(home(), "Pictures");
    const std::pair<std::string, std::string> inTheWay[] = {
        {pf::PhotoLibrary::folder(), "it is a file, not a folder"},
        {pictures, pictures + " is a file, not a folder"},
    };
    for (const auto& [file, said] : inTheWay) {
        // Clears the previous round's obstacle, then rebuilds the parent. In the second round the
        // fresh, empty Pictures folder is itself removed so that a file can take its name.
        std::filesystem::remove_all(pictures);
        pf::createDirectories(pictures);
        std::filesystem::remove(file);
        ASSERT_TRUE(pf::writeFileAtomically(file, std::string("a file in the way")));
        corvo::test::LogCapture log;
        Answer blocked;
        pf::PhotoLibrary::writeImageData({1, 2, 3}, into(blocked));
        runFor(0.1);
        ASSERT_TRUE(blocked.error);
        EXPECT_EQ(blocked.error->code, pf::PhotoLibrary::kErrorWriteFailed);
        EXPECT_NE(blocked.error->message.find(pf::PhotoLibrary::folder() + ": " + said), std::string::npos)
            << blocked.error->message;
        EXPECT_TRUE(log.contains(said));
    }
}

TEST_F(PhotoLibraryTest, ASaveClearsTheTemporariesAKilledSaveLeft) {
    // The child exits at once and is reaped, which yields a process id that belonged to a real
    // process now gone. _exit keeps it from running the parent's exit handlers.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    const std::string folder = pf::PhotoLibrary::folder();
    // For child 4321 the name ends in ".tmp4321-7-3", marking the temporary as that dead
    // process's.
    const std::string stale = pf::joinPath(folder, "Corvo 1.mp4.tmp" + std::to_string(child) + "-7-3");
    // An ordinary file beside it shows that the clearing is selective.
    const std::string other = pf::joinPath(folder, "holiday.jpg");
    ASSERT_TRUE(pf::writeFileAtomically(stale, std::string("half a video")));
    ASSERT_TRUE(pf::writeFileAtomically(other, std::string("a photo")));
    Answer saved;
    pf::PhotoLibrary::writeImageData({1, 2, 3}, into(saved));
    runFor(0.1);
    ASSERT_TRUE(saved.url);
    EXPECT_FALSE(pf::fileExists(stale));
    EXPECT_TRUE(pf::fileExists(other));
}

} // namespace

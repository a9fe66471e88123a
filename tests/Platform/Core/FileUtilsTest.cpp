#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "Platform/Core/Base64.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Net/ServiceUrl.h"
#include "support/PlantedLinks.h"
#include "support/TestEnv.h"

class FileUtilsTest : public corvo::test::TestEnv {};

TEST_F(FileUtilsTest, AtomicWriteReplacesWholeAndKeepsBackupFlag) {
    const std::string path = pf::joinPath(pf::Sandbox::documentsPath(), "sub/state.txt");
    ASSERT_TRUE(pf::writeFileAtomically(path, std::string("one")));
    EXPECT_FALSE(pf::isExcludedFromBackup(path));
    ASSERT_TRUE(pf::setExcludedFromBackup(path, true));
    ASSERT_TRUE(pf::writeFileAtomically(path, std::string("two")));
    EXPECT_EQ(*pf::readFileText(path), "two");
    EXPECT_TRUE(pf::isExcludedFromBackup(path));
    ASSERT_TRUE(pf::setExcludedFromBackup(path, false));
    EXPECT_FALSE(pf::isExcludedFromBackup(path));
    EXPECT_FALSE(pf::setExcludedFromBackup(path + ".missing", true));
}

// The app's folder and what it writes are the user's alone, a folder left open before included.
TEST_F(FileUtilsTest, TheAppsFolderAndItsFilesAreTheUsersAlone) {
    namespace fs = std::filesystem;
    const auto mode = [](const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_mode & 07777;
    };
    const std::string root = home() + "/opened";
    fs::create_directories(root);
    fs::permissions(root, fs::perms::all);
    pf::Sandbox::setHome(root);
    EXPECT_EQ(mode(root), 0700u);
    for (const auto& folder : {pf::Sandbox::documentsPath(), pf::Sandbox::libraryPath(), pf::Sandbox::tmpPath()})
        EXPECT_EQ(mode(folder), 0700u) << folder;
    const std::string file = pf::joinPath(pf::Sandbox::documentsPath(), "state.txt");
    ASSERT_TRUE(pf::writeFileAtomically(file, std::string("year of birth")));
    EXPECT_EQ(mode(file), 0600u);
}

// The libraries also run in hosts and tools that keep a loose umask: what they make stays private.
TEST_F(FileUtilsTest, FoldersAndFilesArePrivateWhateverTheUmask) {
    const auto mode = [](const std::string& path) {
        struct stat st {};
        ::stat(path.c_str(), &st);
        return st.st_mode & 07777;
    };
    const mode_t old = ::umask(0);
    const std::string nested = pf::joinPath(home(), "loose/a/b");
    EXPECT_TRUE(pf::createDirectories(nested));
    const std::string file = pf::joinPath(home(), "loose/c/file.txt");
    EXPECT_TRUE(pf::writeFileAtomically(file, std::string("x")));
    const std::string kept = pf::joinPath(home(), "kept");
    ::mkdir(kept.c_str(), 0755);
    EXPECT_TRUE(pf::createDirectories(kept));
    EXPECT_EQ(mode(kept), 0755u) << "an existing folder keeps its bits";
    ::umask(old);
    for (const auto& folder :
         {pf::joinPath(home(), "loose"), pf::joinPath(home(), "loose/a"), nested, pf::joinPath(home(), "loose/c")})
        EXPECT_EQ(mode(folder), 0700u) << folder;
    EXPECT_EQ(mode(file), 0600u);
    EXPECT_FALSE(pf::createDirectories(file + "/under-a-file"));
}

// A write goes through a temporary and a rename, which would put a file in the place of whatever
// carries the name; a write in place would go through a link or wait on a pipe: either writes only a
// regular file (or makes one).
TEST_F(FileUtilsTest, AWriteReplacesOnlyARegularFile) {
    namespace fs = std::filesystem;
    using Writer = bool (*)(const std::string&, const std::string&);
    const std::pair<const char*, Writer> writers[] = {
        {"atomically", [](const std::string& p, const std::string& t) { return pf::writeFileAtomically(p, t); }},
        {"in place",
         [](const std::string& p, const std::string& t) { return pf::writeFileInPlace(p, t.data(), t.size()); }},
    };
    for (const auto& [how, write] : writers) {
        const std::string dir = home() + "/targets-" + std::string(how == writers[0].first ? "a" : "b");
        fs::create_directories(dir + "/folder");
        ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
        write(dir + "/real", "kept");
        fs::create_symlink(dir + "/real", dir + "/link");
        // A second name of a file elsewhere: writing through it would change that file.
        const std::string outside = home() + "/outside-" + std::string(how == writers[0].first ? "a" : "b");
        write(outside, "outside");
        fs::create_hard_link(outside, dir + "/hard");
        for (const auto& [name, reason] :
             {std::pair{"folder", EISDIR}, std::pair{"pipe", EEXIST}, std::pair{"link", EEXIST}}) {
            errno = 0;
            EXPECT_FALSE(write(dir + "/" + name, "new")) << how << ": " << name;
            EXPECT_EQ(errno, reason) << how << ": " << name;
        }
        // In place, a file of two names is refused as a link is; a new file takes the name's place.
        errno = 0;
        EXPECT_EQ(write(dir + "/hard", "new"), how == writers[0].first) << how;
        if (how != writers[0].first) {
            EXPECT_EQ(errno, EEXIST);
        }
        EXPECT_EQ(pf::readFileText(outside), "outside") << how;
        EXPECT_TRUE(fs::is_fifo(dir + "/pipe")) << how;
        EXPECT_TRUE(fs::is_symlink(dir + "/link")) << how;
        EXPECT_EQ(pf::readFileText(dir + "/real"), "kept") << how;
        EXPECT_EQ(fs::directory_iterator(dir + "/folder"), fs::directory_iterator()) << how;
        EXPECT_TRUE(write(dir + "/real", "new")) << how;
        EXPECT_TRUE(write(dir + "/fresh", "new")) << how;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 6)
            << how << ": no temporary is left";
    }
}

// In a folder others may write in, another user's links wait at the names of the coming temporaries, to a
// file of the user's elsewhere or to where nothing is yet: the write goes through neither, and lands in a
// file of its own under its name; the links are not the app's to remove.
TEST_F(FileUtilsTest, AWriteNeverGoesThroughALinkAtItsTemporarysName) {
    namespace fs = std::filesystem;
    const std::string dir = home() + "/open", mine = home() + "/mine", none = home() + "/none";
    fs::create_directories(dir);
    ASSERT_TRUE(pf::writeFileAtomically(mine, std::string("the user's")));
    const std::string path = dir + "/state.plist";
    for (const std::string& target : {mine, none}) {
        SCOPED_TRACE(target);
        const auto links = corvo::test::plantLinksAtNextTemporaries(path, target);
        ASSERT_TRUE(pf::writeFileAtomically(path, std::string("written"))) << std::strerror(errno);
        EXPECT_EQ(pf::readFileText(path, 64, nullptr, pf::Links::Refuse), "written");
        EXPECT_EQ(pf::readFileText(mine), "the user's");
        EXPECT_FALSE(fs::exists(fs::symlink_status(none)));
        for (const auto& link : links) {
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
            fs::remove(link);
        }
    }
}

// What stands where a folder is wanted is named: the folder itself or one on the way.
TEST_F(FileUtilsTest, AFolderThatCannotBeMadeSaysWhatIsInTheWay) {
    const std::string dir = home() + "/way";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(pf::writeFileAtomically(dir + "/file", std::string("x")));
    ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir + "/gone", dir + "/dangling");
    const std::pair<std::string, std::string> cases[] = {
        {dir + "/file", "it is a file, not a folder"},
        {dir + "/pipe", "it is a pipe, not a folder"},
        {dir + "/dangling", "it is a link to nothing, not a folder"},
        {dir + "/file/Corvo", dir + "/file is a file, not a folder"},
        {"/dev/null/x", "/dev/null is a device, not a folder"},
    };
    for (const auto& [folder, said] : cases) {
        EXPECT_FALSE(pf::createDirectories(folder)) << folder;
        EXPECT_EQ(pf::folderProblem(folder, errno), said) << folder;
    }
    EXPECT_EQ(pf::folderProblem(dir + "/new", EACCES), std::strerror(EACCES)) << "nothing in the way";
}

// A whole-file read takes a regular file within the bound its caller gives, and at once refuses,
// saying why, what would hold it for ever (a pipe with no writer), what has no end (a device) and what
// is larger than the bound; the file's size is only a hint (those of /proc tell 0).
TEST_F(FileUtilsTest, AWholeFileReadTakesOnlyARegularFileWithinItsBound) {
    namespace fs = std::filesystem;
    const std::string dir = home() + "/reads";
    fs::create_directories(dir + "/folder");
    ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir + "/zero");
    ASSERT_TRUE(pf::writeFileAtomically(dir + "/state", std::string(100, 's')));
    const struct {
        const char* name;
        std::size_t maxBytes;
        int error;
        const char* why;
    } refused[] = {
        {"pipe", 1000, EINVAL, "pipe"},    {"zero", 1000, EINVAL, "device"},     {"folder", 1000, EISDIR, "folder"},
        {"state", 99, EFBIG, "more than"}, {"missing", 1000, ENOENT, "No such"},
    };
    for (const auto& c : refused) {
        const std::string path = dir + "/" + c.name;
        std::string problem;
        errno = 0;
        EXPECT_FALSE(pf::readFileText(path, c.maxBytes, &problem)) << c.name;
        EXPECT_EQ(errno, c.error) << c.name;
        EXPECT_NE(problem.find(c.why), std::string::npos) << c.name << ": " << problem;
        EXPECT_FALSE(pf::readFileBytes(path, c.maxBytes)) << c.name;
        EXPECT_EQ(pf::openFileForReading(path, c.maxBytes), -1) << c.name;
    }
    EXPECT_EQ(pf::readFileText(dir + "/state", 100), std::string(100, 's'));
    fs::create_symlink(dir + "/state", dir + "/link");
    EXPECT_EQ(pf::readFileText(dir + "/link", 100), std::string(100, 's')) << "a link to a regular file";
    ASSERT_TRUE(pf::writeFileAtomically(dir + "/empty", std::string()));
    EXPECT_EQ(pf::readFileText(dir + "/empty", 100), "");
    const auto stat = pf::readFileText("/proc/self/stat", 4096);
    ASSERT_TRUE(stat);
    EXPECT_FALSE(stat->empty());
    EXPECT_FALSE(pf::readFileText("/proc/self/stat", 3)) << "a file that grows past its bound while read";
}

// A write in place keeps the file (its flags too) and leaves nothing of a longer old content.
TEST_F(FileUtilsTest, AWriteInPlaceKeepsTheFileAndCutsALongerOldContent) {
    const std::string path = pf::joinPath(pf::Sandbox::documentsPath(), "sub/state.txt");
    ASSERT_TRUE(pf::writeFileInPlace(path, "a longer first state", 20));
    ASSERT_TRUE(pf::setExcludedFromBackup(path, true));
    struct stat before {};
    ::stat(path.c_str(), &before);
    ASSERT_TRUE(pf::writeFileInPlace(path, "short", 5));
    struct stat after {};
    ::stat(path.c_str(), &after);
    EXPECT_EQ(*pf::readFileText(path), "short");
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_TRUE(pf::isExcludedFromBackup(path));
}

// Which temporaries a later write clears: those of a run that is over, however its process id is
// used now.
TEST_F(FileUtilsTest, StaleTemporariesAreThoseOfRunsThatAreOver) {
    const pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    int status = 0;
    waitpid(dead, &status, 0);
    const std::string dir = home() + "/outbox";
    const std::string ours = pf::temporaryPathFor(dir + "/mail-1.eml");
    const struct {
        const char* name;
        std::string path;
        bool cleared;
    } cases[] = {
        {"ThisRun", ours, false},
        {"ADeadRun", dir + "/mail-2.eml.tmp" + std::to_string(dead) + "-4242-0", true},
        // Process 1 is alive, but it is not the run that started at tick 1 of the boot.
        {"AReusedId", dir + "/mail-3.eml.tmp1-1-0", true},
        {"TheOlderNamingOfALiveId", dir + "/mail-4.eml.tmp1-0", true},
        {"AnotherNaming", dir + "/notes.tmp12-x", false},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(pf::writeFileAtomically(c.path, std::string("part"))) << c.name;
    EXPECT_EQ(pf::removeStaleTemporaries(dir), 3);
    for (const auto& c : cases)
        EXPECT_EQ(pf::fileExists(c.path), !c.cleared) << c.name;
}

// Links are followed: one to a frame counts, one to a folder or to nothing does not.
TEST_F(FileUtilsTest, RegularFilesInAFolderFollowLinksAndSayWhyAFolderCannotBeRead) {
    namespace fs = std::filesystem;
    const std::string folder = pf::joinPath(pf::Sandbox::documentsPath(), "frames");
    ASSERT_TRUE(pf::writeFileAtomically(pf::joinPath(folder, "0001.jpg"), std::string("a")));
    fs::create_directories(pf::joinPath(folder, "sub.jpg"));
    fs::create_symlink("0001.jpg", pf::joinPath(folder, "0002.jpg"));
    fs::create_symlink("sub.jpg", pf::joinPath(folder, "0003.jpg"));
    fs::create_symlink("missing.jpg", pf::joinPath(folder, "0004.jpg"));
    std::error_code ec;
    auto files = pf::regularFilesIn(folder + "/", ec);
    std::sort(files.begin(), files.end());
    EXPECT_FALSE(ec);
    EXPECT_EQ(files, (std::vector<std::string>{folder + "/0001.jpg", folder + "/0002.jpg"}));
    EXPECT_TRUE(pf::regularFilesIn(pf::joinPath(folder, "none"), ec).empty());
    EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
}

TEST_F(FileUtilsTest, PathHelpers) {
    EXPECT_EQ(pf::joinPath("/a/", "/b"), "/a/b");
    EXPECT_EQ(pf::lastPathComponent("/a/b.txt"), "b.txt");
    EXPECT_EQ(pf::deletingLastPathComponent("/a/b.txt"), "/a");
    EXPECT_EQ(pf::pathExtension("/a/b.tar.gz"), "gz");
    EXPECT_EQ(pf::pathExtension("/a/.hidden"), "");
    EXPECT_EQ(pf::deletingPathExtension("/a/b.txt"), "/a/b");
}

TEST_F(FileUtilsTest, SandboxFoldersExistUnderTheTestHome) {
    for (const auto& p : {pf::Sandbox::documentsPath(), pf::Sandbox::cachesPath(), pf::Sandbox::preferencesPath(),
                          pf::Sandbox::tmpPath()}) {
        EXPECT_EQ(p.rfind(home(), 0), 0u) << p;
        EXPECT_TRUE(pf::isDirectory(p)) << p;
    }
    EXPECT_EQ(pf::Sandbox::pathForResource("../etc/passwd"), "");
}

TEST_F(FileUtilsTest, Base64BothAlphabets) {
    const std::vector<std::uint8_t> bytes{0xfb, 0xff, 0xfe, 'a'};
    EXPECT_EQ(pf::base64Encode(bytes), "+//+YQ==");
    EXPECT_EQ(pf::base64Encode(bytes, true, false), "-__-YQ");
    EXPECT_EQ(*pf::base64Decode("+//+YQ=="), bytes);
    EXPECT_EQ(*pf::base64Decode("-__-YQ"), bytes);
    EXPECT_FALSE(pf::base64Decode("ab$c"));
}

TEST_F(FileUtilsTest, DeviceProfiles) {
    pf::DeviceProfile p;
    ASSERT_TRUE(pf::Device::parseProfile("retina-phone", p));
    pf::Device::setProfile(p);
    EXPECT_FALSE(pf::Device::isPad());
    EXPECT_TRUE(pf::Device::isRetina());
    EXPECT_FALSE(pf::Device::parseProfile("toaster", p));
    pf::Locale::setPreferredLanguages({});
    setenv("LANGUAGE", "de_DE:zh_TW", 1);
    EXPECT_EQ(pf::Locale::preferredLanguages(), (std::vector<std::string>{"de", "zh-Hant"}));
    unsetenv("LANGUAGE");
}

// Every kind of name that reaches a path from outside, through the one checked join: a name for one
// folder entry and a relative name below a folder.
struct FileUtilsJoinCase {
    const char* label;
    std::string name;
    bool plain;    // joinName takes it
    bool relative; // joinRelativeName takes it
};

class FileUtilsJoinTest : public corvo::test::TestEnv, public ::testing::WithParamInterface<FileUtilsJoinCase> {};

TEST_P(FileUtilsJoinTest, ANameFromOutsideStaysInsideItsFolderOrIsRefused) {
    const auto& c = GetParam();
    const std::string folder = home() + "/Documents";
    std::error_code ec;
    ASSERT_TRUE(pf::regularFilesIn(folder, ec).empty());
    EXPECT_EQ(pf::isPlainName(c.name), c.plain);
    EXPECT_EQ(pf::isRelativeName(c.name), c.relative);
    const auto one = pf::joinName(folder, c.name);
    const auto below = pf::joinRelativeName(folder, c.name);
    ASSERT_EQ(one.has_value(), c.plain);
    ASSERT_EQ(below.has_value(), c.relative);
    if (one) {
        EXPECT_EQ(*one, folder + "/" + c.name);
    }
    for (const auto& path : {one, below}) {
        if (!path)
            continue;
        const std::string normal = std::filesystem::path(*path).lexically_normal().string();
        EXPECT_EQ(normal.rfind(folder + "/", 0), 0u) << normal;
        EXPECT_EQ(path->find('\0'), std::string::npos);
    }
    // The same name in a URL's path: one segment, encoded, or refused where no encoding keeps it one.
    const auto segment = pf::urlPathSegment(c.name);
    const bool unencodable =
        c.name.empty() || c.name == "." || c.name == ".." || c.name.find('\0') != std::string::npos;
    EXPECT_EQ(segment.has_value(), !unencodable);
    if (segment) {
        EXPECT_EQ(segment->find_first_of("/?#"), std::string::npos) << *segment;
    }
    // A write through the join lands inside the folder, as the name says.
    if (one) {
        EXPECT_TRUE(pf::writeFileAtomically(*one, std::string("x")));
        EXPECT_EQ(pf::regularFilesIn(folder, ec), std::vector<std::string>{*one});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, FileUtilsJoinTest,
    ::testing::Values(
        FileUtilsJoinCase{"Plain", "notes.txt", true, true}, FileUtilsJoinCase{"LeadingDash", "-rf", true, true},
        FileUtilsJoinCase{"DoubleDash", "--help", true, true},
        FileUtilsJoinCase{"DotsInside", "a..b.html.gz", true, true}, FileUtilsJoinCase{"Hidden", ".hidden", true, true},
        FileUtilsJoinCase{"Backslash", "a\\..\\b", true, true},
        FileUtilsJoinCase{"LongestName", std::string(pf::kMaxNameBytes, 'n'), true, true},
        FileUtilsJoinCase{"Empty", "", false, false}, FileUtilsJoinCase{"Dot", ".", false, false},
        FileUtilsJoinCase{"DotDot", "..", false, false}, FileUtilsJoinCase{"Parent", "../written", false, false},
        FileUtilsJoinCase{"ParentInside", "x/../../../../tmp/written", false, false},
        FileUtilsJoinCase{"ParentAtEnd", "x/..", false, false},
        FileUtilsJoinCase{"Absolute", "/etc/passwd", false, false}, FileUtilsJoinCase{"Slash", "a/b.png", false, true},
        FileUtilsJoinCase{"FolderEntry", "dir/", false, true}, FileUtilsJoinCase{"DotParts", "./a//b", false, true},
        FileUtilsJoinCase{"OnlySlashes", "//", false, false},
        FileUtilsJoinCase{"Nul", std::string("x.html\0.gz", 10), false, false},
        FileUtilsJoinCase{"TrailingNul", std::string("x\0", 2), false, false},
        FileUtilsJoinCase{"TooLong", std::string(pf::kMaxNameBytes + 1, 'n'), false, false},
        FileUtilsJoinCase{"TooLongBelow", "a/" + std::string(pf::kMaxNameBytes + 1, 'n'), false, false},
        FileUtilsJoinCase{"TooLongInAll",
                          [] {
                              std::string s;
                              while (s.size() <= pf::kMaxRelativeNameBytes)
                                  s += "abcdefg/";
                              return s;
                          }(),
                          false, false}),
    [](const ::testing::TestParamInfo<FileUtilsJoinCase>& info) { return std::string(info.param.label); });

TEST_F(FileUtilsTest, ADamagedKeptFileIsRemovedOnlyWhenItIsARegularFileInItsFolder) {
    const std::string folder = home() + "/Documents";
    const std::string outside = home() + "/photo.jpg";
    ASSERT_TRUE(pf::writeFileAtomically(outside, std::string("user's")));
    ASSERT_TRUE(pf::writeFileAtomically(folder + "/kept.html.gz", std::string("damaged")));
    ASSERT_EQ(::symlink(outside.c_str(), (folder + "/link.html.gz").c_str()), 0);
    ASSERT_TRUE(pf::createDirectories(folder + "/sub.html.gz/inner"));

    EXPECT_FALSE(pf::removeFileIn(folder, "../photo.jpg"));
    EXPECT_FALSE(pf::removeFileIn(folder, "link.html.gz"));
    EXPECT_FALSE(pf::removeFileIn(folder, "sub.html.gz"));
    EXPECT_FALSE(pf::removeFileIn(folder, std::string("kept.html.gz\0", 13)));
    EXPECT_TRUE(pf::fileExists(outside));
    EXPECT_TRUE(pf::isDirectory(folder + "/sub.html.gz/inner"));
    EXPECT_TRUE(pf::removeFileIn(folder, "kept.html.gz"));
    EXPECT_FALSE(pf::fileExists(folder + "/kept.html.gz"));
}

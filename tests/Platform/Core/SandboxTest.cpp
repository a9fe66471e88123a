// The app's folder: a check and a run decide alike on a home, a refused home keeps nothing that was
// made for it, and names planted in the folder never reach a file outside it.
#include "Platform/Core/Sandbox.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/PropertyList.h"
#include "support/FolderAcl.h"
#include "support/LogCapture.h"
#include "support/OtherUser.h"
#include "support/OwnerPermissions.h"
#include "support/PaddedDocument.h"
#include "support/TestEnv.h"

namespace {

namespace sandboxTestFs = std::filesystem;

class SandboxTest : public corvo::test::TestEnv {
protected:
    // Every entry below the test's folder, so that a refused home can be shown to have left none.
    std::set<std::string> entries() const {
        std::set<std::string> out;
        std::error_code ec;
        for (auto it = sandboxTestFs::recursive_directory_iterator(home(), ec);
             it != sandboxTestFs::recursive_directory_iterator(); it.increment(ec))
            out.insert(it->path().string());
        return out;
    }
};

// A home holding the app's folders, one of which the user may only read: the home.
std::string sandboxTestFolders(const std::string& home, const char* readOnly) {
    for (const char* folder : {"Documents", "Library/Caches", "Library/Preferences", "tmp"})
        sandboxTestFs::create_directories(home + "/" + folder);
    sandboxTestFs::permissions(home + "/" + readOnly,
                               sandboxTestFs::perms::owner_read | sandboxTestFs::perms::owner_exec);
    return home;
}

// The values a user may give as the home, relative ones against the folder the program starts in.
struct SandboxHomeCase {
    const char* name;
    std::string (*home)(const std::string& folder); // the home to ask about, given the test's folder
    bool accepted;
};

class SandboxHomeTest : public SandboxTest, public testing::WithParamInterface<SandboxHomeCase> {};

TEST_P(SandboxHomeTest, TheCheckAndTheRunDecideAlike) {
    ASSERT_TRUE(pf::writeFileAtomically(home() + "/a-file", std::string("not a folder")));
    sandboxTestFs::create_symlink(home() + "/nowhere", home() + "/dangling");
    const std::string here = sandboxTestFs::current_path().string();
    sandboxTestFs::current_path(home());
    const std::string path = GetParam().home(home());
    const std::set<std::string> before = entries();
    std::string checked, run;
    {
        const corvo::test::OwnerPermissionsOnly asAUser;
        checked = pf::Sandbox::homeProblemAt(path, false);
        EXPECT_EQ(entries(), before) << "a check writes nothing";
        run = pf::Sandbox::homeProblemAt(path, true);
    }
    sandboxTestFs::current_path(here);
    EXPECT_EQ(checked, run);
    EXPECT_EQ(checked.empty(), GetParam().accepted) << checked;
    if (GetParam().accepted) {
        const std::string made = path.front() == '/' ? path : home() + "/" + path;
        for (const char* folder : {"Documents", "Library/Caches", "Library/Preferences", "tmp"})
            EXPECT_TRUE(sandboxTestFs::is_directory(made + "/" + folder)) << folder;
        EXPECT_TRUE(sandboxTestFs::is_empty(made + "/tmp")) << "the probe is removed";
    } else {
        EXPECT_EQ(entries(), before) << "a refused home keeps no folder made for it";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sandbox, SandboxHomeTest,
    testing::Values(
        SandboxHomeCase{"New", [](const std::string& folder) { return folder + "/new/corvo"; }, true},
        SandboxHomeCase{"Relative", [](const std::string&) { return std::string("rel/home"); }, true},
        SandboxHomeCase{"Dash", [](const std::string&) { return std::string("-"); }, true},
        SandboxHomeCase{"File", [](const std::string& folder) { return folder + "/a-file"; }, false},
        SandboxHomeCase{"BelowAFile", [](const std::string& folder) { return folder + "/a-file/corvo"; }, false},
        SandboxHomeCase{"LinkToNothing", [](const std::string& folder) { return folder + "/dangling"; }, false},
        SandboxHomeCase{"BelowALinkToNothing", [](const std::string& folder) { return folder + "/dangling/corvo"; },
                        false},
        // The app writes in each of its folders.
        SandboxHomeCase{"TmpCannotBeWritten",
                        [](const std::string& folder) { return sandboxTestFolders(folder + "/t", "tmp"); }, false},
        SandboxHomeCase{"CachesCannotBeWritten",
                        [](const std::string& folder) { return sandboxTestFolders(folder + "/c", "Library/Caches"); },
                        false},
        // 20 folders of 250 characters: each name is allowed, the whole path is not.
        SandboxHomeCase{"LongPath",
                        [](const std::string& folder) {
                            std::string path = folder;
                            for (int i = 0; i < 20; ++i)
                                path += "/" + std::string(250, 'a' + i);
                            return path;
                        },
                        false}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder of the user's named as the home keeps the bits it had; the app's own folders in it, and a
// home the app makes, are the user's alone.
TEST_F(SandboxTest, AUsersFolderNamedAsTheHomeKeepsItsBits) {
    const std::string given = home() + "/shared", made = home() + "/made/corvo";
    sandboxTestFs::create_directories(given);
    sandboxTestFs::permissions(given, sandboxTestFs::perms::owner_all | sandboxTestFs::perms::group_read |
                                          sandboxTestFs::perms::group_exec | sandboxTestFs::perms::others_read |
                                          sandboxTestFs::perms::others_exec);
    const auto bits = [](const std::string& path) {
        return static_cast<unsigned>(sandboxTestFs::status(path).permissions()) & 0777u;
    };
    const char* before = std::getenv("CORVO_HOME");
    const std::string saved = before ? before : "";
    for (const std::string& path : {given, made}) {
        SCOPED_TRACE(path);
        ASSERT_EQ(::setenv("CORVO_HOME", path.c_str(), 1), 0);
        const std::string problem = pf::Sandbox::homeProblemAt(path, true);
        if (before)
            ::setenv("CORVO_HOME", saved.c_str(), 1);
        else
            ::unsetenv("CORVO_HOME");
        ASSERT_EQ(problem, "");
        EXPECT_EQ(bits(path), path == given ? 0755u : 0700u);
        for (const char* folder : {"Documents", "Library", "Library/Caches", "Library/Preferences", "tmp"})
            EXPECT_EQ(bits(path + "/" + folder), 0700u) << folder;
    }
}

// Sets an environment variable (or unsets it, given nothing) for the life of the object, then puts back what
// was there.
class SandboxTestVariable {
public:
    SandboxTestVariable(const char* name, const std::optional<std::string>& value) : m_name(name) {
        const char* before = std::getenv(name);
        m_before = before ? std::optional<std::string>(before) : std::nullopt;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~SandboxTestVariable() {
        if (m_before)
            ::setenv(m_name, m_before->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_before;
};

// A folder the user names that was there may hold anything of theirs under these names (a copy of the
// system's tmp, their own Documents): its folders keep their bits on every run, whatever the app wrote there
// in the meantime, and those open to others are named at each run. What the app makes there is the user's
// alone from its making.
TEST_F(SandboxTest, AUsersFoldersKeepTheirBitsOnEveryRun) {
    const std::string given = home() + "/given";
    const auto bits = [&given](const char* folder) {
        return static_cast<unsigned>(sandboxTestFs::status(given + "/" + folder).permissions()) & 07777u;
    };
    const std::pair<const char*, unsigned> folders[] = {{"Documents", 0755u}, {"Library", 0750u}, {"tmp", 01777u}};
    for (const auto& [folder, mode] : folders) {
        sandboxTestFs::create_directories(given + "/" + folder);
        sandboxTestFs::permissions(given + "/" + folder, static_cast<sandboxTestFs::perms>(mode));
    }
    sandboxTestFs::permissions(given, static_cast<sandboxTestFs::perms>(0755));
    SandboxTestVariable named("CORVO_HOME", given);
    corvo::test::LogCapture log;
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        pf::Log::resetOnceKeys(); // each run is a process of its own
        ASSERT_EQ(pf::Sandbox::homeProblemAt(given, true), "");
        for (const auto& [folder, mode] : folders)
            EXPECT_EQ(bits(folder), mode) << folder;
        EXPECT_EQ(bits("Library/Preferences"), 0700u) << "a folder it makes is closed from its making";
        EXPECT_EQ(bits("Library/Caches"), 0700u);
        // What a run leaves there: its preferences.
        ASSERT_TRUE(pf::PropertyList::writeFile(
            given + "/Library/Preferences/" + pf::Sandbox::bundleIdentifier() + ".plist", pf::Plist(pf::PlistDict{})));
    }
    EXPECT_EQ(log.count(pf::LogLevel::Warning), 2);
    EXPECT_TRUE(log.contains("CORVO_HOME (" + given +
                             "), and Documents, Library, tmp in it, are open to others and are left as they are (the "
                             "app sets the bits of the folders it makes and of its default folder, not of a folder "
                             "that was there)"));
    EXPECT_EQ(bits("."), 0755u);
}

// Where the app makes files as it needs them (mail, posts, saved pictures), a folder the user left open
// lets others put names there before its writes: it is named at the start with the others.
TEST_F(SandboxTest, TheStartNamesTheFoldersOfLaterWritesThatAreOpenToOthers) {
    const std::string given = home() + "/given";
    for (const auto& [folder, mode] : {std::pair{"", 0700u}, std::pair{"/Outbox", 0777u}, std::pair{"/Drafts", 0700u},
                                       std::pair{"/Pictures", 0700u}, std::pair{"/Pictures/Corvo", 0770u}}) {
        sandboxTestFs::create_directories(given + folder);
        sandboxTestFs::permissions(given + folder, static_cast<sandboxTestFs::perms>(mode));
    }
    SandboxTestVariable named("CORVO_HOME", given);
    corvo::test::LogCapture log;
    pf::Log::resetOnceKeys();
    ASSERT_EQ(pf::Sandbox::homeProblemAt(given, true), "");
    EXPECT_TRUE(log.contains("CORVO_HOME (" + given +
                             "): Outbox, Pictures/Corvo in it are open to others and are left as they are"))
        << (log.lines().empty() ? "" : log.lines().back().second);

    sandboxTestFs::permissions(given + "/Pictures/Corvo", sandboxTestFs::perms::owner_all);
    pf::Log::resetOnceKeys();
    ASSERT_EQ(pf::Sandbox::homeProblemAt(given, true), "");
    EXPECT_TRUE(log.contains("CORVO_HOME (" + given + "): Outbox in it is open to others and is left as it is"))
        << (log.lines().empty() ? "" : log.lines().back().second);
}

// A home the user names that someone else could change under the app is refused, by the check and the run
// alike and in the same words, and nothing is made in it or through it: one of another user's, or that
// others may write in (by its bits or an ACL), and an app folder in it that is a link or another user's. One
// that others may only read is taken, and said to be open at each start.
TEST_F(SandboxTest, ANamedHomeOthersCouldChangeIsRefused) {
    struct Case {
        const char* folder;
        std::function<void(const std::string& home)> make;
        std::string says; // what follows "CORVO_HOME (home)"; empty when taken
    };
    const std::string outside = home() + "/outside";
    sandboxTestFs::create_directories(outside);
    const auto withMode = [](unsigned mode) {
        return [mode](const std::string& f) { sandboxTestFs::permissions(f, static_cast<sandboxTestFs::perms>(mode)); };
    };
    const auto withLinked = [&outside](const char* folder, bool theirs) {
        return [&outside, folder, theirs](const std::string& f) {
            sandboxTestFs::create_directories(sandboxTestFs::path(f + "/" + folder).parent_path());
            sandboxTestFs::create_directory_symlink(outside, f + "/" + folder);
            if (theirs) {
                ASSERT_EQ(::lchown((f + "/" + folder).c_str(), 65534, 65534), 0);
            }
        };
    };
    const std::string othersWrite = " may be written by others too; name a folder only you may write in";
    const std::string linked = " in it is a link, and the app keeps its files in folders of its own there; move the "
                               "link elsewhere";
    std::vector<Case> cases = {
        {"closed", withMode(0700), ""},
        {"read-by-others", withMode(0755), ""},
        {"written-by-others", withMode(0777), othersWrite},
        {"shared-like-tmp", withMode(01777), othersWrite},
        {"library-linked", withLinked("Library", false), ": Library" + linked},
        {"preferences-linked", withLinked("Library/Preferences", false), ": Library/Preferences" + linked},
        {"outbox-linked", withLinked("Outbox", false), ": Outbox" + linked},
        // The photo library writes through the name of its folder in Pictures; the first start replaces a
        // link in place of Sounds as an entry, never following it.
        {"saved-pictures-linked", withLinked("Pictures/Corvo", false), ": Pictures/Corvo" + linked},
        {"sounds-linked", withLinked("Documents/Sounds", false), ""},
    };
    if (corvo::test::setFolderAcl(outside, 65534, 5, false)) {
        cases.push_back({"acl-lets-another-write",
                         [](const std::string& f) { ASSERT_TRUE(corvo::test::setFolderAcl(f, 65534, 7, false)); },
                         othersWrite});
        cases.push_back({"acl-lets-another-read",
                         [](const std::string& f) { ASSERT_TRUE(corvo::test::setFolderAcl(f, 65534, 5, false)); }, ""});
    }
    // Only root can give a folder away.
    if (corvo::test::canGiveFilesAway()) {
        const auto theirs = [](const char* inside, unsigned mode) {
            return [inside, mode](const std::string& f) {
                const std::string path = f + inside;
                sandboxTestFs::create_directories(path);
                ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
                ASSERT_EQ(::chmod(path.c_str(), mode), 0);
            };
        };
        const std::string another = " is another user's folder; name a folder of your own";
        cases.push_back({"theirs", theirs("", 0755), another});
        cases.push_back({"theirs-and-open", theirs("", 0777), another});
        cases.push_back({"documents-theirs", theirs("/Documents", 0777),
                         ": Documents in it is another user's; move "
                         "it elsewhere"});
        cases.push_back({"library-their-link", withLinked("Library", true), ": Library" + linked});
        // The folders the app writes in below its own: the converted sounds, the saved videos, a cache.
        cases.push_back({"sounds-theirs", theirs("/Documents/Sounds", 0777),
                         ": Documents/Sounds in it is another user's; move it elsewhere"});
        cases.push_back({"saved-pictures-theirs", theirs("/Pictures/Corvo", 0755),
                         ": Pictures/Corvo in it is another user's; move it elsewhere"});
        cases.push_back({"cache-theirs", theirs("/Library/Caches/y4gc", 0755),
                         ": Library/Caches/y4gc in it is another user's; move it elsewhere"});
        cases.push_back({"sounds-their-link", withLinked("Documents/Sounds", true),
                         ": Documents/Sounds in it is another user's; move it elsewhere"});
        cases.push_back({"shared-group-may-write",
                         [](const std::string& f) {
                             ASSERT_EQ(::chown(f.c_str(), 0, 65534), 0);
                             ASSERT_EQ(::chmod(f.c_str(), 0770), 0);
                         },
                         othersWrite});
    }
    corvo::test::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string path = home() + "/" + c.folder;
        sandboxTestFs::create_directories(path);
        c.make(path);
        SandboxTestVariable named("CORVO_HOME", path);
        pf::Log::resetOnceKeys();
        const std::set<std::string> before = entries();
        const std::string checked = pf::Sandbox::homeProblemAt(path, false);
        const std::string run = pf::Sandbox::homeProblemAt(path, true);
        EXPECT_EQ(checked, run);
        EXPECT_EQ(checked, c.says.empty() ? "" : "CORVO_HOME (" + path + ")" + c.says);
        if (!c.says.empty()) {
            EXPECT_EQ(entries(), before) << "nothing is made in a refused home";
        }
    }
    EXPECT_TRUE(sandboxTestFs::is_empty(outside)) << "nothing is made through a link";
    EXPECT_TRUE(log.contains("CORVO_HOME (" + home() + "/read-by-others) is open to others and is left as it is"));
    EXPECT_FALSE(log.contains("CORVO_HOME (" + home() + "/closed) is open to others"));
}

// A named home is checked up to / as a run folder is (scripts/own-folder): a folder above it that another
// user owns, or that others may write in and is not sticky, or a link of another user's on the way, lets
// them move the home away and put one of theirs in its place mid-run. The check and the run refuse it alike,
// in own-folder's words, and make nothing; a sticky folder above (as /tmp is) and a link of the user's are
// taken.
TEST_F(SandboxTest, ANamedHomeIsCheckedUpToTheRoot) {
    struct Case {
        const char* home; // below the test's folder
        bool there;       // made before it is asked about
        std::function<void()> make;
        std::string says; // what follows "CORVO_HOME (home)"; empty when taken
    };
    const std::string f = home();
    const auto folder = [&f](const char* name, unsigned mode, uid_t owner) {
        return [&f, name, mode, owner] {
            const std::string path = f + "/" + name;
            sandboxTestFs::create_directories(path);
            ASSERT_EQ(::chown(path.c_str(), owner, static_cast<gid_t>(-1)), 0);
            ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        };
    };
    const auto link = [&f](const char* name, const char* to, uid_t owner) {
        return [&f, name, to, owner] {
            sandboxTestFs::create_directories(f + "/" + to);
            sandboxTestFs::create_directory_symlink(f + "/" + to, f + "/" + name);
            ASSERT_EQ(::lchown((f + "/" + name).c_str(), owner, static_cast<gid_t>(-1)), 0);
        };
    };
    const uid_t me = ::geteuid();
    const std::string othersWrite = ", which others may write in; name a folder only you may write in";
    std::vector<Case> cases = {
        {"open/home", true, folder("open", 0777, me), " lies in " + f + "/open" + othersWrite},
        {"open-new/made/home", false, folder("open-new", 0777, me), " lies in " + f + "/open-new" + othersWrite},
        {"sticky/home", true, folder("sticky", 01777, me), ""},
        {"sticky-new/home", false, folder("sticky-new", 01777, me), ""},
        {"own-link/home", true, link("own-link", "led", me), ""},
        // The folders above are the ones the system finds, through the links on the way.
        {"to-open/home", true,
         [&] {
             link("to-open", "opened", me)();
             ASSERT_EQ(::chmod((f + "/opened").c_str(), 0777), 0);
         },
         " lies in " + f + "/opened" + othersWrite},
        // Whoever may write where a followed link lies may put a link of theirs in its place, whether its
        // target leads above that folder or not.
        {"open-with-link/home", true,
         [&] {
             folder("open-with-link", 0777, me)();
             link("open-with-link/home", "link-target", me)();
         },
         " lies in " + f + "/open-with-link" + othersWrite},
        {"open-with-relative-link/home", true,
         [&] {
             folder("open-with-relative-link", 0777, me)();
             sandboxTestFs::create_directories(f + "/relative-target");
             sandboxTestFs::create_directory_symlink("../relative-target", f + "/open-with-relative-link/home");
         },
         " lies in " + f + "/open-with-relative-link" + othersWrite},
        {"sticky-with-link/home", true,
         [&] {
             folder("sticky-with-link", 01777, me)();
             link("sticky-with-link/home", "sticky-link-target", me)();
         },
         ""},
    };
    sandboxTestFs::create_directories(f + "/acl-probe");
    if (corvo::test::setFolderAcl(f + "/acl-probe", 65534, 5, false)) {
        cases.push_back({"acl-open/home", true,
                         [&] {
                             folder("acl-open", 0755, me)();
                             ASSERT_TRUE(corvo::test::setFolderAcl(f + "/acl-open", 65534, 7, false));
                         },
                         " lies in " + f + "/acl-open" + othersWrite});
    }
    // Only root can give a folder or a link away.
    if (corvo::test::canGiveFilesAway()) {
        const std::string theirs = ", another user's folder; name a folder of your own";
        cases.push_back({"theirs/home", true, folder("theirs", 0755, 65534), " lies in " + f + "/theirs" + theirs});
        cases.push_back(
            {"theirs-new/home", false, folder("theirs-new", 0755, 65534), " lies in " + f + "/theirs-new" + theirs});
        // Sticky or not, its owner may move what is in it.
        cases.push_back({"sticky-theirs/home", true, folder("sticky-theirs", 01777, 65534),
                         " lies in " + f + "/sticky-theirs" + theirs});
        // A folder of root's is no end to the climb.
        cases.push_back({"open-above/roots/home", true, folder("open-above", 0777, 0),
                         " lies in " + f + "/open-above" + othersWrite});
        cases.push_back({"their-link/home", true, link("their-link", "led-theirs", 65534),
                         " goes through " + f + "/their-link, a link of another user's; name a folder of your own"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.home);
        const std::string path = f + "/" + c.home;
        c.make();
        if (c.there)
            sandboxTestFs::create_directories(path);
        SandboxTestVariable named("CORVO_HOME", path);
        const std::set<std::string> before = entries();
        const std::string checked = pf::Sandbox::homeProblemAt(path, false);
        EXPECT_EQ(pf::Sandbox::homeProblemAt(path, true), checked);
        EXPECT_EQ(checked, c.says.empty() ? "" : "CORVO_HOME (" + path + ")" + c.says);
        if (!c.says.empty()) {
            EXPECT_EQ(entries(), before) << "nothing is made for a refused home";
        }
    }
    // A home of the user's in the system's shared /tmp, and the default folder, are taken.
    std::string shared = "/tmp/corvo-home-XXXXXX";
    ASSERT_TRUE(::mkdtemp(shared.data()));
    {
        SandboxTestVariable named("CORVO_HOME", shared);
        EXPECT_EQ(pf::Sandbox::homeProblemAt(shared, false), "");
        EXPECT_EQ(pf::Sandbox::homeProblemAt(shared, true), "");
    }
    pf::removeAll(shared);
}

// The default folder's place is the user's choice too (XDG_DATA_HOME): the folders above it are checked as
// those above a named home are, in the same words, by the check and the run alike, and nothing is made for a
// refused one.
TEST_F(SandboxTest, TheDefaultFolderIsCheckedUpToTheRootAsANamedOneIs) {
    const std::string f = home();
    const auto folder = [&f](const char* name, unsigned mode, uid_t owner) {
        const std::string path = f + "/" + name;
        sandboxTestFs::create_directories(path);
        EXPECT_EQ(::chown(path.c_str(), owner, static_cast<gid_t>(-1)), 0);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    };
    const std::string othersWrite = ", which others may write in; name a folder only you may write in";
    struct Case {
        const char* data; // XDG_DATA_HOME, below the test's folder
        std::function<void()> make;
        std::string says; // what follows "the app's folder <data>/corvo"; empty when taken
    };
    std::vector<Case> cases = {
        {"open/data", [&] { folder("open", 0777, ::geteuid()); }, " lies in " + f + "/open" + othersWrite},
        {"open-made/data",
         [&] {
             folder("open-made", 0777, ::geteuid());
             sandboxTestFs::create_directories(f + "/open-made/data/corvo");
         },
         " lies in " + f + "/open-made" + othersWrite},
        {"opened/data", [&] { folder("opened/data", 0777, ::geteuid()); },
         " lies in " + f + "/opened/data" + othersWrite},
        {"sticky/data", [&] { folder("sticky", 01777, ::geteuid()); }, ""},
    };
    if (corvo::test::canGiveFilesAway())
        cases.push_back({"theirs/data", [&] { folder("theirs", 0777, 65534); },
                         " lies in " + f + "/theirs, another user's folder; name a folder of your own"});
    SandboxTestVariable unnamed("CORVO_HOME", std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        c.make();
        SandboxTestVariable data("XDG_DATA_HOME", f + "/" + c.data);
        const std::string path = f + "/" + c.data + "/corvo";
        const std::set<std::string> before = entries();
        const std::string checked = pf::Sandbox::homeProblemAt(path, false);
        EXPECT_EQ(pf::Sandbox::homeProblemAt(path, true), checked);
        EXPECT_EQ(checked, c.says.empty() ? "" : "the app's folder " + path + c.says);
        if (!c.says.empty()) {
            EXPECT_EQ(entries(), before) << "nothing is made for a refused home";
        }
    }
}

// A path through a link and ".." names the folder the system finds, for the check and the run alike: the
// home is made there and nowhere else. Going up from a folder that is not there is refused by both.
TEST_F(SandboxTest, ADotDotIsFollowedAsTheSystemFollowsIt) {
    const std::string f = home();
    sandboxTestFs::create_directories(f + "/t/x");
    sandboxTestFs::create_directories(f + "/t/there");
    sandboxTestFs::create_directory_symlink(f + "/t/x", f + "/l");
    ASSERT_TRUE(pf::writeFileAtomically(f + "/a-file", std::string("not a folder")));
    const struct {
        std::string named, found, says;
    } cases[] = {
        {f + "/l/../new", f + "/t/new", ""},
        {f + "/l/../there", f + "/t/there", ""},
        {f + "/gone/../new", "",
         " goes up ('..') from " + f + "/gone, which is not there; name the folder without '..'"},
        {f + "/a-file/../new", "", ": cannot make Documents: Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        SandboxTestVariable named("CORVO_HOME", c.named);
        const std::set<std::string> before = entries();
        const std::string checked = pf::Sandbox::homeProblemAt(c.named, false);
        EXPECT_EQ(pf::Sandbox::homeProblemAt(c.named, true), checked);
        EXPECT_EQ(checked, c.says.empty() ? "" : "CORVO_HOME (" + c.named + ")" + c.says);
        if (c.says.empty()) {
            for (const char* folder : {"Documents", "Library/Caches", "Library/Preferences", "tmp"})
                EXPECT_TRUE(sandboxTestFs::is_directory(c.found + "/" + folder)) << folder;
        } else {
            EXPECT_EQ(entries(), before) << "nothing is made for a refused home";
        }
    }
    EXPECT_FALSE(sandboxTestFs::exists(f + "/new")) << "the path as written is not made";
    EXPECT_FALSE(sandboxTestFs::exists(f + "/there"));
    EXPECT_FALSE(sandboxTestFs::exists(f + "/gone"));
}

// A home still to be made is taken only as the folder this run made: a name taken between the check and the
// making (a link to a folder elsewhere, a folder of another user's, in a folder where others may add names
// as in a sticky one) is refused, and left as it is.
TEST_F(SandboxTest, ANameTakenBeforeTheHomeIsMadeIsNotTaken) {
    const std::string f = home(), outside = home() + "/outside";
    sandboxTestFs::create_directories(outside);
    struct Case {
        std::string named, taken; // the home, and the name taken before it is made
        std::function<void(const std::string& at)> take;
    };
    const auto linkOutside = [&outside](const std::string& at) {
        sandboxTestFs::create_directory_symlink(outside, at);
    };
    std::vector<Case> cases = {
        {f + "/new", f + "/new", linkOutside},
        {f + "/chain/corvo", f + "/chain", linkOutside},
    };
    if (corvo::test::canGiveFilesAway())
        cases.push_back({f + "/theirs", f + "/theirs", [](const std::string& at) {
                             ASSERT_EQ(::mkdir(at.c_str(), 0777), 0);
                             ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
                             ASSERT_EQ(::chmod(at.c_str(), 0777), 0);
                         }});
    struct Hook {
        ~Hook() { pf::Sandbox::setBeforeMakingHomeForTests({}); }
    } reset;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        SandboxTestVariable named("CORVO_HOME", c.named);
        EXPECT_EQ(pf::Sandbox::homeProblemAt(c.named, false), "");
        pf::Sandbox::setBeforeMakingHomeForTests([&c](const std::string&) { c.take(c.taken); });
        EXPECT_EQ(pf::Sandbox::homeProblemAt(c.named, true),
                  "CORVO_HOME (" + c.named + "): cannot make " + c.taken + ": " + std::strerror(EEXIST));
        pf::Sandbox::setBeforeMakingHomeForTests({});
        EXPECT_TRUE(sandboxTestFs::is_empty(c.taken)) << "nothing is made in another's folder";
        EXPECT_TRUE(sandboxTestFs::exists(sandboxTestFs::symlink_status(c.taken))) << "what was there is kept";
    }
    EXPECT_TRUE(sandboxTestFs::is_empty(outside));
}

// A file of the user's where a folder is made when it is first needed (the mail's outbox, the saved
// pictures) is met there, as the failure of that one write; the home is taken by the check and the run.
// Where a folder is made at each start, it is refused by both.
TEST_F(SandboxTest, AFileWhereAFolderIsMadeLaterIsMetWhereTheFolderIsNeeded) {
    for (const char* folder : {"Drafts", "Outbox", "Pictures", "Posts", "Documents"}) {
        SCOPED_TRACE(folder);
        const std::string path = home() + "/with-" + folder;
        sandboxTestFs::create_directories(path);
        ASSERT_TRUE(pf::writeFileAtomically(path + "/" + folder, std::string("mine")));
        SandboxTestVariable named("CORVO_HOME", path);
        const std::string says = std::string(folder) == "Documents"
                                     ? "CORVO_HOME (" + path + "): cannot make Documents: Not a directory"
                                     : "";
        EXPECT_EQ(pf::Sandbox::homeProblemAt(path, false), says);
        EXPECT_EQ(pf::Sandbox::homeProblemAt(path, true), says);
        EXPECT_EQ(pf::readFileText(path + "/" + folder), "mine");
    }
}

// The app's default folder is its own: what an earlier version left open is closed at the next start. A
// change of bits that fails is said, and the folder left open is named.
TEST_F(SandboxTest, TheDefaultFolderIsClosedAtEachStart) {
    const char* before = std::getenv("CORVO_HOME");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    ::unsetenv("CORVO_HOME");
    SandboxTestVariable data("XDG_DATA_HOME", home() + "/data");
    const std::string made = home() + "/data/corvo";
    const auto bits = [&made](const char* folder) {
        return static_cast<unsigned>(sandboxTestFs::status(made + "/" + folder).permissions()) & 07777u;
    };
    corvo::test::LogCapture log;
    EXPECT_EQ(pf::Sandbox::homeProblemAt(made, true), "");
    EXPECT_EQ(bits("."), 0700u);
    sandboxTestFs::permissions(made, static_cast<sandboxTestFs::perms>(0755));
    sandboxTestFs::permissions(made + "/Documents", static_cast<sandboxTestFs::perms>(0755));
    sandboxTestFs::permissions(made + "/tmp", static_cast<sandboxTestFs::perms>(01777));
    ASSERT_EQ(::mkdir((made + "/Outbox").c_str(), 0755), 0);
    ASSERT_EQ(::chmod((made + "/Outbox").c_str(), 0755), 0);
    EXPECT_EQ(pf::Sandbox::homeProblemAt(made, true), "");
    for (const char* folder : {".", "Documents", "Library", "Library/Caches", "Library/Preferences", "tmp", "Outbox"})
        EXPECT_EQ(bits(folder), 0700u) << folder;
    EXPECT_EQ(log.count(pf::LogLevel::Warning), 0);

    if (saved)
        ::setenv("CORVO_HOME", saved->c_str(), 1);
}

// The root folder, the user's home and the system's folders, by any name, are refused with the reason, by the
// check and the run alike, and nothing is made in them (the run is asked only once the check refuses).
TEST_F(SandboxTest, TheRootTheUsersHomeAndTheSystemsFoldersAreRefused) {
    const std::string user = home() + "/user";
    sandboxTestFs::create_directories(user);
    sandboxTestFs::create_symlink(user, home() + "/to-user");
    sandboxTestFs::create_symlink("/dev", home() + "/to-dev");
    SandboxTestVariable userHome("HOME", user);
    const std::string ofAll = ": the app makes and closes folders of its own there (Documents, Library, tmp), so it "
                              "needs a folder of its own, such as a new one inside it";
    const std::string ofTheSystem = ", a folder of the system's: the app makes and closes folders of its own where it "
                                    "keeps its files, so it needs a folder of the user's, such as a new one in their "
                                    "home folder";
    for (const auto& [path, says] : {std::pair<std::string, std::string>{"/", "the root folder" + ofAll},
                                     {user, "the user's home folder" + ofAll},
                                     {user + "/.", "the user's home folder" + ofAll},
                                     {user + "/", "the user's home folder" + ofAll},
                                     {home() + "/to-user", "the user's home folder" + ofAll},
                                     {"/dev", "/dev" + ofTheSystem},
                                     {"/dev/", "/dev" + ofTheSystem},
                                     {home() + "/to-dev", "/dev" + ofTheSystem},
                                     {"/dev/corvo", "inside /dev" + ofTheSystem},
                                     {"/proc/corvo", "inside /proc" + ofTheSystem},
                                     {"/tmp", "/tmp" + ofTheSystem}}) {
        SCOPED_TRACE(path);
        const std::string checked = pf::Sandbox::homeProblemAt(path, false);
        EXPECT_NE(checked.find(" is " + says), std::string::npos) << checked;
        if (!checked.empty()) {
            EXPECT_EQ(pf::Sandbox::homeProblemAt(path, true), checked);
        }
    }
    EXPECT_TRUE(sandboxTestFs::is_empty(user));
    EXPECT_EQ(pf::Sandbox::homeProblemAt(user + "/corvo", true), "");
}

// Links planted where the run writes its probe (for this process and the next ones) and in place of
// the lock: the run starts or refuses, and the file outside keeps its content.
TEST_F(SandboxTest, PlantedLinksReachNoFileOutside) {
    std::string outside = sandboxTestFs::temp_directory_path().string() + "/corvo-outside-XXXXXX";
    ASSERT_TRUE(::mkdtemp(outside.data()));
    const std::string secret = outside + "/secret.txt";
    ASSERT_TRUE(pf::writeFileAtomically(secret, std::string("keep me")));
    for (int pid = ::getpid(); pid < ::getpid() + 5; ++pid)
        sandboxTestFs::create_symlink(secret, home() + "/tmp/.write-check-" + std::to_string(pid));
    EXPECT_EQ(pf::Sandbox::homeProblem(), "");
    EXPECT_EQ(pf::readFileText(secret), "keep me");
    EXPECT_TRUE(sandboxTestFs::is_symlink(home() + "/tmp/.write-check-" + std::to_string(::getpid() + 1)));

    // A lock that is a link to nothing would make a file outside: the check and the run refuse the home,
    // and taking the lock refuses it too (in a process of its own, as the lock is held for the life of
    // the one that took it).
    sandboxTestFs::create_symlink(outside + "/made.lock", home() + "/corvo.lock");
    const std::string refused = pf::Sandbox::homeProblemWithoutWriting();
    EXPECT_NE(refused.find("corvo.lock is not a regular file"), std::string::npos) << refused;
    EXPECT_EQ(pf::Sandbox::homeProblem(), refused);
    // _Exit: the forked child has none of the parent's worker threads for the exit hooks to stop.
    EXPECT_EXIT(
        std::_Exit(pf::Sandbox::claimHome().find("corvo.lock is not a regular file") != std::string::npos ? 0 : 1),
        testing::ExitedWithCode(0), "");
    EXPECT_FALSE(sandboxTestFs::exists(outside + "/made.lock"));
    pf::removeAll(outside);
}

// A run killed while it wrote a file whole left the write's temporary, which no later write of that file
// may come to clear: the next run that takes the folder clears every such one in the app's folders, and
// nothing else (a live run's, another naming's, what a link leads to).
TEST_F(SandboxTest, TakingTheFolderClearsWhatKilledRunsLeftHalfWritten) {
    const pid_t dead = ::fork();
    if (dead == 0)
        std::_Exit(0);
    int status = 0;
    ::waitpid(dead, &status, 0);
    const std::string killed = ".tmp" + std::to_string(dead) + "-4242-";
    std::string outside = sandboxTestFs::temp_directory_path().string() + "/corvo-outside-XXXXXX";
    ASSERT_TRUE(::mkdtemp(outside.data()));
    const struct {
        std::string path;
        bool cleared;
    } cases[] = {
        {home() + "/Documents/displayRes.txt" + killed + "0", true},
        {home() + "/Library/Preferences/com.y4vontal.corvo.plist" + killed + "1", true},
        {home() + "/Library/Caches/a/b/c/page.html" + killed + "2", true},
        // Process 1 is alive, but it is not the run that started at tick 1 of the boot.
        {home() + "/tmp/outbox/mail-1.eml.tmp1-1-0", true},
        {pf::temporaryPathFor(home() + "/Documents/y4er.plist"), false}, // this process's, still going
        {home() + "/Documents/notes.tmp1-0", false},
        {home() + "/Documents/notes.tmp", false},
        {outside + "/theirs.txt" + killed + "3", false},
    };
    for (const auto& c : cases)
        ASSERT_TRUE(pf::writeFileAtomically(c.path, std::string("part"))) << c.path;
    sandboxTestFs::create_symlink(outside, home() + "/Documents/linked");
    EXPECT_EXIT(std::_Exit(pf::Sandbox::claimHome().empty() ? 0 : 1), testing::ExitedWithCode(0), "");
    for (const auto& c : cases)
        EXPECT_EQ(pf::fileExists(c.path), !c.cleared) << c.path;
    pf::removeAll(outside);
}

// The bundle's Info.plist is read under a bound of its own, not the bound of any file: a few keys take
// a kilobyte, and a property list costs tens of times its size once read.
TEST_F(SandboxTest, AnInfoPlistPastItsBoundIsNotRead) {
    const std::string bundle = pf::Sandbox::bundlePath();
    const std::string mine = home() + "/bundle";
    sandboxTestFs::create_directories(mine);
    pf::Sandbox::setBundlePath(mine);
    const std::string info = pf::PropertyList::toXml(pf::Plist(pf::PlistDict{{"CFBundleName", pf::Plist("Corvo")}}));
    ASSERT_TRUE(pf::writeFileAtomically(mine + "/Info.plist", info));
    const auto small = pf::Sandbox::infoDictionary();
    ASSERT_TRUE(small);
    EXPECT_EQ((*small)["CFBundleName"].asString(), "Corvo");
    ASSERT_TRUE(pf::writeFileAtomically(mine + "/Info.plist",
                                        corvo::test::paddedXmlPast(info, pf::Sandbox::kMaxInfoPlistBytes)));
    EXPECT_FALSE(pf::Sandbox::infoDictionary());
    pf::Sandbox::setBundlePath(bundle);
}

} // namespace

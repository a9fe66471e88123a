#include "Platform/Core/Sandbox.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/PropertyList.h"

namespace pf {

namespace {
std::mutex g_sandboxMutex;
// Never destroyed: worker threads still sending at exit ask for them after static destruction.
std::string& g_home = *new std::string;
std::string& g_bundle = *new std::string;
std::string& g_bundleId = *new std::string("com.y4vontal.corvo");
std::string& g_version = *new std::string(CORVO_VERSION);
// The lock file claimHome holds open for the life of the process: closing it would let the lock go.
int g_sandboxLockFile = -1;
std::function<void(const std::string&)>& g_beforeMakingHome = *new std::function<void(const std::string&)>;
// What a start looks through for a killed run's temporaries, in each of the app's folders: a first start
// unpacks a few thousand files, and a folder the user named may hold many more of their own.
constexpr std::size_t kSandboxEntriesClearedAtStart = 100000;

// The path made absolute against the working folder (a relative CORVO_HOME names a folder where the
// program starts, whatever it opens later); as it is when that cannot be told.
std::string absolutePath(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return ec || path.empty() ? path : absolute.string();
}

// How a folder chosen by an environment variable is named in a message.
std::string settingName(const char* variable, const std::string& path, const std::string& otherwise) {
    const char* value = std::getenv(variable);
    return value && *value && (path == value || path == absolutePath(value)) ? std::string(variable) + " (" + path + ")"
                                                                             : otherwise + " " + path;
}

const char* const kFolders[] = {"Documents", "Library/Caches", "Library/Preferences", "tmp"};
// Every folder the app makes below its root, parents first.
const char* const kFoldersAndParents[] = {"Documents", "Library", "Library/Caches", "Library/Preferences", "tmp"};
// The folders the app makes in its root when it first needs them (mail, posts, saved pictures).
const char* const kFoldersMadeLater[] = {"Drafts", "Outbox", "Pictures", "Posts"};
// Folders of the app's own inside those, which it makes and writes in through their names as it does
// the app folders (a link there would be followed). Sounds and Animations in Documents are not among
// them: the first start replaces a link there as an entry, never following it.
const char* const kFoldersWrittenBelow[] = {"Library/Keychains", "Pictures/Corvo", "Posts/facebook", "Posts/sinaweibo",
                                            "Posts/twitter"};
// What the app keeps below its root reaches about a hundred characters deep (a keychain item, an
// unpacked frame); a root longer than this would have those paths cut off part way through.
constexpr std::size_t kMaxHomePathBytes = PATH_MAX - 1024;

// The app's own folder when the user names none: $XDG_DATA_HOME/corvo, else ~/.local/share/corvo.
std::string sandboxDefaultFolder() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
        return absolutePath(joinPath(x, "corvo"));
    const char* home = std::getenv("HOME");
    return joinPath(joinPath(home && *home ? home : "/tmp", ".local/share"), "corvo");
}

std::string defaultHome() {
    if (const char* h = std::getenv("CORVO_HOME"); h && *h)
        return absolutePath(h);
    return sandboxDefaultFolder();
}

// Whether the bits of path's folders are the app's to set: its default folder (whoever named it), or a
// folder a program chose as its own (a tool's, a test's) rather than the one the user named (CORVO_HOME),
// which may hold anything of theirs under the app's names.
bool sandboxBitsAreTheApps(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(absolutePath(path)).lexically_normal();
    if (folder == fs::path(sandboxDefaultFolder()).lexically_normal())
        return true;
    const char* named = std::getenv("CORVO_HOME");
    return !named || !*named || fs::path(absolutePath(named)).lexically_normal() != folder;
}

// Closes a folder of the app's own to others (0700): the folder itself, never what a link there points
// to. Why not, when it could not.
std::string sandboxClose(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    std::string why;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        why = std::strerror(errno);
    else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
        why = std::strerror(errno);
    if (fd >= 0)
        ::close(fd);
    return why;
}

// Makes the folders the app keeps in home, each one it makes the user's alone from its making (0700,
// createDirectories). A folder that was there in the home the user named keeps its bits, whatever the app
// or anyone wrote in it since; those of the app's own folder, and that folder itself, are closed (an
// earlier version may have left them open), and a closing that fails is said. Whatever is left open to
// others is named at each run.
void makeFolders(const std::string& home) {
    namespace fs = std::filesystem;
    const bool own = sandboxBitsAreTheApps(home);
    const std::string name = settingName("CORVO_HOME", home, "the app's folder");
    std::error_code ec;
    std::string open;
    const auto close = [&name](const std::string& path, const std::string& shown) {
        if (const std::string why = sandboxClose(path); !why.empty())
            Log::warningOnce("sandbox-close:" + path, name + ": cannot close " + shown + " to others: " + why);
    };
    const auto isOpen = [](const fs::file_status& status) {
        return fs::is_directory(status) &&
               (status.permissions() & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none;
    };
    for (const char* folder : kFoldersAndParents) {
        const std::string path = joinPath(home, folder);
        createDirectories(path);
        if (own)
            close(path, folder);
        if (isOpen(fs::symlink_status(path, ec)))
            open += (open.empty() ? "" : ", ") + std::string(folder);
    }
    if (own) {
        close(home, "the folder itself");
        // Those made later were made closed too, but an earlier version may have left them open.
        for (const char* folder : kFoldersMadeLater) {
            const std::string path = joinPath(home, folder);
            if (fs::is_directory(fs::symlink_status(path, ec)))
                close(path, folder);
        }
    }
    // Where the app makes a file, a folder open to others lets them put names there before it.
    const auto nameOpen = [&](const auto& folders) {
        for (const char* folder : folders)
            if (isOpen(fs::symlink_status(joinPath(home, folder), ec)))
                open += (open.empty() ? "" : ", ") + std::string(folder);
    };
    nameOpen(kFoldersMadeLater);
    nameOpen(kFoldersWrittenBelow);
    // The home is named by its path, through a link of the user's: what others meet is the folder it leads to.
    const bool homeOpen = isOpen(fs::status(home, ec));
    if (open.empty() && !homeOpen)
        return;
    const bool one = open.find(", ") == std::string::npos;
    const std::string what =
        !homeOpen ? name + ": " + open + " in it " +
                        (one ? "is open to others and is left as it is" : "are open to others and are left as they are")
        : open.empty() ? name + " is open to others and is left as it is"
                       : name + ", and " + open + " in it, are open to others and are left as they are";
    Log::warningOnce("sandbox-open:" + home,
                     what + (own ? std::string()
                                 : " (the app sets the bits of the folders it makes and of its default folder, not of "
                                   "a folder that was there)"));
}

std::string sandboxAlreadyRuns(const std::string& name) {
    return "Corvo already runs on " + name + ": one folder serves one run at a time";
}

// Whether another run holds the lock file: asked with a lock taken and given back at once, on a
// descriptor opened for reading only, so a check writes nothing. A lock this process holds is its own.
bool sandboxLockIsHeld(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat mine {
    }, asked{};
    if (g_sandboxLockFile >= 0 && ::fstat(g_sandboxLockFile, &mine) == 0 && ::fstat(fd, &asked) == 0 &&
        mine.st_dev == asked.st_dev && mine.st_ino == asked.st_ino) {
        ::close(fd);
        return false;
    }
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // closing gives back a lock it took
    return held;
}

} // namespace

std::string Sandbox::home() {
    std::lock_guard lock(g_sandboxMutex);
    if (g_home.empty()) {
        g_home = defaultHome();
        makeFolders(g_home);
    }
    return g_home;
}

std::string Sandbox::documentsPath() {
    return joinPath(home(), "Documents");
}
std::string Sandbox::libraryPath() {
    return joinPath(home(), "Library");
}
std::string Sandbox::cachesPath() {
    return joinPath(home(), "Library/Caches");
}
std::string Sandbox::preferencesPath() {
    return joinPath(home(), "Library/Preferences");
}
std::string Sandbox::tmpPath() {
    return joinPath(home(), "tmp");
}

std::string Sandbox::bundlePath() {
    std::lock_guard lock(g_sandboxMutex);
    if (g_bundle.empty()) {
        const char* b = std::getenv("CORVO_BUNDLE");
        g_bundle = b && *b ? b : buildBundlePath();
    }
    return g_bundle;
}

std::string Sandbox::buildBundlePath() {
    return CORVO_BUILD_BUNDLE;
}

std::string Sandbox::pathForResource(const std::string& name, const std::string& ext, const std::string& subdirectory) {
    if (name.empty() || name.find("..") != std::string::npos)
        return {};
    const std::string file = ext.empty() ? name : name + "." + ext;
    const auto dir =
        subdirectory.empty() ? std::optional<std::string>(bundlePath()) : joinRelativeName(bundlePath(), subdirectory);
    const auto path = dir ? joinRelativeName(*dir, file) : std::nullopt;
    return path && fileExists(*path) ? *path : std::string();
}

std::string Sandbox::bundleIdentifier() {
    std::lock_guard lock(g_sandboxMutex);
    return g_bundleId;
}

std::string Sandbox::bundleVersion() {
    std::lock_guard lock(g_sandboxMutex);
    return g_version;
}

std::string Sandbox::bundleDisplayName() {
    return "Corvo";
}

std::shared_ptr<const Plist> Sandbox::infoDictionary() {
    struct Cache {
        std::string path;
        struct timespec mtime {};
        off_t size = -1;
        std::shared_ptr<const Plist> info;
    };
    static std::mutex& mutex = *new std::mutex; // read by workers that may outlive static destruction
    static Cache& cache = *new Cache;
    const std::string path = joinPath(bundlePath(), "Info.plist");
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    std::lock_guard lock(mutex);
    if (!exists) {
        cache = Cache{path, {}, -1, nullptr};
        return nullptr;
    }
    if (cache.path != path || cache.size != st.st_size || cache.mtime.tv_sec != st.st_mtim.tv_sec ||
        cache.mtime.tv_nsec != st.st_mtim.tv_nsec) {
        cache.path = path;
        cache.mtime = st.st_mtim;
        cache.size = st.st_size;
        auto info = PropertyList::readFile(path, kMaxInfoPlistBytes);
        cache.info = info ? std::make_shared<const Plist>(std::move(*info)) : nullptr;
    }
    return cache.info;
}

std::string Sandbox::claimHome() {
    const std::string root = home();
    const std::string name = settingName("CORVO_HOME", root, "the app's folder");
    if (g_sandboxLockFile >= 0)
        return {};
    // A link in its place is never followed: it would make or lock a file outside the folder.
    const int fd =
        ::open(joinPath(root, "corvo.lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == ELOOP ? name + ": corvo.lock is not a regular file"
                              : name + ": cannot open corvo.lock: " + std::strerror(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return name + ": corvo.lock is not a regular file";
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return sandboxAlreadyRuns(name);
        return name + ": cannot lock corvo.lock: " + std::strerror(err);
    }
    g_sandboxLockFile = fd;
    // With the lock held no other run writes here: what a killed run left half-written (its write's
    // temporary, which no later write of that file may come to clear) goes now.
    for (const char* folder : {"Documents", "Library", "tmp"})
        removeStaleTemporariesUnder(joinPath(root, folder), kSandboxEntriesClearedAtStart);
    return {};
}

namespace {

// Whether path is a link whose target is not there.
bool sandboxIsDanglingLink(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec)) &&
           !std::filesystem::exists(std::filesystem::status(path, ec));
}

// Whether the user may write in path, as the process's own ids and rights decide (what its writes meet),
// and may enter it; sets errno when not.
bool sandboxMayWrite(const std::string& path) {
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// The system's folders: the kernel's views of its devices, processes and itself, where nothing is kept
// (neither they nor any folder inside them), and the top folders that hold the system or everyone's files.
// What path is of them, its name resolved so a link to one is one too ("/dev, a folder of the system's",
// "inside /proc, ..."); else nothing.
std::optional<std::string> sandboxSystemFolder(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(fs::path(path), ec);
    if (ec)
        return std::nullopt;
    const auto within = [&resolved](const fs::path& folder) {
        auto part = resolved.begin();
        for (const auto& expected : folder) {
            if (part == resolved.end() || *part != expected)
                return false;
            ++part;
        }
        return true;
    };
    for (const char* view : {"/dev", "/proc", "/sys"})
        if (within(view))
            return (resolved == view ? std::string() : "inside ") + view + ", a folder of the system's";
    for (const char* top : {"/bin", "/boot", "/etc", "/home", "/lib", "/lib32", "/lib64", "/libx32", "/run", "/sbin",
                            "/tmp", "/usr", "/var", "/var/tmp"})
        if (resolved == top)
            return std::string(top) + ", a folder of the system's";
    return std::nullopt;
}

// Whether path is the root folder or the user's home folder, by any name (a link, a trailing "/."): what
// it says of it, else nothing.
const char* sandboxHomeIsAFolderOfAll(const std::string& path) {
    namespace fs = std::filesystem;
    const auto same = [&path](const std::string& other) {
        std::error_code ec;
        if (other.empty())
            return false;
        if (fs::equivalent(path, other, ec) && !ec)
            return true;
        auto a = fs::path(path).lexically_normal(), b = fs::path(other).lexically_normal();
        return (a.has_filename() ? a : a.parent_path()) == (b.has_filename() ? b : b.parent_path());
    };
    if (same("/"))
        return "the root folder";
    const char* home = std::getenv("HOME");
    const passwd* entry = ::getpwuid(::getuid());
    if ((home && same(home)) || (entry && entry->pw_dir && same(entry->pw_dir)))
        return "the user's home folder";
    return nullptr;
}

// Whether gid is a group of the user's alone: their own name, no members, and no one else's primary group.
bool sandboxGroupIsUsersAlone(gid_t gid) {
    static std::mutex& mutex = *new std::mutex; // the user database is walked with state of its own
    std::lock_guard lock(mutex);
    const passwd* user = ::getpwuid(::geteuid());
    if (!user || !user->pw_name || user->pw_gid != gid)
        return false;
    const std::string userName = user->pw_name;
    const group* entry = ::getgrgid(gid);
    if (!entry || !entry->gr_name || userName != entry->gr_name || (entry->gr_mem && entry->gr_mem[0]))
        return false;
    int sharing = 0;
    ::setpwent();
    while (const passwd* other = ::getpwent())
        sharing += other->pw_gid == gid ? 1 : 0;
    ::endpwent();
    return sharing == 1;
}

// Whether an ACL of path (its own or the one what is made in it takes) lets a user other than the process's,
// or a group other than one of the user's alone, write; one that cannot be read counts as letting them.
bool sandboxAclLetsOthersWrite(const std::string& path) {
    for (const char* attribute : {"system.posix_acl_access", "system.posix_acl_default"}) {
        char data[4 + 8 * 64];
        const ssize_t size = ::getxattr(path.c_str(), attribute, data, sizeof data);
        if (size < 0 && (errno == ENODATA || errno == EOPNOTSUPP))
            continue;
        if (size < 4)
            return true;
        // Little-endian entries after a 4-byte version: a 16-bit tag, 16-bit permissions, a 32-bit id.
        const auto at = [&data](ssize_t offset, int bytes) {
            std::uint32_t value = 0;
            for (int i = bytes - 1; i >= 0; --i)
                value = value << 8 | static_cast<unsigned char>(data[offset + i]);
            return value;
        };
        std::uint32_t mask = 7;
        for (ssize_t entry = 4; entry + 8 <= size; entry += 8)
            if (at(entry, 2) == 0x10)
                mask = at(entry + 2, 2);
        for (ssize_t entry = 4; entry + 8 <= size; entry += 8) {
            const std::uint32_t tag = at(entry, 2), perms = at(entry + 2, 2), id = at(entry + 4, 4);
            if ((mask & perms & 2) && ((tag == 0x02 && id != ::geteuid()) ||
                                       (tag == 0x08 && !(id == ::getegid() && sandboxGroupIsUsersAlone(id)))))
                return true;
        }
    }
    return false;
}

// Whether someone other than the user may write in the folder st describes (at path): by its bits (a group
// of the user's alone lets no one else in) or by an ACL.
bool sandboxOthersMayWrite(const std::string& path, const struct stat& st) {
    if (st.st_mode & S_IWOTH)
        return true;
    if ((st.st_mode & S_IWGRP) && !sandboxGroupIsUsersAlone(st.st_gid))
        return true;
    return sandboxAclLetsOthersWrite(path);
}

// The path to a home as the system follows it, one name at a time: links as their targets say and ".." from
// the folder reached, so that a check and a run find one and the same folder.
struct SandboxPath {
    std::string reached;                  // the deepest folder on the way that is there ("/" at the least)
    std::vector<std::string> missing;     // the names below it still to make, in order
    std::vector<std::string> linkFolders; // the folders holding a link followed on the way, in order
    std::string problem;                  // why the path cannot be followed; empty when it can
};

SandboxPath sandboxFollow(const std::string& root, const std::string& name) {
    namespace fs = std::filesystem;
    struct Part {
        std::string part;
        std::string link; // the link whose target it comes from; empty for a name of the path
    };
    std::vector<Part> rest; // the names still to follow, the next one last
    for (const auto& part : fs::path(root))
        rest.insert(rest.begin(), Part{part.string(), {}});
    SandboxPath path;
    std::string at; // the folder reached, as the system finds it ("" for /)
    bool atFolder = true;
    int links = 0;
    while (!rest.empty()) {
        const Part part = rest.back();
        rest.pop_back();
        if (part.part.empty() || part.part == "/" || part.part == ".")
            continue;
        if (!path.missing.empty()) {
            // The system cannot go up from a folder that is not there, and a folder made to let it would be
            // one the user never named.
            if (part.part == "..") {
                std::string missing = at;
                for (const std::string& folder : path.missing)
                    missing += "/" + folder;
                path.problem =
                    name + " goes up ('..') from " + missing + ", which is not there; name the folder without '..'";
                return path;
            }
            path.missing.push_back(part.part);
            continue;
        }
        if (part.part == "..") {
            if (!atFolder) {
                path.problem = name + ": cannot make " + kFolders[0] + ": " + std::strerror(ENOTDIR);
                return path;
            }
            at = at.substr(0, at.rfind('/'));
            continue;
        }
        const std::string next = at + "/" + part.part;
        struct stat entry {};
        if (::lstat(next.c_str(), &entry) != 0) {
            if (!part.link.empty()) {
                path.problem = name + ": " + part.link + " is a link to nothing";
                return path;
            }
            path.missing.push_back(part.part); // the rest is made new
            continue;
        }
        if (!S_ISLNK(entry.st_mode)) {
            at = next;
            atFolder = S_ISDIR(entry.st_mode);
            continue;
        }
        if (entry.st_uid != ::geteuid() && entry.st_uid != 0) {
            path.problem = name + " goes through " + next + ", a link of another user's; name a folder of your own";
            return path;
        }
        if (++links > 40) {
            path.problem = name + " goes through too many links; name a folder of your own";
            return path;
        }
        std::error_code ec;
        const fs::path target = fs::read_symlink(next, ec);
        if (ec) {
            path.problem = name + " cannot be read: " + ec.message();
            return path;
        }
        path.linkFolders.push_back(at.empty() ? "/" : at);
        if (target.is_absolute())
            at.clear();
        atFolder = true;
        std::vector<Part> parts;
        for (const auto& p : target)
            parts.push_back(Part{p.string(), next});
        rest.insert(rest.end(), parts.rbegin(), parts.rend());
    }
    path.reached = at.empty() ? "/" : at;
    return path;
}

// Why a named home could be changed under the app by someone else, as scripts/own-folder decides for a run
// folder; empty when it cannot. The path is followed as the system follows it (sandboxFollow), and each link
// on the way must be the user's or root's (whoever owns a link says where it leads). The folder reached (the
// home, or the nearest folder above it that is there when it is still to be made), every folder holding a
// link followed on the way (whoever may write there may put another link in its place), and every folder
// above those up to / must be the user's or root's and closed to others: the home itself the user's, and
// closed unless its bits are the app's to set (the app closes its own folder at each start), a folder above
// it closed unless sticky (in which no one else may move what is the user's or root's, as every entry below
// it is checked to be). A root's folder is no end to the climb: what lies above it may be another user's to
// exchange.
std::string sandboxPlaceProblem(const std::string& root, const std::string& name) {
    namespace fs = std::filesystem;
    const SandboxPath path = sandboxFollow(root, name);
    if (!path.problem.empty())
        return path.problem;
    const bool whole = path.missing.empty();
    const bool closedByTheApp = sandboxBitsAreTheApps(root);
    std::set<std::string> climbed;
    const auto climb = [&](const std::string& from, bool fromTheHome) -> std::string {
        for (std::string dir = from, below;; below = dir, dir = fs::path(dir).parent_path().string()) {
            if (!climbed.insert(dir).second)
                return {}; // what lies above was climbed from another folder
            struct stat st {};
            if (::lstat(dir.c_str(), &st) != 0)
                return name + " cannot be read: " + std::strerror(errno);
            const bool self = fromTheHome && whole && below.empty();
            if (st.st_uid != ::geteuid() && (self || st.st_uid != 0))
                return self ? name + " is another user's folder; name a folder of your own"
                            : name + " lies in " + dir + ", another user's folder; name a folder of your own";
            if (sandboxOthersMayWrite(dir, st)) {
                if (self && !closedByTheApp)
                    return name + " may be written by others too; name a folder only you may write in";
                if (!self && !(st.st_mode & S_ISVTX))
                    return name + " lies in " + dir +
                           ", which others may write in; name a folder only you may write in";
            }
            if (dir == "/")
                return {};
        }
    };
    if (std::string problem = climb(path.reached, true); !problem.empty())
        return problem;
    for (const std::string& folder : path.linkFolders)
        if (std::string problem = climb(folder, false); !problem.empty())
            return problem;
    return {};
}

// Why one of the app's folders in root could be changed under it by someone else: a link in place of one
// (a file of the user's where one is made later is met where the folder is needed), or another user's entry
// there or, for the folders the app writes in below them, a folder or link of another user's directly in one
// (they are many, some named by servers); empty when none is.
std::string sandboxAppFoldersProblem(const std::string& root, const std::string& name) {
    namespace fs = std::filesystem;
    const auto linked = [&name](const std::string& folder) {
        return name + ": " + folder +
               " in it is a link, and the app keeps its files in folders of its own there; move the link elsewhere";
    };
    const auto theirs = [&name](const std::string& folder) {
        return name + ": " + folder + " in it is another user's; move it elsewhere";
    };
    std::vector<const char*> folders(std::begin(kFoldersAndParents), std::end(kFoldersAndParents));
    folders.insert(folders.end(), std::begin(kFoldersMadeLater), std::end(kFoldersMadeLater));
    std::vector<std::string> folderNames;
    for (const char* folder : folders) {
        struct stat entry {};
        if (::lstat(joinPath(root, folder).c_str(), &entry) != 0)
            continue;
        if (S_ISLNK(entry.st_mode))
            return linked(folder);
        if (entry.st_uid != ::geteuid())
            return theirs(folder);
        const bool madeAtStart = std::find(std::begin(kFoldersMadeLater), std::end(kFoldersMadeLater),
                                           std::string_view(folder)) == std::end(kFoldersMadeLater);
        if (!S_ISDIR(entry.st_mode) && madeAtStart)
            return name + ": cannot make " + folder + ": " + std::strerror(ENOTDIR);
        if (S_ISDIR(entry.st_mode))
            folderNames.push_back(folder);
    }
    for (const char* folder : kFoldersWrittenBelow) {
        struct stat entry {};
        if (::lstat(joinPath(root, folder).c_str(), &entry) == 0 && S_ISLNK(entry.st_mode))
            return linked(folder);
    }
    for (const std::string& folder : folderNames) {
        std::error_code ec;
        std::size_t seen = 0;
        for (fs::directory_iterator it(joinPath(root, folder), ec), end;
             !ec && it != end && seen < kSandboxEntriesClearedAtStart; it.increment(ec), ++seen) {
            std::error_code typeError;
            const fs::file_type type = it->symlink_status(typeError).type();
            if (type != fs::file_type::directory && type != fs::file_type::symlink)
                continue;
            struct stat entry {};
            if (::lstat(it->path().c_str(), &entry) == 0 && entry.st_uid != ::geteuid())
                return theirs(folder + "/" + it->path().filename().string());
        }
    }
    return {};
}

// Why root cannot hold the app's files, as far as can be seen without writing. A check asks this alone;
// a run asks it before it makes anything, so the two refuse the same homes.
std::string sandboxHomeProblemSeen(const std::string& root, const std::string& name) {
    namespace fs = std::filesystem;
    if (root.size() > kMaxHomePathBytes)
        return name + " is too long a path: " + std::to_string(root.size()) + " characters, of at most " +
               std::to_string(kMaxHomePathBytes);
    for (const auto& part : fs::path(root))
        if (part.native().size() > NAME_MAX)
            return name + " names a folder longer than " + std::to_string(NAME_MAX) + " characters";
    std::error_code ec;
    if (sandboxIsDanglingLink(root))
        return name + " is a link to nothing";
    if (const char* whose = sandboxHomeIsAFolderOfAll(root))
        return name + " is " + whose +
               ": the app makes and closes folders of its own there (Documents, Library, tmp), so it needs a "
               "folder of its own, such as a new one inside it";
    if (const auto system = sandboxSystemFolder(root))
        return name + " is " + *system +
               ": the app makes and closes folders of its own where it keeps its files, so it needs a folder of "
               "the user's, such as a new one in their home folder";
    if (fs::exists(fs::symlink_status(root, ec))) {
        if (!fs::is_directory(root, ec))
            return name + " is a file, not a folder";
        // Whoever owns the folder, or may write in it, may put anything where the app looks: a link of
        // theirs in place of Library, a folder of theirs in place of the home itself.
        struct stat st {};
        if (::stat(root.c_str(), &st) != 0)
            return name + " cannot be read: " + std::strerror(errno);
        if (st.st_uid != ::geteuid())
            return name + " is another user's folder; name a folder of your own";
        if (std::string problem = sandboxPlaceProblem(root, name); !problem.empty())
            return problem;
        if (std::string problem = sandboxAppFoldersProblem(root, name); !problem.empty())
            return problem;
        const fs::path lock = fs::path(root) / "corvo.lock";
        const fs::file_status lockStatus = fs::symlink_status(lock, ec);
        if (fs::exists(lockStatus) && !fs::is_regular_file(lockStatus))
            return name + ": corvo.lock is not a regular file";
        if (fs::exists(lockStatus) && sandboxLockIsHeld(lock.string()))
            return sandboxAlreadyRuns(name);
        if (!sandboxMayWrite(root))
            return name + " is not writable: " + std::strerror(errno);
        // The app writes in each of its folders (the run's own check writes in tmp/).
        for (const char* folder : kFoldersAndParents) {
            const fs::path inside = fs::path(root) / folder;
            if (fs::exists(fs::symlink_status(inside, ec)) && !sandboxMayWrite(inside.string()))
                return name + ": " + folder + " is not writable: " + std::strerror(errno);
        }
        return {};
    }
    // The folders are made from the nearest one that exists, as the system finds it (the run makes them
    // there): it must be a folder the user may write, reached without a link to nothing on the way.
    for (fs::path above = fs::path(root).lexically_normal(); above.has_parent_path() && above.parent_path() != above;) {
        above = above.parent_path();
        if (sandboxIsDanglingLink(above))
            return name + ": " + above.string() + " is a link to nothing";
        if (fs::exists(fs::symlink_status(above, ec)))
            break;
    }
    const SandboxPath path = sandboxFollow(root, name);
    if (!path.problem.empty())
        return path.problem;
    if (!fs::is_directory(fs::symlink_status(path.reached, ec)))
        return name + ": cannot make " + kFolders[0] + ": " + std::strerror(ENOTDIR);
    if (std::string problem = sandboxPlaceProblem(root, name); !problem.empty())
        return problem;
    if (!sandboxMayWrite(path.reached))
        return name + " is not writable: " + std::strerror(errno);
    return {};
}

// A folder by its name inside root ("Library/Caches"), or by its whole path above it.
std::string sandboxFolderName(const std::filesystem::path& folder, const std::string& root) {
    const std::string inside = folder.lexically_relative(root).string();
    return inside.empty() || inside.rfind("..", 0) == 0 || inside == "." ? folder.string() : inside;
}

// Makes root and the folders the app keeps in it, then writes and removes a file in its tmp/; why not,
// when that fails, after removing every folder it made. The folders are made where the system found them
// (path, told before), those it found missing; each one is taken only once this run has made it and it is a
// folder of the user's alone: a name that was taken in the meantime is never taken for the home, through a
// link or not.
std::string sandboxMakeHome(const std::string& root, const std::string& name, const SandboxPath& path) {
    std::string home = path.reached == "/" ? std::string() : path.reached;
    std::vector<std::string> missing;
    for (const std::string& folder : path.missing)
        missing.push_back(home += "/" + folder);
    for (const char* folder : kFoldersAndParents) {
        struct stat entry {};
        if (!path.missing.empty() || (::lstat((home + "/" + folder).c_str(), &entry) != 0 && errno == ENOENT))
            missing.push_back(home + "/" + folder);
    }
    std::vector<std::string> made;
    const auto refuse = [&made](std::string why) {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            ::rmdir(it->c_str());
        return why;
    };
    for (const std::string& folder : missing) {
        const std::string shown = name + ": cannot make " + sandboxFolderName(folder, home) + ": ";
        if (::mkdir(folder.c_str(), 0700) != 0)
            return refuse(shown + std::strerror(errno));
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
            return refuse(shown + "what is there is not the folder made");
        made.push_back(folder);
        if ((st.st_mode & 077) != 0)
            return refuse(shown + "it is open to others once made");
    }
    makeFolders(root);
    // Exclusive and never through a link: a name planted here cannot have a file elsewhere emptied.
    const std::string probe = joinPath(root, "tmp/.write-check-" + std::to_string(::getpid()));
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::open(probe.c_str(), flags, 0600);
    if (fd < 0 && errno == EEXIST && ::unlink(probe.c_str()) == 0)
        fd = ::open(probe.c_str(), flags, 0600);
    if (fd < 0)
        return refuse(name + ": tmp is not writable: " + std::strerror(errno));
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

// What home() is, or would settle on, without making anything.
std::string sandboxRoot() {
    std::lock_guard lock(g_sandboxMutex);
    return g_home.empty() ? defaultHome() : g_home;
}

} // namespace

std::string Sandbox::homeProblemAt(const std::string& path, bool makeFolders) {
    const std::string root = absolutePath(path);
    const std::string name = settingName("CORVO_HOME", root, "the app's folder");
    if (std::string problem = sandboxHomeProblemSeen(root, name); !problem.empty())
        return problem;
    if (!makeFolders)
        return {};
    // What is missing is told once: whatever takes one of those names from now on makes the run's mkdir fail.
    const SandboxPath missing = sandboxFollow(root, name);
    if (!missing.problem.empty())
        return missing.problem;
    std::function<void(const std::string&)> hook;
    {
        std::lock_guard lock(g_sandboxMutex);
        hook = g_beforeMakingHome;
    }
    if (hook)
        hook(root);
    return sandboxMakeHome(root, name, missing);
}

std::string Sandbox::homeProblemWithoutWriting() {
    return homeProblemAt(sandboxRoot(), false);
}

std::string Sandbox::homeProblem() {
    const std::string root = sandboxRoot();
    if (std::string problem = homeProblemAt(root, true); !problem.empty())
        return problem;
    std::lock_guard lock(g_sandboxMutex);
    if (g_home.empty())
        g_home = root;
    return {};
}

std::string Sandbox::bundleProblem(const std::string& requiredResource) {
    namespace fs = std::filesystem;
    const std::string root = bundlePath();
    const std::string name = settingName("CORVO_BUNDLE", root, "the bundle");
    std::error_code ec;
    if (!fs::exists(root, ec))
        return name + " does not exist";
    if (!fs::is_directory(root, ec))
        return name + " is not a folder";
    if (pathForResource(requiredResource).empty())
        return name + " holds no " + requiredResource + ": it is not the app's bundle";
    return {};
}

void Sandbox::setHome(const std::string& path) {
    makeFolders(path);
    std::lock_guard lock(g_sandboxMutex);
    g_home = path;
}

void Sandbox::setBeforeMakingHomeForTests(std::function<void(const std::string& path)> hook) {
    std::lock_guard lock(g_sandboxMutex);
    g_beforeMakingHome = std::move(hook);
}

void Sandbox::setBundlePath(const std::string& path) {
    std::lock_guard lock(g_sandboxMutex);
    g_bundle = path;
}

void Sandbox::setBundleIdentifier(const std::string& id) {
    std::lock_guard lock(g_sandboxMutex);
    g_bundleId = id;
}

void Sandbox::setBundleVersion(const std::string& version) {
    std::lock_guard lock(g_sandboxMutex);
    g_version = version;
}

} // namespace pf

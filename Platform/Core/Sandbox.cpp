#include "Platform/Core/Sandbox.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/PropertyList.h"

namespace pf {

namespace {
std::mutex g_sandboxMutex;
// Never destroyed: worker threads still sending at exit ask for them after static destruction.
std::string& g_home = *new std::string;
std::string& g_bundle = *new std::string;
std::string& g_bundleId = *new std::string("com.y4vontal.corvo");
std::string& g_version = *new std::string(CORVO_VERSION);

// How a folder chosen by an environment variable is named in a message.
std::string settingName(const char* variable, const std::string& path, const std::string& otherwise) {
    const char* value = std::getenv(variable);
    return value && *value && path == value ? std::string(variable) + " (" + path + ")" : otherwise + " " + path;
}

const char* const kFolders[] = {"Documents", "Library/Caches", "Library/Preferences", "tmp"};

std::string defaultHome() {
    if (const char* h = std::getenv("CORVO_HOME"); h && *h)
        return h;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
        return joinPath(x, "corvo");
    const char* home = std::getenv("HOME");
    return joinPath(joinPath(home && *home ? home : "/tmp", ".local/share"), "corvo");
}

// The app's folder holds the user's year of birth, recordings and mail: it is the user's alone, and
// a folder an earlier version left open to others is closed at the next start.
void makePrivate(const std::string& folder, std::error_code& ec) {
    namespace fs = std::filesystem;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
}

void makeFolders(const std::string& home) {
    std::error_code ec;
    for (const char* folder : kFolders) {
        createDirectories(joinPath(home, folder));
        makePrivate(joinPath(home, folder), ec);
    }
    makePrivate(joinPath(home, "Library"), ec);
    makePrivate(home, ec);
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
    std::string file = ext.empty() ? name : name + "." + ext;
    std::string dir = subdirectory.empty() ? bundlePath() : joinPath(bundlePath(), subdirectory);
    std::string path = joinPath(dir, file);
    return fileExists(path) ? path : std::string();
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
        auto info = PropertyList::readFile(path);
        cache.info = info ? std::make_shared<const Plist>(std::move(*info)) : nullptr;
    }
    return cache.info;
}

std::string Sandbox::claimHome() {
    const std::string root = home();
    const std::string name = settingName("CORVO_HOME", root, "the app's folder");
    // Kept open for the life of the process: closing it would let the lock go.
    static int s_lockFile = -1;
    if (s_lockFile >= 0)
        return {};
    const int fd = ::open(joinPath(root, "corvo.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return name + ": cannot open corvo.lock: " + std::strerror(errno);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return "Corvo already runs on " + name + ": one folder serves one run at a time";
        return name + ": cannot lock corvo.lock: " + std::strerror(err);
    }
    s_lockFile = fd;
    return {};
}

std::string Sandbox::homeProblemWithoutWriting() {
    namespace fs = std::filesystem;
    // home() makes the folders when it first settles on one: ask what it would settle on.
    const std::string root = [] {
        std::lock_guard lock(g_sandboxMutex);
        return g_home.empty() ? defaultHome() : g_home;
    }();
    const std::string name = settingName("CORVO_HOME", root, "the app's folder");
    std::error_code ec;
    if (fs::exists(root, ec) && !fs::is_directory(root, ec))
        return name + " is a file, not a folder";
    // The folders are made from the nearest one that exists: it must be a folder the user may write.
    fs::path nearest = fs::path(root).lexically_normal();
    while (!fs::exists(nearest, ec) && nearest.has_parent_path() && nearest.parent_path() != nearest)
        nearest = nearest.parent_path();
    if (!fs::is_directory(nearest, ec))
        return name + ": cannot make " + kFolders[0] + ": " + std::strerror(ENOTDIR);
    if (::access(nearest.c_str(), W_OK | X_OK) != 0)
        return name + " is not writable: " + std::strerror(errno);
    return {};
}

std::string Sandbox::homeProblem() {
    namespace fs = std::filesystem;
    const std::string root = home();
    const std::string name = settingName("CORVO_HOME", root, "the app's folder");
    if (std::string problem = homeProblemWithoutWriting(); !problem.empty())
        return problem;
    std::error_code ec;
    for (const char* folder : kFolders) {
        fs::create_directories(joinPath(root, folder), ec);
        if (ec)
            return name + ": cannot make " + folder + ": " + ec.message();
    }
    makeFolders(root);
    const std::string probe = joinPath(root, "tmp/.write-check-" + std::to_string(::getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return name + " is not writable: " + std::strerror(errno);
    ::close(fd);
    ::unlink(probe.c_str());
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

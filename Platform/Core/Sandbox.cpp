#include "Platform/Core/Sandbox.h"

#include <cstdlib>
#include <mutex>

#include "Platform/Core/FileUtils.h"

namespace pf {

namespace {
std::mutex g_mutex;
std::string g_home;
std::string g_bundle;
std::string g_bundleId = "com.y4vontal.corvo";
std::string g_version = CORVO_VERSION;

std::string defaultHome() {
    if (const char* h = std::getenv("CORVO_HOME"); h && *h)
        return h;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x)
        return joinPath(x, "corvo");
    const char* home = std::getenv("HOME");
    return joinPath(joinPath(home && *home ? home : "/tmp", ".local/share"), "corvo");
}

void makeFolders(const std::string& home) {
    createDirectories(joinPath(home, "Documents"));
    createDirectories(joinPath(home, "Library/Caches"));
    createDirectories(joinPath(home, "Library/Preferences"));
    createDirectories(joinPath(home, "tmp"));
}
} // namespace

std::string Sandbox::home() {
    std::lock_guard lock(g_mutex);
    if (g_home.empty()) {
        g_home = defaultHome();
        makeFolders(g_home);
    }
    return g_home;
}

std::string Sandbox::documentsPath() { return joinPath(home(), "Documents"); }
std::string Sandbox::libraryPath() { return joinPath(home(), "Library"); }
std::string Sandbox::cachesPath() { return joinPath(home(), "Library/Caches"); }
std::string Sandbox::preferencesPath() { return joinPath(home(), "Library/Preferences"); }
std::string Sandbox::tmpPath() { return joinPath(home(), "tmp"); }

std::string Sandbox::bundlePath() {
    std::lock_guard lock(g_mutex);
    if (g_bundle.empty()) {
        const char* b = std::getenv("CORVO_BUNDLE");
        g_bundle = b && *b ? b : CORVO_BUILD_BUNDLE;
    }
    return g_bundle;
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
    std::lock_guard lock(g_mutex);
    return g_bundleId;
}

std::string Sandbox::bundleVersion() {
    std::lock_guard lock(g_mutex);
    return g_version;
}

std::string Sandbox::bundleDisplayName() { return "Corvo"; }

void Sandbox::setHome(const std::string& path) {
    makeFolders(path);
    std::lock_guard lock(g_mutex);
    g_home = path;
}

void Sandbox::setBundlePath(const std::string& path) {
    std::lock_guard lock(g_mutex);
    g_bundle = path;
}

void Sandbox::setBundleIdentifier(const std::string& id) {
    std::lock_guard lock(g_mutex);
    g_bundleId = id;
}

void Sandbox::setBundleVersion(const std::string& version) {
    std::lock_guard lock(g_mutex);
    g_version = version;
}

} // namespace pf

/*
 * Opens shared libraries by name and remembers each outcome, success or failure, in a registry
 * kept for the life of the process. A first load() works out the folder, checks that the file
 * exists and calls dlopen; later calls for that name read the stored entry. One mutex covers the
 * registry and the opening itself.
 */
#include "Platform/Core/Module.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include "Platform/Core/FileUtils.h"

#ifndef CORVO_BUILD_MODULES
#define CORVO_BUILD_MODULES ""
#endif

namespace pf {

namespace {

struct Loaded {
    std::shared_ptr<Module> module;
    std::optional<Error> error;
};

// Never destroyed: a media worker still running at exit may open its module after static destruction began.
std::mutex& registryLock() {
    static auto* lock = new std::mutex;
    return *lock;
}

std::map<std::string, Loaded>& registry() {
    static auto* loaded = new std::map<std::string, Loaded>;
    return *loaded;
}

Loaded open(const std::string& name) {
    const std::string path = joinPath(Module::moduleFolder(), "lib" + name + ".so");
    if (!fileExists(path))
        return {nullptr, Error{Module::kErrorDomain, Module::kNotFound,
                               "the module " + name + " is missing (looked for " + path + ")"}};
    // RTLD_NOW makes an unresolved function fail here rather than at its first call, RTLD_LOCAL
    // keeps the module's symbols out of later libraries' lookups, and RTLD_NODELETE keeps its code
    // mapped.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* why = ::dlerror();
        return {nullptr, Error{Module::kErrorDomain, Module::kCannotLoad,
                               "the module " + name + " cannot be loaded: " + (why ? why : "unknown reason")}};
    }
    return {std::make_shared<Module>(handle, path), std::nullopt};
}

} // namespace

std::string Module::moduleFolder() {
    // A variable set to the empty string counts as unset.
    if (const char* env = std::getenv("CORVO_MODULE_DIR"); env && *env)
        return env;
    if (std::error_code ec; std::filesystem::is_directory(CORVO_BUILD_MODULES, ec))
        return CORVO_BUILD_MODULES;
    // An installed program keeps its modules beside it.
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(CORVO_BUILD_MODULES) : exe.parent_path().string();
}

std::shared_ptr<Module> Module::load(const std::string& name, std::optional<Error>* error) {
    // Held through open(), so threads racing for one name open it once. A module's static
    // initialisers run inside dlopen and must not call load() or isLoaded(), which would wait on
    // this same lock.
    std::lock_guard<std::mutex> guard(registryLock());
    auto it = registry().find(name);
    if (it == registry().end())
        it = registry().emplace(name, open(name)).first;
    if (error)
        *error = it->second.error;
    return it->second.module;
}

bool Module::isLoaded(const std::string& name) {
    std::lock_guard<std::mutex> guard(registryLock());
    auto it = registry().find(name);
    // A remembered failure has an entry too, but with a null module.
    return it != registry().end() && it->second.module;
}

void* Module::symbol(const char* name) const {
    return ::dlsym(m_handle, name);
}

} // namespace pf

#pragma once
// A shared library of ours opened on first use (dlopen), so that launches which never need what it
// holds do not load it, nor the libraries it pulls in. A module is found by name in the module
// folder and stays loaded for the life of the process; load() may be called from any thread, and
// every later call for the same name gives the same module, or the same error.
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Error.h"

namespace pf {

class Module {
public:
    static constexpr const char* kErrorDomain = "pf.Module";
    enum ErrorCode { kNotFound = 1, kCannotLoad = 2, kNoEntry = 3 };

    // name "corvo_media" opens "libcorvo_media.so" from moduleFolder(). Null on failure, with the
    // reason in *error: the file is missing, or it or a library it needs cannot be loaded.
    static std::shared_ptr<Module> load(const std::string& name, std::optional<Error>* error = nullptr);
    // Whether load() has opened this module in this process.
    static bool isLoaded(const std::string& name);
    // CORVO_MODULE_DIR when set, else the build's module folder, else the program's own folder.
    static std::string moduleFolder();

    // The address of an exported symbol, or null.
    void* symbol(const char* name) const;
    // The module's entry point: an exported function `name` taking nothing and returning T*.
    // Null (and *error) when the module does not export it.
    template <class T> T* entry(const char* name, std::optional<Error>* error = nullptr) const {
        auto fn = reinterpret_cast<T* (*)()>(symbol(name));
        if (!fn) {
            if (error)
                *error = Error{kErrorDomain, kNoEntry, "the module " + m_path + " has no entry " + name};
            return nullptr;
        }
        return fn();
    }
    const std::string& path() const { return m_path; }

    Module(void* handle, std::string path) : m_handle(handle), m_path(std::move(path)) {}
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

private:
    void* m_handle; // never closed: code of the module may still run (threads, atexit handlers)
    std::string m_path;
};

} // namespace pf

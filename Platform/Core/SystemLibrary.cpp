#include "Platform/Core/SystemLibrary.h"

#include <dlfcn.h>

namespace pf::detail {

std::string openSystemLibrary(const char* library, std::initializer_list<LibrarySymbol> symbols) {
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        return std::string("cannot load ") + library + ": " + (why ? why : "unknown error");
    }
    std::string missing;
    for (const LibrarySymbol& symbol : symbols) {
        // The form POSIX gives for storing a looked-up function into a function pointer.
        *symbol.slot = ::dlsym(handle, symbol.name);
        if (!*symbol.slot && missing.empty())
            missing = std::string(library) + " has no " + symbol.name;
    }
    return missing;
}

} // namespace pf::detail

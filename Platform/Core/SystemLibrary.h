#pragma once

#include <initializer_list>
#include <string>

namespace pf::detail {

// Where one function of a system library goes once it is resolved.
struct LibrarySymbol {
    const char* name;
    void** slot;
};

// Opens a system library for the life of the process (never closed: its threads may run until
// exit) and resolves each symbol into its slot. Returns why it is unusable (the library, or the
// first function it lacks), or an empty string when everything was found.
std::string openSystemLibrary(const char* library, std::initializer_list<LibrarySymbol> symbols);

} // namespace pf::detail

// Builds a LibrarySymbol for a member function pointer named after the function it holds.
#define CORVO_LIBRARY_SYMBOL(object, name) pf::detail::LibrarySymbol{#name, reinterpret_cast<void**>(&(object).name)},

// Linked into every program of a CORVO_SANITIZE build, so tests, tools and the app run with the same
// sanitizer settings wherever they are started (ctest, the build's own tool runs, a shell).

// Leaks inside the system libraries we call: caches they keep for the process (fonts, GLib types,
// the sound and display drivers) and never free. Only third-party code is listed; a leak with one of
// our frames on its stack is still reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libpangocairo-1.0.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libharfbuzz.so\n"
           "leak:libcairo.so\n"
           "leak:libSDL2-2.0.so\n"
           "leak:libXext.so\n"
           "leak:libXcursor.so\n"
           "leak:libXi.so\n"
           "leak:libXrandr.so\n"
           "leak:libXss.so\n"
           "leak:libXfixes.so\n"
           "leak:libxkbcommon.so\n"
           "leak:libwayland-client.so\n"
           "leak:libdecor-0.so\n"
           "leak:libpulse-simple.so\n"
           "leak:libpipewire-0.3.so\n"
           "leak:_dri.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libasound.so\n"
           "leak:libpulse.so\n"
           "leak:libX11.so\n"
           "leak:libdbus-1.so\n"
           "leak:libsrt-gnutls.so\n";
}

// SDL opens its display and sound drivers' libraries itself and closes them at SDL_Quit; a leak
// of theirs found at exit then has no module name to match above. Opened here once for good, they
// stay named.
#include <dlfcn.h>

#include <initializer_list>

namespace {
[[gnu::constructor]] void keepDriverLibrariesLoaded() {
    for (const char* lib : {"libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXi.so.6", "libXrandr.so.2",
                            "libXss.so.1", "libXfixes.so.3", "libxkbcommon.so.0", "libwayland-client.so.0",
                            "libdecor-0.so.0", "libasound.so.2", "libpulse-simple.so.0", "libpipewire-0.3.so.0",
                            "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        ::dlopen(lib, RTLD_LAZY | RTLD_GLOBAL | RTLD_NODELETE);
}
} // namespace

extern "C" const char* __asan_default_options() {
    return "detect_stack_use_after_return=1:strict_init_order=1:detect_leaks=1";
}

// A run that matched a suppression stays as quiet as in a plain build (tests compare its output).
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}

extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

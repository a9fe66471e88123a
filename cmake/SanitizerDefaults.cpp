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
           "leak:libasound.so\n"
           "leak:libpulse.so\n"
           "leak:libX11.so\n"
           "leak:libdbus-1.so\n";
}

extern "C" const char* __asan_default_options() {
    return "detect_stack_use_after_return=1:strict_init_order=1:detect_leaks=1";
}

extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1";
}

// Linked into every instrumented program of a CORVO_SANITIZE_THREAD build, so tests and the app run
// with the same settings wherever they are started (ctest, the build's own tool runs, a shell).

// A report makes the program fail (exit 66) but the run goes on, so one run shows every report; the
// suppressions name only libraries we do not build.
extern "C" const char* __tsan_default_options() {
    return "suppressions=" CORVO_TSAN_SUPPRESSIONS ":second_deadlock_stack=1:history_size=4:print_suppressions=0";
}

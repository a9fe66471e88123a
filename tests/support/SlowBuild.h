#pragma once
// How many times slower than the plain build this build runs our code: ThreadSanitizer's ten or more
// (a picture's blur takes seconds there), AddressSanitizer's two or three. A test's real-time bound
// for reaching a state, or one that stands for a behaviour ("ends at once"), is scaled by it, so that
// a slow build fails on the behaviour and not on the clock; app time needs none.
#include <time.h>

namespace corvo::test {

#if defined(CORVO_THREAD_SANITIZER) || defined(__SANITIZE_THREAD__)
inline constexpr double kSlowBuildFactor = 10;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr double kSlowBuildFactor = 3;
#else
inline constexpr double kSlowBuildFactor = 1;
#endif

// The calling thread's processor time in seconds: what a piece of work cost, whatever else the machine
// runs (a bound on it is scaled by the factor too).
inline double threadProcessorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace corvo::test

#pragma once
// How many times slower than the plain build this build runs our code (ThreadSanitizer's ten or more,
// AddressSanitizer's two or three), and the calling thread's processor time: what a bound on processor
// time is measured with and scaled by, in the app (a server pattern's search) and in its tests. Any thread.
#include <cstdint>
#include <ctime>

namespace pf {

#if defined(CORVO_THREAD_SANITIZER) || defined(__SANITIZE_THREAD__)
inline constexpr unsigned kSlowBuildFactor = 10;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr unsigned kSlowBuildFactor = 3;
#else
inline constexpr unsigned kSlowBuildFactor = 1;
#endif

// The calling thread's processor time in nanoseconds: what a piece of work cost, whatever else the
// machine runs.
inline std::uint64_t threadProcessorNanos() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
}

} // namespace pf

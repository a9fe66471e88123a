#pragma once
// How many times slower than the plain build this build runs our code: ThreadSanitizer's ten or more
// (a picture's blur takes seconds there), AddressSanitizer's two or three. A test's real-time bound
// for reaching a state, or one that stands for a behaviour ("ends at once"), is scaled by it, so that
// a slow build fails on the behaviour and not on the clock; app time needs none.
namespace corvo::test {

#if defined(CORVO_THREAD_SANITIZER) || defined(__SANITIZE_THREAD__)
inline constexpr double kSlowBuildFactor = 10;
#elif defined(__SANITIZE_ADDRESS__)
inline constexpr double kSlowBuildFactor = 3;
#else
inline constexpr double kSlowBuildFactor = 1;
#endif

} // namespace corvo::test

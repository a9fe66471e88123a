#pragma once
// A test's real-time bound for reaching a state, or one that stands for a behaviour ("ends at once"), is
// scaled by how much slower this build runs (a picture's blur takes seconds under ThreadSanitizer), so that
// a slow build fails on the behaviour and not on the clock; app time needs none.
#include "Platform/Core/SlowBuild.h"

namespace corvo::test {

inline constexpr double kSlowBuildFactor = pf::kSlowBuildFactor;

// The calling thread's processor time in seconds (a bound on it is scaled by the factor too).
inline double threadProcessorSeconds() {
    return static_cast<double>(pf::threadProcessorNanos()) / 1e9;
}

} // namespace corvo::test

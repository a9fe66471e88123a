#pragma once
// The app's one source of random choices: which animation plays, idle delays, the parrot's answer, the
// order of shuffled lists. It is seeded once, from the system's entropy unless the run asks for a fixed
// seed, so a headless run repeats exactly. Identifiers and secrets do not come from here (pf::crypto).
// Thread-safe; work that draws on another thread seeds a generator of its own from it once, on the main
// thread, so the order in which threads draw cannot change what the main thread gets.
#include <cstdint>

namespace pf {

class Random {
public:
    // Starts the sequence anew from this seed.
    static void seed(std::uint64_t seed);
    // Uniform 32-bit numbers.
    static std::uint32_t next();
    // Uniform in [0, count); 0 when count is 0, so an empty set never divides by zero.
    static std::uint32_t below(std::uint32_t count);
};

} // namespace pf

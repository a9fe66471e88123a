#include "Platform/Core/Random.h"

#include <mutex>
#include <random>

namespace pf {

namespace {

struct Source {
    std::mutex mutex;
    std::mt19937 engine{std::random_device{}()};
};

Source& source() {
    static Source* s = new Source(); // lives for the process: audio threads may draw while it exits
    return *s;
}

} // namespace

void Random::seed(std::uint64_t seed) {
    Source& s = source();
    std::lock_guard lock(s.mutex);
    // Folded to the generator's 32-bit seed; a seed below 2^32 gives the plain generator's own sequence.
    s.engine.seed(static_cast<std::uint32_t>(seed ^ (seed >> 32)));
}

std::uint32_t Random::next() {
    Source& s = source();
    std::lock_guard lock(s.mutex);
    return static_cast<std::uint32_t>(s.engine());
}

std::uint32_t Random::below(std::uint32_t count) {
    return count == 0 ? 0 : next() % count;
}

} // namespace pf

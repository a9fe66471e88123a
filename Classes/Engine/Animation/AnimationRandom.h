#pragma once
// The random source of the animation engine: uniform 32-bit numbers, reduced modulo a count by the
// callers. Main thread only. Tests may seed it to make a sequence repeatable.
#include <cstdint>

namespace anim {

std::uint32_t random32();
// Uniform in [0, count); 0 when count is 0 or less, so an empty set never divides by zero.
int randomBelow(int count);
void seedRandomForTests(std::uint32_t seed);

} // namespace anim

#pragma once
// The animation engine's draws from the app's one random source (pf::Random): uniform 32-bit numbers,
// reduced modulo a count by the callers. Tests may seed it to make a sequence repeatable.
#include <cstdint>

namespace anim {

std::uint32_t random32();
// Uniform in [0, count); 0 when count is 0 or less, so an empty set never divides by zero.
int randomBelow(int count);
void seedRandomForTests(std::uint32_t seed);

} // namespace anim

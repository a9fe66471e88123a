/*
 * Both draws use the single state of pf::Random, so one seed fixes random32 and randomBelow
 * together.
 */
#include "Classes/Engine/Animation/AnimationRandom.h"

#include "Platform/Core/Random.h"

namespace anim {

std::uint32_t random32() {
    return pf::Random::next();
}

int randomBelow(int count) {
    // Checked before the cast, because a negative count would become a huge unsigned bound.
    if (count <= 0)
        return 0;
    return static_cast<int>(pf::Random::below(static_cast<std::uint32_t>(count)));
}

void seedRandomForTests(std::uint32_t seed) {
    pf::Random::seed(seed);
}

} // namespace anim

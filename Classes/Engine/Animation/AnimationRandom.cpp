#include "Classes/Engine/Animation/AnimationRandom.h"

#include <random>

namespace anim {

namespace {
std::mt19937& engine() {
    static std::mt19937 s_engine{std::random_device{}()};
    return s_engine;
}
} // namespace

std::uint32_t random32() {
    return static_cast<std::uint32_t>(engine()());
}

int randomBelow(int count) {
    if (count <= 0)
        return 0;
    return static_cast<int>(random32() % static_cast<std::uint32_t>(count));
}

void seedRandomForTests(std::uint32_t seed) {
    engine().seed(seed);
}

} // namespace anim

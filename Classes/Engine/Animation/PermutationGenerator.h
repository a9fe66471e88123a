#pragma once
// The animations' random order without immediate repeats: the maker library's permutation
// generator, plus what the animation engine needs of it (the order as a list, a shuffled copy of
// a list, and forwarding "another animation starts" to generators of animations). The animations
// pick their sounds with it and the parrot scene its animations. Owns a copy of the elements.
// Not thread-safe: main thread only.
#include <utility>
#include <vector>

#include "Y4Marketing/Classes/Utils/Y4PermutationGenerator.h"

class SoundAnimation;

template <class T> class PermutationGenerator : public Y4PermutationGenerator<T> {
public:
    using Y4PermutationGenerator<T>::Y4PermutationGenerator;

    // The elements in their current order.
    std::vector<T> array() const {
        Y4PermutationGenerator<T> walk = *this;
        walk.setPermutateOnRestart(false);
        walk.setLastIndex(0);
        std::vector<T> out;
        out.reserve(static_cast<std::size_t>(this->count()));
        for (int i = 0; i < this->count(); ++i)
            out.push_back(*walk.nextObject());
        return out;
    }
    // A shuffled copy of the list by the same rule; neither the list nor this generator changes.
    std::vector<T> permutateArray(std::vector<T> list) const { return PermutationGenerator(std::move(list)).array(); }
    // Forwards to every element, for generators that hold animations.
    void checkIfBetweenOtherAnimation(const SoundAnimation& other) const requires requires(const T& e) {
        e->checkIfBetweenOtherAnimation(other);
    }
    {
        for (const auto& e : array())
            if (e)
                e->checkIfBetweenOtherAnimation(other);
    }
};

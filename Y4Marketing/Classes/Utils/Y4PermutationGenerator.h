#pragma once
// Hands out the elements of a list one at a time in a shuffled order, starting again after the
// last one, so a rotation shows every element once per cycle. A shuffle never starts a cycle
// with the element that ended the cycle before. Owned by its user; one thread at a time.
#include <cstdint>
#include <numeric>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "Platform/Core/Random.h"

template <class T> class Y4PermutationGenerator {
public:
    // Over one element, the number 0, at position 0.
    Y4PermutationGenerator() requires std::is_constructible_v<T, int>
        : Y4PermutationGenerator(std::vector<T>{T(0)}, false, false) {}
    // Shuffled, starting at position 0 (the form the ad layer uses).
    explicit Y4PermutationGenerator(std::vector<T> array) : Y4PermutationGenerator(std::move(array), true, false) {}
    // Copies the elements (later changes of the caller's list are not followed).
    Y4PermutationGenerator(std::vector<T> array, bool repermutateNow, bool randomStart) : m_array(std::move(array)) {
        m_ids.resize(m_array.size());
        std::iota(m_ids.begin(), m_ids.end(), std::size_t{0});
        if (repermutateNow)
            repermutate();
        if (randomStart && !m_array.empty())
            m_lastIndex = static_cast<std::int32_t>(pf::Random::next() % m_array.size());
    }

    void repermutate() {
        const std::size_t n = m_array.size();
        if (n < 2)
            return;
        const std::size_t lastId = m_ids[n - 1];
        for (std::size_t k = 0; k < 2 * n; ++k) {
            const std::size_t a = pf::Random::next() % n;
            const std::size_t b = pf::Random::next() % n;
            if (a != b)
                swapAt(a, b);
        }
        if (m_ids[0] == lastId)
            swapAt(0, n - 1);
    }

    // Nothing for an empty list.
    std::optional<T> nextObject() {
        const std::size_t n = m_array.size();
        if (n == 0)
            return std::nullopt;
        const std::size_t i = position();
        std::optional<T> result = m_array[i];
        if (m_permutateOnRestart && i + 1 == n)
            repermutate();
        m_lastIndex = static_cast<std::int32_t>((i + 1) % n);
        return result;
    }

    std::optional<T> currentObject() const {
        if (m_array.empty())
            return std::nullopt;
        return m_array[position()];
    }

    bool containsObject(const T& object) const {
        for (const auto& e : m_array)
            if (e == object)
                return true;
        return false;
    }

    int count() const { return static_cast<int>(m_array.size()); }
    bool permutateOnRestart() const { return m_permutateOnRestart; }
    void setPermutateOnRestart(bool on) { m_permutateOnRestart = on; }
    std::int32_t lastIndex() const { return m_lastIndex; }
    void setLastIndex(std::int32_t index) { m_lastIndex = index; }

private:
    // The position to read; an index set outside the list wraps into it instead of reading past it.
    std::size_t position() const {
        const auto n = static_cast<std::int64_t>(m_array.size());
        return static_cast<std::size_t>(((static_cast<std::int64_t>(m_lastIndex) % n) + n) % n);
    }

    void swapAt(std::size_t a, std::size_t b) {
        using std::swap;
        swap(m_array[a], m_array[b]);
        swap(m_ids[a], m_ids[b]);
    }

    std::vector<T> m_array;
    std::vector<std::size_t> m_ids; // original positions: identity for the first-element rule
    std::int32_t m_lastIndex = 0;
    bool m_permutateOnRestart = false;
};

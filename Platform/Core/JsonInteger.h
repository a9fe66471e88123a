#pragma once
// Integers taken from numbers that came from outside (JSON, property lists, text), and what is
// reckoned with them. A conversion of a floating-point value past the target's range is undefined
// behaviour in C++, and a narrowing of a wider integer silently wraps, so every such number goes
// through these: a fraction is cut toward zero, a value past the target's range gives the nearest end
// of it, NaN gives 0. Any thread.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

#include <nlohmann/json.hpp>

namespace pf {

template <class T> T clampToInteger(double value) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    if (std::isnan(value))
        return 0;
    // An end a double cannot hold rounds to the power of two just past it, so whatever is at or past
    // an end is clamped and everything else converts.
    constexpr double lowest = static_cast<double>(std::numeric_limits<T>::min());
    constexpr double highest = static_cast<double>(std::numeric_limits<T>::max());
    if (value <= lowest)
        return std::numeric_limits<T>::min();
    if (value >= highest)
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

template <class T, class From>
requires std::is_integral_v<From> T clampToInteger(From value) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    if (std::cmp_less(value, std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (std::cmp_greater(value, std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

// Sums and products of integers read from outside (counts, seconds turned into milliseconds), in T:
// a result past T's range gives the nearest end of it, where plain arithmetic would wrap or be
// undefined.
template <class T, class A, class B>
requires std::is_integral_v<A> && std::is_integral_v<B> T addClamped(A a, B b) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    T sum;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    // Out of range: the exact sum's sign says which end (128 bits hold any sum of two 64-bit values).
    const __int128 exact = static_cast<__int128>(a) + static_cast<__int128>(b);
    return exact > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

template <class T, class A, class B>
requires std::is_integral_v<A> && std::is_integral_v<B> T multiplyClamped(A a, B b) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    T product;
    if (!__builtin_mul_overflow(a, b, &product))
        return product;
    // Out of range, so neither factor is zero: their signs say which end.
    const bool negative = (a < 0) != (b < 0);
    return negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
}

template <class T, class A, class B>
requires std::is_integral_v<A> && std::is_integral_v<B> T subtractClamped(A a, B b) {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    T difference;
    if (!__builtin_sub_overflow(a, b, &difference))
        return difference;
    const __int128 exact = static_cast<__int128>(a) - static_cast<__int128>(b);
    return exact > 0 ? std::numeric_limits<T>::max() : std::numeric_limits<T>::min();
}

// A double read from outside made a float: past float's range it is the nearest end of it (the plain
// conversion is undefined there), NaN gives 0.
inline float clampToFloat(double value) {
    if (std::isnan(value))
        return 0.0f;
    constexpr double highest = static_cast<double>(std::numeric_limits<float>::max());
    if (value >= highest)
        return std::numeric_limits<float>::max();
    if (value <= -highest)
        return std::numeric_limits<float>::lowest();
    return static_cast<float>(value);
}

// The integer value of a JSON number in T's range (as clampToInteger); empty when it is not a number.
template <class T> std::optional<T> integerFromJson(const nlohmann::json& value) {
    if (value.is_number_unsigned())
        return clampToInteger<T>(value.get<std::uint64_t>());
    if (value.is_number_integer())
        return clampToInteger<T>(value.get<std::int64_t>());
    if (value.is_number_float())
        return clampToInteger<T>(value.get<double>());
    return std::nullopt;
}

} // namespace pf

#pragma once
// The voice processor's vector routines: conversion, scaling, peak and level searches over sample
// blocks. Each loop works in fixed lanes of 16 with a plain remainder, a shape the compiler turns
// into vector instructions at every optimisation level. Plain functions, any thread.
#include <bit>
#include <cstdint>

namespace sample_loops {

constexpr int kLanes = 16;

inline void toFloat(const std::int16_t* in, float* out, int n, float scale) {
    int i = 0;
    for (; i + kLanes <= n; i += kLanes)
        for (int j = 0; j < kLanes; ++j)
            out[i + j] = float(in[i + j]) * scale;
    for (; i < n; ++i)
        out[i] = float(in[i]) * scale;
}

inline void scale(float* x, int n, float g) {
    int i = 0;
    for (; i + kLanes <= n; i += kLanes)
        for (int j = 0; j < kLanes; ++j)
            x[i + j] *= g;
    for (; i < n; ++i)
        x[i] *= g;
}

// The largest |x|: the bits of a float's magnitude order like the magnitudes (NaN aside).
inline float peakMagnitude(const float* x, int n, float start = 0.0f) {
    std::uint32_t lane[kLanes] = {};
    int i = 0;
    for (; i + kLanes <= n; i += kLanes)
        for (int j = 0; j < kLanes; ++j) {
            const std::uint32_t v = std::bit_cast<std::uint32_t>(x[i + j]) & 0x7fffffffu;
            lane[j] = v > lane[j] ? v : lane[j];
        }
    std::uint32_t best = std::bit_cast<std::uint32_t>(start) & 0x7fffffffu;
    for (std::uint32_t v : lane)
        best = v > best ? v : best;
    for (; i < n; ++i) {
        const std::uint32_t v = std::bit_cast<std::uint32_t>(x[i]) & 0x7fffffffu;
        best = v > best ? v : best;
    }
    return std::bit_cast<float>(best);
}

inline int peakMagnitude(const std::int16_t* x, int n) {
    int lane[kLanes] = {};
    int i = 0;
    for (; i + kLanes <= n; i += kLanes)
        for (int j = 0; j < kLanes; ++j) {
            const int v = x[i + j] < 0 ? -int(x[i + j]) : int(x[i + j]);
            lane[j] = v > lane[j] ? v : lane[j];
        }
    int best = 0;
    for (int v : lane)
        best = v > best ? v : best;
    for (; i < n; ++i) {
        const int v = x[i] < 0 ? -int(x[i]) : int(x[i]);
        best = v > best ? v : best;
    }
    return best;
}

// How many |x| exceed the threshold, and the sum of all |x|.
inline void countAndSum(const std::int16_t* x, int n, int threshold, int& above, std::int64_t& sum) {
    int count[kLanes] = {};
    std::int64_t total[kLanes] = {};
    int i = 0;
    for (; i + kLanes <= n; i += kLanes)
        for (int j = 0; j < kLanes; ++j) {
            const int v = x[i + j] < 0 ? -int(x[i + j]) : int(x[i + j]);
            count[j] += v > threshold;
            total[j] += v;
        }
    above = 0;
    sum = 0;
    for (int j = 0; j < kLanes; ++j) {
        above += count[j];
        sum += total[j];
    }
    for (; i < n; ++i) {
        const int v = x[i] < 0 ? -int(x[i]) : int(x[i]);
        above += v > threshold;
        sum += v;
    }
}

// g x x, limited to [-limit, limit] and truncated to 16 bits.
inline void toShortLimited(const float* x, std::int16_t* out, int n, float g, float limit) {
    int i = 0;
    for (; i + kLanes <= n; i += kLanes)
        for (int j = 0; j < kLanes; ++j) {
            float v = g * x[i + j];
            v = v < -limit ? -limit : v;
            v = v > limit ? limit : v;
            out[i + j] = static_cast<std::int16_t>(static_cast<int>(v));
        }
    for (; i < n; ++i) {
        float v = g * x[i];
        v = v < -limit ? -limit : v;
        v = v > limit ? limit : v;
        out[i] = static_cast<std::int16_t>(static_cast<int>(v));
    }
}

// x x y, returning the largest |product| (or start, if larger): the answer's peak comes with its
// last pass instead of one more.
inline float multiplyTrackingPeak(float* x, const float* y, int n, float start) {
    std::uint32_t lane[kLanes] = {};
    int i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        float product[kLanes];
        for (int j = 0; j < kLanes; ++j)
            product[j] = x[i + j] * y[i + j];
        for (int j = 0; j < kLanes; ++j) {
            x[i + j] = product[j];
            const std::uint32_t v = std::bit_cast<std::uint32_t>(product[j]) & 0x7fffffffu;
            lane[j] = v > lane[j] ? v : lane[j];
        }
    }
    std::uint32_t best = std::bit_cast<std::uint32_t>(start) & 0x7fffffffu;
    for (std::uint32_t v : lane)
        best = v > best ? v : best;
    for (; i < n; ++i) {
        x[i] *= y[i];
        const std::uint32_t v = std::bit_cast<std::uint32_t>(x[i]) & 0x7fffffffu;
        best = v > best ? v : best;
    }
    return std::bit_cast<float>(best);
}

// The loudness bin of each sample: min(int(|x| x 32), 31).
inline void loudnessBins(const float* x, std::uint8_t* bins, int n) {
    int i = 0;
    for (; i + kLanes <= n; i += kLanes)
        for (int j = 0; j < kLanes; ++j) {
            float v = (x[i + j] < 0 ? -x[i + j] : x[i + j]) * 32.0f;
            v = v > 31.0f ? 31.0f : v;
            bins[i + j] = static_cast<std::uint8_t>(static_cast<int>(v));
        }
    for (; i < n; ++i) {
        float v = (x[i] < 0 ? -x[i] : x[i]) * 32.0f;
        v = v > 31.0f ? 31.0f : v;
        bins[i] = static_cast<std::uint8_t>(static_cast<int>(v));
    }
}

// The largest byte (0 for none).
inline int largestByte(const std::uint8_t* x, int n) {
    std::uint8_t lane[kLanes] = {};
    int i = 0;
    for (; i + kLanes <= n; i += kLanes)
        for (int j = 0; j < kLanes; ++j)
            lane[j] = x[i + j] > lane[j] ? x[i + j] : lane[j];
    int top = 0;
    for (std::uint8_t b : lane)
        top = b > top ? b : top;
    for (; i < n; ++i)
        top = x[i] > top ? x[i] : top;
    return top;
}

// How many of the bytes are at least t. The lanes count in bytes, emptied every 255 rounds before
// they could wrap, so sixteen bytes take one compare and one add.
inline int countAtLeast(const std::uint8_t* x, int n, std::uint8_t t) {
    int total = 0;
    int i = 0;
    while (i + kLanes <= n) {
        const int rounds = (n - i) / kLanes < 255 ? (n - i) / kLanes : 255;
        std::uint8_t lane[kLanes] = {};
        for (int r = 0; r < rounds; ++r, i += kLanes)
            for (int j = 0; j < kLanes; ++j)
                lane[j] = static_cast<std::uint8_t>(lane[j] + (x[i + j] >= t ? 1 : 0));
        for (std::uint8_t v : lane)
            total += v;
    }
    for (; i < n; ++i)
        total += x[i] >= t ? 1 : 0;
    return total;
}

} // namespace sample_loops

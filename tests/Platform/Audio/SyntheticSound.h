/*
 * The generators return whole sample vectors that tests can join, write out and compare with what
 * was played. Each gives the same samples for the same arguments, the noise too, because its seed
 * is one of them. The measurements take a range from `from` up to but not including `to` and cut
 * it at the end of the vector. A tone and its measurement need the same rate, since both turn
 * sample positions into time with it.
 */
#pragma once
// Test sounds made at test time: silence, tones, noise and a voiced "speech" signal with syllables
// and pauses, as 16-bit mono samples, plus small measurements of what came out.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Platform/Audio/WavFile.h"

namespace corvo::test {

using Samples = std::vector<std::int16_t>;

inline Samples silence(std::size_t n) {
    return Samples(n, 0);
}

// The amplitude has to stay within 32767: the value is rounded and narrowed to 16 bits without the
// clamp that voice() has.
inline Samples tone(std::size_t n, double freq, double amplitude, int rate = 22050) {
    Samples s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = std::int16_t(std::lrint(amplitude * std::sin(2 * M_PI * freq * double(i) / rate)));
    return s;
}

// The amplitude must not be negative, since the distribution needs its lower bound at or below its
// upper one.
inline Samples noise(std::size_t n, int amplitude, std::uint32_t seed = 7) {
    std::mt19937 g(seed);
    std::uniform_int_distribution<int> d(-amplitude, amplitude);
    Samples s(n);
    for (auto& x : s)
        x = std::int16_t(d(g));
    return s;
}

// A voiced sound: harmonics of f0 with a syllable envelope (syllablesPerSecond), peak amplitude.
inline Samples voice(double seconds, double f0 = 160, double amplitude = 16000, int rate = 22050,
                     double syllablesPerSecond = 4) {
    const std::size_t n = std::size_t(seconds * rate);
    Samples s(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        double v = 0;
        // Harmonic h is weighted 1/h, so the six add up to at most 2.45. With the factor 0.6 and
        // the default amplitude the result stays below 16000 * 0.6 * 2.45 = 23520; the clamp
        // matters for amplitudes above about 22000.
        for (int h = 1; h <= 6; ++h)
            v += std::sin(2 * M_PI * f0 * h * t) / h;
        // The envelope swings between 0.1 and 1.0, so the pauses between syllables are quiet but
        // not silent.
        const double env = 0.55 + 0.45 * std::sin(2 * M_PI * syllablesPerSecond * t);
        s[i] = std::int16_t(std::lrint(std::clamp(amplitude * 0.6 * v * env, -32767.0, 32767.0)));
    }
    return s;
}

inline Samples concat(std::initializer_list<Samples> parts) {
    Samples out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline void writeWav(const std::string& path, const Samples& s, int rate = 22050, int channels = 1) {
    const auto data = pf::makeWavData(s.data(), s.size(), std::uint32_t(rate), std::uint16_t(channels));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
}

inline int peakOf(const Samples& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    int p = 0;
    for (std::size_t i = from; i < std::min(to, s.size()); ++i)
        p = std::max(p, std::abs(int(s[i])));
    return p;
}

inline double rms(const Samples& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    double sum = 0;
    std::size_t n = 0;
    for (std::size_t i = from; i < std::min(to, s.size()); ++i, ++n)
        sum += double(s[i]) * s[i];
    // An empty range answers 0 instead of dividing by zero.
    return n ? std::sqrt(sum / double(n)) : 0;
}

// The strongest period between minHz and maxHz by autocorrelation, as a frequency.
inline double dominantFrequency(const Samples& s, std::size_t from, std::size_t to, int rate = 22050, double minHz = 60,
                                double maxHz = 1000) {
    to = std::min(to, s.size());
    // Lags are whole samples: the defaults search from 22 to 367. The answer is therefore stepped,
    // for instance 882 Hz at lag 25 and 848 Hz at lag 26, so compare it with a tolerance.
    const int minLag = int(rate / maxHz), maxLag = int(rate / minHz);
    double best = -1;
    int bestLag = 0;
    for (int lag = minLag; lag <= maxLag; ++lag) {
        double c = 0;
        for (std::size_t i = from; i + std::size_t(lag) < to; ++i)
            c += double(s[i]) * s[i + std::size_t(lag)];
        // Strictly greater keeps the shortest of equally good lags. Longer lags also sum fewer
        // products, which favours the period itself over its multiples.
        if (c > best) {
            best = c;
            bestLag = lag;
        }
    }
    return bestLag ? double(rate) / bestLag : 0;
}

} // namespace corvo::test

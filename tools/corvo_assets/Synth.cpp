/*
 * Renders mono float buffers at kRate for sound effects and a syllable-driven voice. The
 * generators size a buffer with samplesFor and fill it sample by sample, while the helpers that
 * take a Buf& rework it in place. Filters and random numbers carry state from one sample to the
 * next, so the functions that use them make their own, and equal arguments and seeds give equal
 * samples. Levels are not limited on the way: sums can pass 1.0 until normalize is called.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>

namespace assets::synth {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Formants {
    double f[3];
};

Formants formantsOf(Vowel v) {
    switch (v) {
    case Vowel::A:
        return {{800, 1200, 2600}};
    case Vowel::E:
        return {{450, 1900, 2600}};
    case Vowel::I:
        return {{300, 2300, 3000}};
    case Vowel::O:
        return {{500, 850, 2500}};
    case Vowel::U:
        return {{330, 750, 2400}};
    case Vowel::Er:
        return {{500, 1350, 1700}};
    }
    // Reached only by a value outside the enum, as each enumerator returns above.
    return {{500, 1500, 2500}};
}

// The clamp lets callers pass a progress outside 0..1, as voice does for a W onset; 0.25 gives
// 0.0625 * 2.5 = 0.156.
double smooth(double u) {
    u = std::clamp(u, 0.0, 1.0);
    return u * u * (3 - 2 * u);
}

} // namespace

// Xorshift step; the top 24 bits over 2^24 give a result from 0 up to but not including 1.
double Rng::uniform() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return double(m_state >> 8) / double(1u << 24);
}

// Dividing by a0 here spares process the division. The sample history is left alone, so a filter
// can be retuned mid-sound without restarting.
void Biquad::set(double b0, double b1, double b2, double a0, double a1, double a2) {
    m_b0 = b0 / a0;
    m_b1 = b1 / a0;
    m_b2 = b2 / a0;
    m_a1 = a1 / a0;
    m_a2 = a2 / a0;
}

void Biquad::lowpass(double freq, double q) {
    // The clamp holds the frequency between 10 Hz and 9922.5 Hz, short of half the sample rate,
    // where sin(w) and the bandwidth would fall to zero. q must not be zero.
    const double w = 2 * kPi * std::clamp(freq, 10.0, kRate * 0.45) / kRate;
    const double alpha = std::sin(w) / (2 * q), c = std::cos(w);
    set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::highpass(double freq, double q) {
    const double w = 2 * kPi * std::clamp(freq, 10.0, kRate * 0.45) / kRate;
    const double alpha = std::sin(w) / (2 * q), c = std::cos(w);
    set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
}

void Biquad::bandpass(double freq, double q) {
    const double w = 2 * kPi * std::clamp(freq, 10.0, kRate * 0.45) / kRate;
    const double alpha = std::sin(w) / (2 * q), c = std::cos(w);
    set(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
}

float Biquad::process(float x) {
    const double y = m_b0 * x + m_b1 * m_x1 + m_b2 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
    m_x2 = m_x1;
    m_x1 = x;
    m_y2 = m_y1;
    m_y1 = y;
    return float(y);
}

std::size_t samplesFor(double seconds) {
    // Rounds to the nearest sample; negative times give 0, and 0.1 s gives 2205.
    return std::size_t(std::max(0.0, seconds) * kRate + 0.5);
}

Buf silence(double seconds) {
    return Buf(samplesFor(seconds), 0.0f);
}

void mix(Buf& dst, const Buf& src, double at, double gain) {
    const std::size_t off = samplesFor(at);
    if (dst.size() < off + src.size())
        dst.resize(off + src.size(), 0.0f);
    for (std::size_t i = 0; i < src.size(); ++i)
        dst[off + i] += float(src[i] * gain);
}

void normalize(Buf& b, double peak) {
    float m = 0;
    for (float s : b)
        m = std::max(m, std::abs(s));
    // A silent or empty buffer stays as it is, which avoids dividing by zero. Otherwise quiet
    // buffers are raised too: a maximum of 0.5 with peak 0.9 scales by 1.8.
    if (m <= 0)
        return;
    const float k = float(peak / m);
    for (float& s : b)
        s *= k;
}

void fadeEdges(Buf& b, double seconds) {
    // Half the length is the limit, so the two ramps never overlap; with n at 0 the loop, and its
    // division, is skipped.
    const std::size_t n = std::min(samplesFor(seconds), b.size() / 2);
    for (std::size_t i = 0; i < n; ++i) {
        const float k = float(i) / float(n);
        b[i] *= k;
        b[b.size() - 1 - i] *= k;
    }
}

Buf tone(double seconds, const std::function<double(double)>& freq, int shape,
         const std::function<double(double)>& env) {
    Buf out(samplesFor(seconds));
    double phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate;
        // Summing the phase, instead of using freq(t) * t, keeps the wave continuous while the
        // pitch moves.
        phase += freq(t) / kRate;
        phase -= std::floor(phase);
        double v = 0;
        switch (shape) {
        case 0:
            v = std::sin(2 * kPi * phase);
            break;
        case 1:
            v = 2 * phase - 1;
            break;
        case 2:
            v = phase < 0.5 ? 1 : -1;
            break;
        default:
            // Triangle: -1 at phase 0, 1 at phase 0.5. Any shape other than 0, 1 or 2 ends here.
            v = 1 - 4 * std::abs(phase - 0.5);
            break;
        }
        out[i] = float(v * env(t));
    }
    return out;
}

Buf noise(double seconds, std::uint32_t seed, const std::function<double(double)>& centre, double q,
          const std::function<double(double)>& env) {
    Buf out(samplesFor(seconds));
    Rng rng(seed);
    Biquad bp;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / kRate;
        // Retuning every 32 samples, about 1.5 ms, saves trigonometry; sample 0 is included, so
        // the filter is set before its first use.
        if (i % 32 == 0)
            bp.bandpass(centre(t), q);
        out[i] = float(bp.process(float(rng.signedUnit())) * env(t));
    }
    return out;
}

Buf strike(const std::vector<double>& partials, double decay, double seconds, double brightness) {
    Buf out(samplesFor(seconds));
    for (std::size_t k = 0; k < partials.size(); ++k) {
        // Higher partials die sooner: a decay of 1 s gives 1, 0.67 and 0.5 s for the first three.
        const double tau = decay / (1 + 0.5 * double(k));
        // Brightness 1 keeps all partials equally loud; 0 gives 1, 1/2, 1/3 and so on.
        const double amp = 1.0 / (1 + double(k) * (1 - brightness));
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double t = double(i) / kRate;
            out[i] += float(amp * std::sin(2 * kPi * partials[k] * t + k) * std::exp(-t / tau));
        }
    }
    return out;
}

Buf pluck(double freq, double seconds, std::uint32_t seed, double damping) {
    Buf out(samplesFor(seconds));
    // The delay line holds one period in whole samples, so 440 Hz gets 50. The minimum of 2 keeps
    // pos and next apart.
    const std::size_t n = std::max<std::size_t>(2, std::size_t(kRate / freq + 0.5));
    std::vector<double> line(n);
    Rng rng(seed);
    for (double& v : line)
        v = rng.signedUnit();
    std::size_t pos = 0;
    for (float& s : out) {
        const std::size_t next = (pos + 1) % n;
        const double v = line[pos];
        // Averaging neighbours on each pass wears down high harmonics first; a damping below 1
        // shortens the whole ring.
        line[pos] = damping * 0.5 * (line[pos] + line[next]);
        s = float(v);
        pos = next;
    }
    return out;
}

void overdrive(Buf& b, double drive) {
    // Dividing by tanh(drive) maps an input of 1 back to 1. Drive must not be zero.
    const double k = std::tanh(drive);
    for (float& s : b)
        s = float(std::tanh(s * drive) / k);
}

void lowpass(Buf& b, double freq) {
    Biquad f;
    f.lowpass(freq, 0.707);
    for (float& s : b)
        s = f.process(s);
}

void highpass(Buf& b, double freq) {
    Biquad f;
    f.highpass(freq, 0.707);
    for (float& s : b)
        s = f.process(s);
}

double expDecay(double t, double tau) {
    return t < 0 ? 0 : std::exp(-t / tau);
}

// Product of a linear rise and a linear fall; a zero time skips its ramp. If they overlap the peak
// stays below 1: attack, release and len of 0.1 give 0.25 at the middle.
double envelope(double t, double attack, double len, double release) {
    if (t < 0 || t > len)
        return 0;
    const double a = attack > 0 ? std::min(1.0, t / attack) : 1.0;
    const double r = release > 0 ? std::min(1.0, (len - t) / release) : 1.0;
    return a * r;
}

Buf voice(const std::vector<Syllable>& syllables, double formantScale, std::uint32_t seed) {
    double end = 0;
    for (const auto& s : syllables)
        end = std::max(end, s.start + s.duration);
    // Sized by the latest end, so syllables may overlap or come in any order.
    Buf out = silence(end + 0.1);
    Rng rng(seed);
    for (const Syllable& s : syllables) {
        Buf syl(samplesFor(s.duration));
        Biquad bands[3];
        Biquad nasal;
        nasal.lowpass(380, 1.2);
        const double gains[3] = {1.0, 0.55, 0.3};
        const double widths[3] = {90, 120, 170};
        const double onsetLen = s.onset == Onset::None ? 0 : (s.onset == Onset::K ? 0.02 : 0.06);
        double phase = 0;
        for (std::size_t i = 0; i < syl.size(); ++i) {
            const double t = double(i) / kRate;
            const double u = t / s.duration;
            const double vib = s.vibrato * std::sin(2 * kPi * 5.5 * t) * std::min(1.0, t / 0.15);
            // Pitch moves by equal ratios, so 400 to 800 Hz passes 566 halfway. f0Start must not
            // be zero.
            const double f0 = s.f0Start * std::pow(s.f0End / s.f0Start, u) * std::pow(2.0, vib / 12);
            if (i % 64 == 0) {
                // A W onset starts from the U shape for the first quarter; its glide runs from u =
                // 0.1 to 0.5.
                Formants a = formantsOf(s.onset == Onset::W && u < 0.25 ? Vowel::U : s.from);
                const Formants b = formantsOf(s.to);
                const double g = smooth(s.onset == Onset::W ? (u - 0.1) / 0.4 : u);
                for (int k = 0; k < 3; ++k) {
                    const double f = (a.f[k] + (b.f[k] - a.f[k]) * g) * formantScale;
                    // Centre and width both scale, so q stays the same at every formantScale.
                    bands[k].bandpass(f, f / (widths[k] * formantScale));
                }
            }
            phase += f0 / kRate;
            phase -= std::floor(phase);
            double src = 0;
            // Harmonics stop below 9922.5 Hz to avoid aliasing: 14 of them at 700 Hz. The cap of
            // 40 applies below about 248 Hz.
            const int harmonics = std::min(40, int(kRate * 0.45 / f0));
            for (int h = 1; h <= harmonics; ++h)
                src += std::sin(2 * kPi * phase * h) / std::pow(double(h), 1.1);
            src += 0.04 * rng.signedUnit();
            double voiced = 1, breath = 0;
            if (s.onset == Onset::H && t < onsetLen) {
                voiced = t / onsetLen * 0.6;
                breath = 1.5;
            } else if (s.onset == Onset::K && t < onsetLen) {
                voiced = 0;
                breath = 3;
            }
            // The noise is drawn even when breath is 0, so each sample uses two random numbers
            // whatever the onset.
            const double excitation = src * voiced + rng.signedUnit() * breath;
            double v = 0;
            for (int k = 0; k < 3; ++k)
                v += bands[k].process(float(excitation)) * gains[k];
            // N and M fade from the low-passed hum to the vowel over 90 ms; the formant bands have
            // been running meanwhile, so they are already ringing.
            if ((s.onset == Onset::N || s.onset == Onset::M) && t < onsetLen * 1.5) {
                const double m = nasal.process(float(src)) * 0.5;
                const double k = smooth(t / (onsetLen * 1.5));
                v = m * (1 - k) + v * k;
            }
            double amp = envelope(t, 0.012, s.duration, 0.05) * s.amp;
            if (s.growl > 0)
                amp *= 1 - s.growl * 0.5 * (1 + std::sin(2 * kPi * 27 * t));
            syl[i] = float(v * amp);
        }
        mix(out, syl, s.start);
    }
    return out;
}

} // namespace assets::synth

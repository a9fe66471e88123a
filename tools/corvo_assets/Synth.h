#pragma once
// A small deterministic synthesiser for the scene's sounds at 22050 Hz mono: tones, noise, filters,
// plucked strings, struck metal and a formant voice for the parrot and the cat. Seeds are fixed by
// the caller, so every run makes the same samples.
#include <cstdint>
#include <functional>
#include <vector>

namespace assets::synth {

constexpr int kRate = 22050;
using Buf = std::vector<float>;

class Rng {
public:
    explicit Rng(std::uint32_t seed) : m_state(seed * 2654435761u + 0x9e3779b9u) {}
    double uniform(); // 0 .. 1
    double signedUnit() { return uniform() * 2 - 1; }

private:
    std::uint32_t m_state;
};

// RBJ biquad; the coefficients may be reset between samples for a moving filter.
class Biquad {
public:
    void lowpass(double freq, double q);
    void highpass(double freq, double q);
    void bandpass(double freq, double q); // peak gain 1
    float process(float x);

private:
    void set(double b0, double b1, double b2, double a0, double a1, double a2);
    double m_b0 = 1, m_b1 = 0, m_b2 = 0, m_a1 = 0, m_a2 = 0;
    double m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
};

std::size_t samplesFor(double seconds);
Buf silence(double seconds);
// Adds `src` into `dst` at the given time, growing `dst` as needed.
void mix(Buf& dst, const Buf& src, double atSeconds, double gain = 1.0);
void normalize(Buf& b, double peak);
void fadeEdges(Buf& b, double seconds);

// A tone whose frequency follows freq(t); shape 0 sine, 1 saw, 2 square, 3 triangle. env(t) scales it.
Buf tone(double seconds, const std::function<double(double)>& freq, int shape,
         const std::function<double(double)>& env);
// White noise through a moving band-pass (centre(t), q) scaled by env(t).
Buf noise(double seconds, std::uint32_t seed, const std::function<double(double)>& centre, double q,
          const std::function<double(double)>& env);
// Inharmonic partials with exponential decays: a struck metal or ceramic object.
Buf strike(const std::vector<double>& partials, double decay, double seconds, double brightness);
// A plucked string (Karplus-Strong) of the given pitch.
Buf pluck(double freq, double seconds, std::uint32_t seed, double damping);
// Soft clipping for the electric guitar.
void overdrive(Buf& b, double drive);
void lowpass(Buf& b, double freq);
void highpass(Buf& b, double freq);

double expDecay(double t, double tau);
// Linear attack, hold, exponential release envelope over `len` seconds.
double envelope(double t, double attack, double len, double release);

// ---- Voice ----
enum class Vowel { A, E, I, O, U, Er };
enum class Onset { None, H, N, M, K, W };

struct Syllable {
    double start = 0, duration = 0.2;
    double f0Start = 700, f0End = 700;
    Vowel from = Vowel::A, to = Vowel::A;
    Onset onset = Onset::None;
    double amp = 1;
    double vibrato = 0; // depth in semitones
    double growl = 0;   // 0 .. 1 amplitude flutter (a cat's grumble)
};

// Formant synthesis; `formantScale` raises the formants for a small animal's voice.
Buf voice(const std::vector<Syllable>& syllables, double formantScale, std::uint32_t seed);

} // namespace assets::synth

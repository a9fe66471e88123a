// The sounds of the scene, synthesised: the parrot's and the cat's voices, the props, the guitar.
#include "Sounds.h"

#include <cmath>
#include <cstdio>

namespace assets {

using namespace synth;

namespace {

// Builds a table of named sound recipes out of small layered instruments. makeCatalogue() stores
// one callable per name and soundCatalogue() hands out the table, so synthesis runs when a caller
// invokes make. A recipe lays noise, tone, strike, pluck or voice buffers over each other with
// mix() at offsets in seconds, then passes the sum through finish() to set its peak. Building
// blocks such as click() and thud() return unlevelled buffers, so the recipe that uses them must
// finish the result. Random detail comes from seeds written into the recipes, not from shared
// state.
constexpr double kPi = 3.14159265358979323846;
// Handed to voice() as its second argument, one value per character; the plain spoken phrase in
// Speech.cpp uses 1.0 there.
constexpr double kParrot = 1.35, kCat = 1.15;

// The last step of a recipe: layers add up to an arbitrary level, so the peak is set once
// everything is mixed. Anything mixed in afterwards shifts the level again and needs another
// finish().
Buf finish(Buf b, double peak = 0.85) {
    normalize(b, peak);
    fadeEdges(b, 0.002);
    return b;
}

// Voices that need another layer or a different peak call voice() directly and finish the result
// themselves.
Buf parrot(const std::vector<Syllable>& syllables, std::uint32_t seed) {
    return finish(voice(syllables, kParrot, seed));
}

// Left unfinished on purpose of mixing: callers scale it with their own gain and finish the sum.
Buf click(std::uint32_t seed) {
    Buf b = noise(
        0.03, seed, [](double) { return 3000.0; }, 0.7, [](double t) { return expDecay(t, 0.006); });
    mix(b, strike({3200, 5100}, 0.01, 0.05, 1), 0, 0.5);
    return b;
}

// The pitch drops from 1.45 times freq towards 0.45 times freq, which gives the knock. With freq
// 130 it starts at 188.5 Hz and has fallen to about 67 Hz after 0.22 s.
Buf thud(double freq, double seconds) {
    return tone(
        seconds, [freq](double t) { return freq * std::exp(-t / 0.08) + freq * 0.45; }, 0,
        [](double t) { return expDecay(t, 0.07); });
}

// The seed drives both the noise and the random pitches and times, so different seeds give
// different splats from one recipe.
Buf splat(std::uint32_t seed) {
    Rng rng(seed);
    Buf b = noise(
        0.32, seed, [](double t) { return 900 + 500 * std::exp(-t / 0.05); }, 0.5,
        [](double t) { return envelope(t, 0.002, 0.32, 0.3) * expDecay(t, 0.06); });
    const double squelch = 280 + 80 * rng.uniform();
    mix(b,
        tone(
            0.12, [squelch](double t) { return squelch * std::exp(-t / 0.04) + 70; }, 0,
            [](double t) { return expDecay(t, 0.05); }),
        0.005, 0.6);
    // Six short blips, each rising by 12 percent over its 0.03 s. The pitch f is drawn before the
    // call and just one draw stays among mix's arguments, so the random sequence does not hang on
    // the order in which the compiler evaluates arguments.
    for (int i = 0; i < 6; ++i) {
        const double f = 1200 + 1400 * rng.uniform();
        mix(b,
            tone(
                0.03, [f](double t) { return f * (1 + 4 * t); }, 0,
                [](double t) { return envelope(t, 0.002, 0.03, 0.02); }),
            0.05 + 0.25 * rng.uniform(), 0.25);
    }
    return finish(b);
}

// A higher variant gives a higher step: 0 to 3 yield thuds based on 85, 97, 109 and 121 Hz, with
// the noise moving from 650 to 1010 in steps of 120. The variant also picks the noise seed.
Buf foot(int variant) {
    const double f = 85 + 12 * variant;
    Buf b = thud(f, 0.26);
    mix(b,
        noise(
            0.08, 40 + variant, [variant](double) { return 650.0 + 120 * variant; }, 0.7,
            [](double t) { return expDecay(t, 0.025); }),
        0, 0.6);
    return finish(b, 0.8);
}

// A clatter of small pieces after an impact.
void pieces(Buf& b, std::uint32_t seed, int count, double from, double to, double lo, double hi, double gain) {
    Rng rng(seed);
    for (int i = 0; i < count; ++i) {
        // The exponent above 1 crowds the pieces towards the start, so the clatter thins out. A
        // draw of 0.5 gives 0.33, which between 0.05 and 0.8 s lands at 0.30 s instead of the
        // middle, 0.425 s.
        const double at = from + (to - from) * std::pow(rng.uniform(), 1.6);
        const double f = lo + (hi - lo) * rng.uniform();
        // The partials keep fixed ratios to f, so pieces differ in pitch but sound of one
        // material. A draw of 0 still leaves 30 percent of the gain.
        mix(b, strike({f, f * 1.38, f * 2.11}, 0.03, 0.07, 0.8), at, gain * (0.3 + 0.7 * rng.uniform()));
    }
}

Buf spoon() {
    // Starts empty and relies on mix() to lengthen the buffer. The one strike is reused for the
    // rebounds, with gaps shrinking from 0.12 to 0.08 s as the gain falls.
    Buf b;
    const Buf ting = strike({2100, 3380, 5150, 7300}, 0.18, 0.35, 0.7);
    mix(b, ting, 0);
    mix(b, ting, 0.12, 0.5);
    mix(b, ting, 0.2, 0.3);
    return finish(b);
}

Buf glass() {
    Buf b = noise(
        0.25, 21, [](double) { return 4500.0; }, 0.5, [](double t) { return expDecay(t, 0.05); });
    Rng rng(22);
    for (int i = 0; i < 26; ++i) {
        const double f = 2500 + 3500 * rng.uniform();
        // Shards bunch near the break as in pieces(), and the factor 1 - at below also makes the
        // late ones quieter: a draw of 0.5 lands at about 0.17 s and keeps 83 percent of its gain.
        const double at = 0.6 * std::pow(rng.uniform(), 1.8);
        mix(b, strike({f, f * 1.6}, 0.04, 0.09, 1), at, (0.2 + 0.8 * rng.uniform()) * (1 - at));
    }
    return finish(b);
}

Buf plate() {
    Buf b = noise(
        0.3, 31, [](double) { return 1800.0; }, 0.6, [](double t) { return expDecay(t, 0.08); });
    mix(b, thud(140, 0.12), 0, 0.6);
    pieces(b, 32, 14, 0.05, 0.8, 1800, 3800, 0.6);
    return finish(b);
}

Buf apple() {
    Buf b = thud(130, 0.22);
    Rng rng(41);
    // Eight tiny crackles spread over the first tenth of a second roughen the impact; each has its
    // own noise seed so that they are not copies of one another.
    for (int i = 0; i < 8; ++i)
        mix(b,
            noise(
                0.015, 42 + i, [](double) { return 2500.0; }, 0.5, [](double t) { return expDecay(t, 0.004); }),
            0.01 + 0.09 * rng.uniform(), 0.5);
    mix(b, thud(170, 0.12), 0.3, 0.35);
    mix(b, thud(170, 0.1), 0.45, 0.2);
    return finish(b);
}

Buf bananaPeel() {
    // The noise sweeps up from 400 to 1400 while its envelope runs. The tone mixed in at 0.15 s
    // goes the other way, 1400 down to 350 Hz; the power makes that an even glide in octaves,
    // passing 700 Hz halfway.
    Buf b = noise(
        0.28, 51, [](double t) { return 400 + 1000 * t / 0.28; }, 2.0,
        [](double t) { return envelope(t, 0.02, 0.28, 0.1); });
    mix(b,
        tone(
            0.45, [](double t) { return 1400 * std::pow(0.25, t / 0.45); }, 0,
            [](double t) { return envelope(t, 0.03, 0.45, 0.1) * 0.6; }),
        0.15);
    return finish(b);
}

Buf cleaver() {
    Buf b = thud(180, 0.14);
    mix(b, click(61), 0, 0.6);
    mix(b, strike({920, 2310, 3720, 5050}, 0.35, 1.0, 0.6), 0.005, 0.5);
    return finish(b);
}

Buf pan() {
    // Rendered once and mixed three times, so the rebounds ring at the same pitches as the first
    // hit, only later and softer.
    const Buf clang = strike({310, 780, 1330, 2010, 2900, 3900}, 0.5, 1.4, 0.5);
    Buf b = click(71);
    mix(b, clang, 0);
    mix(b, clang, 0.35, 0.4);
    mix(b, clang, 0.55, 0.2);
    return finish(b);
}

Buf radish() {
    // Each bounce is shorter, higher and quieter than the one before, and the gaps shrink from
    // 0.18 to 0.12 to 0.08 s. Change the times together to keep the bounce believable.
    Buf b = thud(160, 0.15);
    mix(b, thud(200, 0.1), 0.18, 0.5);
    mix(b, thud(220, 0.08), 0.3, 0.3);
    mix(b, thud(240, 0.06), 0.38, 0.15);
    return finish(b);
}

Buf teapot() {
    Buf b = noise(
        0.3, 91, [](double) { return 1500.0; }, 0.6, [](double t) { return expDecay(t, 0.07); });
    pieces(b, 92, 10, 0.03, 0.6, 1200, 2600, 0.6);
    const Buf lid = strike({1650, 2700, 4100}, 0.12, 0.25, 0.8);
    // The lid rattles to rest: the hits come closer together while the gain falls by 0.7 each
    // time, 0.6, 0.42, 0.29, 0.21 and 0.14.
    double gain = 0.6;
    for (double at : {0.1, 0.22, 0.3, 0.36, 0.4}) {
        mix(b, lid, at, gain);
        gain *= 0.7;
    }
    return finish(b);
}

Buf horn() {
    // The pitch sags from 430 to about 416 Hz, with a 30 Hz flutter of 6 Hz either way on top.
    Buf b = tone(
        0.42, [](double t) { return 430 * (1 - 0.08 * t) + 6 * std::sin(2 * kPi * 30 * t); }, 2,
        [](double t) { return envelope(t, 0.01, 0.42, 0.12); });
    // Filtered before the noise burst is added, so the filter shapes the tone alone.
    lowpass(b, 2200);
    mix(b,
        noise(
            0.1, 81, [](double) { return 1200.0; }, 1.0, [](double t) { return expDecay(t, 0.03); }),
        0, 0.3);
    return finish(b);
}

// The water's steady part covers the loop region of samples 24256 to 37486 (1.10 s to 1.70 s).
Buf sprays() {
    const double len = 2.6;
    // Loudness of the water over time, shared by both noise layers and the droplets. The plateau
    // of 1.0 runs from 1.05 to 1.75 s, 0.05 s beyond the loop region at either end; moving these
    // limits inside the region would make the level pump on each repeat.
    auto level = [](double t) {
        if (t < 0.3)
            return 0.0;
        if (t < 1.05)
            return (t - 0.3) / 0.75;
        if (t < 1.75)
            return 1.0;
        return std::exp(-(t - 1.75) / 0.2);
    };
    Buf b = noise(
        len, 101, [](double t) { return 1300 + 300 * std::sin(2 * kPi * 0.7 * t); }, 0.6, level);
    mix(b,
        noise(
            len, 102, [](double) { return 320.0; }, 0.7, level),
        0, 0.5);
    // This chirp lasts 0.28 s and so ends just before the water sets in at 0.3 s.
    mix(b,
        tone(
            0.28, [](double t) { return 1900 + 1400 * t + 60 * std::sin(2 * kPi * 12 * t); }, 3,
            [](double t) { return envelope(t, 0.02, 0.28, 0.08) * 0.5; }),
        0);
    Rng rng(103);
    // Droplets whose pitch rises by 40 percent in 0.02 s. Their gain follows level(at), so they
    // swell and fade with the water; at 2.4 s about 4 percent of it is left.
    for (int i = 0; i < 40; ++i) {
        const double at = 0.4 + 2.0 * rng.uniform();
        const double f = 700 + 900 * rng.uniform();
        mix(b,
            tone(
                0.02, [f](double t) { return f * (1 + 20 * t); }, 0,
                [](double t) { return envelope(t, 0.002, 0.02, 0.015); }),
            at, 0.12 * level(at));
    }
    return finish(b, 0.7);
}

// The motor hums at a pitch that fits a whole number of cycles into the loop region (samples 12943 to
// 82548), so the loop joins without a click.
Buf blender() {
    const double loopStart = 12943.0 / kRate, loopEnd = 82548.0 / kRate;
    const double loopLen = loopEnd - loopStart;
    // The region is 69605 samples, about 3.157 s, so 347 cycles give a hum near 109.9 Hz and 19
    // cycles a wobble near 6 Hz. Both counts must stay whole numbers; retune by changing the
    // count, not the frequency.
    const double fRun = 347 / loopLen;
    const double chop = 19 / loopLen;
    const double len = 4.4;
    Buf b(samplesFor(len));
    // The phase is accumulated, since the pitch changes during run-up and run-down and computing
    // it as f times t would make it jump. It never goes negative, which lets -1 mean that the loop
    // has not been reached yet.
    double phase = 0, phaseAtLoop = -1;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = double(i) / kRate;
        double f = fRun, amp = 1;
        if (t < loopStart) {
            // Smooth run-up: u goes from 0 to 1 and the cubic has zero slope at both ends, so the
            // pitch leaves 20 Hz and reaches fRun without a kink. At u = 0.5 it is halfway, about
            // 65 Hz.
            const double u = t / loopStart;
            f = 20 + (fRun - 20) * u * u * (3 - 2 * u);
            amp = u;
        } else if (t > loopEnd) {
            f = fRun * std::exp(-(t - loopEnd) / 0.35);
            amp = std::exp(-(t - loopEnd) / 0.3);
        }
        // Inside the loop the phase is computed from its value at loop entry, which avoids the
        // rounding drift of adding f / kRate thousands of times. After the loop, accumulation
        // carries on from the last value, so the run-down starts without a jump.
        if (t >= loopStart && t <= loopEnd) {
            if (phaseAtLoop < 0)
                phaseAtLoop = phase;
            phase = phaseAtLoop + fRun * (t - loopStart); // whole cycles from loop start to loop end
        } else {
            phase += f / kRate;
        }
        double v = 0;
        for (int h = 1; h <= 14; ++h)
            v += std::sin(2 * kPi * phase * h) / h;
        // The wobble is at 1 at both ends of the loop, as its 19 cycles start and end on a zero of
        // the sine, so it joins the steady parts outside without a step.
        const double wobble =
            t >= loopStart && t <= loopEnd ? 1 + 0.15 * std::sin(2 * kPi * chop * (t - loopStart)) : 1;
        b[i] = float(v * amp * wobble * 0.6);
    }
    mix(b,
        noise(
            len, 111, [](double) { return 2400.0; }, 0.8,
            [&](double t) {
                if (t < loopStart)
                    return t / loopStart;
                return t > loopEnd ? std::exp(-(t - loopEnd) / 0.3) : 1.0;
            }),
        0, 0.8);
    lowpass(b, 5000);
    return finish(b, 0.7);
}

Buf cloth() {
    // Pitch and loudness both follow half a sine: the noise rises from 500 to 2700 at 0.25 s and
    // returns, and the squared sine makes it start and end at silence.
    Buf b = noise(
        0.5, 121, [](double t) { return 500 + 2200 * std::sin(kPi * t / 0.5); }, 1.2,
        [](double t) { return std::pow(std::sin(kPi * t / 0.5), 2); });
    mix(b,
        noise(
            0.06, 122, [](double) { return 300.0; }, 0.8, [](double t) { return expDecay(t, 0.02); }),
        0.05, 0.5);
    return finish(b, 0.7);
}

Buf guitar(double root, double seconds, std::uint32_t seed) {
    Buf b;
    // Root, fifth and octave: a root of 82.41 Hz adds 123.6 and 164.8 Hz. The strings enter 8 ms
    // apart like a strum, and seed * 7 + k keeps their seeds distinct between neighbouring strums.
    const double strings[] = {root, root * 1.5, root * 2};
    for (int k = 0; k < 3; ++k)
        mix(b, pluck(strings[k], seconds, seed * 7 + k, seconds > 1.5 ? 0.998 : 0.996), 0.008 * k, 0.5);
    // The strings are overdriven as one mix so that they distort against each other; the low-pass
    // then trims the harsh overtones this creates.
    overdrive(b, 3.5);
    lowpass(b, 3200);
    highpass(b, 70);
    // Taken after mixing, because the stagger can make the buffer longer than seconds. The
    // envelope comes after the overdrive, which would otherwise flatten the fade.
    const std::size_t n = b.size();
    for (std::size_t i = 0; i < n; ++i)
        b[i] *= float(envelope(double(i) / kRate, 0.001, double(n) / kRate, 0.12));
    return finish(b, 0.8);
}

// The lambdas only describe the sounds. Designated initialisers have to follow the order in which
// Syllable declares its fields, and fields left out take its defaults.
std::vector<SoundSpec> makeCatalogue() {
    std::vector<SoundSpec> s;
    auto add = [&s](std::string name, std::function<Buf()> make) { s.push_back({std::move(name), std::move(make)}); };
    using V = Vowel;
    using O = Onset;
    add("corvo_laughter", [] {
        std::vector<Syllable> syl;
        // Five short syllables 0.17 s apart, each 30 Hz lower than the last, 950 down to 830 Hz.
        // The fifth ends at 0.81 s, before the long closing one at 0.9 s.
        for (int k = 0; k < 5; ++k)
            syl.push_back({.start = k * 0.17,
                           .duration = 0.13,
                           .f0Start = 950.0 - 30 * k,
                           .f0End = 880.0 - 30 * k,
                           .onset = O::H});
        syl.push_back(
            {.start = 0.9, .duration = 0.5, .f0Start = 900, .f0End = 650, .to = V::O, .onset = O::H, .vibrato = 0.6});
        return parrot(syl, 1);
    });
    add("horn", horn);
    add("corvo_poke_end", [] {
        return parrot({{.duration = 0.28, .f0Start = 650, .f0End = 980, .from = V::E, .to = V::E, .onset = O::H},
                       {.start = 0.36, .duration = 0.35, .f0Start = 820, .f0End = 560, .to = V::O, .onset = O::H}},
                      2);
    });
    add("corvo_poke_end2", [] {
        Buf b = voice({{.duration = 0.45, .f0Start = 900, .f0End = 700, .to = V::U, .vibrato = 0.4}}, kParrot, 3);
        mix(b, click(4), 0, 0.3);
        return finish(b);
    });
    add("corvo_poke_body", [] {
        return parrot(
            {{.duration = 0.28, .f0Start = 600, .f0End = 420, .from = V::U, .to = V::O, .onset = O::W},
             {.start = 0.3, .duration = 0.12, .f0Start = 1200, .f0End = 1500, .from = V::I, .to = V::I, .amp = 0.6}},
            5);
    });
    add("swipe01", [] {
        return finish(voice({{.duration = 0.7,
                              .f0Start = 560,
                              .f0End = 620,
                              .from = V::U,
                              .to = V::U,
                              .onset = O::M,
                              .amp = 0.8,
                              .vibrato = 0.3}},
                            kParrot, 6),
                      0.6);
    });
    add("swipe02", [] {
        return finish(voice({{.duration = 0.5, .f0Start = 620, .f0End = 540, .from = V::U, .to = V::O, .onset = O::M},
                             {.start = 0.55,
                              .duration = 0.35,
                              .f0Start = 600,
                              .f0End = 660,
                              .from = V::O,
                              .to = V::U,
                              .onset = O::W}},
                            kParrot, 7),
                      0.6);
    });
    add("swipe03", [] {
        return finish(voice({{.duration = 0.35, .f0Start = 700, .f0End = 820, .from = V::O, .to = V::U, .onset = O::W},
                             {.start = 0.4, .duration = 0.45, .f0Start = 760, .f0End = 600, .onset = O::N}},
                            kParrot, 8),
                      0.6);
    });
    add("corvo_sprays", sprays);
    add("corvo_blender", [] {
        Buf b = click(9);
        mix(b,
            voice({{.duration = 0.5, .f0Start = 700, .f0End = 1300, .from = V::I, .to = V::I, .onset = O::W}}, kParrot,
                  10),
            0.08);
        return finish(b);
    });
    add("corvo_blender_off", [] {
        Buf b = click(11);
        mix(b, voice({{.duration = 0.45, .f0Start = 900, .f0End = 550, .from = V::O, .to = V::U}}, kParrot, 12), 0.08);
        return finish(b);
    });
    add("blender", blender);
    add("corvo_cloth", cloth);
    add("corvo_giggling3", [] {
        std::vector<Syllable> syl;
        for (int k = 0; k < 5; ++k)
            syl.push_back({.start = k * 0.16,
                           .duration = 0.12,
                           .f0Start = 1050.0 - 60 * k,
                           .f0End = 950.0 - 60 * k,
                           .from = V::I,
                           .to = V::E,
                           .onset = O::H,
                           .amp = 1 - 0.08 * k});
        return parrot(syl, 13);
    });
    add("tomato_hit", [] {
        // splat() is already finished, but the voice added at gain 1.2 raises the sum, so the mix
        // is levelled again.
        Buf b = splat(14);
        mix(b,
            voice({{.duration = 0.35, .f0Start = 620, .f0End = 420, .from = V::U, .to = V::A, .onset = O::H}}, kParrot,
                  15),
            0.12, 1.2);
        return finish(b);
    });
    add("nja_nja_nja_nja_njaaa_final", [] {
        std::vector<Syllable> syl;
        for (int k = 0; k < 4; ++k)
            syl.push_back({.start = k * 0.24,
                           .duration = 0.18,
                           .f0Start = k % 2 ? 760.0 : 880.0,
                           .f0End = k % 2 ? 700.0 : 820.0,
                           .from = V::I,
                           .to = V::A,
                           .onset = O::N,
                           .amp = 0.9});
        syl.push_back({.start = 0.98,
                       .duration = 0.75,
                       .f0Start = 900,
                       .f0End = 620,
                       .from = V::I,
                       .to = V::A,
                       .onset = O::N,
                       .vibrato = 0.5});
        return parrot(syl, 16);
    });
    add("qoz_leaves", [] {
        // The second syllable starts at 0.33 s, 0.02 s before the first ends, so the growl runs on
        // without a gap. The four soft bursts follow from 0.8 s, every 0.2 s.
        Buf b = voice(
            {{.duration = 0.35, .f0Start = 300, .f0End = 360, .from = V::U, .to = V::A, .onset = O::M, .growl = 0.6},
             {.start = 0.33, .duration = 0.4, .f0Start = 360, .f0End = 250, .from = V::A, .to = V::U, .growl = 0.8}},
            kCat, 17);
        for (int k = 0; k < 4; ++k)
            mix(b,
                noise(
                    0.05, 18 + k, [](double) { return 400.0; }, 0.7, [](double t) { return expDecay(t, 0.012); }),
                0.8 + 0.2 * k, 0.4);
        return finish(b);
    });
    add("QozNoNo", [] {
        return finish(voice({{.duration = 0.28, .f0Start = 430, .f0End = 520, .from = V::O, .to = V::O, .onset = O::N},
                             {.start = 0.36,
                              .duration = 0.42,
                              .f0Start = 520,
                              .f0End = 360,
                              .from = V::O,
                              .to = V::U,
                              .onset = O::N,
                              .vibrato = 0.3}},
                            kCat, 19));
    });
    // The riff's twelve strums: low "l", high "h" and the final ringing "e".
    const double roots[12] = {82.41, 82.41, 98.0, 220.0, 261.63, 246.94, 82.41, 110.0, 98.0, 82.41, 293.66, 82.41};
    for (int i = 0; i < 12; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "guitar%02d", i + 1);
        const double root = roots[i];
        const double len = i == 11 ? 2.0 : 0.9;
        // Captured by value, because the recipe runs long after these loop variables are gone.
        // Only the last strum gets 2.0 s, which also selects the 0.998 pluck setting in guitar().
        add(name, [root, len, i] { return guitar(root, len, std::uint32_t(200 + i)); });
    }
    add("spoon", spoon);
    add("glass_breake", glass);
    add("break_plate", plate);
    add("apple", apple);
    add("bananaPeel", bananaPeel);
    add("cleaver", cleaver);
    add("pan", pan);
    add("raddish", radish);
    add("teapot", teapot);
    for (int i = 1; i <= 4; ++i)
        add("tomato_splat0" + std::to_string(i), [i] { return splat(std::uint32_t(300 + i)); });
    add("corvoFoot", [] { return foot(0); });
    add("corvoFoot3", [] { return foot(1); });
    add("corvoFoot4", [] { return foot(2); });
    add("corvoFoot5", [] { return foot(3); });
    add("pop4", [] {
        Buf b = tone(
            0.08, [](double t) { return 700 * std::exp(-t / 0.02) + 110; }, 0,
            [](double t) { return expDecay(t, 0.025); });
        mix(b, click(20), 0, 0.3);
        return finish(b);
    });
    return s;
}

} // namespace

// The table is built on the first call and lives until the program ends, so callers may keep the
// reference. The sounds themselves are not cached: each call of make synthesises again.
const std::vector<SoundSpec>& soundCatalogue() {
    static const std::vector<SoundSpec> s_catalogue = makeCatalogue();
    return s_catalogue;
}

} // namespace assets

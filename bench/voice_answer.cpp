// voice_answer --in FILE --out FILE [--repeat N] [--reference]
//
// Runs a speech recording through the voice processor as the recorder would: the file (any rate,
// any channels) is read at 22050 Hz mono and handed over in 0.1 s buffers of 2206 frames, after
// two buffers of room silence (the first buffer only measures the room) and followed by quiet
// buffers until the processor hears the end of speech; then finishUtterance() builds the answer
// and readOutput() takes it out in the player's 1024-frame buffers. The answer is written as a
// WAV file. Reports the time the processor took per second of input, best of N runs (the file is
// read and written outside the timing). With --reference it also times, in the same process and on
// the same samples, the plain pitch and rate change that `soundstretch in.wav out.wav -pitch=3.6
// -rate=25` does, at the app's SoundTouch settings (in soundstretch's 6720-frame blocks), so the two
// compare the processor's own work around the same SoundTouch, without the programs' start-up.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Engine/Audio/AppAudioFormat.h"
#include "Classes/Engine/Audio/SoundProcessing.h"
#include "Platform/Audio/AudioFile.h"
#include "Platform/Audio/WavFile.h"

#include <soundtouch/SoundTouch.h>

namespace {

constexpr int kRate = 22050;
constexpr int kInputFrames = 2206;
constexpr int kOutputFrames = 1024;

struct Run {
    double seconds = 0;
    std::vector<std::int16_t> answer;
    int buffers = 0;
};

Run runOnce(const std::vector<std::int16_t>& speech) {
    // Room for the whole take (the recorder's 15 s, or more for a longer file).
    const int capacity = std::max(15 * kRate, int(speech.size() * 11 / 10) + kRate);
    auto processor = std::make_unique<SoundProcessing>(capacity, 2048);
    processor->setRandomSeed(1);
    std::vector<std::int16_t> input(std::size_t(2 * kInputFrames), 0);
    input.insert(input.end(), speech.begin(), speech.end());
    input.resize(input.size() + std::size_t(40 * kInputFrames), 0); // quiet until the end is heard

    Run run;
    // Written before the timing starts, so first-touch page faults are not counted as processing.
    run.answer.assign(std::size_t(capacity) * 4, 1);
    std::size_t produced = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (std::size_t pos = 0; pos + kInputFrames <= input.size() && !processor->utteranceFinished();
         pos += kInputFrames, ++run.buffers)
        processor->processInput(input.data() + pos, kInputFrames);
    processor->finishUtterance();
    // The player's 1024-frame buffers.
    for (;;) {
        const int n = processor->readOutput(run.answer.data() + produced, std::int64_t(produced), kOutputFrames);
        if (n <= 0)
            break;
        produced += std::size_t(n);
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    run.answer.resize(produced);
    return run;
}

// The plain pitch and rate change that `soundstretch in.wav out.wav -pitch=3.6 -rate=25` does, at the
// app's own SoundTouch settings (no anti-alias filter, 40 ms sequences, 15 ms seek window, 8 ms overlap:
// the same SoundTouch the processor makes), in soundstretch's 6720-frame blocks, then a flush.
double referenceOnce(const std::vector<std::int16_t>& speech, std::size_t& produced) {
    const auto t0 = std::chrono::steady_clock::now();
    const auto made = SoundProcessing::createVoiceSoundTouch(0.0f, 3.6f, 25.0f);
    soundtouch::SoundTouch& st = *made;
    constexpr std::size_t kBlock = 6720;
    std::vector<float> in(kBlock), out(kBlock);
    produced = 0;
    const auto drain = [&] {
        for (unsigned n; (n = st.receiveSamples(out.data(), unsigned(kBlock))) != 0;)
            produced += n;
    };
    for (std::size_t pos = 0; pos < speech.size(); pos += kBlock) {
        const std::size_t n = std::min(kBlock, speech.size() - pos);
        for (std::size_t i = 0; i < n; ++i)
            in[i] = float(speech[pos + i]) / 32768.0f;
        st.putSamples(in.data(), unsigned(n));
        drain();
    }
    st.flush();
    drain();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int usage() {
    std::fprintf(stderr, "usage: voice_answer --in FILE --out FILE [--repeat N] [--reference]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string in, out;
    int repeat = 5;
    bool reference = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--in" && i + 1 < argc)
            in = argv[++i];
        else if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (a == "--reference")
            reference = true;
        else if (a == "--repeat" && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else
            return usage();
    }
    if (in.empty() || out.empty())
        return usage();

    setAppSampleRate(kRate);
    std::vector<std::int16_t> speech;
    int rate = 0, channels = 0;
    const pf::AudioStatus status = pf::decodeAudioFile(in, kRate, 1, speech, rate, channels);
    if (status != pf::kAudioNoError) {
        std::fprintf(stderr, "cannot read %s (%s)\n", in.c_str(), pf::describeAudioStatus(status).c_str());
        return 1;
    }
    const double fileSeconds = double(speech.size()) / kRate;

    // With the reference, the two alternate, so a busy machine slows both alike.
    Run best;
    best.seconds = 1e30;
    double total = 0;
    double bestRef = 1e30;
    for (int i = 0; i < repeat; ++i) {
        Run r = runOnce(speech);
        total += r.seconds;
        if (r.seconds < best.seconds)
            best = std::move(r);
        if (reference) {
            std::size_t produced = 0;
            bestRef = std::min(bestRef, referenceOnce(speech, produced));
        }
    }

    pf::WavWriter writer;
    if (!writer.open(out, kRate, 1, true) || !writer.write(best.answer.data(), best.answer.size()) ||
        !writer.finish()) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    // The take ends where the processor hears the end of speech: only what it was handed counts.
    const double inputSeconds = double(best.buffers) * kInputFrames / kRate;
    std::printf("input: %.2f s file, %.2f s handed over (%d buffers of %d frames)\n", fileSeconds, inputSeconds,
                best.buffers, kInputFrames);
    std::printf("answer: %.2f s written to %s\n", double(best.answer.size()) / kRate, out.c_str());
    std::printf("voice processor: best %.3f ms, mean %.3f ms over %d runs\n", best.seconds * 1e3, total / repeat * 1e3,
                repeat);
    std::printf("time per second of audio: %.3f ms\n", inputSeconds > 0 ? best.seconds * 1e3 / inputSeconds : 0.0);
    if (reference) {
        std::printf("reference (soundstretch's pitch and rate change at the app's settings): best %.3f ms for %.2f s, "
                    "%.3f ms per second "
                    "of audio\n",
                    bestRef * 1e3, fileSeconds, bestRef * 1e3 / fileSeconds);
        std::printf("ratio voice processor / reference: %.2f\n",
                    (best.seconds / inputSeconds) / (bestRef / fileSeconds));
    }
    return 0;
}

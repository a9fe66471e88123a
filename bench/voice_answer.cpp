// voice_answer --in FILE --out FILE [--repeat N] [--reference]
//
// Runs a speech recording through the voice processor as the recorder does: one processor at the
// recorder's settings (15 s of room, 2048-frame drains), reset before every take, is handed the file
// (any rate, any channels, read at 22050 Hz mono) in 0.1 s buffers of 2206 frames, after two buffers
// of room silence (the first only measures the room) and followed by quiet buffers until it hears
// the end of speech; then finishUtterance() builds the answer and readOutput() takes it out in the
// player's 1024-frame buffers. Every take starts with no remembered phrase, so all build the same
// answer, which is written as a WAV file. The file is read and written outside the timing.
//
// The first take is reported on its own: it is the one that first touches the processor's sample
// buffers (their pages are committed as an answer fills them), as the first answer after a launch
// does. The best of the N takes after it is the processor's steady cost.
//
// With --reference it also times, in the same process, the plain pitch and rate change that
// `soundstretch in.wav out.wav -pitch=3.6 -rate=25` does, at the app's SoundTouch settings, in
// soundstretch's 6720-frame blocks, then a flush, on exactly the samples the processor handed its own
// SoundTouch in the take (from the start of speech, with its pre-roll, to where it heard the end). Its
// SoundTouch is made once outside the timing and cleared before each run, as the processor's is. The
// ratio compares the two times on those same samples; the per-second figures divide by the file's
// length.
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
#include "Platform/Core/NumberText.h"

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

// One take, as the recorder's beginRecording() starts it. `input` is the whole stream the recorder
// would hand over, `answer` room the player's buffers are written to (touched before the timing).
double runOnce(SoundProcessing& processor, const std::vector<std::int16_t>& input, Run& run) {
    processor.reset(true);
    processor.setPhraseCount(0);
    processor.setRandomSeed(1);
    std::size_t produced = 0;
    run.buffers = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (std::size_t pos = 0; pos + kInputFrames <= input.size() && !processor.utteranceFinished();
         pos += kInputFrames, ++run.buffers)
        processor.processInput(input.data() + pos, kInputFrames);
    processor.finishUtterance();
    // The player's 1024-frame buffers.
    for (;;) {
        const int n = processor.readOutput(run.answer.data() + produced, std::int64_t(produced), kOutputFrames);
        if (n <= 0)
            break;
        produced += std::size_t(n);
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    run.answer.resize(produced);
    return run.seconds;
}

// The plain pitch and rate change that `soundstretch in.wav out.wav -pitch=3.6 -rate=25` does, at the
// app's own SoundTouch settings, in soundstretch's 6720-frame blocks, then a flush.
double referenceOnce(soundtouch::SoundTouch& st, const std::vector<std::int16_t>& speech, std::size_t& produced) {
    constexpr std::size_t kBlock = 6720;
    std::vector<float> in(kBlock), out(kBlock);
    st.clear();
    produced = 0;
    const auto t0 = std::chrono::steady_clock::now();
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

// Asked for, the usage goes to standard output and succeeds; given for a bad command line, to errors.
int usage(bool asked = false) {
    std::fprintf(asked ? stdout : stderr,
                 "usage: voice_answer --in FILE --out FILE [--repeat N] [--reference] [--help]\n");
    return asked ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string in, out;
    int repeat = 5;
    bool reference = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help")
            return usage(true);
        if (a == "--in" && i + 1 < argc)
            in = argv[++i];
        else if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else if (a == "--reference")
            reference = true;
        else if (a == "--repeat" && i + 1 < argc)
            repeat = std::max(1, pf::integerFromText<int>(argv[++i]).value_or(1));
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

    std::vector<std::int16_t> input(std::size_t(2 * kInputFrames), 0);
    input.insert(input.end(), speech.begin(), speech.end());
    input.resize(input.size() + std::size_t(40 * kInputFrames), 0); // quiet until the end is heard

    // The recorder's processor; room for a longer file than its 15 s if need be.
    const int capacity = std::max(15 * kRate, int(speech.size() * 11 / 10) + kRate);
    SoundProcessing processor(capacity, 2048);
    Run first;
    first.answer.assign(std::size_t(capacity) * 4, 1);
    runOnce(processor, input, first);
    // What the processor handed its SoundTouch in the take.
    const std::vector<std::int16_t> fed(processor.rawSamples(), processor.rawSamples() + processor.rawCount());

    const auto referenceTouch = SoundProcessing::createVoiceSoundTouch(0.0f, 3.6f, 25.0f);
    std::size_t produced = 0;
    if (reference)
        referenceOnce(*referenceTouch, fed, produced); // its buffers grow to size once, as the processor's did

    // With the reference, the two alternate, so a busy machine slows both alike.
    Run run;
    run.answer.assign(first.answer.size(), 1);
    double best = 1e30, total = 0, bestRef = 1e30;
    for (int i = 0; i < repeat; ++i) {
        run.answer.resize(first.answer.size());
        const double t = runOnce(processor, input, run);
        total += t;
        best = std::min(best, t);
        if (run.answer != first.answer) {
            std::fprintf(stderr, "take %d built another answer than the first\n", i + 2);
            return 1;
        }
        if (reference)
            bestRef = std::min(bestRef, referenceOnce(*referenceTouch, fed, produced));
    }

    pf::WavWriter writer;
    if (!writer.open(out, kRate, 1, true) || !writer.write(first.answer.data(), first.answer.size()) ||
        !writer.finish()) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    const double handedSeconds = double(first.buffers) * kInputFrames / kRate;
    const double fedSeconds = double(fed.size()) / kRate;
    std::printf("input: %.2f s file, %.2f s handed over (%d buffers of %d frames), %.2f s of it to SoundTouch\n",
                fileSeconds, handedSeconds, first.buffers, kInputFrames, fedSeconds);
    std::printf("answer: %.2f s written to %s\n", double(first.answer.size()) / kRate, out.c_str());
    std::printf("first take: %.3f ms, %.3f ms per second of the file\n", first.seconds * 1e3,
                first.seconds * 1e3 / fileSeconds);
    std::printf("voice processor: best %.3f ms, mean %.3f ms over %d takes after the first\n", best * 1e3,
                total / repeat * 1e3, repeat);
    std::printf("time per second of the file: %.3f ms\n", best * 1e3 / fileSeconds);
    if (reference) {
        std::printf("reference (soundstretch's pitch and rate change at the app's settings) on the same %.2f s: best "
                    "%.3f ms, %.3f ms per second of the file\n",
                    fedSeconds, bestRef * 1e3, bestRef * 1e3 / fileSeconds);
        std::printf("ratio voice processor / reference: %.2f (first take %.2f)\n", best / bestRef,
                    first.seconds / bestRef);
    }
    return 0;
}

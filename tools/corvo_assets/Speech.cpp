// The spoken sample for headless runs: espeak-ng when available, else a synthesised voice.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Output.h"
#include "Sounds.h"

// Writes the spoken test sample as a 16-bit WAV. makeSpeechSample() first has espeak() run the
// external program into a temporary WAV, which readPcmWav() turns into mono floats at kRate. An
// empty buffer is the one failure signal along that path, and it switches to synthesisedPhrase().
// Either result is then padded, levelled and written the same way.
extern char** environ;

namespace assets {

using namespace synth;

namespace {

// One breath, without a sentence break: a pause inside it would end the parrot's take early and he
// would answer only its first words.
constexpr const char* kPhrase = "Hello Corvo how are you today";

// Assembled byte by byte, so alignment and host byte order do not matter: 22 56 00 00 in hex gives
// 22050. The top byte is widened first, since shifting it as an int could reach the sign bit. The
// caller ensures four readable bytes.
std::uint32_t le32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t le16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | (p[1] << 8));
}

// 16-bit PCM WAV to mono floats at the synthesiser's rate; empty when the file is not such a WAV.
Buf readPcmWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A file that
    // cannot be opened gives no bytes and fails the size check below.
    const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 12 || std::memcmp(data.data(), "RIFF", 4) != 0 || std::memcmp(data.data() + 8, "WAVE", 4) != 0)
        return {};
    int channels = 0, rate = 0, bits = 0;
    std::size_t pos = 12;
    while (pos + 8 <= data.size()) {
        // The declared size only serves to step to the next chunk; reads are bounded by available,
        // which is cut to what the file holds. A data chunk at 36 in a file of 44044 bytes has at
        // most 44000.
        const std::uint32_t size = le32(data.data() + pos + 4);
        const std::uint8_t* body = data.data() + pos + 8;
        // espeak-ng writing to a file may leave the sizes at their streaming placeholder.
        const std::size_t available = std::min<std::size_t>(size, data.size() - pos - 8);
        if (std::memcmp(data.data() + pos, "fmt ", 4) == 0 && available >= 16) {
            if (le16(body) != 1)
                return {};
            channels = le16(body + 2);
            rate = int(le32(body + 4));
            bits = le16(body + 14);
        } else if (std::memcmp(data.data() + pos, "data", 4) == 0) {
            // channels and bits are still 0 if no fmt chunk came first, so such a file is rejected
            // here too.
            if (bits != 16 || channels < 1 || rate < 8000)
                return {};
            // Rounds down, dropping a partial last frame: 1001 bytes of stereo make 250 frames.
            const std::size_t frames = available / (2 * std::size_t(channels));
            Buf mono(frames);
            for (std::size_t i = 0; i < frames; ++i) {
                double sum = 0;
                for (int c = 0; c < channels; ++c)
                    sum += std::int16_t(le16(body + (i * channels + c) * 2));
                mono[i] = float(sum / channels / 32768.0);
            }
            if (rate == kRate)
                return mono;
            // Linear interpolation to kRate. The index clamps matter at the end: 1000 frames at
            // 8000 Hz become 2756 samples, the last reading at 999.55, whose right neighbour would
            // be frame 1000. With no frames, out is empty and the loop is skipped.
            Buf out(std::size_t(double(frames) * kRate / rate));
            for (std::size_t i = 0; i < out.size(); ++i) {
                const double x = double(i) * rate / kRate;
                const std::size_t j = std::size_t(x);
                const double f = x - double(j);
                const float a = mono[std::min(j, frames - 1)], b = mono[std::min(j + 1, frames - 1)];
                out[i] = float(a + (b - a) * f);
            }
            return out;
        }
        // Chunks are padded to even length, so one of 5 bytes takes 8 + 5 + 1.
        pos += 8 + size + (size & 1);
    }
    return {};
}

Buf espeak(const std::string& tmpWav) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // These strings own the text that argv points into, so they must outlive the spawn call. No
    // shell is involved, so a path with spaces stays one argument.
    std::string args[] = {"espeak-ng", "-v", "en-us", "-s", "140", "-p", "55", "-w", tmpWav, kPhrase};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "espeak-ng", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return {};
    int status = 0;
    // Some systems report a missing program only through the child's exit status, so a successful
    // spawn is not enough. Waiting also ensures the WAV is complete before it is read.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    Buf b = readPcmWav(tmpWav);
    std::error_code ec;
    std::filesystem::remove(tmpWav, ec);
    return b;
}

// "Hello Corvo how are you" in a plain male voice, in one breath as above.
Buf synthesisedPhrase() {
    using V = Vowel;
    using O = Onset;
    // Starts are absolute seconds, so lengthening a syllable means moving the later ones as well.
    return voice(
        {{.duration = 0.2, .f0Start = 140, .f0End = 165, .from = V::E, .to = V::E, .onset = O::H},
         {.start = 0.2, .duration = 0.3, .f0Start = 165, .f0End = 130, .from = V::O, .to = V::U},
         {.start = 0.62, .duration = 0.2, .f0Start = 150, .f0End = 145, .from = V::O, .to = V::Er, .onset = O::K},
         {.start = 0.82, .duration = 0.32, .f0Start = 145, .f0End = 110, .from = V::O, .to = V::U, .onset = O::W},
         {.start = 1.16, .duration = 0.22, .f0Start = 130, .f0End = 150, .from = V::A, .to = V::U, .onset = O::H},
         {.start = 1.38, .duration = 0.18, .f0Start = 150, .f0End = 140, .from = V::A, .to = V::A},
         {.start = 1.56, .duration = 0.35, .f0Start = 145, .f0End = 185, .from = V::I, .to = V::U, .onset = O::W}},
        1.0, 99);
}

} // namespace

bool makeSpeechSample(const std::string& wavPath) {
    Buf speech = espeak(wavPath + ".espeak.wav");
    const bool fromEspeak = !speech.empty();
    if (!fromEspeak)
        speech = synthesisedPhrase();
    // Silence around the phrase lets the listener hear its start and end.
    Buf out = silence(0.5);
    mix(out, speech, 0.5);
    // Runs after mix() has lengthened out, so the added second follows the phrase.
    out.resize(out.size() + samplesFor(1.0), 0.0f);
    normalize(out, 0.7);
    std::vector<std::int16_t> pcm(out.size());
    // The clamp comes before the conversion, because a value past full scale would not fit in 16
    // bits.
    for (std::size_t i = 0; i < out.size(); ++i)
        pcm[i] = std::int16_t(std::lround(std::clamp(out[i], -1.0f, 1.0f) * 32767));
    writeWav(wavPath, pcm, kRate);
    return fromEspeak;
}

} // namespace assets

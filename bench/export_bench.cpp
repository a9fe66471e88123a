// export_bench [--mp4 FILE] [--avi FILE] [--repeat N] [--no-reference]
//
// Exports a synthetic scene recording the way the sharing flow does (AnimRecording::
// writeFilesForVideoEncoding) and reports the time it took. The recording is as long as the app lets
// one be, fed tick by tick (768 x 1024 JPEG frames of a 60-frame animation cycle, no overlays, and a
// tone) and stopped at its limit: with the H.264 encoder (--mp4) 450 ticks, stopped at 45 s, give the
// 46 s timeline of 460 frames, written as H.264 + AAC at the tablet's 480 x 640; without it (--avi)
// the app stops at 20 s, so 200 ticks give a 21 s timeline of 210 frames, written as MJPEG + PCM at
// 270 x 360. The report names the frame count and length. The last run's file is copied to FILE.
//
// Unless --no-reference is given, the ffmpeg command line encodes the same timeline frames (read
// through links in timeline order) and the same WAV file with the same codecs and settings, in
// turns with the export so a busy machine slows both alike; both run at the export's thread
// priority (nice 8). The export runs inside this process, so ffmpeg's own start-up (starting the
// program and loading its libraries, measured on `ffmpeg -version`, which does nothing else) is taken
// off its time; reading the inputs and setting up the encoders stay in both. Reports the best of N
// runs of each.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "Classes/Engine/Audio/AppAudioFormat.h"
#include "Classes/Engine/Recording/AnimRecording.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NumberText.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Media/VideoWriter.h"
#include "ToolStartUp.h"

namespace {

constexpr int kRate = 22050;
constexpr int kDistinctFrames = 60; // one 6 s animation cycle
constexpr int kWidth = 768, kHeight = 1024;

using Clock = std::chrono::steady_clock;

double since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// CPU seconds (user + system) of this process or of its finished children.
double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

struct Timing {
    double wall = 1e30;
    double cpu = 0;
};

std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A drawn scene frame: a sky-to-floor gradient, a kitchen counter, a "parrot" body and head that
// move with the frame number, and some detail lines.
std::vector<std::string> makeFrames(const std::string& folder) {
    pf::createDirectories(folder);
    std::vector<std::string> paths;
    for (int f = 0; f < kDistinctFrames; ++f) {
        pf::Canvas c(kWidth, kHeight);
        for (int y = 0; y < kHeight; y += 8) {
            const double t = double(y) / kHeight;
            c.fillRect(pf::Rect(0, y, kWidth, 8), pf::Color{0.55 + 0.3 * t, 0.75 - 0.2 * t, 0.95 - 0.5 * t, 1});
        }
        c.fillRect(pf::Rect(0, 700, kWidth, 60), pf::Color{0.45, 0.3, 0.2, 1});
        for (int i = 0; i < 12; ++i)
            c.fillRect(pf::Rect(40 + i * 60, 760, 4, 264), pf::Color{0.3, 0.2, 0.1, 1});
        const double phase = 2 * M_PI * f / kDistinctFrames;
        const double bx = 384 + 60 * std::sin(phase), by = 480 + 20 * std::cos(2 * phase);
        c.fillEllipse(pf::Rect(bx - 120, by - 160, 240, 320), pf::Color{0.1, 0.6, 0.2, 1});
        c.fillEllipse(pf::Rect(bx - 70, by - 260, 140, 140), pf::Color{0.15, 0.7, 0.25, 1});
        c.fillEllipse(pf::Rect(bx - 20, by - 220, 30, 30), pf::Color{1, 1, 1, 1});
        c.fillEllipse(pf::Rect(bx + 40, by - 200 + 10 * std::sin(3 * phase), 60, 30), pf::Color{1, 0.7, 0.1, 1});
        for (int i = 0; i < 20; ++i)
            c.strokeRect(pf::Rect(20 + i * 37, 80 + (i * 53 + f * 7) % 500, 30, 30), pf::Color{0.9, 0.2, 0.2, 1}, 3);
        char name[32];
        std::snprintf(name, sizeof name, "f%03d.jpg", f);
        const std::string path = pf::joinPath(folder, name);
        if (!c.makeImage()->writeJpeg(path, 0.9)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            std::exit(1);
        }
        paths.push_back(path);
    }
    return paths;
}

// The 45 s recording on the virtual clock, as the animations and the player feed it.
std::shared_ptr<AnimRecording> makeRecording(const std::vector<std::string>& frames, bool encoder) {
    pf::VideoWriter::setAvailabilityForTests(encoder);
    AnimRecording::releaseSharedRecording();
    auto rec = AnimRecording::sharedRecording();
    rec->setRecordingTransform(1);
    rec->startRecording();
    std::vector<std::int16_t> tick(kRate / 10);
    const int ticks = AnimRecording::recordingMaxSeconds() * 10; // where the app stops the recording
    for (int i = 0; i < ticks; ++i) {
        rec->addImage(frames[std::size_t(i % kDistinctFrames)]);
        for (std::size_t s = 0; s < tick.size(); ++s)
            tick[s] = std::int16_t(6000 * std::sin(2 * M_PI * 330 * double(std::size_t(i) * tick.size() + s) / kRate));
        rec->addAudioNumOfFrames(tick.data(), int(tick.size()));
        pf::RunLoop::main().runFor(0.1);
    }
    rec->stopRecording();
    return rec;
}

Timing exportOnce(AnimRecording& rec) {
    rec.setIsVideoProcessed(false);
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    const auto t0 = Clock::now();
    rec.writeFilesForVideoEncoding(nullptr);
    const Timing seconds{since(t0), cpuSeconds(RUSAGE_SELF) - cpu0};
    if (rec.videoConvertStatus() != AnimRecording::kConvertFinished) {
        std::fprintf(stderr, "export failed: %s\n",
                     rec.videoConvertError() ? rec.videoConvertError()->description().c_str() : "?");
        std::exit(1);
    }
    return seconds;
}

Timing runFfmpeg(const std::string& command) {
    const double cpu0 = cpuSeconds(RUSAGE_CHILDREN);
    const auto t0 = Clock::now();
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "ffmpeg failed: %s\n", command.c_str());
        std::exit(1);
    }
    return {since(t0), cpuSeconds(RUSAGE_CHILDREN) - cpu0};
}

void keepBest(Timing& best, const Timing& t) {
    if (t.wall < best.wall)
        best = t;
}

void bench(const char* label, bool mp4, const std::string& out, const std::vector<std::string>& frames,
           const std::string& work, int repeat, bool reference) {
    auto rec = makeRecording(frames, mp4);
    const auto timeline = rec->imagePaths();
    const double videoSeconds = double(timeline.size()) / 10;

    // The same frames in timeline order, and the same sound, for the command line.
    const std::string links = pf::joinPath(work, std::string(label) + "-links");
    pf::removeAll(links);
    pf::createDirectories(links);
    for (std::size_t i = 0; i < timeline.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%04zu.jpg", i);
        std::filesystem::create_symlink(timeline[i]->baseImagePath(), pf::joinPath(links, name));
    }
    const std::string wav = pf::joinPath(work, std::string(label) + ".wav");
    rec->writeSoundToWAVFileMonoFormatDescription(wav, getRecordFormat());
    const std::string refOut = pf::joinPath(work, std::string("ffmpeg.") + (mp4 ? "mp4" : "avi"));
    const std::string input = "ffmpeg -y -v error -nostdin -framerate 10 -i " +
                              quote(pf::joinPath(links, "f%04d.jpg")) + " -i " + quote(wav) + " -map 0:v -map 1:a ";
    const std::string command =
        mp4 ? input +
                  "-vf scale=480:640 -c:v libx264 -profile:v baseline -level 3.0 -b:v 1024k -pix_fmt yuv420p "
                  "-r 10 -c:a aac -b:a 32k -ac 1 -movflags +faststart " +
                  quote(refOut)
            : input + "-vf scale=270:360 -c:v mjpeg -pix_fmt yuvj420p -r 10 -c:a pcm_s16le -ac 1 " + quote(refOut);

    Timing ours, theirs;
    exportOnce(*rec); // warms the page cache and the encoders' first use
    for (int r = 0; r < repeat; ++r) {
        keepBest(ours, exportOnce(*rec));
        if (reference)
            keepBest(theirs, runFfmpeg(command));
    }
    std::filesystem::copy_file(rec->videoRecordingPath(), out, std::filesystem::copy_options::overwrite_existing);

    std::printf("%s: %zu frames (%.1f s of video) at %.0f x %.0f\n", label, timeline.size(), videoSeconds,
                rec->videoFrameSize().width, rec->videoFrameSize().height);
    std::printf("  export        %7.3f s  (%5.1fx real time, %6.2f s CPU)\n", ours.wall, videoSeconds / ours.wall,
                ours.cpu);
    if (reference) {
        // The program's start-up comes off both its figures: our side runs in this process.
        const double startUp = corvo::bench::ffmpegStartUpSeconds();
        const double startUpCpu = corvo::bench::ffmpegStartUpCpuSeconds();
        const double work = std::max(theirs.wall - startUp, 1e-6);
        const double workCpu = std::max(theirs.cpu - startUpCpu, 1e-6);
        std::printf("  ffmpeg        %7.3f s  (%5.1fx real time, %6.2f s CPU; start-up %.3f s, %.3f s CPU taken off: "
                    "%.3f s, %.2f s CPU)\n"
                    "  export/ffmpeg %7.2f  (CPU %.2f)\n",
                    theirs.wall, videoSeconds / work, theirs.cpu, startUp, startUpCpu, work, workCpu, ours.wall / work,
                    ours.cpu / workCpu);
    }
    std::fflush(stdout);
}

// Asked for, the usage goes to standard output and succeeds; given for a bad command line, to errors.
int usage(bool asked = false) {
    std::fprintf(asked ? stdout : stderr,
                 "usage: export_bench [--mp4 FILE] [--avi FILE] [--repeat N] [--no-reference] [--help]\n");
    return asked ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string mp4, avi;
    int repeat = 3;
    bool reference = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help")
            return usage(true);
        if (a == "--mp4" && i + 1 < argc)
            mp4 = argv[++i];
        else if (a == "--avi" && i + 1 < argc)
            avi = argv[++i];
        else if (a == "--repeat" && i + 1 < argc)
            repeat = std::max(1, pf::integerFromText<int>(argv[++i]).value_or(1));
        else if (a == "--no-reference")
            reference = false;
        else
            return usage();
    }
    if (mp4.empty() && avi.empty())
        return usage();
    mp4 = mp4.empty() ? mp4 : std::filesystem::absolute(mp4).string();
    avi = avi.empty() ? avi : std::filesystem::absolute(avi).string();

    // The export runs at thread priority 0.1 (nice 8); ffmpeg, started from this thread, inherits it.
    setpriority(PRIO_PROCESS, 0, 8);
    const char* tmpdir = std::getenv("TMPDIR");
    std::string work = std::string(tmpdir && *tmpdir ? tmpdir : "/tmp") + "/export-bench-XXXXXX";
    if (!mkdtemp(work.data()))
        return 1;
    pf::Sandbox::setHome(pf::joinPath(work, "home"));
    pf::RunLoop::resetMainForTests();
    setAppSampleRate(kRate);
    const auto frames = makeFrames(pf::joinPath(work, "frames"));

    if (!mp4.empty()) {
        if (!pf::VideoWriter::isAvailable()) {
            std::fprintf(stderr, "no H.264/AAC encoder here\n");
            pf::removeAll(work);
            return 1;
        }
        bench("mp4", true, mp4, frames, work, repeat, reference);
    }
    if (!avi.empty())
        bench("avi", false, avi, frames, work, repeat, reference);
    pf::removeAll(work);
    return 0;
}

#include "app/HeadlessRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <utility>
#include <vector>

#include "Platform/Audio/AudioQueue.h"
#include "Platform/Audio/FileAudioBackend.h"
#include "Platform/Audio/WavFile.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Touch.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "support/LogCapture.h"
#include "support/SlowBuild.h"
#include "support/TestEnv.h"

namespace corvo {
namespace {

constexpr int kRate = 22050;
constexpr std::int16_t kTone = 1000;
const pf::Color kHeadlessRunBlue = pf::Color::rgb(0, 0, 255);
const pf::Color kHeadlessRunOrange = pf::Color::rgb(255, 128, 0);

// A square that records its touches and turns orange when a finger lifts from it.
class HeadlessRunSwatch : public pf::View {
public:
    using pf::View::View;
    struct Entry {
        pf::TouchPhase phase;
        pf::Point at;
        double time;
    };
    std::vector<Entry> entries;
    void touchesBegan(const pf::TouchSet& t, const pf::Event*) override { add(t); }
    void touchesMoved(const pf::TouchSet& t, const pf::Event*) override { add(t); }
    void touchesEnded(const pf::TouchSet& t, const pf::Event*) override {
        add(t);
        setBackgroundColor(kHeadlessRunOrange);
    }

private:
    void add(const pf::TouchSet& t) {
        entries.push_back({t[0]->phase(), t[0]->locationInView(this), t[0]->timestamp()});
    }
};

// The smallest app: a blue swatch on black, a microphone it listens to and a steady tone it plays.
class TinyApp : public pf::ApplicationDelegate {
public:
    bool didFinishLaunching(pf::Application&, const nlohmann::json&) override {
        launchedAt = pf::RunLoop::main().now();
        window = pf::View::make<pf::Window>();
        window->setBackgroundColor(pf::Color::black());
        swatch = pf::View::make<HeadlessRunSwatch>(pf::Rect(100, 100, 200, 200));
        swatch->setBackgroundColor(kHeadlessRunBlue);
        window->addSubview(swatch);
        window->makeKeyAndVisible();

        const auto format = pf::AudioStreamDescription::linearPCM16(kRate, 1);
        EXPECT_EQ(pf::AudioInputQueue::create(format, &heard, this, input), pf::kAudioNoError);
        EXPECT_EQ(pf::AudioOutputQueue::create(format, &play, this, output), pf::kAudioNoError);
        for (int i = 0; i < 3; ++i) {
            pf::AudioQueueBuffer* b = nullptr;
            input->allocateBuffer(2205 * 2, &b);
            input->enqueueBuffer(b);
            output->allocateBuffer(2205 * 2, &b);
            play(this, output.get(), b);
        }
        input->start();
        output->start();
        if (slowBackgroundTask) // real work that takes real time, its result posted to the main thread
            pf::runOnNewThread([this] {
                double sum = 0;
                for (int i = 1; i < 3'000'000; ++i)
                    sum += std::sqrt(double(i));
                pf::RunLoop::main().post([this, sum] {
                    backgroundResult = sum;
                    backgroundResultAt = pf::RunLoop::main().now();
                });
            });
        return true;
    }
    void willTerminate(pf::Application&) override {
        terminatedAt = pf::RunLoop::main().now();
        input->stop(true);
        output->stop(true);
    }

    static void heard(void* user, pf::AudioInputQueue* q, pf::AudioQueueBuffer* b, std::uint32_t frames) {
        auto* self = static_cast<TinyApp*>(user);
        {
            std::lock_guard lock(self->mutex);
            const auto* s = static_cast<const std::int16_t*>(b->mAudioData);
            self->microphone.insert(self->microphone.end(), s, s + frames);
        }
        q->enqueueBuffer(b);
    }
    static void play(void* user, pf::AudioOutputQueue*, pf::AudioQueueBuffer* b) {
        auto* self = static_cast<TinyApp*>(user);
        auto* s = static_cast<std::int16_t*>(b->mAudioData);
        std::fill(s, s + 2205, kTone);
        b->mAudioDataByteSize = 2205 * 2;
        self->output->enqueueBuffer(b);
    }

    bool slowBackgroundTask = false;
    double launchedAt = -1, terminatedAt = -1, backgroundResultAt = -1, backgroundResult = 0;
    std::shared_ptr<pf::Window> window;
    std::shared_ptr<HeadlessRunSwatch> swatch;
    std::unique_ptr<pf::AudioInputQueue> input;
    std::unique_ptr<pf::AudioOutputQueue> output;
    std::mutex mutex;
    std::vector<std::int16_t> microphone;
};

class HeadlessRunTest : public corvo::test::TestEnv {
protected:
    void SetUp() override {
        TestEnv::SetUp();
        pf::Application::resetForTests();
        app = std::make_shared<TinyApp>();
        dir = home() + "/run";
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        pf::Application::resetForTests();
        app.reset();
        pf::AudioBackend::setCurrent(pf::FileAudioBackend::create({}));
        TestEnv::TearDown();
    }
    std::vector<ScriptAction> script(const std::string& text) {
        const ScriptResult r = parseScript(text, {768, 1024});
        EXPECT_TRUE(r.ok()) << r.error;
        return r.actions;
    }
    // One second of a ramp that repeats every 2000 samples.
    std::vector<std::int16_t> writeMicrophone(const std::string& path) {
        std::vector<std::int16_t> ramp(kRate);
        for (std::size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = std::int16_t(int(i % 2000) - 1000);
        const auto wav = pf::makeWavData(ramp.data(), ramp.size(), kRate);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), wav.size());
        return ramp;
    }
    static pf::Color colorAt(const std::string& png, int x, int y) {
        auto image = pf::Image::fromFile(png);
        return image ? image->pixelColor(x, y) : pf::Color::white();
    }

    std::shared_ptr<TinyApp> app;
    std::string dir;
};

bool headlessRunSameColor(pf::Color a, pf::Color b) {
    return std::abs(a.r - b.r) < 0.02 && std::abs(a.g - b.g) < 0.02 && std::abs(a.b - b.b) < 0.02;
}

TEST_F(HeadlessRunTest, PlaysTheScriptOnAppTimeWithTheSoundFiles) {
    const auto ramp = writeMicrophone(dir + "/mic.wav");
    CorvoOptions options;
    options.headless = true;
    options.microphonePath = dir + "/mic.wav";
    options.speakerPath = dir + "/speaker.wav";
    HeadlessRun run(options,
                    script("0.5 screenshot " + dir +
                           "/before.png\n"
                           "1 tap 150 150\n"
                           "2 screenshot " +
                           dir +
                           "/shots/after.png\n"
                           "3 quit\n"),
                    app);
    std::string error;
    ASSERT_TRUE(run.prepare(&error)) << error;
    EXPECT_TRUE(run.isOnVirtualTime());
    ASSERT_EQ(run.run(), 0);

    // The tap reached the view as a finger would, at its app time.
    const double t0 = app->launchedAt;
    ASSERT_EQ(app->swatch->entries.size(), 2u);
    EXPECT_EQ(app->swatch->entries[0].phase, pf::TouchPhase::Began);
    EXPECT_EQ(app->swatch->entries[0].at, (pf::Point{50, 50}));
    EXPECT_NEAR(app->swatch->entries[0].time - t0, 1.0, 1e-6);
    EXPECT_EQ(app->swatch->entries[1].phase, pf::TouchPhase::Ended);
    EXPECT_NEAR(app->swatch->entries[1].time - t0, 1.05, 1e-6);
    EXPECT_NEAR(app->terminatedAt - t0, 3.0, 1e-6);

    // The screenshots show the screen before and after the tap (the second one's folder is made).
    EXPECT_TRUE(headlessRunSameColor(colorAt(dir + "/before.png", 150, 150), kHeadlessRunBlue));
    EXPECT_TRUE(headlessRunSameColor(colorAt(dir + "/before.png", 50, 50), pf::Color::black()));
    EXPECT_TRUE(headlessRunSameColor(colorAt(dir + "/shots/after.png", 150, 150), kHeadlessRunOrange));
    EXPECT_EQ(pf::Image::fromFile(dir + "/shots/after.png")->pixelWidth(), 768);

    // The microphone file reached the input queue sample for sample, then silence.
    {
        std::lock_guard lock(app->mutex);
        ASSERT_GE(app->microphone.size(), ramp.size() + kRate);
        EXPECT_TRUE(std::equal(ramp.begin(), ramp.end(), app->microphone.begin()));
        EXPECT_TRUE(std::all_of(app->microphone.begin() + kRate, app->microphone.begin() + 2 * kRate,
                                [](std::int16_t s) { return s == 0; }));
    }

    // The speaker file covers the run from the launch and holds the tone.
    pf::WavInfo info;
    const auto speaker = pf::readWavSamples(dir + "/speaker.wav", &info);
    ASSERT_TRUE(speaker);
    EXPECT_EQ(info.sampleRate, std::uint32_t(kRate));
    EXPECT_NEAR(double(speaker->size()), 3.0 * kRate, kRate * 0.011);
    const auto toneSamples = std::count(speaker->begin(), speaker->end(), kTone);
    EXPECT_GT(toneSamples, std::ptrdiff_t(speaker->size() * 95 / 100));
}

TEST_F(HeadlessRunTest, AppTimeWaitsForBackgroundWorkAndEndsAfterTheGivenSeconds) {
    app->slowBackgroundTask = true;
    CorvoOptions options;
    options.headless = true;
    options.seconds = 2;
    HeadlessRun run(options, {}, app);
    ASSERT_TRUE(run.prepare(nullptr));
    ASSERT_EQ(run.run(), 0);
    EXPECT_GT(app->backgroundResult, 0);
    // However long the work took in real time, no app time passed meanwhile.
    EXPECT_EQ(app->backgroundResultAt, app->launchedAt);
    EXPECT_NEAR(app->terminatedAt - app->launchedAt, 2.0, 1e-6);
}

// Work that only runs slower (a sanitizer build, a busy machine) is not stuck work: the real time a run
// gives background work before app time moves on without it is a minute of this build's work, so that
// a slow build's script still meets its screens (a conversion under ThreadSanitizer at load 40 takes
// more than a minute of real time).
TEST_F(HeadlessRunTest, TheWaitForBackgroundWorkTakenAsStuckGrowsWithTheBuildsSlowness) {
    EXPECT_GE(HeadlessRun::kBackgroundStallSeconds, 60 * corvo::test::kSlowBuildFactor);
}

// A signal stops the run with the shell's status for it and says so. A run with an end that is cut
// short leaves no speaker file (it would hold only part of the run); a run without one keeps a whole
// file of its sound up to the stop.
TEST_F(HeadlessRunTest, AStopBySignalSaysSoAndLeavesNoPartialSpeakerFile) {
    for (const bool hasEnd : {true, false}) {
        SCOPED_TRACE(hasEnd ? "with an end" : "without an end");
        pf::Application::resetForTests();
        app = std::make_shared<TinyApp>();
        const std::string speaker = dir + (hasEnd ? "/cut.wav" : "/open.wav");
        CorvoOptions options;
        options.headless = true;
        options.speakerPath = speaker;
        if (hasEnd)
            options.seconds = 10;
        HeadlessRun run(options, {}, app);
        ASSERT_TRUE(run.prepare(nullptr));
        pf::RunLoop::main().schedule(2, [] { HeadlessRun::requestStop(SIGINT); });
        testing::internal::CaptureStderr();
        EXPECT_EQ(run.run(), 130);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("stopped by signal 2"), std::string::npos) << said;
        if (hasEnd) {
            EXPECT_FALSE(pf::fileExists(speaker));
        } else {
            const auto samples = pf::readWavSamples(speaker);
            ASSERT_TRUE(samples);
            EXPECT_NEAR(double(samples->size()), 2.0 * kRate, kRate * 0.11);
        }
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
    }
}

TEST_F(HeadlessRunTest, DragsAndHoldsArriveAsFingerMoves) {
    CorvoOptions options;
    options.headless = true;
    HeadlessRun run(options, script("1 drag 110 110 210 160 0.5\n2 hold 150 150 1\n3 quit\n"), app);
    ASSERT_TRUE(run.prepare(nullptr));
    ASSERT_EQ(run.run(), 0);
    const auto& e = app->swatch->entries;
    const double t0 = app->launchedAt;
    ASSERT_EQ(e.size(), 1u + 30 + 1 + 2); // down, 30 moves at 60 a second, up; then the hold's down and up
    EXPECT_EQ(e[0].at, (pf::Point{10, 10}));
    EXPECT_EQ(e[15].phase, pf::TouchPhase::Moved);
    EXPECT_NEAR(e[15].at.x, 60, 1e-9);
    EXPECT_NEAR(e[15].at.y, 35, 1e-9);
    EXPECT_NEAR(e[15].time - t0, 1.25, 1e-6);
    EXPECT_EQ(e[31].phase, pf::TouchPhase::Ended);
    EXPECT_EQ(e[31].at, (pf::Point{110, 60}));
    EXPECT_NEAR(e[31].time - t0, 1.5, 1e-6);
    EXPECT_NEAR(e[32].time - t0, 2.0, 1e-6);
    EXPECT_NEAR(app->swatch->entries.back().time - t0, 3.0, 1e-6);
}

// A microphone file that is no sound, or more sound than a file may hold (a WAV of 8 KB at 1 Hz is an
// hour of the app's sound, hundreds of megabytes decoded), is refused at once with the reason.
TEST_F(HeadlessRunTest, AMicrophoneFileThatIsNoSoundIsRefusedBeforeTheRun) {
    std::ofstream(dir + "/notes.wav") << "these are not samples";
    const auto slow = pf::makeWavData(std::vector<std::int16_t>(4000, 1000).data(), 4000, 1);
    ASSERT_TRUE(pf::writeFileAtomically(dir + "/slow.wav", slow));
    for (const auto& [file, says] :
         {std::pair{"notes.wav", "it is not a sound file that can be read"},
          std::pair{"slow.wav", "it holds more than 30 minutes of sound, or more samples than as long a sound at "
                                "48 kHz in stereo, the most a sound file may hold"}}) {
        SCOPED_TRACE(file);
        CorvoOptions options;
        options.headless = true;
        options.microphonePath = dir + "/" + file;
        HeadlessRun run(options, script("1 quit"), app);
        std::string error;
        corvo::test::LogCapture log;
        EXPECT_FALSE(run.prepare(&error));
        EXPECT_EQ(error, "cannot use " + dir + "/" + file + " as the microphone: " + says);
        EXPECT_TRUE(log.lines().empty()) << "one error, from the caller: " << log.lines()[0].second;
        EXPECT_LT(app->launchedAt, 0); // nothing was launched
    }
}

TEST_F(HeadlessRunTest, ASpeakerFileThatCannotBeWrittenFailsTheRunWithTheReason) {
    CorvoOptions options;
    options.headless = true;
    options.speakerPath = "/dev/full";
    HeadlessRun run(options, script("1 tap 150 150\n2 quit"), app);
    ASSERT_TRUE(run.prepare(nullptr));
    corvo::test::LogCapture log;
    EXPECT_EQ(run.run(), 1);
    // A device is never replaced by the file written aside (a full disk: CorvoProgramTest).
    EXPECT_EQ(run.audio()->speakerError(), "cannot write the speaker file /dev/full: File exists");
    EXPECT_EQ(log.count(pf::LogLevel::Error), 1);
    EXPECT_EQ(app->swatch->entries.size(), 2u); // the run went on
}

// A screenshot's own folder is made; a chain of them is not: a mistyped path is reported.
TEST_F(HeadlessRunTest, AScreenshotMakesItsOwnFolderButNoChainOfThem) {
    CorvoOptions options;
    options.headless = true;
    HeadlessRun run(
        options,
        script("1 screenshot " + dir + "/made/shot.png\n2 screenshot " + dir + "/missing/sub/shot.png\n3 quit"), app);
    ASSERT_TRUE(run.prepare(nullptr));
    EXPECT_EQ(run.run(), 1);
    EXPECT_TRUE(pf::fileExists(dir + "/made/shot.png"));
    ASSERT_EQ(run.failures().size(), 1u);
    EXPECT_EQ(run.failures()[0], "line 2: cannot write the screenshot " + dir + "/missing/sub/shot.png: its folder " +
                                     dir + "/missing does not exist");
    EXPECT_FALSE(pf::fileExists(dir + "/missing"));
}

// A run with no end of its own (no quit, no --seconds) that has already failed ends there, failing,
// rather than going on until someone stops it.
TEST_F(HeadlessRunTest, AFailedScreenshotEndsARunWithNoEndOfItsOwn) {
    CorvoOptions options;
    options.headless = true;
    HeadlessRun run(options, script("1 screenshot " + dir + "/missing/sub/shot.png\n5 tap 150 150\n"), app);
    ASSERT_TRUE(run.prepare(nullptr));
    // Only there so that a run that goes on still ends.
    pf::RunLoop::main().schedule(30, [] { HeadlessRun::requestStop(SIGTERM); });
    corvo::test::LogCapture log;
    testing::internal::CaptureStderr();
    EXPECT_EQ(run.run(), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(run.failures().size(), 1u);
    EXPECT_TRUE(app->swatch->entries.empty()) << "the run ended with the failure";
}

// An app that cannot go on (a first start without room, say) ends the run at once, failing, with
// its one line in the log; nobody is there to read the alert it shows.
TEST_F(HeadlessRunTest, AFatalErrorOfTheAppEndsTheRunAtOnceWithAFailure) {
    CorvoOptions options;
    options.headless = true;
    options.seconds = 10;
    HeadlessRun run(options, script("3 tap 150 150"), app);
    ASSERT_TRUE(run.prepare(nullptr));
    const auto fatal = pf::RunLoop::main().after(1, [] {
        pf::Application::shared().reportFatalError("the app cannot go on");
        pf::Application::shared().reportFatalError("a second report is not said");
    });
    corvo::test::LogCapture log;
    EXPECT_EQ(run.run(), 1);
    EXPECT_NEAR(app->terminatedAt - app->launchedAt, 1.0, 1e-6);
    EXPECT_TRUE(app->swatch->entries.empty()) << "the script ended with the run";
    ASSERT_EQ(log.count(pf::LogLevel::Error), 1);
    EXPECT_EQ(pf::Application::shared().fatalError(), std::optional<std::string>("the app cannot go on"));
}

// A wait that runs out fails the run and ends it there, at its bound, though the script had an end
// of its own later; nothing after the wait is played.
TEST_F(HeadlessRunTest, AWaitThatRunsOutFailsTheRunAndEndsItThere) {
    CorvoOptions options;
    options.headless = true;
    HeadlessRun run(options, script("1 wait 2 Uploaded\n2 tap 150 150\n30 quit\n"), app);
    ASSERT_TRUE(run.prepare(nullptr));
    corvo::test::LogCapture log;
    EXPECT_EQ(run.run(), 1);
    EXPECT_NEAR(app->terminatedAt - app->launchedAt, 3.0, 1e-3);
    EXPECT_TRUE(app->swatch->entries.empty());
    ASSERT_EQ(run.failures().size(), 1u);
    EXPECT_EQ(log.count(pf::LogLevel::Error), 1);
}

TEST_F(HeadlessRunTest, AScreenshotThatCannotBeWrittenFailsTheRunButNotTheRest) {
    std::ofstream(dir + "/file") << "x";
    CorvoOptions options;
    options.headless = true;
    HeadlessRun run(options, script("1 screenshot " + dir + "/file/shot.png\n2 tap 150 150\n3 quit"), app);
    ASSERT_TRUE(run.prepare(nullptr));
    EXPECT_EQ(run.run(), 1);
    ASSERT_EQ(run.failures().size(), 1u);
    EXPECT_EQ(run.failures()[0], "line 1: cannot write the screenshot " + dir + "/file/shot.png: Not a directory");
    EXPECT_EQ(app->swatch->entries.size(), 2u); // the run went on
}

} // namespace
} // namespace corvo

// One 0.1 s frame tick of a playing frame animation: the timer fires, the due frame is worked
// out from the clock, the frame is taken from the image cache, shown in its image view and handed
// to the scene recording. Against it, the same tick when the frame must be read and decoded from
// its JPEG file (an animation that does not use the cache).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Classes/Engine/Animation/SoundAnimation.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ImageView.h"

namespace {

constexpr int kFrames = 10;
constexpr int kWidth = 768, kHeight = 1024; // a tablet frame

// A bundle with one animation folder of full-size JPEG frames, made once per process.
void prepareBundle() {
    static const bool ready = [] {
        const auto root = std::filesystem::temp_directory_path() / "corvo-bench-anim";
        pf::Sandbox::setHome((root / "home").string());
        const std::string bundle = (root / "bundle").string();
        SoundAnimation::setAnimationsBasePathOverride(bundle);
        const std::string dir = pf::joinPath(bundle, SoundAnimation::getAnimationsFolder() + "tick");
        pf::createDirectories(dir);
        for (int i = 0; i < kFrames; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "f%02d.jpg", i);
            const std::string path = pf::joinPath(dir, name);
            if (pf::fileExists(path))
                continue;
            auto image = pf::Image::filled(kWidth, kHeight, pf::Color::rgb(20 * i, 120, 200));
            if (!image->writeJpeg(path, 0.8)) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                std::exit(1);
            }
        }
        return true;
    }();
    (void)ready;
}

void runTicks(benchmark::State& state, bool cached) {
    prepareBundle();
    pf::ManualClock& clock = pf::RunLoop::resetMainForTests();
    auto view = std::make_shared<pf::ImageView>(pf::Rect(0, 0, kWidth, kHeight));
    auto animation = std::make_shared<SoundAnimation>();
    animation->initWithFolderWithSounds("tick", {});
    animation->setRepeatCount(0); // endless
    animation->setIsCachedAnimation(cached);
    animation->play(view);
    // Warm up: every frame once, so the cached run only hits the cache.
    for (int i = 0; i < kFrames; ++i) {
        clock.advance(0.1);
        pf::RunLoop::main().runOnce();
    }
    for (auto _ : state) {
        clock.advance(0.1);
        pf::RunLoop::main().runOnce();
        benchmark::DoNotOptimize(view->image());
    }
    if (animation->animationFrameCount() < static_cast<int>(state.iterations())) {
        state.SkipWithError("the animation did not advance on every tick");
    }
    animation->setAnimationPaused(true);
    clock.advance(0.1);
    pf::RunLoop::main().runOnce();
}

void BM_AnimTickCachedFrame(benchmark::State& state) {
    runTicks(state, true);
}
void BM_AnimTickDecodedFrame(benchmark::State& state) {
    runTicks(state, false);
}

} // namespace

BENCHMARK(BM_AnimTickCachedFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimTickDecodedFrame)->Unit(benchmark::kMicrosecond);

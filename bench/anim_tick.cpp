// One 0.1 s frame tick of a playing frame animation: the timer fires, the due frame is worked
// out from the clock, the frame is taken from the image cache, shown in its image view, handed
// to the scene recording and drawn onto a screen-sized canvas, as the screen does. Against it,
// the same tick when the frame must be read and decoded from its JPEG file (an animation that
// does not use the cache). The frames are the bundle's own: its tablet archive is unpacked once
// into a temporary folder, and the animation with the most frames is played.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Classes/Engine/Animation/SoundAnimation.h"
#include "Classes/Utils/LZMASDK/Util/7z/LZMAExtractor.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ImageView.h"

namespace {

constexpr int kWidth = 768, kHeight = 1024; // the tablet's screen

std::string g_root;

void removeRoot() {
    pf::removeAll(g_root);
}

// The bundle's frames unpacked once per process (removed at exit); the name of the longest animation.
const std::string& animationName() {
    static const std::string name = [] {
        const std::string archive = pf::joinPath(pf::Sandbox::buildBundlePath(), "AnimationsCorvoIpad.7z");
        char tmpl[] = "/tmp/corvo-bench-anim-XXXXXX";
        if (!pf::fileExists(archive) || !mkdtemp(tmpl)) {
            std::fprintf(stderr, "no %s: build the corvo_bundle target first\n", archive.c_str());
            std::exit(1);
        }
        g_root = tmpl;
        std::atexit(removeRoot);
        pf::Sandbox::setHome(pf::joinPath(g_root, "home"));
        const std::string bundle = pf::joinPath(g_root, "bundle");
        SoundAnimation::setAnimationsBasePathOverride(bundle);
        const std::string folder = pf::joinPath(bundle, SoundAnimation::getAnimationsFolder());
        if (LZMAExtractor::extract7zArchiveTmpDirPathFinalDirPath(archive, std::nullopt, folder) != 0) {
            std::fprintf(stderr, "cannot unpack %s\n", archive.c_str());
            std::exit(1);
        }
        std::string longest;
        std::size_t most = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            std::size_t frames = 0;
            if (entry.is_directory())
                for (const auto& file : std::filesystem::directory_iterator(entry.path()))
                    frames += file.path().extension() == ".jpg";
            if (frames > most) {
                most = frames;
                longest = entry.path().filename().string();
            }
        }
        if (most < 10) {
            std::fprintf(stderr, "no animation of 10 frames or more in %s\n", archive.c_str());
            std::exit(1);
        }
        return longest;
    }();
    return name;
}

void runTicks(benchmark::State& state, bool cached) {
    const std::string& name = animationName();
    pf::ManualClock& clock = pf::RunLoop::resetMainForTests();
    auto view = pf::View::make<pf::ImageView>(pf::Rect(0, 0, kWidth, kHeight));
    pf::Canvas screen(kWidth, kHeight);
    auto animation = std::make_shared<SoundAnimation>();
    animation->initWithFolderWithSounds(name, {});
    animation->setRepeatCount(0); // endless
    animation->setIsCachedAnimation(cached);
    animation->play(view);
    const auto tick = [&] {
        clock.advance(0.1);
        pf::RunLoop::main().runOnce();
        if (const auto image = view->image())
            screen.drawImage(*image, pf::Rect(0, 0, kWidth, kHeight));
    };
    // Warm up: every frame once, so the cached run only hits the cache.
    for (int i = 0; i < animation->frameCount(); ++i)
        tick();
    const int shown = animation->animationFrameCount();
    for (auto _ : state) {
        tick();
        benchmark::DoNotOptimize(screen.pixels());
    }
    if (animation->animationFrameCount() - shown < static_cast<int>(state.iterations()))
        state.SkipWithError("the animation did not advance on every tick");
    state.counters["frames"] = animation->frameCount();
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

// Showing one animation frame: a 768x1024 JPEG read from disk, decoded and drawn into a
// 768x1024 canvas, against plain libjpeg-turbo decoding the same file into a buffer; and a screen
// of views over the frame drawn with and without its layer shadows and rounded corners. A frame
// that is already decoded (cached) is drawn without any decoding. The cases warm the caches each
// other uses (the file's pages, the allocator, the CPU's), so they run interleaved in random order,
// several times each, and the report gives their mean and spread (--benchmark_repetitions and
// --benchmark_enable_random_interleaving on the command line replace the defaults).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "BenchBundle.h"
#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Image.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"

namespace {

constexpr int kWidth = 768, kHeight = 1024;

// A frame with the content a scene frame has: gradients, soft shapes and fine detail, saved
// the way frames are shipped (JPEG, quality 0.8).
const std::string& framePath() {
    static const std::string path = [] {
        std::filesystem::create_directories(corvo::bench::benchRoot("frame"));
        const std::string p = (corvo::bench::benchRoot("frame") / "frame.jpg").string();
        pf::Canvas canvas(kWidth, kHeight);
        for (int y = 0; y < kHeight; y += 8)
            canvas.fillRect(pf::Rect(0, y, kWidth, 8), pf::Color{0.9 - y / 2048.0, 0.8, 0.5 + y / 4096.0, 1});
        for (int i = 0; i < 60; ++i) {
            const double x = std::fmod(i * 137.5, kWidth), y = std::fmod(i * 211.3, kHeight), r = 20 + (i * 7) % 90;
            canvas.fillEllipse(pf::Rect(x - r, y - r, 2 * r, 2 * r),
                               pf::Color{(i % 5) / 5.0, (i % 3) / 3.0, (i % 7) / 7.0, 0.7});
        }
        for (int x = 0; x < kWidth; x += 3)
            canvas.fillRect(pf::Rect(x, 600, 1, 200), pf::Color::black(0.3));
        if (!canvas.makeImage()->writeJpeg(p, 0.8)) {
            std::fprintf(stderr, "cannot write %s\n", p.c_str());
            std::exit(1);
        }
        return p;
    }();
    return path;
}

// Plain libjpeg-turbo: read the file with stdio, decode straight to 32-bit pixels.
bool plainDecode(const std::string& path, std::vector<unsigned char>& pixels) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::fseek(file, 0, SEEK_END);
    std::vector<unsigned char> bytes(std::size_t(std::ftell(file)));
    std::fseek(file, 0, SEEK_SET);
    const bool complete = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    if (!complete)
        return false;
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    const std::size_t stride = std::size_t(cinfo.output_width) * 4;
    pixels.resize(stride * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels.data() + cinfo.output_scanline * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

void BM_PlainLibjpegDecode(benchmark::State& state) {
    const std::string& path = framePath();
    for (auto _ : state) {
        std::vector<unsigned char> pixels; // a fresh buffer per frame, as a decoded frame needs
        if (!plainDecode(path, pixels))
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_PlainLibjpegDecode)->Unit(benchmark::kMillisecond);

void BM_FrameShow(benchmark::State& state) {
    const std::string& path = framePath();
    pf::Canvas canvas(kWidth, kHeight);
    for (auto _ : state) {
        auto image = pf::Image::fromFile(path);
        if (!image) {
            state.SkipWithError("decode failed");
            break;
        }
        canvas.drawImage(*image, pf::Rect(0, 0, kWidth, kHeight));
        benchmark::DoNotOptimize(canvas.pixels());
    }
}
BENCHMARK(BM_FrameShow)->Unit(benchmark::kMillisecond);

void BM_FrameDecodeOnly(benchmark::State& state) {
    const std::string& path = framePath();
    for (auto _ : state) {
        auto image = pf::Image::fromFile(path);
        benchmark::DoNotOptimize(image.get());
    }
}
BENCHMARK(BM_FrameDecodeOnly)->Unit(benchmark::kMillisecond);

void BM_CachedFrameShow(benchmark::State& state) {
    const auto image = pf::Image::fromFile(framePath());
    pf::Canvas canvas(kWidth, kHeight);
    for (auto _ : state) {
        canvas.drawImage(*image, pf::Rect(0, 0, kWidth, kHeight));
        benchmark::DoNotOptimize(canvas.pixels());
    }
}
BENCHMARK(BM_CachedFrameShow)->Unit(benchmark::kMillisecond);

// The same frame drawn with a little transparency, as during fades: a blend, not a copy.
void BM_CachedFrameShowFading(benchmark::State& state) {
    const auto image = pf::Image::fromFile(framePath());
    pf::Canvas canvas(kWidth, kHeight);
    for (auto _ : state) {
        canvas.drawImage(*image, pf::Rect(0, 0, kWidth, kHeight), 0.8);
        benchmark::DoNotOptimize(canvas.pixels());
    }
}
BENCHMARK(BM_CachedFrameShowFading)->Unit(benchmark::kMillisecond);

// A gallery-like screen over the frame: a header, a player frame, a title strip, a list with rows
// and a button, with or without their shadows and rounded corners. With them the screen costs at
// most 1.3x once the shadows are kept (the first drawing blurs them, outside the timing).
std::shared_ptr<pf::View> makeScreen(bool styled) {
    auto root = pf::View::make<pf::ImageView>(pf::Image::fromFile(framePath()));
    root->setFrame(pf::Rect(0, 0, kWidth, kHeight));
    auto panel = [&](pf::Rect frame, pf::Color colour, double corner, double shadowRadius, pf::Size offset) {
        auto v = pf::View::make<pf::View>(frame);
        v->setBackgroundColor(colour);
        if (styled) {
            v->setCornerRadius(corner);
            v->setClipsToBounds(corner > 0);
            v->setShadowOpacity(0.4);
            v->setShadowRadius(shadowRadius);
            v->setShadowOffset(offset);
        }
        root->addSubview(v);
        return v;
    };
    panel(pf::Rect(0, 0, kWidth, 90), pf::Color::rgb(221, 16, 1), 0, 3, {0, 2});
    panel(pf::Rect(24, 120, 720, 405), pf::Color::black(), 0, 3, {0, -3});
    auto strip = panel(pf::Rect(24, 525, 720, 70), pf::Color::white(), 0, 3, {0, -3});
    auto title = pf::View::make<pf::Label>(pf::Rect(12, 0, 696, 70));
    title->setText("A parrot in the kitchen");
    title->setFont(pf::Font::named("HelveticaNeue", 24));
    strip->addSubview(title);
    auto list = panel(pf::Rect(24, 620, 720, 380), pf::Color::white(), 2, 2, {0, -3});
    for (int row = 0; row < 4; ++row) {
        auto label = pf::View::make<pf::Label>(pf::Rect(12, 12 + row * 90, 500, 70));
        label->setText("Video " + std::to_string(row + 1));
        label->setFont(pf::Font::named("HelveticaNeue", 22));
        list->addSubview(label);
    }
    auto button = panel(pf::Rect(560, 440, 160, 56), pf::Color::rgb(221, 16, 1), 5, 0, {0, 0});
    if (styled) {
        button->setShadowOpacity(0.7);
        button->setShadowRadius(5);
        button->setShadowPath(button->bounds());
        button->setBorderWidth(1);
        button->setBorderColor(pf::Color::rgb(148, 39, 41));
    }
    return root;
}

// One timed frame, in a function of its own so that an instruction counter can count only the
// frames (valgrind --tool=callgrind --toggle-collect='*drawScreenFrame*').
[[gnu::noinline]] void drawScreenFrame(pf::View& screen, pf::Canvas& canvas) {
    screen.drawHierarchy(canvas);
    benchmark::DoNotOptimize(canvas.pixels());
}

void showScreen(benchmark::State& state, bool styled) {
    auto screen = makeScreen(styled);
    pf::Canvas canvas(kWidth, kHeight);
    screen->drawHierarchy(canvas); // decodes the frame and blurs the shadows once
    for (auto _ : state)
        drawScreenFrame(*screen, canvas);
}

void BM_ScreenShow(benchmark::State& state) {
    showScreen(state, false);
}
BENCHMARK(BM_ScreenShow)->Unit(benchmark::kMillisecond);

void BM_ScreenShowWithShadowsAndCorners(benchmark::State& state) {
    showScreen(state, true);
}
BENCHMARK(BM_ScreenShowWithShadowsAndCorners)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    std::vector<char*> args{argv[0]};
    std::string repetitions = "--benchmark_repetitions=5", interleaved = "--benchmark_enable_random_interleaving=true",
                aggregates = "--benchmark_report_aggregates_only=true";
    for (std::string* flag : {&repetitions, &interleaved, &aggregates})
        args.push_back(flag->data());
    args.insert(args.end(), argv + 1, argv + argc); // given later, the caller's own flags win
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

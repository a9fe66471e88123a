// Text measuring as labels use it: one word on one line, a paragraph wrapped at a width, and a
// whole shrink-to-fit search (sizes from 30 points down until every word fits the width).
// Repeated measurements are answered from a per-thread cache; the "Fresh" cases cycle through
// more distinct texts than the cache holds, so every call lays the text out.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <vector>

#include "Platform/Graphics/Canvas.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/TextLayout.h"
#include "Platform/UI/Label.h"

namespace {

const std::string kParagraph = "Corvo repeats everything you say in a funny voice. Tap his head, poke his belly "
                               "or play him a song on the guitar and watch what happens next!";

void BM_MeasureWord(benchmark::State& state) {
    const pf::Font font = pf::Font::boldSystemFont(24);
    for (auto _ : state)
        benchmark::DoNotOptimize(pf::TextLayout::measure("Microphone", font));
}
BENCHMARK(BM_MeasureWord);

// Texts that differ in their first characters; 4096 of them outrun the cache.
std::vector<std::string> variants(const std::string& text) {
    std::vector<std::string> out;
    for (int i = 0; i < 4096; ++i)
        out.push_back(std::to_string(i) + text);
    return out;
}

void BM_MeasureWordFresh(benchmark::State& state) {
    const pf::Font font = pf::Font::boldSystemFont(24);
    const auto texts = variants("Microphone");
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(pf::TextLayout::measure(texts[i++ % texts.size()], font));
}
BENCHMARK(BM_MeasureWordFresh);

void BM_MeasureWrappedParagraphFresh(benchmark::State& state) {
    const pf::Font font = pf::Font::systemFont(18);
    const auto texts = variants(kParagraph);
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(pf::TextLayout::measure(texts[i++ % texts.size()], font, 300));
}
BENCHMARK(BM_MeasureWrappedParagraphFresh);

void BM_MeasureWrappedParagraph(benchmark::State& state) {
    const pf::Font font = pf::Font::systemFont(18);
    for (auto _ : state)
        benchmark::DoNotOptimize(pf::TextLayout::measure(kParagraph, font, 300));
}
BENCHMARK(BM_MeasureWrappedParagraph);

void BM_MeasureWrappedChinese(benchmark::State& state) {
    const pf::Font font = pf::Font::systemFont(18);
    const std::string text = "\u79d1\u6c83\u4f1a\u7528\u6ed1\u7a3d\u7684\u58f0\u97f3\u91cd\u590d\u4f60\u8bf4\u7684"
                             "\u6bcf\u4e00\u53e5\u8bdd\u3002\u6478\u6478\u4ed6\u7684\u5934\uff0c\u770b\u770b\u4f1a"
                             "\u53d1\u751f\u4ec0\u4e48\uff01";
    for (auto _ : state)
        benchmark::DoNotOptimize(pf::TextLayout::measure(text, font, 200));
}
BENCHMARK(BM_MeasureWrappedChinese);

// The label's fitting: shrink by a point until the wrapped text fits the box, then until each
// word fits the width on one line.
double shrinkToFit(const std::string& text, pf::Size box) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    double size = 30;
    pf::Font font = pf::Font::named("HelveticaNeue-Light", size);
    while (size > 6 && pf::TextLayout::measure(text, font, box.width).height > box.height)
        font = font.withSize(--size);
    for (const auto& w : words)
        while (size > 6 && pf::TextLayout::measure(w, font).width > box.width)
            font = font.withSize(--size);
    return size;
}

void BM_ShrinkToFit(benchmark::State& state) { // the same label fitted again (a layout pass)
    for (auto _ : state)
        benchmark::DoNotOptimize(shrinkToFit(kParagraph, {260, 90}));
}
BENCHMARK(BM_ShrinkToFit)->Unit(benchmark::kMicrosecond);

void BM_ShrinkToFitFresh(benchmark::State& state) { // a new text each time
    const auto texts = variants(kParagraph);
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(shrinkToFit(texts[i++ % texts.size()], {260, 90}));
}
BENCHMARK(BM_ShrinkToFitFresh)->Unit(benchmark::kMicrosecond);

} // namespace

// A word longer than the width, as a subtitle cue of unbroken text is: broken between characters.
// The cost should grow with the text's length, not faster.
void BM_MeasureUnbrokenWordFresh(benchmark::State& state) {
    const pf::Font font = pf::Font::boldSystemFont(15);
    const auto texts = variants(std::string(std::size_t(state.range(0)), 'a'));
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(pf::TextLayout::measure(texts[i++ % texts.size()], font, 290));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MeasureUnbrokenWordFresh)
    ->RangeMultiplier(4)
    ->Range(64, 4096)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);

// A wrapped label that shrinks its font to fit its box, given a new text each time.
void BM_LabelFitFresh(benchmark::State& state) {
    auto label = pf::View::make<pf::Label>(pf::Rect(0, 0, 290, 120));
    label->setNumberOfLines(0);
    label->setFont(pf::Font::boldSystemFont(30));
    label->setAdjustsFontSizeToFitWidth(true);
    const auto texts = variants(std::string(std::size_t(state.range(0)), 'a'));
    std::size_t i = 0;
    for (auto _ : state) {
        label->setText(texts[i++ % texts.size()]);
        benchmark::DoNotOptimize(label->effectiveFont());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LabelFitFresh)->RangeMultiplier(4)->Range(64, 4096)->Complexity()->Unit(benchmark::kMicrosecond);

namespace {

// A wrapped label (a subtitle cue) drawn frame after frame: "Kept" draws the same cue again, as the
// frames of a second of play do, and lays it out once; "Fresh" has a new cue each frame, so each frame
// lays one out, as every frame did before a label kept its layout.
void labelDrawFrames(benchmark::State& state, bool fresh) {
    auto label = pf::View::make<pf::Label>(pf::Rect(0, 0, 450, 200));
    label->setNumberOfLines(0);
    label->setFont(pf::Font::boldSystemFont(15));
    label->setTextAlignment(pf::TextAlignment::Center);
    pf::Canvas canvas(480, 320);
    const auto texts = variants(std::string(std::size_t(state.range(0)), 'a'));
    std::size_t i = 0;
    label->setText(texts[0]);
    for (auto _ : state) {
        if (fresh)
            label->setText(texts[++i % texts.size()]);
        label->drawHierarchy(canvas);
    }
    state.SetComplexityN(state.range(0));
}

void BM_LabelDrawKept(benchmark::State& state) {
    labelDrawFrames(state, false);
}
BENCHMARK(BM_LabelDrawKept)->RangeMultiplier(4)->Range(64, 1024)->Unit(benchmark::kMicrosecond);

void BM_LabelDrawFresh(benchmark::State& state) {
    labelDrawFrames(state, true);
}
BENCHMARK(BM_LabelDrawFresh)->RangeMultiplier(4)->Range(64, 1024)->Unit(benchmark::kMicrosecond);

// A subtitle cue with its blurred shadow, a new cue each frame, in the phone player's label box:
// the shadow's blur is most of what a new cue costs to draw.
void BM_ShadowedCueDrawFresh(benchmark::State& state) {
    auto label = pf::View::make<pf::Label>(pf::Rect(0, 0, 450, 40));
    label->setNumberOfLines(0);
    label->setFont(pf::Font::boldSystemFont(15));
    label->setTextAlignment(pf::TextAlignment::Center);
    label->setShadowColor(pf::Color::black(0.9));
    label->setShadowOffset(pf::Size(6, 6));
    label->setShadowBlur(4);
    pf::Canvas canvas(480, 320);
    const auto texts = variants(std::string(std::size_t(state.range(0)), 'a'));
    std::size_t i = 0;
    for (auto _ : state) {
        label->setText(texts[++i % texts.size()]);
        label->drawHierarchy(canvas);
    }
}
BENCHMARK(BM_ShadowedCueDrawFresh)->Arg(4)->Arg(16)->Arg(48)->Unit(benchmark::kMicrosecond);

} // namespace

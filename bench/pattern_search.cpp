// One search of a server's pattern over one address, as the gallery's black list makes it (caseless):
// what a search that meets its bound costs, whatever the shape that takes it there, beside what a sane
// pattern costs over the same length. The step limit grows with the address, so the bounded searches'
// time does too; a bound that missed a shape's work shows as seconds here.
#include <benchmark/benchmark.h>

#include <string>

#include "Platform/Core/BoundedPattern.h"

namespace {

void searchOnce(benchmark::State& state, const char* pattern, const std::string& subject) {
    std::string error;
    const auto compiled = pf::BoundedPattern::compile(pattern, true, &error);
    if (!compiled) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::uint64_t steps = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(compiled->search(subject, nullptr, UINT64_MAX, &steps));
    state.counters["steps"] = static_cast<double>(steps);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(subject.size()));
}

std::size_t bytesOf(const benchmark::State& state) {
    return static_cast<std::size_t>(state.range(0));
}

// A back reference compared over the rest of the address again and again.
void BM_BackReferenceOverAndOver(benchmark::State& state) {
    const std::size_t n = bytesOf(state);
    searchOnce(state, "(a+)b(?:|){20}\\1(?!)", std::string(n * 2 / 3, 'a') + "b" + std::string(n / 3, 'a'));
}
// A repeated character that scans far from every place and fails.
void BM_RepeatScannedInPlace(benchmark::State& state) {
    std::string subject;
    while (subject.size() < bytesOf(state))
        subject += std::string(1'999, 'a') + "b";
    searchOnce(state, "a{2000}(?!)", subject);
}
void BM_NestedQuantifiers(benchmark::State& state) {
    searchOnce(state, "(?:a+)+(?!)", std::string(bytesOf(state), 'a'));
}
void BM_Recursion(benchmark::State& state) {
    std::string subject;
    while (subject.size() < bytesOf(state))
        subject += "ab";
    searchOnce(state, "(a|b(?1))*(?!)", subject);
}
// The sane pattern, over an address it does not match.
void BM_SanePattern(benchmark::State& state) {
    std::string subject = "data:text/plain;base64,";
    while (subject.size() < bytesOf(state))
        subject += "QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVphYmNkZWZnaGlqa2xtbm9wcXJzdHV2d3h5ejAxMjM0NTY3ODkrLw";
    searchOnce(state, "(youtube\\.com|youtu\\.be)/(watch|embed)", subject);
}

BENCHMARK(BM_BackReferenceOverAndOver)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepeatScannedInPlace)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedQuantifiers)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Recursion)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SanePattern)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

} // namespace

// Throughput of the code page 936 conversions over whole pages.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/text/sample_pages.h"
#include "text/codepage.h"

namespace {

// Each benchmark builds its input before the `for (auto _ : state)` loop, so only the conversion
// is timed; this size is the target for the generated UTF-8 page, which may run slightly past it.
constexpr std::size_t kPageBytes = 5 * 1024 * 1024;

void BM_Utf8PageToCp936(benchmark::State& state) {
    const std::string page = vx::bench::utf8_page(kPageBytes);
    for (auto _ : state) {
        auto out = vx::charset_to_cp936(page, "utf-8");
        // DoNotOptimize keeps the result observable, so the conversion cannot be dropped as unused
        // work.
        benchmark::DoNotOptimize(out);
    }
    // Bytes processed is iterations times input bytes, so the reported rate counts input: 100
    // iterations over a 5,242,880-byte page report 524,288,000 bytes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_Utf8PageToCp936)->Unit(benchmark::kMillisecond);

void BM_Cp936PageToUtf16(benchmark::State& state) {
    // The input is the UTF-8 page already converted to code page 936, so the rate uses that
    // converted size, not kPageBytes.
    const std::string page = vx::utf8_to_cp936(vx::bench::utf8_page(kPageBytes));
    for (auto _ : state) {
        std::u16string out = vx::cp936_to_utf16(page);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_Cp936PageToUtf16)->Unit(benchmark::kMillisecond);

void BM_Utf16PageToCp936(benchmark::State& state) {
    const std::u16string page =
        vx::cp936_to_utf16(vx::utf8_to_cp936(vx::bench::utf8_page(kPageBytes)));
    for (auto _ : state) {
        vx::Bytes out = vx::utf16_to_cp936(page);
        benchmark::DoNotOptimize(out);
    }
    // A char16_t unit is two bytes, so the count is doubled to report UTF-16 input in bytes,
    // comparable with the byte-string benchmarks.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size() * 2));
}
BENCHMARK(BM_Utf16PageToCp936)->Unit(benchmark::kMillisecond);

void BM_Cp936PageToUtf8(benchmark::State& state) {
    const std::string page = vx::utf8_to_cp936(vx::bench::utf8_page(kPageBytes));
    for (auto _ : state) {
        std::string out = vx::cp936_to_utf8(page);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_Cp936PageToUtf8)->Unit(benchmark::kMillisecond);

// A charset that goes through iconv itself, for comparison.
void BM_IconvLatin1PageToCp936(benchmark::State& state) {
    // The same UTF-8 bytes are labelled latin1, so each byte is read as one character; this makes
    // it directly comparable with BM_Utf8PageToCp936 on identical input.
    const std::string page = vx::bench::utf8_page(kPageBytes);
    for (auto _ : state) {
        auto out = vx::charset_to_cp936(page, "latin1");
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
}
BENCHMARK(BM_IconvLatin1PageToCp936)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();

// SPDX-License-Identifier: MIT
// The caller's terminal alone on 1 MB of colour art (bench/display_art.h), typical and dense, in
// ANSI and in Avatar codes, and the piped forms of the typical ANSI page; bytes processed are the
// file's.
#include <benchmark/benchmark.h>

#include <span>
#include <string>

#include "bench/display_art.h"
#include "common/caller_terminal.h"
#include "viewer/page_output.h"

namespace {

using pithy::bench::ArtCodes;
using pithy::bench::ArtDensity;

// makeDisplayArt finishes the row it is on, so its files run a little past this size, while
// makeHeavyArt cuts its file to exactly this many bytes.
constexpr std::size_t artBytes = 1000000;

// All four files are made together on the first call and kept until the process ends, so the
// returned reference stays valid and later benchmarks reuse the same bytes.
const std::string& art(ArtCodes codes, ArtDensity density) {
  static const std::string files[2][2] = {
      {pithy::bench::makeDisplayArt(artBytes, ArtCodes::ansi, ArtDensity::typical),
       pithy::bench::makeDisplayArt(artBytes, ArtCodes::ansi, ArtDensity::dense)},
      {pithy::bench::makeDisplayArt(artBytes, ArtCodes::avatar, ArtDensity::typical),
       pithy::bench::makeDisplayArt(artBytes, ArtCodes::avatar, ArtDensity::dense)}};
  // Each comparison gives 0 or 1 as an index, so the order of the initialisers above matters:
  // avatar with typical picks files[1][0], the third one made.
  return files[codes == ArtCodes::avatar][density == ArtDensity::dense];
}

pithy::CallerTerminalSetup setupFor(ArtCodes codes) {
  return {codes == ArtCodes::avatar ? pithy::CallerTerminalKind::avatar : pithy::CallerTerminalKind::ansiBbs,
          false};
}

// The file is fetched before the timed loop, so making the art is never counted, even for the
// benchmark that runs first.
void render(benchmark::State& state, ArtCodes codes, ArtDensity density) {
  const std::string& file = art(codes, density);
  for (auto _ : state) benchmark::DoNotOptimize(pithy::renderDisplayFile(file, setupFor(codes)));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
BENCHMARK_CAPTURE(render, ansiTypical, ArtCodes::ansi, ArtDensity::typical)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, ansiDense, ArtCodes::ansi, ArtDensity::dense)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, avatarTypical, ArtCodes::avatar, ArtDensity::typical)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render, avatarDense, ArtCodes::avatar, ArtDensity::dense)->Unit(benchmark::kMillisecond);

// The page is rendered once, outside the loop, so that only the conversion done by `form` is
// timed.
template <class Form>
void formOfThePage(benchmark::State& state, Form form) {
  const std::string& file = art(ArtCodes::ansi, ArtDensity::typical);
  const pithy::RenderedDisplay rendered = pithy::renderDisplayFile(file, setupFor(ArtCodes::ansi));
  for (auto _ : state) benchmark::DoNotOptimize(form(rendered));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
void pageAsText(benchmark::State& state) {
  // The pithy:: qualifier is needed: the plain name would find the benchmark function itself.
  formOfThePage(state, [](const pithy::RenderedDisplay& r) { return pithy::pageAsText(r.page); });
}
void pageAsAnsi(benchmark::State& state) {
  formOfThePage(state, [](const pithy::RenderedDisplay& r) { return pithy::pageAsAnsi(r.page); });
}
void pageAsHtml(benchmark::State& state) {
  formOfThePage(state, [](const pithy::RenderedDisplay& r) {
    pithy::ViewedFile file;
    file.ownName = "ART.ANS";
    // `r` is const, so this assignment cannot move from it, and what it costs is part of each
    // iteration's time.
    file.display = r;
    return pithy::filesAsHtml(std::span(&file, 1));
  });
}
BENCHMARK(pageAsText)->Unit(benchmark::kMillisecond);

// The worst cases of the terminal's work (bench/display_art.h), 1 MB each.
void renderHeavy(benchmark::State& state, pithy::bench::HeavyArt heavy) {
  const std::string file = pithy::bench::makeHeavyArt(artBytes, heavy);
  const pithy::CallerTerminalSetup setup{pithy::bench::heavyArtIsAvatar(heavy)
                                             ? pithy::CallerTerminalKind::avatar
                                             : pithy::CallerTerminalKind::ansiBbs,
                                         false};
  for (auto _ : state) benchmark::DoNotOptimize(pithy::renderDisplayFile(file, setup));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
// The initialiser runs during static initialisation, before main starts the benchmarks, and
// registers one benchmark for each entry of heavyArts, with names such as renderHeavy/clearScreen.
// A case added to that array is therefore measured without a change here. The value 0 only gives
// the lambda something to initialise, hence maybe_unused.
[[maybe_unused]] const int heavyRegistered = [] {
  for (const pithy::bench::HeavyArt heavy : pithy::bench::heavyArts) {
    benchmark::RegisterBenchmark((std::string("renderHeavy/") + pithy::bench::heavyArtName(heavy)).c_str(),
                                 renderHeavy, heavy)
        ->Unit(benchmark::kMillisecond);
  }
  return 0;
}();
BENCHMARK(pageAsAnsi)->Unit(benchmark::kMillisecond);
BENCHMARK(pageAsHtml)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

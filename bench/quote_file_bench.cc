// SPDX-License-Identifier: MIT
// The quote reader alone on a sparse quote file of about 20 MB (long quotes, few separators):
// the bulk skip that the search and the count use, against reading every line.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/quote_file.h"

namespace {

const std::string& sparseFile() {
  static const std::string name = [] {
    const std::string path = (std::filesystem::temp_directory_path() / "pithy-bench-sparse.bbs").string();
    std::ofstream out(path, std::ios::binary);
    const std::string line(64, 'w');
    for (int quote = 0; quote < 2500; ++quote) {
      out << "*\r\n";
      for (int i = 0; i < 130; ++i) out << line << "\r\n";
    }
    out << "*\r\n";
    return path;
  }();
  return name;
}

void skipToTheEnd(benchmark::State& state) {
  const std::string& name = sparseFile();
  for (auto _ : state) {
    pithy::QuoteFile file(name);
    benchmark::DoNotOptimize(pithy::skipSeparatorLines(file, UINT64_MAX));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(name)));
}
BENCHMARK(skipToTheEnd)->Unit(benchmark::kMillisecond);

void readEveryLine(benchmark::State& state) {
  const std::string& name = sparseFile();
  for (auto _ : state) {
    pithy::QuoteFile file(name);
    std::size_t separators = 0;
    while (!file.endOfText()) separators += pithy::isSeparatorLine(pithy::readQuoteLine(file)) ? 1 : 0;
    benchmark::DoNotOptimize(separators);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(name)));
}
BENCHMARK(readEveryLine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

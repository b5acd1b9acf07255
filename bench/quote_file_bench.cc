// SPDX-License-Identifier: MIT
// The quote reader alone on a sparse quote file of about 20 MB (long quotes, few separators):
// the bulk skip that the search and the count use, against reading every line. Then the byte
// searches on one block of such a file, in the buffer as the reader holds it: each kernel this
// processor runs, looking for "*" or Ctrl-Z, for a "*" that starts a line or Ctrl-Z (the bulk
// skip's search) and for a line end or Ctrl-Z, against the C library's memchr in the two passes
// the reader made before (the block for Ctrl-Z, then "*" by "*").
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/byte_search.h"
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

// One block of quote text, 64-byte aligned: lines of 30 to 75 characters of words with CR LF,
// a separator line every 130 lines, and a "*" inside a line once in about 500 words, as in the
// sparse file of bench/run_benchmarks.sh.
struct alignas(64) Block {
  char bytes[pithy::quoteFileBufferBytes];
  Block() {
    std::string text;
    unsigned seed = 7;
    for (int line = 0; text.size() < sizeof bytes; ++line) {
      if (line % 130 == 0) text += "*\r\n";
      seed = seed * 1103515245 + 12345;
      std::string words;
      while (words.size() < 30 + (seed >> 16) % 46) {
        seed = seed * 1103515245 + 12345;
        words += (seed >> 8) % 500 == 0 ? "a * " : "word ";
      }
      text += words + "\r\n";
    }
    std::memcpy(bytes, text.data(), sizeof bytes);
  }
};

const Block& block() {
  static const Block made;
  return made;
}

// Every match from the start of the block to its end, as the reader meets them.
template <typename Find>
void everyMatch(benchmark::State& state, Find find) {
  const char* const end = block().bytes + sizeof block().bytes;
  for (auto _ : state) {
    std::size_t matches = 0;
    for (const char* at = find(block().bytes, end); at < end; at = find(at + 1, end)) ++matches;
    benchmark::DoNotOptimize(matches);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sizeof block().bytes));
}

void twoMemchrPasses(benchmark::State& state) {
  const char* const begin = block().bytes;
  const char* const end = begin + sizeof block().bytes;
  for (auto _ : state) {
    benchmark::DoNotOptimize(std::memchr(begin, '\x1A', sizeof block().bytes));
    std::size_t matches = 0;
    for (const void* at = std::memchr(begin, '*', sizeof block().bytes); at != nullptr;
         at = std::memchr(static_cast<const char*>(at) + 1, '*',
                          static_cast<std::size_t>(end - static_cast<const char*>(at) - 1))) {
      ++matches;
    }
    benchmark::DoNotOptimize(matches);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(sizeof block().bytes));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("searchBlock/memchr/separatorThenCtrlZ", twoMemchrPasses);
  for (const pithy::ByteSearchKernel& kernel : pithy::byteSearchKernels()) {
    const std::string name = kernel.name;
    benchmark::RegisterBenchmark(("searchBlock/" + name + "/separatorOrCtrlZ").c_str(),
                                 [&kernel](benchmark::State& state) {
                                   everyMatch(state, [&kernel](const char* from, const char* to) {
                                     return kernel.firstOf(from, to, pithy::ByteSet{'*', '\x1A'});
                                   });
                                 });
    benchmark::RegisterBenchmark(("searchBlock/" + name + "/separatorAtLineStartOrCtrlZ").c_str(),
                                 [&kernel](benchmark::State& state) {
                                   everyMatch(state, [&kernel](const char* from, const char* to) {
                                     const bool startsLine = from == block().bytes || from[-1] == '\n';
                                     return kernel.firstAtLineStart(from, to, '*', '\x1A', startsLine);
                                   });
                                 });
    benchmark::RegisterBenchmark(("searchBlock/" + name + "/lineEndOrCtrlZ").c_str(),
                                 [&kernel](benchmark::State& state) {
                                   everyMatch(state, [&kernel](const char* from, const char* to) {
                                     return kernel.firstOf(from, to, pithy::ByteSet{'\r', '\n', '\x1A'});
                                   });
                                 });
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

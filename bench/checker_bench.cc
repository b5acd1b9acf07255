// SPDX-License-Identifier: MIT
// PITHYCHK on a quote file of about 24 MB (40,000 quotes of 3 to 12 lines of words): its own scan
// of the bytes, the quote reader's pass over the same file (the floor any reading of it costs),
// and the whole check of a board with that file, which reads it several times (the scan, the
// count, the fallback and tonight's quote). Then the scan of files of the same size whose every
// line holds characters outside ASCII, whose character set it judges line by line: code page 437
// art (box and block glyphs, accented letters), UTF-8 text, and UTF-8 that a PC cannot show.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "checker/board_check.h"
#include "checker/quote_scan.h"
#include "common/config_record.h"
#include "common/quote_file.h"

namespace {

namespace fs = std::filesystem;

// A board folder with PITHY.CFG and the quote file, made once per process.
const fs::path& board() {
  static const fs::path folder = [] {
    const fs::path path = fs::temp_directory_path() / ("pithy-checker-bench-" + std::to_string(::getpid()));
    fs::create_directories(path);
    std::ofstream quotes(path / "PITHY.BBS", std::ios::binary);
    const char* words[] = {"patience", "keeps", "its", "quiet",  "watch",
                           "over",     "small", "and", "honest", "work"};
    unsigned seed = 7;
    for (int quote = 0; quote < 40000; ++quote) {
      quotes << "*\r\n";
      const int lines = 3 + quote % 10;
      for (int line = 0; line < lines; ++line) {
        std::string text;
        while (text.size() < 60) {
          seed = seed * 1103515245u + 12345u;
          text += std::string(text.empty() ? "" : " ") + words[(seed >> 16) % 10];
        }
        quotes << text << "\r\n";
      }
    }
    quotes << "*\r\n";
    pithy::ConfigRecord config;
    config.ansiPath = "PITHY.ANS";
    config.asciiPath = "PITHY.ASC";
    config.avatarPath = "PITHY.AVT";
    config.quoteDir = ".\\";
    config.quoteCount = 40001;
    const pithy::ConfigBytes bytes = pithy::encodeConfigRecord(config);
    std::ofstream(path / "PITHY.CFG", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ofstream(path / "PITHY.IDX", std::ios::binary).write("\xFF\x7F", 2);  // quote 32767
    return path;
  }();
  return folder;
}

// A file of about 24 MB whose lines are `lines`, in turn, with a separator line between quotes.
fs::path nonAsciiFile(const char* name, const std::vector<std::string>& lines) {
  const fs::path path = board() / name;
  if (fs::exists(path)) return path;
  std::ofstream quotes(path, std::ios::binary);
  std::size_t written = 0;
  for (std::size_t i = 0; written < 24u * 1000 * 1000; ++i) {
    const std::string& line = i % 4 == 0 ? std::string("*") : lines[i % lines.size()];
    quotes << line << "\r\n";
    written += line.size() + 2;
  }
  return path;
}

void scanNonAscii(benchmark::State& state, const fs::path& path) {
  const std::string name = path.string();
  for (auto _ : state) benchmark::DoNotOptimize(pithy::scanQuoteFile(name));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(path)));
}

void checkerScanCp437Art(benchmark::State& state) {
  scanNonAscii(
      state,
      nonAsciiFile("ART.BBS", {"\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
                               "\xB3 Caf\x82 na\x8Bve, se\xA4or \xB3 Loading [\xDB\xB1\xDB\xB1\xDB\xB1] 50%",
                               "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9"}));
}
BENCHMARK(checkerScanCp437Art)->Unit(benchmark::kMillisecond);

void checkerScanUtf8(benchmark::State& state) {
  scanNonAscii(
      state, nonAsciiFile("UTF8.BBS",
                          {"\xE2\x80\x9C\xC3\x87"
                           "a va tr\xC3\xA8s bien\xE2\x80\x9D \xE2\x80\x94 merci, na\xC3\xAFve caf\xC3\xA9.",
                           "  \xE2\x80\x94 Z\xC3\xB6"
                           "e, \xC3\xBC"
                           "ber alles, se\xC3\xB1or \xC2\xBD"}));
}
BENCHMARK(checkerScanUtf8)->Unit(benchmark::kMillisecond);

// Lines of UTF-8 that a PC cannot show: emoji and CJK text beside accented letters.
void checkerScanUtf8APcCannotShow(benchmark::State& state) {
  scanNonAscii(state,
               nonAsciiFile("UNSHOWN.BBS",
                            {"Smile \xF0\x9F\x98\x80 today, caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\x89 party",
                             "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87 and "
                             "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE2\x80\x94 na\xC3\xAFve"}));
}
BENCHMARK(checkerScanUtf8APcCannotShow)->Unit(benchmark::kMillisecond);

std::int64_t quoteFileBytes() { return static_cast<std::int64_t>(fs::file_size(board() / "PITHY.BBS")); }

void checkerScan(benchmark::State& state) {
  const std::string name = (board() / "PITHY.BBS").string();
  for (auto _ : state) benchmark::DoNotOptimize(pithy::scanQuoteFile(name));
  state.SetBytesProcessed(state.iterations() * quoteFileBytes());
}
BENCHMARK(checkerScan)->Unit(benchmark::kMillisecond);

void readerPass(benchmark::State& state) {
  const std::string name = (board() / "PITHY.BBS").string();
  for (auto _ : state) {
    pithy::QuoteFile file(name);
    benchmark::DoNotOptimize(pithy::skipSeparatorLines(file, UINT64_MAX));
  }
  state.SetBytesProcessed(state.iterations() * quoteFileBytes());
}
BENCHMARK(readerPass)->Unit(benchmark::kMillisecond);

void wholeCheck(benchmark::State& state) {
  const fs::path before = fs::current_path();
  fs::current_path(board());
  for (auto _ : state) {
    pithy::Findings findings(nullptr);
    pithy::BoardCheck check(findings);
    pithy::checkBoard(check, pithy::LockProbe::probe);
    benchmark::DoNotOptimize(findings.exitStatus());
  }
  fs::current_path(before);
  state.SetBytesProcessed(state.iterations() * quoteFileBytes());
}
BENCHMARK(wholeCheck)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  fs::remove_all(board(), ignored);
  return 0;
}

// SPDX-License-Identifier: MIT
// The cost of flushing replacements to the disk, in the folder the benchmark runs in (run it on
// the file system of the board): the commit of a run (three bulletins and PITHY.IDX put in place
// together, one flush of the folder) and of PITHY.CFG alone, through ReplacementFile, against the
// same files written beside their targets and renamed with no flush at all, which is what a
// replacement cost before it flushed.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "common/host_files.h"

namespace {

// The files of a run of the sample board, with sizes near those it writes.
struct BoardFile {
  const char* name;
  std::size_t size;
};
constexpr std::array<BoardFile, 4> runFiles{
    {{"BENCH.ANS", 745}, {"BENCH.ASC", 551}, {"BENCH.AVT", 328}, {"BENCH.IDX", 2}}};
constexpr std::array<BoardFile, 1> configFile{{{"BENCH.CFG", 219}}};

template <std::size_t N>
void commitFlushed(benchmark::State& state, const std::array<BoardFile, N>& files) {
  for (auto _ : state) {
    std::vector<std::unique_ptr<pithy::ReplacementFile>> replacements;
    for (const BoardFile& file : files) {
      replacements.push_back(std::make_unique<pithy::ReplacementFile>(file.name));
      replacements.back()->write(std::string(file.size, 'x'));
    }
    // As commitRun does: every file finished, then all waited for, then the renames.
    for (auto& replacement : replacements) replacement->finish();
    for (auto& replacement : replacements) replacement->waitUntilOnDisk();
    for (auto& replacement : replacements) replacement->commit();
  }
}

// The old way: a named file beside the target, written, closed and renamed over it.
template <std::size_t N>
void renameUnflushed(benchmark::State& state, const std::array<BoardFile, N>& files) {
  for (auto _ : state) {
    for (const BoardFile& file : files) {
      const std::string temporary = std::string(".") + file.name + ".new";
      const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      const std::string bytes(file.size, 'x');
      if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
          ::close(fd) != 0 || ::rename(temporary.c_str(), file.name) != 0) {
        state.SkipWithError("cannot write in the current folder");
        return;
      }
    }
  }
}

void runCommitFlushed(benchmark::State& state) { commitFlushed(state, runFiles); }
void runCommitUnflushed(benchmark::State& state) { renameUnflushed(state, runFiles); }
void configSaveFlushed(benchmark::State& state) { commitFlushed(state, configFile); }
void configSaveUnflushed(benchmark::State& state) { renameUnflushed(state, configFile); }

BENCHMARK(runCommitFlushed)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(runCommitUnflushed)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(configSaveFlushed)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(configSaveUnflushed)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

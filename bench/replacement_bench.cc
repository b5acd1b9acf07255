// SPDX-License-Identifier: MIT
// The cost of putting new contents in place, in the folder the benchmark runs in (run it on the
// file system of the board): the commit of a run (three bulletins and PITHY.IDX put in place
// together) and of PITHY.CFG alone, through ReplacementFile,
//   - replaced atomically (a new file beside each, flushed, renamed over it, the folder flushed),
//   - written in place (each target has a second name, a hard link, which a new file would not
//     keep, so the old file is written over and flushed),
// against the same files written beside their targets and renamed with no flush at all, which
// is what a replacement cost before it flushed.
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

std::string secondNameOf(const BoardFile& file) { return std::string(file.name) + ".LNK"; }

// Each target as a file of its own (one name), or with a second name that keeps it in place.
template <std::size_t N>
bool prepareTargets(const std::array<BoardFile, N>& files, bool linked) {
  for (const BoardFile& file : files) {
    ::unlink(secondNameOf(file).c_str());
    ::unlink(file.name);
    const int fd = ::open(file.name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const std::string bytes(file.size, 'o');
    const bool written =
        fd >= 0 && ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (fd < 0 || ::close(fd) != 0 || !written) return false;
    if (linked && ::link(file.name, secondNameOf(file).c_str()) != 0) return false;
  }
  return true;
}

template <std::size_t N>
void removeTargets(const std::array<BoardFile, N>& files) {
  for (const BoardFile& file : files) {
    ::unlink(secondNameOf(file).c_str());
    ::unlink(file.name);
  }
}

template <std::size_t N>
void commitFlushed(benchmark::State& state, const std::array<BoardFile, N>& files, bool linked) {
  if (!prepareTargets(files, linked)) {
    state.SkipWithError("cannot write in the current folder");
    return;
  }
  for (auto _ : state) {
    std::vector<std::unique_ptr<pithy::ReplacementFile>> replacements;
    for (const BoardFile& file : files) {
      replacements.push_back(std::make_unique<pithy::ReplacementFile>(file.name));
      replacements.back()->write(std::string(file.size, 'x'));
    }
    // As commitRun does: every file finished, then all waited for, then the commits.
    for (auto& replacement : replacements) replacement->finish();
    for (auto& replacement : replacements) replacement->waitUntilOnDisk();
    for (auto& replacement : replacements) replacement->commit();
  }
  removeTargets(files);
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
  removeTargets(files);
}

void runCommitAtomic(benchmark::State& state) { commitFlushed(state, runFiles, false); }
void runCommitInPlace(benchmark::State& state) { commitFlushed(state, runFiles, true); }
void runCommitUnflushed(benchmark::State& state) { renameUnflushed(state, runFiles); }
void configSaveAtomic(benchmark::State& state) { commitFlushed(state, configFile, false); }
void configSaveInPlace(benchmark::State& state) { commitFlushed(state, configFile, true); }
void configSaveUnflushed(benchmark::State& state) { renameUnflushed(state, configFile); }

BENCHMARK(runCommitAtomic)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(runCommitInPlace)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(runCommitUnflushed)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(configSaveAtomic)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(configSaveInPlace)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(configSaveUnflushed)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// SPDX-License-Identifier: MIT
// New contents reach the disk before their rename, and each folder after its renames: the built
// programs run with a probe in front of the C library's fsync and rename (tests/support/
// fsync_probe.cc) that logs each call, or fails it as a failing disk would. Also the targets that
// are not replaced (devices, standard output) and a board on tmpfs, where a flush may do nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace pithy {
namespace {

using testing::ProgramRun;
using testing::TempDir;

#ifdef PITHY_FSYNC_PROBE
const char* const fsyncProbe = PITHY_FSYNC_PROBE;
#else
const char* const fsyncProbe = nullptr;
#endif

std::string sampleFile(const char* name) {
  return testing::readFile(std::filesystem::path(PITHY_EXAMPLES_DIR) / name);
}

std::string configWith(const std::function<void(ConfigRecord&)>& change) {
  const std::string bytes = sampleFile("PITHY.CFG");
  ConfigBytes raw{};
  std::copy_n(bytes.begin(), raw.size(), raw.begin());
  ConfigRecord record = decodeConfigRecord(raw);
  change(record);
  const ConfigBytes out = encodeConfigRecord(record);
  return std::string(out.begin(), out.end());
}

// One line of the probe's log.
struct ProbeCall {
  std::string what;    // "fsync", "fsync-failed", "writeback" or "rename"
  std::string kind;    // of an fsync: "file", "folder" or "other"
  std::string inode;   // "<device>:<inode>" of the file flushed or renamed
  std::string target;  // of a rename: where it goes
};

std::vector<ProbeCall> readProbeLog(const std::filesystem::path& path) {
  std::vector<ProbeCall> calls;
  std::istringstream in(testing::readFile(path));
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    ProbeCall call;
    words >> call.what;
    if (call.what == "rename") {
      words >> call.inode >> call.target;
    } else {
      words >> call.kind >> call.inode;
    }
    calls.push_back(call);
  }
  return calls;
}

std::string inodeOf(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "none";
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// A built program run on a board with the probe loaded.
struct ProbedRun {
  ProgramRun run;
  std::vector<ProbeCall> calls;
};

ProbedRun runProbed(const std::string& program, const std::filesystem::path& board, const std::string& keys,
                    std::vector<std::string> environment = {}) {
  const TempDir logDir;
  const std::filesystem::path log = logDir / "probe.log";
  testing::ProgramOptions options;
  options.keys = keys;
  options.timeLimitSeconds = 30;
  environment.push_back(std::string("LD_PRELOAD=") + fsyncProbe);
  environment.push_back("PITHY_FSYNC_PROBE_LOG=" + log.string());
  // A sanitizer build wants its runtime first among the loaded libraries; the probe comes first.
  const char* asan = std::getenv("ASAN_OPTIONS");
  environment.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") +
                        "verify_asan_link_order=0");
  options.environment = environment;
  ProbedRun probed{testing::runProgram(program, board, options), readProbeLog(log)};
  return probed;
}

struct Board {
  explicit Board(const std::string& config = sampleFile("PITHY.CFG"), bool withIndex = true) {
    dir.write("PITHY.CFG", config);
    dir.write("PITHY.BBS", sampleFile("PITHY.BBS"));
    if (withIndex) dir.write("PITHY.IDX", std::string("\x05\x00", 2));
    for (const char* name : {"PITHY.ANS", "PITHY.ASC", "PITHY.AVT"}) dir.write(name, "yesterday\r\n");
  }
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> all;
    for (const std::string& name : dir.names()) all[name] = dir.read(name);
    return all;
  }
  TempDir dir;
};

class FlushToDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (fsyncProbe == nullptr)
      GTEST_SKIP() << "the probe is not built here (a static or cross build cannot load it)";
  }
};

struct FlushRow {
  const char* name;
  std::string program;
  std::string keys;
  std::function<void(Board&)> prepare;
  std::vector<std::string> environment;
  std::vector<std::string> renamed;  // the targets, in the order of their renames
  std::vector<std::string> folders;  // the folders flushed, in order, relative to the board
};

void PrintTo(const FlushRow& row, std::ostream* os) { *os << row.name; }

class FlushOrder : public FlushToDisk, public ::testing::WithParamInterface<FlushRow> {};

// Every rename moves a file whose contents were flushed before it; each folder that got a rename
// is flushed once after its last one, and no other folder is.
TEST_P(FlushOrder, ContentsBeforeEachRenameAndEachFolderOnceAfterItsRenames) {
  const FlushRow& row = GetParam();
  Board board;
  if (row.prepare) row.prepare(board);
  const ProbedRun probed = runProbed(row.program, board.dir.path(), row.keys, row.environment);
  ASSERT_EQ(probed.run.exitCode, 0) << probed.run.output;
  ASSERT_FALSE(probed.calls.empty()) << "the probe was not loaded";
  std::vector<std::string> renamed;
  std::vector<std::string> foldersFlushed;
  std::vector<std::string> flushedFiles;
  std::map<std::string, std::size_t> lastRenameInto;  // folder inode -> index of the call
  for (std::size_t i = 0; i < probed.calls.size(); ++i) {
    const ProbeCall& call = probed.calls[i];
    EXPECT_NE(call.kind, "other") << "a device or a pipe is not flushed";
    if (call.what == "fsync" && call.kind == "file") flushedFiles.push_back(call.inode);
    if (call.what == "fsync" && call.kind == "folder") {
      foldersFlushed.push_back(call.inode);
      EXPECT_TRUE(lastRenameInto.contains(call.inode)) << "a folder flushed with no rename in it";
      lastRenameInto.erase(call.inode);
    }
    if (call.what == "rename") {
      renamed.push_back(call.target);
      EXPECT_NE(std::find(flushedFiles.begin(), flushedFiles.end(), call.inode), flushedFiles.end())
          << call.target << " renamed before its contents were flushed";
      const std::filesystem::path target = call.target;
      lastRenameInto[inodeOf(board.dir.path() / target.parent_path())] = i;
    }
  }
  EXPECT_TRUE(lastRenameInto.empty()) << "a folder not flushed after its last rename";
  EXPECT_EQ(renamed, row.renamed);
  std::vector<std::string> expectedFolders;
  for (const std::string& folder : row.folders) expectedFolders.push_back(inodeOf(board.dir / folder));
  EXPECT_EQ(foldersFlushed, expectedFolders);
}

const std::string bulletinsInFolder = configWith([](ConfigRecord& c) {
  c.ansiPath = "BULL\\PITHY.ANS";
  c.asciiPath = "BULL\\PITHY.ASC";
  c.avatarPath = "BULL\\PITHY.AVT";
});

// The files flushed one after the other before a rename were all sent on their way to the disk
// before the first of those flushes, so that they get there together and the flushes after the
// first wait for little. (Linux: elsewhere the host has no way to start a writeback early.)
TEST_P(FlushOrder, FilesFlushedTogetherAreAllSentToTheDiskBeforeTheFirstWait) {
#ifndef __linux__
  GTEST_SKIP() << "no early writeback on this host";
#endif
  const FlushRow& row = GetParam();
  Board board;
  if (row.prepare) row.prepare(board);
  const ProbedRun probed = runProbed(row.program, board.dir.path(), row.keys, row.environment);
  ASSERT_EQ(probed.run.exitCode, 0) << probed.run.output;
  ASSERT_FALSE(probed.calls.empty()) << "the probe was not loaded";
  std::vector<std::string> sent;     // files whose writeback has started
  std::vector<std::string> waiting;  // files flushed since the last rename
  std::vector<std::string> sentBeforeFirstWait;
  for (const ProbeCall& call : probed.calls) {
    if (call.what == "writeback" && call.kind == "file") sent.push_back(call.inode);
    if (call.what == "fsync" && call.kind == "file") {
      if (waiting.empty()) sentBeforeFirstWait = sent;
      waiting.push_back(call.inode);
      EXPECT_NE(std::find(sentBeforeFirstWait.begin(), sentBeforeFirstWait.end(), call.inode),
                sentBeforeFirstWait.end())
          << "file " << waiting.size()
          << " of a group flushed before a rename was sent to the disk only after the group's first flush";
    }
    if (call.what == "rename") waiting.clear();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FlushOrder,
    ::testing::Values(
        FlushRow{"pithyPutsFourFilesInPlace",
                 PITHY_PROGRAM,
                 "",
                 nullptr,
                 {},
                 {"PITHY.ANS", "PITHY.ASC", "PITHY.AVT", "PITHY.IDX"},
                 {"."}},
        // PITHY.IDX created at the start is a replacement of its own, flushed on its own.
        FlushRow{"pithyCreatesItsIndexFirst",
                 PITHY_PROGRAM,
                 "",
                 [](Board& b) { std::filesystem::remove(b.dir / "PITHY.IDX"); },
                 {},
                 {"PITHY.IDX", "PITHY.ANS", "PITHY.ASC", "PITHY.AVT", "PITHY.IDX"},
                 {".", "."}},
        FlushRow{"pithyWithBulletinsInAnotherFolder",
                 PITHY_PROGRAM,
                 "",
                 [](Board& b) {
                   b.dir.write("PITHY.CFG", bulletinsInFolder);
                   std::filesystem::create_directory(b.dir / "BULL");
                 },
                 {},
                 {"BULL/PITHY.ANS", "BULL/PITHY.ASC", "BULL/PITHY.AVT", "PITHY.IDX"},
                 {"BULL", "."}},
        // Where the file system has no unnamed files, the named temporary files are flushed.
        FlushRow{"pithyWithNamedTemporaryFiles",
                 PITHY_PROGRAM,
                 "",
                 nullptr,
                 {"PITHY_FSYNC_PROBE_NO_TMPFILE=1"},
                 {"PITHY.ANS", "PITHY.ASC", "PITHY.AVT", "PITHY.IDX"},
                 {"."}},
        // Bulletins on a device and on standard output are written in place, never flushed.
        FlushRow{"pithyWithBulletinsOnDevicesAndStandardOutput",
                 PITHY_PROGRAM,
                 "",
                 [](Board& b) {
                   b.dir.write("PITHY.CFG", configWith([](ConfigRecord& c) {
                                 c.ansiPath = "/dev/null";
                                 c.asciiPath = "";
                               }));
                 },
                 {},
                 {"PITHY.AVT", "PITHY.IDX"},
                 {"."}},
        FlushRow{"pithycfgSavesItsConfiguration", PITHYCFG_PROGRAM, "Qy", nullptr, {}, {"PITHY.CFG"}, {"."}},
        FlushRow{"cfgupdatUpgradesTheConfiguration",
                 CFGUPDAT_PROGRAM,
                 "y",
                 [](Board& b) { b.dir.write("PITHY.CFG", sampleFile("PITHY.CFG").substr(0, 218)); },
                 {},
                 {"PITHY.CFG"},
                 {"."}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureRow {
  const char* name;
  std::string program;
  std::string keys;
  const char* failing;           // what the probe fails to flush: "file" or "folder"
  bool boardAsItWas;             // true when the failure comes before any rename
  bool namedFiles = false;       // the named temporary files instead of unnamed ones
  int flushesBeforeFailure = 0;  // the flushes of that kind that succeed before the failing ones
};

void PrintTo(const FailureRow& row, std::ostream* os) { *os << row.name; }

class FlushFailure : public FlushToDisk, public ::testing::WithParamInterface<FailureRow> {};

// A flush that fails is a failed write, Runtime error 101. A file that cannot be flushed fails
// the run before any rename, so the board stays as it was.
TEST_P(FlushFailure, IsAWriteFailure) {
  const FailureRow& row = GetParam();
  Board board;
  const auto before = board.files();
  std::vector<std::string> environment = {std::string("PITHY_FSYNC_PROBE_FAIL=") + row.failing};
  if (row.namedFiles) environment.push_back("PITHY_FSYNC_PROBE_NO_TMPFILE=1");
  environment.push_back("PITHY_FSYNC_PROBE_FAIL_AFTER=" + std::to_string(row.flushesBeforeFailure));
  const ProbedRun probed = runProbed(row.program, board.dir.path(), row.keys, environment);
  ASSERT_FALSE(probed.calls.empty()) << "the probe was not loaded";
  EXPECT_EQ(probed.run.exitCode, 101) << probed.run.output;
  EXPECT_TRUE(probed.run.reportsRuntimeError(101)) << probed.run.output;
  std::vector<std::string> names;
  for (const auto& [name, bytes] : before) names.push_back(name);
  EXPECT_EQ(board.dir.names(), names) << "no temporary file is left";
  if (row.boardAsItWas) {
    EXPECT_EQ(board.files(), before);
    for (const ProbeCall& call : probed.calls) EXPECT_NE(call.what, "rename");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, FlushFailure,
    ::testing::Values(FailureRow{"pithyNewFile", PITHY_PROGRAM, "", "file", true},
                      FailureRow{"pithyNewFileWithAName", PITHY_PROGRAM, "", "file", true, true},
                      // The last of the four files flushed together before the renames.
                      FailureRow{"pithyLastNewFile", PITHY_PROGRAM, "", "file", true, false, 3},
                      FailureRow{"pithyFolder", PITHY_PROGRAM, "", "folder", false},
                      FailureRow{"pithycfgConfiguration", PITHYCFG_PROGRAM, "Qy", "file", true},
                      FailureRow{"cfgupdatConfiguration", CFGUPDAT_PROGRAM, "y", "file", true}),
    [](const auto& info) { return std::string(info.param.name); });

// On tmpfs a flush has nothing to write out and succeeds; the run is as on any disk.
TEST(FlushOnTmpfs, BoardGetsItsRun) {
  if (!std::filesystem::is_directory("/dev/shm") || ::access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no writable /dev/shm here";
  }
  const char* previous = std::getenv("TMPDIR");
  const std::string saved = previous ? previous : "";
  ::setenv("TMPDIR", "/dev/shm", 1);
  std::optional<Board> board;
  board.emplace();
  if (previous) ::setenv("TMPDIR", saved.c_str(), 1);
  else ::unsetenv("TMPDIR");
  ASSERT_EQ(board->dir.path().string().rfind("/dev/shm/", 0), 0u);
  const ProgramRun run = testing::runProgram(PITHY_PROGRAM, board->dir.path());
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(board->dir.read("PITHY.IDX"), std::string("\x06\x00", 2));
  EXPECT_NE(board->dir.read("PITHY.ASC"), "yesterday\r\n");
}

}  // namespace
}  // namespace pithy

// SPDX-License-Identifier: MIT
// The built programs when the host lets them down: a read-only board folder and a read-only
// PITHY.CFG (run as the unprivileged user nobody, since root ignores permission bits), a bulletin
// on a full disk (/dev/full), a folder that does not exist, and PITHY killed with SIGKILL in the
// middle of a long search. In every case that fails every old file stays byte for byte as it was,
// and no temporary file is left in the folder; a folder that is read-only to a user who may write
// its files has them written in place.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>

#include "common/config_record.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace pithy {
namespace {

using testing::ProgramRun;
using testing::TempDir;

const std::string oldBulletin = "the bulletin of yesterday\r\n";
const std::string oldIndex("\x05\x00", 2);

std::string sampleFile(const char* name) {
  return testing::readFile(std::filesystem::path(PITHY_EXAMPLES_DIR) / name);
}

std::string configWith(void (*change)(ConfigRecord&)) {
  std::string bytes = sampleFile("PITHY.CFG");
  ConfigBytes raw{};
  std::copy_n(bytes.begin(), raw.size(), raw.begin());
  ConfigRecord record = decodeConfigRecord(raw);
  change(record);
  const ConfigBytes out = encodeConfigRecord(record);
  return std::string(out.begin(), out.end());
}

// Every file of a folder with its bytes.
std::map<std::string, std::string> snapshot(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : dir.names()) files[name] = dir.read(name);
  return files;
}

struct Board {
  explicit Board(const std::string& config = sampleFile("PITHY.CFG")) {
    dir.write("PITHY.CFG", config);
    dir.write("PITHY.BBS", sampleFile("PITHY.BBS"));
    dir.write("PITHY.IDX", oldIndex);
    for (const char* name : {"PITHY.ANS", "PITHY.ASC", "PITHY.AVT"}) dir.write(name, oldBulletin);
  }
  // The folder and its files belong to nobody, so that only the permission bits decide.
  void giveToNobody() const {
    testing::giveToUnprivilegedUser(dir.path());
    for (const std::string& name : dir.names()) testing::giveToUnprivilegedUser(dir / name);
  }
  TempDir dir;
};

testing::ProgramOptions asNobody(std::string keys) {
  testing::ProgramOptions options;
  options.keys = std::move(keys);
  options.unprivileged = true;
  options.timeLimitSeconds = 30;
  return options;
}

// What a run leaves of the board's files.
enum class Files {
  asTheyWere,      // every file byte for byte
  written,         // the files the program writes are new; the others as they were
  writtenInPlace,  // the same, and each file is still the same file (no new file replaced it)
};

struct FaultRow {
  const char* name;
  const char* program;
  std::string keys;
  bool readOnlyFolder;
  mode_t configMode;
  int exitCode;
  const char* consoleLine;  // a line the run must write, or nothing
  Files files;
};

constexpr mode_t writable = 0644;
constexpr mode_t readOnly = 0444;
constexpr mode_t unreadable = 0200;

void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }

std::map<std::string, ino_t> inodes(const TempDir& dir) {
  std::map<std::string, ino_t> all;
  for (const std::string& name : dir.names()) {
    struct stat st {};
    ::stat((dir / name).c_str(), &st);
    all[name] = st.st_ino;
  }
  return all;
}

class PermissionFault : public ::testing::TestWithParam<FaultRow> {};

TEST_P(PermissionFault, DoesWhatItsRowSaysAndLeavesNoHalfWrittenFile) {
  if (const auto why = testing::unprivilegedUserMissing()) GTEST_SKIP() << *why;
  const FaultRow& row = GetParam();
  Board board;
  board.giveToNobody();
  ::chmod((board.dir / "PITHY.CFG").c_str(), row.configMode);
  ::chmod(board.dir.path().c_str(), row.readOnlyFolder ? 0555 : 0755);
  const auto before = snapshot(board.dir);
  const auto inodesBefore = inodes(board.dir);
  const ProgramRun run = testing::runProgram(row.program, board.dir.path(), asNobody(row.keys));
  ::chmod(board.dir.path().c_str(), 0755);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, row.exitCode) << run.output;
  if (row.consoleLine != nullptr) {
    EXPECT_NE(run.output.find(row.consoleLine), std::string::npos) << run.output;
  }
  if (row.exitCode != 0) {
    EXPECT_TRUE(run.reportsRuntimeError(row.exitCode)) << run.output;
  }
  const auto after = snapshot(board.dir);
  if (row.files == Files::asTheyWere) {
    EXPECT_EQ(after, before) << "every file as it was";
    return;
  }
  EXPECT_EQ(board.dir.names().size(), before.size()) << "no temporary file is left";
  if (row.program == std::string(PITHY_PROGRAM)) {
    EXPECT_EQ(after.at("PITHY.CFG"), before.at("PITHY.CFG"));
    EXPECT_EQ(after.at("PITHY.IDX"), std::string("\x06\x00", 2));
    for (const char* name : {"PITHY.ANS", "PITHY.ASC", "PITHY.AVT"})
      EXPECT_NE(after.at(name), oldBulletin) << name;
  } else {
    EXPECT_EQ(after.at("PITHY.CFG").size(), configRecordSize);
  }
  if (row.files == Files::writtenInPlace) {
    EXPECT_EQ(inodes(board.dir), inodesBefore) << "written in place";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PermissionFault,
    ::testing::Values(
        // The bulletins and PITHY.IDX cannot be created beside themselves, but each may be
        // written: they are written in place.
        FaultRow{"pithyInReadOnlyFolder", PITHY_PROGRAM, "", true, writable, 0, "PITHY is Complete!",
                 Files::writtenInPlace},
        // PITHY only reads the configuration, so a read-only one does not stop it.
        FaultRow{"pithyWithReadOnlyConfig", PITHY_PROGRAM, "", false, readOnly, 0, "PITHY is Complete!",
                 Files::written},
        FaultRow{"pithyWithUnreadableConfig", PITHY_PROGRAM, "", false, unreadable, 0,
                 "Unable to locate PITHY.CFG!  Please fix and try again!", Files::asTheyWere},
        // Step 8 opens the file for reading and writing.
        FaultRow{"cfgupdatWithReadOnlyConfig", CFGUPDAT_PROGRAM, "y", false, readOnly, 5, nullptr,
                 Files::asTheyWere},
        // The new file cannot be written beside the old one, which is written over instead.
        FaultRow{"cfgupdatInReadOnlyFolder", CFGUPDAT_PROGRAM, "y", true, writable, 0, nullptr,
                 Files::writtenInPlace},
        // A file that cannot be opened for reading counts as not found.
        FaultRow{"cfgupdatWithUnreadableConfig", CFGUPDAT_PROGRAM, "y", false, unreadable, 0,
                 "CFGUPDAT has been aborted...  PITHY.CFG not found!", Files::asTheyWere},
        // The editor opens the file for reading and writing at start-up.
        FaultRow{"pithycfgWithReadOnlyConfig", PITHYCFG_PROGRAM, "Qy", false, readOnly, 5, nullptr,
                 Files::asTheyWere},
        // A file that is there but cannot be read is not replaced by the defaults: the sysop's
        // settings would be lost.
        FaultRow{"pithycfgWithUnreadableConfig", PITHYCFG_PROGRAM, "Xy", false, unreadable, 5, nullptr,
                 Files::asTheyWere},
        // The saved file cannot be written beside the old one, which is written over instead.
        FaultRow{"pithycfgSavingInReadOnlyFolder", PITHYCFG_PROGRAM, "Qy", true, writable, 0, nullptr,
                 Files::writtenInPlace}),
    [](const auto& info) { return std::string(info.param.name); });

struct PathRow {
  const char* name;
  std::string config;
  int exitCode;
  const char* consoleLine;
};

void PrintTo(const PathRow& row, std::ostream* os) { *os << row.name; }

class PathFault : public ::testing::TestWithParam<PathRow> {};

TEST_P(PathFault, PithyLeavesEveryOldFileAsItWas) {
  const PathRow& row = GetParam();
  Board board(row.config);
  const auto before = snapshot(board.dir);
  testing::ProgramOptions options;
  options.timeLimitSeconds = 30;
  const ProgramRun run = testing::runProgram(PITHY_PROGRAM, board.dir.path(), options);
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, row.exitCode) << run.output;
  EXPECT_NE(run.output.find(row.consoleLine), std::string::npos) << run.output;
  EXPECT_EQ(snapshot(board.dir), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PathFault,
    ::testing::Values(
        PathRow{"asciiBulletinOnFullDisk", configWith([](ConfigRecord& c) { c.asciiPath = "/dev/full"; }),
                101, "Runtime error 101"},
        PathRow{"avatarBulletinOnFullDisk", configWith([](ConfigRecord& c) { c.avatarPath = "/dev/full"; }),
                101, "Runtime error 101"},
        PathRow{"bulletinInMissingFolder",
                configWith([](ConfigRecord& c) { c.ansiPath = "NOWHERE\\PITHY.ANS"; }), 3, "Runtime error 3"},
        PathRow{"quoteFolderMissing", configWith([](ConfigRecord& c) { c.quoteDir = "C:\\NOWHERE\\"; }), 0,
                "Unable to locate PITHY.BBS! Please run PITHYCFG!"}),
    [](const auto& info) { return std::string(info.param.name); });

// The quote file is a link to /dev/zero, whose bytes never end: one endless line without a
// separator line, so the search for quote 32767 that starts with the file's opening goes on until
// the kill. The kill comes once PITHY holds the file open, as the host lists its descriptors; with
// no end to the search, no timing decides whether it comes in the middle.
TEST(KilledRun, SigkillInTheMiddleOfALongSearchLeavesTheBoardAsItWas) {
  if (!std::filesystem::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
  Board board;
  std::filesystem::remove(board.dir / "PITHY.BBS");
  std::filesystem::create_symlink("/dev/zero", board.dir / "PITHY.BBS");
  board.dir.write("PITHY.IDX", std::string("\xFF\x7F", 2));  // 32767: the search runs to the end
  std::map<std::string, std::string> before;
  for (const char* name : {"PITHY.CFG", "PITHY.IDX", "PITHY.ANS", "PITHY.ASC", "PITHY.AVT"}) {
    before[name] = board.dir.read(name);
  }
  const auto names = board.dir.names();
  bool searching = false;
  testing::ProgramOptions options;
  options.timeLimitSeconds = 120;
  options.killWhen = [&](int pid) { return searching = testing::readPosition(pid, "/dev/zero").has_value(); };
  const ProgramRun run = testing::runProgram(PITHY_PROGRAM, board.dir.path(), options);
  ASSERT_EQ(run.signal, SIGKILL) << "PITHY ended before it was killed, after " << run.seconds
                                 << " s: " << run.output;
  EXPECT_TRUE(searching);
  EXPECT_EQ(board.dir.names(), names) << "no temporary file is left";
  for (const auto& [name, bytes] : before) EXPECT_EQ(board.dir.read(name), bytes) << name;
  EXPECT_EQ(std::filesystem::read_symlink(board.dir / "PITHY.BBS"), "/dev/zero");
}

}  // namespace
}  // namespace pithy

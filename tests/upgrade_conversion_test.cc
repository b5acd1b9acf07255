// SPDX-License-Identifier: MIT
// CFGUPDAT on the files a sysop may have: a 4.60 record, a 4.65 record, damaged and odd records,
// longer and shorter files, and a read-only file or folder. The new file is checked byte by byte
// against the old one at the offsets of the layout, independently of the record codec.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>

#include "common/host_console.h"
#include "common/host_files.h"
#include "tests/support/board.h"
#include "tests/support/unprivileged.h"
#include "upgrade/upgrade_run.h"

namespace pithy {
namespace {

using testing::RunResult;
using testing::TempDir;

// Drives runUpgrade through a scripted "y" on PITHY.CFG in a temporary folder, then judges the
// bytes left on disk. Old files are built by encoding a default record and cutting it, or from
// seeded pseudo-random bytes, so a run can be repeated. Conversions that should succeed mostly go
// to expectConvertedFrom, which uses the two offset tables below; failures must leave content,
// folder listing and inode unchanged. Permission cases set up the folder first and run only the
// conversion as an unprivileged user.
struct TextField {
  std::size_t offset;
  std::size_t capacity;
};
// Each offset is that of a length byte, with the text right after it: {0, 40} fills bytes 0 to 40,
// so the next field starts at 41. Together with copiedBytes these fields cover bytes 0 to 217
// without a gap.
constexpr TextField textFields[] = {{0, 40}, {41, 40}, {82, 40}, {123, 40}, {166, 45}};
// randomPick, pausePrompt, promptPlacement, the three colours and the two bytes of quoteCount.
constexpr std::size_t copiedBytes[] = {164, 165, 212, 213, 214, 215, 216, 217};

// The new file holds every setting of the first 218 bytes of the old one, and fancyScreens 1.
void expectConvertedFrom(const std::string& oldFile, const std::string& newFile) {
  // A failed ASSERT leaves only this helper, not the calling test; it still keeps the indexing
  // below inside both strings.
  ASSERT_GE(oldFile.size(), legacyConfigRecordSize);
  ASSERT_EQ(newFile.size(), configRecordSize);
  EXPECT_EQ(static_cast<std::uint8_t>(newFile[218]), 1);
  for (const TextField& f : textFields) {
    // A length above the capacity is expected to be cut to it: 255 in the field at 0 becomes 40,
    // in the field at 166 it becomes 45. Bytes behind the used text are not compared, so their
    // content is left open.
    const std::size_t length =
        std::min<std::size_t>(static_cast<std::uint8_t>(oldFile[f.offset]), f.capacity);
    EXPECT_EQ(static_cast<std::uint8_t>(newFile[f.offset]), length) << "length byte at " << f.offset;
    EXPECT_EQ(newFile.substr(f.offset + 1, length), oldFile.substr(f.offset + 1, length))
        << "text at " << f.offset;
  }
  for (std::size_t offset : copiedBytes) {
    EXPECT_EQ(newFile[offset], oldFile[offset]) << "byte " << offset;
  }
}

// Encodes the full record and keeps its first size bytes, so size must not exceed
// configRecordSize. With legacyConfigRecordSize the cut drops byte 218, the fancyScreens byte.
std::string recordBytes(const ConfigRecord& record, std::size_t size) {
  const ConfigBytes bytes = encodeConfigRecord(record);
  return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

std::string randomBytes(std::size_t size, unsigned seed) {
  // std::mt19937 yields the same sequence for a given seed on every platform, so a failing case
  // can be reproduced.
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// A record that only a damaged or hand-made file holds: over-long texts, booleans other than 0
// and 1, a placement above 2, colours above 15 and the largest count.
std::string oddRecord() {
  std::string bytes = randomBytes(legacyConfigRecordSize, 7);
  // The fixed values go in after the random fill, which would otherwise overwrite them.
  for (const TextField& f : textFields) bytes[f.offset] = static_cast<char>(0xFF);
  const std::pair<std::size_t, std::uint8_t> odd[] = {{164, 7},   {165, 0x80}, {212, 9},    {213, 16},
                                                      {214, 200}, {215, 255},  {216, 0xFF}, {217, 0xFF}};
  for (auto [offset, value] : odd) bytes[offset] = static_cast<char>(value);
  return bytes;
}

std::string legacyDefaults() { return recordBytes(testing::defaultBoardConfig(), legacyConfigRecordSize); }

std::string plainRecordOf219Bytes() {
  ConfigRecord r = testing::defaultBoardConfig();
  // False here, so the 1 expected at byte 218 proves that the setting is set and not carried over.
  r.fancyScreens = false;
  // The two bytes of 0x1068 differ (0x10 and 0x68), so swapping them would show up.
  r.quoteCount = 0x1068;
  return recordBytes(r, configRecordSize);
}

RunResult answerYesIn(TestConsole& t, const TempDir& dir) {
  // The key is queued before the run starts, because the program takes its answer from this
  // script.
  t.keys().type("y");
  return testing::runInBoard(t, dir, "CFGUPDAT", runUpgrade);
}

const std::vector<std::string> closingAdvice = {
    "You should run PITHYCFG before running PITHY to change any new", "options..."};

struct ConversionCase {
  const char* name;
  std::string oldFile;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of dumping the
// record bytes.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

class UpgradeConversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(UpgradeConversion, KeepsEverySettingAndSetsFancyScreens) {
  const ConversionCase& c = GetParam();
  TempDir dir;
  dir.write("PITHY.CFG", c.oldFile);
  TestConsole t;
  const RunResult result = answerYesIn(t, dir);
  EXPECT_EQ(result.exitCode, 0);
  // Guards the end() - 2 below, which needs at least two lines.
  ASSERT_GE(result.transcript.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(result.transcript.end() - 2, result.transcript.end()), closingAdvice);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"PITHY.CFG"}) << "no temporary file is left";
  expectConvertedFrom(c.oldFile, dir.read("PITHY.CFG"));
}

// The longer file has 218 + 5000 = 5218 bytes and must still come out at configRecordSize. The
// names given to the cases become part of the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, UpgradeConversion,
    ::testing::Values(ConversionCase{"release460Record", legacyDefaults()},
                      ConversionCase{"release465RecordWithPlainScreens", plainRecordOf219Bytes()},
                      ConversionCase{"longerFileReadByItsFirst218Bytes",
                                     legacyDefaults() + randomBytes(5000, 3)},
                      ConversionCase{"oddValuesCopiedUnchanged", oddRecord()},
                      ConversionCase{"emptyTexts", std::string(legacyConfigRecordSize, '\0')},
                      ConversionCase{"randomBytes", randomBytes(legacyConfigRecordSize, 11)}),
    [](const auto& info) { return std::string(info.param.name); });

// Complements the byte checks by going through decodeConfigRecord and comparing whole records,
// with values that differ from zero in the fields set here.
TEST(UpgradeConversion, DecodedFieldsOfTheNewFileEqualTheOldOnes) {
  TempDir dir;
  ConfigRecord old = testing::defaultBoardConfig();
  old.randomPick = true;
  old.promptPlacement = placeRight;
  old.quoteCount = 65535;
  dir.write("PITHY.CFG", recordBytes(old, legacyConfigRecordSize));
  TestConsole t;
  ASSERT_EQ(answerYesIn(t, dir).exitCode, 0);
  const std::string bytes = dir.read("PITHY.CFG");
  // Must stop the test on a wrong size, since the fixed-size span below would otherwise read past
  // the string.
  ASSERT_EQ(bytes.size(), configRecordSize);
  ConfigRecord expected = old;
  expected.fancyScreens = true;
  EXPECT_EQ(decodeConfigRecord(std::span<const std::uint8_t, configRecordSize>(
                reinterpret_cast<const std::uint8_t*>(bytes.data()), configRecordSize)),
            expected);
}

TEST(UpgradeConversion, ASecondRunConvertsTheNewFileAgainToTheSameBytes) {
  TempDir dir;
  dir.write("PITHY.CFG", legacyDefaults());
  TestConsole first;
  ASSERT_EQ(answerYesIn(first, dir).exitCode, 0);
  const std::string once = dir.read("PITHY.CFG");
  TestConsole second;
  const RunResult result = answerYesIn(second, dir);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.transcript, first.transcriptLines()) << "no complaint, the same advice";
  EXPECT_EQ(dir.read("PITHY.CFG"), once);
}

// A file that fails at the read of step 8 or at the write that follows it.
struct FailureCase {
  const char* name;
  std::string oldFile;
  bool readOnlyFile;
  bool readOnlyFolder;
  // Expected both as the exit code and as the number in the "Runtime error" line.
  int runtimeError;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class UpgradeFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(UpgradeFailure, EndsWithTheRuntimeErrorAndLeavesTheFileAsItWas) {
  if (const auto why = testing::unprivilegedUserMissing()) GTEST_SKIP() << *why;
  const FailureCase& c = GetParam();
  TempDir dir;
  dir.write("PITHY.CFG", c.oldFile);
  // The file is written before this, as a folder with mode 0555 takes no new entries from an
  // ordinary user.
  std::filesystem::permissions(dir.path(), std::filesystem::perms(c.readOnlyFolder ? 0555 : 0777));
  // With a read-only file in a 0777 folder, a rename over the file would be permitted; the case
  // therefore checks that the file's own mode is respected.
  std::filesystem::permissions(dir / "PITHY.CFG", std::filesystem::perms(c.readOnlyFile ? 0444 : 0666));
  if (!c.readOnlyFile) testing::giveToUnprivilegedUser(dir / "PITHY.CFG");
  const auto before = dir.names();
  struct stat statBefore {};
  ::stat((dir / "PITHY.CFG").string().c_str(), &statBefore);

  // The run happens as an unprivileged user; its transcript comes back through a file.
  const std::filesystem::path transcriptFile = dir.path().string() + ".transcript";
  // The transcript file lies beside the board folder, not in it, so it is missing from dir.names()
  // and can be created even when the folder is read-only.
  const int code = testing::runUnprivileged([&] {
    TestConsole t;
    const RunResult result = answerYesIn(t, dir);
    std::string lines;
    for (const std::string& line : result.transcript) lines += line + "\n";
    std::FILE* out = std::fopen(transcriptFile.string().c_str(), "wb");
    if (out != nullptr) {
      std::fwrite(lines.data(), 1, lines.size(), out);
      std::fclose(out);
    }
    return result.exitCode;
  });
  const std::string transcript = testing::readFile(transcriptFile);
  std::filesystem::remove(transcriptFile);

  EXPECT_EQ(code, c.runtimeError);
  // The leading "\n" requires the message to begin a line, and some other line to come before it.
  EXPECT_NE(transcript.find("\nRuntime error " + std::to_string(c.runtimeError)), std::string::npos)
      << transcript;
  EXPECT_EQ(transcript.find("options..."), std::string::npos) << "no closing advice";
  EXPECT_EQ(dir.read("PITHY.CFG"), c.oldFile) << "the old file byte for byte";
  EXPECT_EQ(dir.names(), before) << "no temporary file is left";
  struct stat statAfter {};
  ::stat((dir / "PITHY.CFG").string().c_str(), &statAfter);
  // A temporary file renamed over the old one would bring its own inode number, so equal contents
  // alone would not reveal a replacement.
  EXPECT_EQ(statAfter.st_ino, statBefore.st_ino) << "the file was not replaced";
}

// 217 bytes is one short of the smallest record accepted. The three-byte read-only file expects
// access denied, not a read past the end: the missing write permission has to be noticed before
// the short length.
INSTANTIATE_TEST_SUITE_P(
    Table, UpgradeFailure,
    ::testing::Values(
        FailureCase{"emptyFile", "", false, false, errorReadPastEnd},
        FailureCase{"oneByte", "\x09", false, false, errorReadPastEnd},
        FailureCase{"oneByteShort", legacyDefaults().substr(0, 217), false, false, errorReadPastEnd},
        FailureCase{"readOnlyFile", legacyDefaults(), true, false, errorAccessDenied},
        FailureCase{"readOnlyFileTooShort", "abc", true, false, errorAccessDenied},
        FailureCase{"readOnlyFileInReadOnlyFolder", legacyDefaults(), true, true, errorAccessDenied}),
    [](const auto& info) { return std::string(info.param.name); });

// A folder the user may not write, with a PITHY.CFG he may: the new record is written over the
// old one in place, and the file stays the same file.
TEST(UpgradeConversion, InAFolderTheUserMayNotWriteConvertsTheFileInPlace) {
  if (const auto why = testing::unprivilegedUserMissing()) GTEST_SKIP() << *why;
  TempDir dir;
  dir.write("PITHY.CFG", legacyDefaults());
  // Mode 0555 rules out creating or renaming a file in the folder, while 0666 on the file still
  // lets its content be overwritten.
  std::filesystem::permissions(dir.path(), std::filesystem::perms(0555));
  std::filesystem::permissions(dir / "PITHY.CFG", std::filesystem::perms(0666));
  testing::giveToUnprivilegedUser(dir / "PITHY.CFG");
  struct stat statBefore {};
  ::stat((dir / "PITHY.CFG").string().c_str(), &statBefore);
  const int code = testing::runUnprivileged([&] {
    TestConsole t;
    return answerYesIn(t, dir).exitCode;
  });
  EXPECT_EQ(code, 0);
  // legacyDefaults() builds the same bytes at each call, so it can stand for the old file that has
  // since been overwritten.
  expectConvertedFrom(legacyDefaults(), dir.read("PITHY.CFG"));
  EXPECT_EQ(dir.names(), std::vector<std::string>{"PITHY.CFG"}) << "no temporary file is left";
  struct stat statAfter {};
  ::stat((dir / "PITHY.CFG").string().c_str(), &statAfter);
  EXPECT_EQ(statAfter.st_ino, statBefore.st_ino) << "written in place";
}

}  // namespace
}  // namespace pithy

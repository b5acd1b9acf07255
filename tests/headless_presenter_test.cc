// SPDX-License-Identifier: MIT
// The headless presenters end each line in the line end their host gives: a line feed on POSIX,
// CR LF on Windows, with the lines themselves the same.
#include "common/headless_presenter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/test_console.h"
#include "tests/support/temp_dir.h"

namespace pithy {
namespace {

// The presenters print into a file opened in binary mode, as standard output is on every host.
class HeadlessLineEnd : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override { ASSERT_NE(file_, nullptr); }
  void TearDown() override {
    if (file_ != nullptr) std::fclose(file_);
  }
  std::string printed() {
    std::fclose(file_);
    file_ = nullptr;
    return dir_.read("out.txt");
  }
  testing::TempDir dir_;
  std::FILE* file_ = std::fopen((dir_ / "out.txt").string().c_str(), "wb");
  ScriptedKeys keys_;
  VirtualClock clock_;
};

TEST_P(HeadlessLineEnd, EndsEveryTranscriptLine) {
  const std::string& end = GetParam();
  {
    HeadlessTranscript transcript(file_, end);
    Console console(transcript, keys_, clock_);
    console.writeLine("Reading PITHY.CFG.");
    console.writeText("Reading\b\b\b\b\b\b\bQuote #\r\n\xdb");
  }
  EXPECT_EQ(printed(), "Reading PITHY.CFG." + end + "Quote #" + end + "\xe2\x96\x88" + end);
}

TEST_P(HeadlessLineEnd, EndsEveryRowOfTheFinalScreen) {
  const std::string& end = GetParam();
  {
    FinalScreenPresenter screen(file_, end);
    Console console(screen, keys_, clock_);
    console.moveCursor(3, 2);
    console.writeText("Menu");
  }
  std::string expected = end + "  Menu" + end;
  for (int row = 3; row <= Console::rows; ++row) expected += end;
  EXPECT_EQ(printed(), expected);
}

INSTANTIATE_TEST_SUITE_P(Hosts, HeadlessLineEnd, ::testing::Values("\n", "\r\n"), [](const auto& info) {
  return info.param == "\n" ? std::string("LineFeed") : std::string("CrLf");
});

}  // namespace
}  // namespace pithy

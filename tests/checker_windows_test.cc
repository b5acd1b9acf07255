// SPDX-License-Identifier: MIT
// PITHYCHK --fix on Windows while another program holds a file of the board open: one that lets
// nobody write PITHY.CFG or the quote file leaves every file as it was, and the line says which
// file another program holds; a reader that lets others write (a node showing the quotes) gets the
// new quote file in place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/checker_board.h"
#include "tests/support/held_file_windows.h"

namespace pithy {
namespace {

using testing::CheckerBoard;
using testing::CheckerRun;
using testing::HeldFile;
using testing::Sharing;

const std::string utf8Quotes = "*\nCaf\xC3\xA9 \xE2\x80\x94 au lait.\n*\nSecond.\n*\n";
const std::string fixedQuotes = "*\r\nCaf\x82 -- au lait.\r\n*\r\nSecond.\r\n*\r\n";

class HeldDuringTheFix : public ::testing::TestWithParam<const char*> {};

TEST_P(HeldDuringTheFix, ByAProgramThatLetsNobodyWriteItChangesNothing) {
  const char* const heldName = GetParam();
  CheckerBoard board;
  board.config.quoteCount = 9;
  board.writeConfig(board.config);
  board.dir.write("PITHY.BBS", utf8Quotes);
  const std::string config = board.dir.read("PITHY.CFG");
  const std::vector<std::string> names = board.dir.names();
  CheckerRun run;
  {
    HeldFile owner(board.dir / heldName, Sharing::readOnly);
    ASSERT_TRUE(owner.held());
    run = board.check({"--fix"});
  }
  EXPECT_EQ(
      run.lines.front(),
      testing::inBoard(board, std::string("error   ") + heldName + " = {dir}" + heldName +
                                  ": another program has it open and lets no one write it, so --fix cannot "
                                  "write it (Runtime error 5); nothing was changed. Close that program and "
                                  "run PITHYCHK --fix again."));
  EXPECT_EQ(run.exitCode, 5);
  EXPECT_EQ(board.dir.read("PITHY.BBS"), utf8Quotes);
  EXPECT_EQ(board.dir.read("PITHY.CFG"), config);
  EXPECT_EQ(board.dir.names(), names) << "no backup, nothing left beside the files";
}

INSTANTIATE_TEST_SUITE_P(Table, HeldDuringTheFix, ::testing::Values("PITHY.CFG", "PITHY.BBS"),
                         [](const auto& info) {
                           std::string name(info.param);
                           name.erase(name.find('.'), 1);
                           return name;
                         });

TEST(HeldDuringTheFix, ByAReaderTheQuoteFileIsWrittenInPlace) {
  CheckerBoard board;
  board.config.quoteCount = 9;
  board.writeConfig(board.config);
  board.dir.write("PITHY.BBS", utf8Quotes);
  HeldFile reader(board.dir / "PITHY.BBS", Sharing::likeFopenRead);
  ASSERT_TRUE(reader.held());
  const CheckerRun run = board.check({"--fix"});
  EXPECT_EQ(run.exitCode, 0) << run.lines.back();
  EXPECT_EQ(board.dir.read("PITHY.BBS"), fixedQuotes);
  EXPECT_EQ(reader.contents(), fixedQuotes);
  EXPECT_EQ(board.dir.read("PITHY.BAK"), utf8Quotes);
  EXPECT_EQ(board.dir.names(), (std::vector<std::string>{"PITHY.BAK", "PITHY.BBS", "PITHY.CFG"}));
}

}  // namespace
}  // namespace pithy

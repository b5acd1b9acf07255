// SPDX-License-Identifier: MIT
// The findings about tonight's run that need Windows, held against the run: a board's file that
// another program holds open, as a node showing a bulletin, a viewer or an editor does. PITHYCHK
// probes each file as PITHY opens it; a hold that PITHY waits out is told apart from one that
// stops it, and both from a missing right.
#include <gtest/gtest.h>

#include "common/run_start.h"
#include "tests/support/foretold_run.h"
#include "tests/support/held_file_windows.h"
#include "tests/support/hex_bytes.h"

namespace pithy {
namespace {

using testing::CheckerBoard;
using testing::endsWith;
using testing::ForetoldCase;
using testing::HeldFile;
using testing::publishes;
using testing::Sharing;
using testing::stopsAtStartUp;

struct HeldCase {
  ForetoldCase foretold;
  const char* heldName;
  Sharing sharing;
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.foretold.name; }

class ForetoldWhileHeld : public ::testing::TestWithParam<HeldCase> {};

// Last night's run left its files; tonight another program holds one of them through the check
// and the run.
TEST_P(ForetoldWhileHeld, AsPithyThenDoes) {
  const HeldCase& c = GetParam();
  CheckerBoard board;
  board.dir.write("PITHY.IDX", testing::hexBytes("02 00"));
  for (const char* name : {"PITHY.ANS", "PITHY.ASC", "PITHY.AVT"}) board.dir.write(name, "last night\r\n");
  HeldFile holder(board.dir / c.heldName, c.sharing);
  ASSERT_TRUE(holder.held());
  const testing::CheckerRun check = board.check();
  const std::vector<std::string> before = testing::filesARunWrites(board);
  testing::expectForetold(board, c.foretold, check, before, testing::runPithyOnTestConsole(board));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, ForetoldWhileHeld, ::testing::Values(
    HeldCase{{"bulletinThatNobodyMayWrite", {}, Mark::error,
        "ANSI bulletin PITHY.ANS = {dir}PITHY.ANS: another program has PITHY.ANS open and lets no one write it; "
        "PITHY would wait 1 s and then stop with Runtime error 5. Close that program before the run (a node showing "
        "the bulletin, a viewer, an editor).",
        endsWith(5, "Runtime error 5 (access denied: PITHY.ANS = {dir}PITHY.ANS; another program has it open)")},
        "PITHY.ANS", Sharing::readOnly},
    HeldCase{{"bulletinThatAReaderHolds", {}, Mark::ok,
        "ASCII bulletin PITHY.ASC = {dir}PITHY.ASC: another program has it open; PITHY waits up to 1 s for it, then "
        "writes it in place.", publishes("Second quote.", 3)},
        "PITHY.ASC", Sharing::likeFopenRead},
    HeldCase{{"indexThatNobodyMayWrite", {}, Mark::error,
        "PITHY.IDX = {dir}PITHY.IDX: another program has PITHY.IDX open and lets no one write it; PITHY would wait "
        "1 s and then stop with Runtime error 5. Close that program before the run (a node showing the bulletin, a "
        "viewer, an editor).",
        endsWith(5, "Runtime error 5 (access denied: PITHY.IDX = {dir}PITHY.IDX; another program has it open)")},
        "PITHY.IDX", Sharing::readOnly},
    HeldCase{{"quoteFileThatNobodyMayRead", {}, Mark::error,
        "Quote file .\\PITHY.BBS = {dir}PITHY.BBS: another program has PITHY.BBS open and lets no one read it; PITHY "
        "stops with \"Unable to locate PITHY.BBS!\" and makes no bulletin. Close that program (an editor, a viewer) "
        "before the run.", stopsAtStartUp(quoteFileMissingMessage)},
        "PITHY.BBS", Sharing::nothing},
    HeldCase{{"configThatNobodyMayRead", {}, Mark::error,
        "PITHY.CFG: another program has PITHY.CFG open and lets no one read it; PITHY stops with \"Unable to locate "
        "PITHY.CFG!\" and PITHYCFG ends with Runtime error 5. Close that program before the run.",
        stopsAtStartUp(configMissingMessage)},
        "PITHY.CFG", Sharing::nothing},
    HeldCase{{"configThatNobodyMayWrite", {}, Mark::warning,
        "PITHY.CFG: another program has PITHY.CFG open and lets no one write it; PITHY only reads it, but PITHYCFG and "
        "PITHYCHK --fix run as user {user} end with Runtime error 5. Close that program to change the settings.",
        publishes("Second quote.", 3)},
        "PITHY.CFG", Sharing::readOnly}),
    [](const auto& info) { return std::string(info.param.foretold.name); });
// clang-format on

}  // namespace
}  // namespace pithy

// SPDX-License-Identifier: MIT
// A save that waits its turn: a file that another program holds is tried again each second, on the
// console's clock, for three seconds; any other failure is handed back at once, and a held file
// that outlasts the wait too. The other program here is the test, which holds the file until a
// moment of the virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "common/patient_save.h"
#include "common/test_console.h"

namespace pithy {
namespace {

struct RetryCase {
  const char* name;
  std::uint64_t heldUntilMillis;  // the save fails until then
  bool inUse;                     // because another program has the file open
  bool saved;
  std::vector<unsigned> delays;
  int attempts;
};

class SaveWhenFree : public ::testing::TestWithParam<RetryCase> {};

TEST_P(SaveWhenFree, TriesAgainWhileTheFileIsInUse) {
  const RetryCase& c = GetParam();
  TestConsole t;
  int attempts = 0;
  const std::optional<RuntimeError> failed = saveWhenFree(t.console(), [&] {
    ++attempts;
    if (t.clock().now() < c.heldUntilMillis)
      throw RuntimeError(errorAccessDenied, "PITHY.CFG", std::string(), c.inUse ? fileInUseReason : "");
  });
  EXPECT_EQ(!failed, c.saved);
  if (failed) {
    EXPECT_EQ(failed->number(), errorAccessDenied);
    EXPECT_EQ(failed->inUse(), c.inUse);
  }
  EXPECT_EQ(attempts, c.attempts);
  std::vector<unsigned> delays;
  for (const ConsoleEvent& e : t.events()) {
    if (e.kind == ConsoleEvent::Kind::delay) delays.push_back(e.value);
  }
  EXPECT_EQ(delays, c.delays);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaveWhenFree,
    ::testing::Values(RetryCase{"Free", 0, true, true, {}, 1},
                      RetryCase{"HeldForTwoSeconds", 2000, true, true, {1000, 1000}, 3},
                      RetryCase{"HeldForThreeSeconds", 3000, true, true, {1000, 1000, 1000}, 4},
                      RetryCase{"HeldForThirtySeconds", 30000, true, false, {1000, 1000, 1000}, 4},
                      RetryCase{"DeniedForGood", 30000, false, false, {}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaveWhenFree, SaysWhyInTheSysopsWords) {
  EXPECT_EQ(saveFailureReason(RuntimeError(errorAccessDenied, "PITHY.CFG", "", fileInUseReason)),
            "another program has it open");
  EXPECT_EQ(saveFailureReason(RuntimeError(errorAccessDenied, "PITHY.CFG")), "access is denied");
  EXPECT_EQ(saveFailureReason(RuntimeError(errorPathNotFound, "PITHY.CFG")), "its folder was not found");
  EXPECT_EQ(saveFailureReason(RuntimeError(errorWriteFailed, "PITHY.CFG")), "the disk is full");
  EXPECT_EQ(saveFailureReason(RuntimeError(errorReadPastEnd, "PITHY.CFG")), "Runtime error 100");
}

}  // namespace
}  // namespace pithy

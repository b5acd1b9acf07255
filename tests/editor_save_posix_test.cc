// SPDX-License-Identifier: MIT
// Saving PITHY.CFG on a POSIX host: the old file's permission bits stay, and a write that fails as
// on a full disk (a file size limit on this process) leaves the old file exactly as it was.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/editor_board.h"

namespace pithy {
namespace {

using testing::bytesOf;
using testing::defaultBoardConfig;
using testing::EditorBoard;

TEST(Save, KeepsTheOldFilesPermissions) {
  EditorBoard board;
  board.writeConfig(defaultBoardConfig());
  std::filesystem::permissions(board.dir / "PITHY.CFG", std::filesystem::perms(0640));
  EXPECT_EQ(board.run("Afoo\rQy"), 0);
  struct stat st;
  ASSERT_EQ(::stat((board.dir / "PITHY.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(board.dir.names(), std::vector<std::string>{"PITHY.CFG"});
}

// Files of this process may not grow past a few bytes while it lives: a write beyond that fails
// as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

TEST(Save, ThatFailsLeavesTheOldFileExactlyAsItWas) {
  EditorBoard board;
  ConfigRecord old = defaultBoardConfig();
  old.quoteCount = 17;
  board.writeConfig(old);
  int exitCode = 0;
  {
    FileSizeLimit limit(100);
    exitCode = board.run("Anew.ans\rQy");
  }
  EXPECT_EQ(exitCode, 101);
  EXPECT_EQ(board.configBytes(), bytesOf(old));
  EXPECT_EQ(board.dir.names(), std::vector<std::string>{"PITHY.CFG"}) << "no temporary file is left";
  EXPECT_EQ(board.console.row(23).find("Configuration file saved"), std::string::npos);
}

}  // namespace
}  // namespace pithy

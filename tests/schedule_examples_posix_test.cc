// SPDX-License-Identifier: MIT
// The Linux schedule examples, run as their schedulers run them, with their paths made this
// build's and a scratch board's: the cron line by sh -c in the empty environment cron gives
// (env -i), and the systemd service's ExecStart and ExecStartPost lines one after the other in its
// WorkingDirectory, as systemd runs them (the second only when the first succeeded), the unit files
// checked by systemd-analyze verify where it is installed. A good night leaves status 0 (and cron
// nothing to mail); a failed one, also one that PITHY ends with exit code 0, a non-zero status
// and the line that says why.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/checker_board.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace pithy {
namespace {

#if defined(PITHY_PROGRAM) && defined(PITHYCHK_PROGRAM)

using testing::CheckerBoard;
using testing::ProgramOptions;
using testing::ProgramRun;
using testing::TempDir;

std::string exampleFile(std::string_view name) {
  return testing::readFile(std::filesystem::path(PITHY_EXAMPLES_DIR) / "schedule" / name);
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string replaced(std::string text, std::string_view from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The example's names made this test's: the board folder, the programs, the log.
struct Places {
  std::string board;
  std::string log;
};

std::string localised(std::string line, const Places& places) {
  for (const char* prefix : {"/usr/local/bin/", "/usr/bin/"}) {
    line = replaced(line, std::string(prefix) + "PITHYCHK", PITHYCHK_PROGRAM);
    line = replaced(line, std::string(prefix) + "PITHY", PITHY_PROGRAM);
  }
  line = replaced(line, "/srv/bbs", places.board);
  return replaced(line, "/var/log/pithy/pithy.log", places.log);
}

// The command of the example's first active cron line: the line after its five time fields.
std::string cronCommand() {
  for (const std::string& line : linesOf(exampleFile("pithy.cron"))) {
    if (line.empty() || line[0] == '#') continue;
    std::size_t at = 0;
    for (int field = 0; field < 5; ++field) at = line.find(' ', line.find_first_not_of(' ', at)) + 1;
    return line.substr(at);
  }
  ADD_FAILURE() << "pithy.cron has no active line";
  return std::string();
}

// The value of each active Key= line of the service file, in order.
std::vector<std::string> serviceValues(const std::string& service, std::string_view key) {
  std::vector<std::string> values;
  const std::string start = std::string(key) + "=";
  for (const std::string& line : linesOf(service)) {
    if (line.rfind(start, 0) == 0) values.push_back(line.substr(start.size()));
  }
  return values;
}

ProgramRun shell(const std::string& command, const std::filesystem::path& folder, bool asCron) {
  ProgramOptions options;
  options.timeLimitSeconds = 60;
  if (asCron) {
    // What cron gives a job: an empty environment but for these, and sh -c.
    options.arguments = {"-i",
                         "HOME=" + folder.string(),
                         "LOGNAME=bbs",
                         "SHELL=/bin/sh",
                         "PATH=/usr/bin:/bin",
                         "/bin/sh",
                         "-c",
                         command};
    return testing::runProgram("/usr/bin/env", folder, options);
  }
  options.arguments = {"-c", command};
  return testing::runProgram("/bin/sh", folder, options);
}

// Every file of the folder written a day earlier than it was: last night's run.
void makeItYesterday(const TempDir& dir) {
  for (const std::string& name : dir.names()) {
    const std::filesystem::path path = dir / name;
    if (std::filesystem::is_regular_file(path))
      std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::hours{26});
  }
}

struct NightCase {
  const char* name;
  std::function<void(CheckerBoard&)> tonight;
  bool good;
};

const NightCase nights[] = {
    {"GoodNight", [](CheckerBoard&) {}, true},
    {"NoQuoteFile", [](CheckerBoard& b) { std::filesystem::remove(b.dir / "PITHY.BBS"); }, false},
    {"DisplayFolderMissing",
     [](CheckerBoard& b) {
       b.config.ansiPath = "DISPLAY\\PITHY.ANS";
       b.writeConfig(b.config);
     },
     false},
    {"BulletinNobodyMayWrite",
     [](CheckerBoard& b) {
       std::filesystem::permissions(b.dir / "PITHY.ASC", std::filesystem::perms::owner_read);
     },
     false},
};

class ScheduledNight : public ::testing::TestWithParam<NightCase> {
 protected:
  // A board after a good night a day ago, set up for tonight by the case.
  void SetUp() override {
    ASSERT_EQ(board.runPithy(), 0);
    makeItYesterday(board.dir);
    GetParam().tonight(board);
    places = Places{board.dir.path().string(), (logDir / "pithy.log").string()};
  }

  CheckerBoard board;
  TempDir logDir;
  Places places;
};

TEST_P(ScheduledNight, CronMailsAFailedNightAndItsStatusSaysSo) {
  const std::string command = localised(cronCommand(), places);
  const ProgramRun run = shell(command, board.dir.path(), true);
  ASSERT_FALSE(run.timedOut) << command;
  const std::string log = testing::readFile(places.log);
  EXPECT_NE(log.find("Preparing PITHY"), std::string::npos) << "PITHY's lines go to the log: " << log;
  if (GetParam().good) {
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "") << "cron mails nothing on a good night";
  } else {
    EXPECT_EQ(run.exitCode, 2) << run.output;
    // The one line cron mails: what the log's last run ended with.
    ASSERT_EQ(run.lines().size(), 1u) << run.output;
    EXPECT_EQ(run.lines()[0].rfind("error   Last run: ", 0), 0u) << run.output;
    EXPECT_NE(run.output.find(" ends with \""), std::string::npos) << run.output;
  }
}

TEST_P(ScheduledNight, TheServiceFailsOnAFailedNight) {
  const std::string service = exampleFile("pithy.service");
  const std::vector<std::string> starts = serviceValues(service, "ExecStart");
  const std::vector<std::string> posts = serviceValues(service, "ExecStartPost");
  ASSERT_EQ(starts.size(), 1u);
  ASSERT_EQ(posts.size(), 1u);
  ASSERT_EQ(serviceValues(service, "WorkingDirectory"), std::vector<std::string>{"/srv/bbs"});
  const ProgramRun start = shell(localised(starts[0], places), board.dir.path(), false);
  int status = start.exitCode;
  std::string journal = start.output;
  // systemd runs ExecStartPost only after ExecStart succeeded; its failure fails the service.
  if (status == 0) {
    const ProgramRun post = shell(localised(posts[0], places), board.dir.path(), false);
    status = post.exitCode;
    journal += post.output;
    if (!GetParam().good) {
      EXPECT_NE(post.output.find("error   Last run: "), std::string::npos) << post.output;
    }
  }
  if (GetParam().good) {
    EXPECT_EQ(status, 0) << journal;
    EXPECT_NE(journal.find("ok      Last run: the three bulletins and PITHY.IDX were written"),
              std::string::npos)
        << journal;
  } else {
    EXPECT_NE(status, 0) << journal;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ScheduledNight, ::testing::ValuesIn(nights),
                         [](const auto& info) { return std::string(info.param.name); });

// The service and the timer as systemd reads them, with this build's programs and a board folder
// that exists.
TEST(ScheduleExamples, TheUnitFilesPassSystemdAnalyzeVerify) {
  if (!std::filesystem::exists("/usr/bin/systemd-analyze")) GTEST_SKIP() << "no systemd-analyze here";
  TempDir units;
  TempDir board;
  TempDir logDir;
  const Places places{board.path().string(), (logDir / "pithy.log").string()};
  units.write("pithy.service", localised(exampleFile("pithy.service"), places));
  units.write("pithy.timer", exampleFile("pithy.timer"));
  ProgramOptions options;
  options.arguments = {"verify", (units / "pithy.service").string(), (units / "pithy.timer").string()};
  const ProgramRun run = testing::runProgram("/usr/bin/systemd-analyze", units.path(), options);
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output, "") << "systemd-analyze verify has something to say";
}

#endif

}  // namespace
}  // namespace pithy

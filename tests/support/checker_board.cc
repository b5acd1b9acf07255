// SPDX-License-Identifier: MIT
#include "tests/support/checker_board.h"

#include "checker/checker_run.h"
#include "common/dos_path.h"
#include "common/file_facts.h"
#include "common/host_console.h"
#include "generator/generator_run.h"

namespace pithy::testing {

std::string CheckerRun::lineStartingWith(std::string_view start) const {
  for (const std::string& line : lines) {
    if (line.starts_with(start)) return line;
  }
  return std::string();
}

CheckerBoard::CheckerBoard() : config(defaultBoardConfig()) {
  config.quoteCount = 4;
  writeConfig(config);
  dir.write("PITHY.BBS", threeQuotes);
}

void CheckerBoard::writeConfig(const ConfigRecord& values) const {
  const ConfigBytes bytes = encodeConfigRecord(values);
  dir.write("PITHY.CFG", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void CheckerBoard::writeConfigBytes(std::string_view bytes) const { dir.write("PITHY.CFG", bytes); }

CheckerRun CheckerBoard::check(const std::vector<std::string>& arguments,
                               std::chrono::milliseconds lockPatience) const {
  TestConsole console;
  const RunResult result = runInBoard(console, dir, "PITHYCHK", [&arguments, lockPatience](Console& c) {
    runPithyChk(c, arguments, lockPatience);
  });
  CheckerRun run;
  run.exitCode = result.exitCode;
  run.lines = result.transcript;
  return run;
}

int CheckerBoard::runPithy() const {
  TestConsole console;
  return runInBoard(console, dir, "PITHY",
                    [](Console& c) { pithy::runPithy(c, std::chrono::milliseconds{0}); })
      .exitCode;
}

std::string CheckerBoard::folder() const {
  CurrentDirectory here(dir.path());
  const std::string probe = "PITHY.CFG";
  const std::string full = hostNameForConsole(hostFullPath(hostPath(probe)));
  return full.substr(0, full.size() - probe.size());
}

namespace {

std::string replaced(std::string_view text, std::string_view mark, std::string_view by) {
  std::string out;
  for (std::size_t pos = 0;;) {
    const std::size_t at = text.find(mark, pos);
    out.append(text.substr(pos, at - pos));
    if (at == std::string_view::npos) return out;
    out.append(by);
    pos = at + mark.size();
  }
}

}  // namespace

std::string inBoard(const CheckerBoard& board, std::string_view text) {
  const std::string folder = board.folder();
  return replaced(replaced(text, "{dir}", folder), "{/}", folder.substr(folder.size() - 1));
}

}  // namespace pithy::testing

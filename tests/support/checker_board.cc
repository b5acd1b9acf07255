// SPDX-License-Identifier: MIT
#include "tests/support/checker_board.h"

#include "checker/checker_run.h"
#include "common/dos_path.h"
#include "common/file_facts.h"
#include "common/host_console.h"
#include "generator/generator_run.h"

namespace pithy::testing {

// Builds a scratch board on disk, runs the checker or the generator in it on a test console, and
// fills the board's own paths and names into expected texts. Construction writes a valid
// configuration and quote file; a test then spoils what it needs through the write methods or the
// folder itself. Each run gets its own console, so a transcript holds the lines of that run alone.
// inBoard() asks the board for its folder and derives the other replacements from it.
std::string CheckerRun::lineStartingWith(std::string_view start) const {
  for (const std::string& line : lines) {
    if (line.starts_with(start)) return line;
  }
  return std::string();
}

CheckerBoard::CheckerBoard() : config(defaultBoardConfig()) {
  // The quote file holds four "*" lines, and the count has to agree with them for the board to
  // start out valid.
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
  // The probe is a relative name, so the board folder must stay the current directory until
  // hostFullPath() has resolved it.
  CurrentDirectory here(dir.path());
  const std::string probe = "PITHY.CFG";
  const std::string full = hostNameForConsole(hostFullPath(hostPath(probe)));
  // Cuts the probe's nine characters off the end: "/tmp/b/PITHY.CFG" leaves "/tmp/b/".
  return full.substr(0, full.size() - probe.size());
}

namespace {

std::string replaced(std::string_view text, std::string_view mark, std::string_view by) {
  std::string out;
  for (std::size_t pos = 0;;) {
    // Searching goes on behind each mark in the source text, so inserted text is not scanned
    // again. The mark must not be empty, or the search would find it at the same place forever.
    const std::size_t at = text.find(mark, pos);
    // Without a further mark the length is huge, and substr() clamps it to the rest of the text.
    out.append(text.substr(pos, at - pos));
    if (at == std::string_view::npos) return out;
    out.append(by);
    pos = at + mark.size();
  }
}

// "{u+w:NAME}": the host's command that makes NAME in the board folder writable again.
std::string withCommands(const CheckerBoard& board, std::string text) {
  constexpr std::string_view mark = "{u+w:";
  for (std::size_t at; (at = text.find(mark)) != std::string::npos;) {
    const std::size_t end = text.find('}', at);
    const std::string name = text.substr(at + mark.size(), end - at - mark.size());
    CurrentDirectory here(board.dir.path());
    const std::string full = hostFullPath(hostPath(name));
    // The count takes in both braces: "{u+w:PITHY.CFG}" is replaced as 15 characters.
    text.replace(at, end + 1 - at, hostNameForConsole(commandToRestore(FileRight::write, full)));
  }
  return text;
}

}  // namespace

std::string inBoard(const CheckerBoard& board, std::string_view text) {
  const std::string folder = board.folder();
  // For "/tmp/b/" this is "/tmp/b", and the character cut off serves as the separator for "{/}".
  const std::string folderAlone = folder.substr(0, folder.size() - 1);
  std::string out = replaced(replaced(text, "{dir}", folder), "{/}", folder.substr(folder.size() - 1));
  const HostUser user = boardUserOf(folderAlone);
  out = replaced(replaced(out, "{folder}", folderAlone), "{group}", user.groupName);
  out = replaced(out, "{user}", user.name);
  return withCommands(board, out);
}

}  // namespace pithy::testing

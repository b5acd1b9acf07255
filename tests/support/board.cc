#include "tests/support/board.h"

#include "common/host_console.h"

namespace pithy::testing {

ConfigRecord defaultBoardConfig() {
  ConfigRecord r;
  r.ansiPath = "PITHY.ANS";
  r.asciiPath = "PITHY.ASC";
  r.avatarPath = "PITHY.AVT";
  r.quoteDir = ".\\";
  r.randomPick = false;
  r.pausePrompt = true;
  r.promptText = "Press (ENTER) to Continue";
  r.promptPlacement = placeCentred;
  r.separatorColour = 11;
  r.promptColour = 14;
  r.quoteColour = 15;
  r.quoteCount = 4200;
  r.fancyScreens = true;
  return r;
}

void writeConfig(const TempDir& dir, const ConfigRecord& config) {
  const ConfigBytes bytes = encodeConfigRecord(config);
  dir.write("PITHY.CFG", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

RunResult runInBoard(TestConsole& console, const TempDir& dir, std::string_view programName,
                     const std::function<void(Console&)>& body) {
  CurrentDirectory here(dir.path());
  RunResult result;
  result.exitCode = runGuarded(console.console(), programName, [&] { body(console.console()); });
  result.transcript = console.transcriptLines();
  return result;
}

}  // namespace pithy::testing

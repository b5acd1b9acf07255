// SPDX-License-Identifier: MIT
// The generator's run from start to exit: console colours, start-up, the three steps that make the
// bulletins, completion and the exit restore.
//
// Screen rows and columns here are counted from 1, except the column argument of writeVideoText,
// which counts from 0.
#include <string>

#include "common/run_start.h"
#include "common/screen.h"
#include "generator/generator_run.h"
#include "generator/startup_screen.h"

namespace pithy {
namespace {

constexpr std::uint8_t white = 15;
constexpr std::uint8_t blue = 1;
constexpr std::uint8_t red = 4;
constexpr std::uint8_t black = 0;

constexpr unsigned noExtraPause = 0;
constexpr unsigned missingFilePause = 2500;

// The text window inside the frame of the framed start-up screen.
constexpr Console::Window frameInterior{6, 8, 73, 17};

// Ends the run after an expected failure: the message, the error tone, the pause, the cursor back.
[[noreturn]] void failStartUp(GeneratorRun& run, std::string_view message, unsigned extraPause) {
  Console& console = run.console;
  console.writeLine(message);
  soundErrorSignal(console);
  if (extraPause != noExtraPause) console.delay(extraPause);
  setCursorVisible(console, true);
  console.endProgram(0);
}

void paintFramedScreen(GeneratorRun& run) {
  run.console.writeScreenMemory(run.screen.videoSegment, 0, startupScreenImage());
  writeVideoText(run.screen, 1, 1, white, red, productTitle);
  writeVideoText(run.screen, 1, static_cast<std::uint8_t>(79 - creditLine.size()), white, red, creditLine);
}

void paintPlainScreen(GeneratorRun& run) {
  Console& console = run.console;
  console.textBackground(black);
  console.textColour(white);
  console.clearWindow();
  console.writeLine(std::string(productTitle) + ", " + std::string(creditLine));
  console.writeLine(std::string(79, '\xC4'));
  console.lineEnd();
}

void announceModeAndReadIndex(GeneratorRun& run) {
  Console& console = run.console;
  if (run.config.randomPick) {
    console.writeLine("Operating in Random Quote Mode.");
    return;
  }
  console.writeLine("Operating in Sequential Quote Mode.");
  if (!fileExists(indexFileName)) {
    console.writeLine("Creating PITHY Quote Index File.");
    writeIndexValue(1);
  }
  run.indexValue = readIndexValue();
}

void restoreConsoleAtExit(GeneratorRun& run) {
  Console& console = run.console;
  setCursorVisible(console, true);
  console.textColour(white);
  console.textBackground(black);
  if (run.fancyScreens) {
    console.setWindow(1, 1, Console::columns, Console::rows);
    console.moveCursor(1, Console::rows);
  }
}

}  // namespace

GeneratorRun::~GeneratorRun() = default;

void soundErrorSignal(Console& console) {
  constexpr unsigned errorToneHertz = 1000;
  constexpr unsigned errorToneMillis = 500;
  console.toneOn(errorToneHertz);
  console.delay(errorToneMillis);
  console.toneOff();
}

void startUp(GeneratorRun& run) {
  Console& console = run.console;
  run.screen.videoSegment = isMonochrome(console) ? Console::monochromeSegment : Console::colourSegment;
  setCursorVisible(console, false);
  const RunConfig loaded = loadRunConfig();
  if (loaded.load == ConfigLoad::missing) failStartUp(run, configMissingMessage, missingFilePause);
  if (loaded.load == ConfigLoad::noWholeRecord) failStartUp(run, configUnreadableMessage, noExtraPause);
  run.config = loaded.record;
  run.fancyScreens = static_cast<bool>(run.config.fancyScreens);

  if (run.fancyScreens) {
    paintFramedScreen(run);
    console.setWindow(frameInterior.left, frameInterior.top, frameInterior.right, frameInterior.bottom);
  } else {
    paintPlainScreen(run);
  }
  console.writeLine(preparingMessage);
  normaliseQuoteDir(run.config);
  if (!fileExists(quoteFileNameOf(run.config))) failStartUp(run, quoteFileMissingMessage, missingFilePause);
  announceModeAndReadIndex(run);
}

void runPithy(Console& console, std::chrono::milliseconds lockPatience) {
  // Before anything is read: a second run on the board would read the PITHY.IDX that the first
  // is about to replace, and both would put their bulletins in place.
  BoardLock boardLock;
  if (!boardLock.acquire(lockPatience)) {
    console.writeLine(boardBusyMessage);
    console.endProgram(exitBoardBusy);
  }
  // A board without PITHY.CFG ends at start-up having changed nothing: there is nothing to say.
  if (!boardLock.serialised() && fileExists(configFileName)) console.writeLine(unserialisedBoardMessage);
  GeneratorRun run(console);
  console.textColour(white);
  console.textBackground(blue);
  startUp(run);
  writeBulletinHeaders(run);
  selectQuote(run);
  writeBulletinBody(run);
  commitRun(run);
  console.writeLine(completeMessage);
  restoreConsoleAtExit(run);
}

}  // namespace pithy

// SPDX-License-Identifier: MIT
// One run of the bulletin generator: the state that passes from step to step, and the steps.
//
// startUp prepares the console, loads PITHY.CFG, paints the start-up screen and reads PITHY.IDX;
// writeBulletinHeaders opens the three bulletins; selectQuote finds the quote and prepares the
// next PITHY.IDX; writeBulletinBody finishes the bulletins. Nothing reaches its place on disk
// before commitRun: every bulletin and the new PITHY.IDX is prepared before the first changes,
// each decided as an atomic replacement or as a file written over in place (and opened for it),
// and all are put in place together at the end, so a failed run leaves the board's files as it
// found them.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string_view>

#include "common/board_lock.h"
#include "common/bulletin_bytes.h"
#include "common/config_record.h"
#include "common/console.h"
#include "common/host_files.h"
#include "common/index_file.h"
#include "common/quote_file.h"
#include "common/screen.h"

namespace pithy {

struct GeneratorRun {
  explicit GeneratorRun(Console& c) : console(c), screen{c} {}
  ~GeneratorRun();

  Console& console;
  VideoScreen screen;
  ConfigRecord config;
  bool fancyScreens = false;
  std::int16_t indexValue = 0;

  // Open from writeBulletinHeaders / selectQuote until writeBulletinBody closes them.
  std::unique_ptr<ReplacementFile> ansiBulletin;
  std::unique_ptr<ReplacementFile> asciiBulletin;
  std::unique_ptr<ReplacementFile> avatarBulletin;
  std::unique_ptr<QuoteFile> quoteFile;
  // The next PITHY.IDX, finished by selectQuote, put in place by commitRun.
  std::unique_ptr<ReplacementFile> nextIndexFile;
};

// The line of a run that found the board busy for longer than it waits; the run then ends with
// exitBoardBusy, having read and changed nothing.
inline constexpr std::string_view boardBusyMessage =
    "Another PITHY run is busy with this board.  Nothing was changed.";
// The line of a run that holds no lock that every other run of the board meets (PITHY.CFG cannot
// be locked on a share, or nothing can be locked at all); the run goes on.
inline constexpr std::string_view unserialisedBoardMessage =
    "PITHY.CFG cannot be locked, so runs of this board are not serialised.";

// The first line of a run that found PITHY.CFG, and the last line of a run that went well, as the
// night's log has them (PITHYCHK --after-run looks for them there).
inline constexpr std::string_view preparingMessage =
    "Preparing PITHY for it's initial procedures!  Reading PITHY.CFG.";
inline constexpr std::string_view completeMessage = "PITHY is Complete!";

// The whole run, from the first console colour to the exit restore, holding the board lock
// throughout; while another run holds it, this one waits for at most `lockPatience`.
void runPithy(Console& console, std::chrono::milliseconds lockPatience = boardLockPatience);

void startUp(GeneratorRun& run);
void writeBulletinHeaders(GeneratorRun& run);
void selectQuote(GeneratorRun& run);
void writeBulletinBody(GeneratorRun& run);
// Flushes the three finished bulletins and the new PITHY.IDX to the disk together (a file written
// over in place takes its room on the disk instead), then puts the bulletins in place, then the
// new PITHY.IDX.
void commitRun(GeneratorRun& run);

// The error signal that marks a reported failure: 1000 Hz for 500 ms, then silence.
void soundErrorSignal(Console& console);

}  // namespace pithy

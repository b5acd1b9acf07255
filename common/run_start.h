// SPDX-License-Identifier: MIT
// What PITHY's start-up reads, and the lines it stops with: PITHY.CFG loaded as the run loads it
// (the existence probe, then the first 219-byte record), quoteDir with the closing backslash the
// run adds, and the quote file's name in it. PITHY's startUp stops on what these say; the forecast
// of a run (run_forecast.h) says from the same answers where tonight's run stops.
#pragma once

#include <string>
#include <string_view>

#include "common/config_record.h"

namespace pithy {

// The start-up's failures, each one console line, then the error tone.
inline constexpr std::string_view configMissingMessage =
    "Unable to locate PITHY.CFG!  Please fix and try again!";
inline constexpr std::string_view configUnreadableMessage =
    "Error found when reading PITHY.CFG!  Please run PITHYCFG!";
inline constexpr std::string_view quoteFileMissingMessage =
    "Unable to locate PITHY.BBS! Please run PITHYCFG!";

// PITHY.CFG as a run's start-up meets it.
enum class ConfigLoad {
  loaded,        // the first 219-byte record is the run's configuration
  missing,       // the existence probe fails (missing, unreadable, a folder): configMissingMessage
  noWholeRecord  // shorter than one record (a 4.60 file of 218 bytes, a damaged one): configUnreadableMessage
};
struct RunConfig {
  ConfigLoad load = ConfigLoad::missing;
  ConfigRecord record;  // when loaded; quoteDir as stored
};
// Reads as the run reads; a failure to open a file that passed the probe is a RuntimeError.
RunConfig loadRunConfig();

// A quoteDir that does not end in a backslash gets one, cut to the field's 40 characters.
void normaliseQuoteDir(ConfigRecord& config);
// The quote file's name as a run names it: quoteDir, normalised, followed by "PITHY.BBS".
std::string quoteFileNameOf(const ConfigRecord& config);

}  // namespace pithy

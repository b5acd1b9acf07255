// SPDX-License-Identifier: MIT
// The next run of PITHY in the current folder, worked out without writing anything, by the code
// the run itself runs: PITHY.CFG loaded as startUp loads it (run_start.h), PITHY.IDX read as a
// sequential run reads it (index_file.h), each file the run writes met as its replacement would
// meet it (replacementOutlook, file_facts.h), the quote found by the search and fallback of
// selectQuote (quote_search.h), and the lines writeBulletinBody copies. PITHYCHK tells from it what
// tonight's run does; PITHYVIEW shows from it the bulletins tonight's run writes.
//
// Quote numbers count from 1, as the run counts them; lines are the quote file's lines as the
// reader gives them (at most 80 characters, code page 437, no line end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/config_record.h"
#include "common/file_facts.h"
#include "common/index_file.h"
#include "common/run_start.h"

namespace pithy {

inline constexpr std::size_t allQuoteLines = std::numeric_limits<std::size_t>::max();

// The quote a run publishes for a quote number.
struct QuoteForecast {
  std::uint16_t quoteNumber = 0;   // the number the search looks for
  bool ranOffTheEnd = false;       // the text ended first: the fallback's lines are published
  std::vector<std::string> lines;  // the lines the bulletins get, the first `linesKept` of them
  std::uint64_t lineCount = 0;     // all of them
  // The first line that is not blank, trimmed; empty when there is none.
  std::string firstLine() const;
  // True when the bulletins get no line that is not blank.
  bool publishesNothing() const { return firstLine().empty(); }
};

// Reads the quote file as selectQuote and writeBulletinBody read it for this number: the search,
// then the fallback when the text ends first. A failure to read is the RuntimeError the run ends
// with.
QuoteForecast forecastQuote(std::string_view quoteFileName, std::uint16_t quoteNumber,
                            std::size_t linesKept = allQuoteLines);
// What the end-of-file fallback publishes: quote 1 when the file begins with a separator line,
// else the lines from its first line on.
QuoteForecast forecastFallback(std::string_view quoteFileName, std::size_t linesKept = allQuoteLines);

// A file of the run that stops it before anything changes, as its replacement or its read meets it.
struct RunStop {
  std::string fileName;        // the DOS name the run names it by
  int error = 0;               // the run-time error number the run ends with
  std::string report;          // the run's last line: "Runtime error 5 (access denied: ...)"
  ReplacementOutlook outlook;  // for a file the run writes
};

// Tonight's run, from its start to the bulletins it commits.
struct RunForecast {
  enum class Ending {
    publishes,       // the bulletins get `quote`; PITHY.IDX gets `nextIndex` in sequential mode
    stopsAtStartUp,  // `startUpMessage`, the error tone, exit code 0; nothing is written
    runtimeError,    // `stop`; nothing is written
  };
  Ending ending = Ending::publishes;
  std::string_view startUpMessage;
  RunStop stop;

  RunConfig config;  // as loaded; once loaded, quoteDir normalised as the run normalises it
  std::string quoteFileName;
  bool sequential = false;
  IndexAtStart index;  // sequential mode
  // The number the run searches for: PITHY.IDX's in sequential mode, the draw's in random mode.
  QuoteForecast quote;
  std::int16_t nextIndex = 0;  // PITHY.IDX after the run, sequential mode
};

// Works out tonight's run. In random mode the run draws from 0 to quoteCount - 1 (0 alone for a
// count of 0); `randomDraw` stands for that draw (taken modulo the draws there are). Nothing is
// written; the quote file and PITHY.IDX are read. The run is the one `runAs` starts (by default
// the user who asks): what it may read and replace is that user's.
RunForecast forecastRun(unsigned randomDraw = 0, std::size_t linesKept = allQuoteLines,
                        const HostUser& runAs = HostUser{});

// The numbers a random run can draw: 0 to this less one; a draw of 0 and of 1 both give quote 1.
unsigned randomDraws(std::uint16_t quoteCount);

}  // namespace pithy

// SPDX-License-Identifier: MIT
// One check of the board in the current folder, as tonight's run of PITHY will meet it.
//
// The steps run in this order, each adding its findings and the facts the later ones need:
// checkConfigFile loads PITHY.CFG as PITHY loads it; checkPaths says where each of the board's
// names lands on this host and whether a run may write there; checkQuoteFile reads PITHY.BBS
// through the quote reader (the count, the quotes) and through the checker's own scan (its
// bytes); checkRun says what tonight's run takes and when a stale count will show; checkBoardLock
// says whether a run holds the board now. Nothing is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "checker/findings.h"
#include "checker/quote_rewrite.h"
#include "checker/quote_scan.h"
#include "common/board_files.h"
#include "common/config_record.h"
#include "common/file_facts.h"

namespace pithy {

inline constexpr std::string_view backupFileBaseName = "PITHY.BAK";

// The board lock as the check finds it.
enum class LockProbe {
  probe,       // try it without waiting and report what was found
  heldByFix,   // PITHYCHK --fix holds it for the whole repair
  heldByNext,  // PITHYCHK --next holds it while it sets PITHY.IDX and checks again
};

struct BoardCheck {
  explicit BoardCheck(Findings& f) : findings(f) {}

  Findings& findings;

  // The board folder's full host name, and the user whose rights the checks are about: the board's
  // user, the owner of the board folder, whoever runs the check.
  std::string boardFolder;
  HostUser boardUser;

  // PITHY.CFG. The record as PITHY loads it; for a 4.60 file the record CFGUPDAT makes of it, so
  // the checks go on. loadable is false then: PITHY stops at PITHY.CFG.
  std::optional<ConfigRecord> config;
  bool configLoadable = false;
  // quoteDir with the closing backslash PITHY adds, and the quote file's name in it.
  std::string quoteDir;
  std::string quoteFileName;

  // PITHY.BBS, when it can be read.
  bool quoteFileReadable = false;
  std::optional<QuoteScan> scan;
  std::uint64_t separators = 0;      // the quote reader's count, not cut to 16 bits
  bool lastLineIsSeparator = false;  // by the reader: a search for the last one runs off the end
  // A quote file whose first bytes read as UTF-16: its text as --fix would write it. The scan and
  // the count above are PITHY's reading of its bytes.
  std::optional<RewrittenScan> utf16Text;

  // What --fix may repair: the quote file rewritten, the count set.
  bool quoteFileNeedsRewrite = false;
  bool quoteCountStale = false;
  // --fix leaves quoteCount alone: the quote file holds no quote PITHY can show (no separator
  // line, or one with nothing after it), so a count made from it would mean nothing.
  bool quoteCountLeftAlone = false;
};

void checkConfigFile(BoardCheck& check);
void checkPaths(BoardCheck& check);
void checkQuoteFile(BoardCheck& check);
void checkRun(BoardCheck& check);
void checkBoardLock(BoardCheck& check, LockProbe lock);

// Every step in order.
void checkBoard(BoardCheck& check, LockProbe lock);

// quoteDir as PITHY uses it: a closing backslash added when it has none, cut to 40 characters.
std::string normalisedQuoteDir(const ConfigRecord& config);

}  // namespace pithy

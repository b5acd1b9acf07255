// SPDX-License-Identifier: MIT
// The files PITHYVIEW shows: each read whole (up to a bound), rendered once into the page a caller
// would see on the terminal the file is meant for, with the names it goes by. Without files
// named, the three bulletins of PITHY.CFG.
//
// The terminal: AVT/0+ for a file named .AVT and for the Avatar bulletin of PITHY.CFG, ANSI-BBS
// for every other file, unless the sysop says which. The board's pause code: 01 is a pause in the
// bulletins of a PITHY.CFG that sets "SBBS/QBBS Pause", or in every file when the sysop says so.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/caller_terminal.h"

namespace pithy {

struct ViewedFile {
  std::string name;       // as the sysop or PITHY.CFG named it, in the host's encoding of names
  std::string shownName;  // UTF-8: the name as given, for a heading line of the text forms
  std::string ownName;    // UTF-8: the file's own name, without its folder
  std::string title;      // code page 437: the SAUCE title, or empty
  std::string author;     // code page 437: the SAUCE author, or empty
  std::string note;       // UTF-8: what the page is besides (one draw of tonight's), or empty
  CallerTerminalSetup setup;
  RenderedDisplay display;
};

// The most of a file that is read; a longer file is shown up to there, with fileLimitNotice.
inline constexpr std::size_t maxDisplayFileBytes = std::size_t{32} << 20;
inline constexpr std::string_view fileLimitNotice =
    "The page stops here: the file goes on past the 32 MB that are read.";

// A reason the viewer cannot start, said in one line (no file, a damaged PITHY.CFG).
class ViewerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the sysop says of the terminal, over what the files' names and PITHY.CFG say.
struct TerminalChoice {
  std::optional<CallerTerminalKind> kind;  // --terminal
  bool pauseCode = false;                  // --pause-code
};

struct FileToView {
  std::string name;
  CallerTerminalSetup setup;
};

// The terminal a file's name asks for: AVT/0+ for .AVT (in any case), else ANSI-BBS.
CallerTerminalKind terminalKindOfName(std::string_view name);

// The files named, or the bulletins of PITHY.CFG when none is, each with its terminal. A missing
// or damaged PITHY.CFG is a ViewerError only when no file is named.
std::vector<FileToView> filesToView(const std::vector<std::string>& named, const TerminalChoice& choice);

// Reads and renders a file named as the other programs name files (DOS paths); a file that
// cannot be read is a RuntimeError. With a receiver, the page hands it its rows as they are
// finished (see CallerPage) and keeps only the rest.
ViewedFile loadViewedFile(const FileToView& file, FinishedRows* receiver = nullptr);

// A page rendered from bytes in memory, named as a file would be.
ViewedFile viewedBytes(std::string_view name, std::string_view bytes, CallerTerminalSetup setup);

// The file's own name: the last part of a path, after its folders (and a drive letter).
std::string ownNameOf(std::string_view name);

}  // namespace pithy

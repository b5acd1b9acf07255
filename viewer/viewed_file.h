// SPDX-License-Identifier: MIT
// The files PITHYVIEW shows: each read whole (up to a bound), rendered once into the page a caller
// would see, with the title it goes by. Without files named, the three bulletins of PITHY.CFG.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "common/caller_terminal.h"

namespace pithy {

struct ViewedFile {
  std::string name;    // as the sysop named it, or as PITHY.CFG does
  std::string title;   // code page 437: the SAUCE title, or the name
  std::string author;  // code page 437: the SAUCE author, or empty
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

// Reads and renders a file named as the other programs name files (DOS paths); a file that
// cannot be read is a RuntimeError.
ViewedFile loadViewedFile(std::string_view dosName);

// The ANSI, ASCII and Avatar bulletins named in PITHY.CFG of the current folder, in that order;
// a path left empty names none. A missing or damaged PITHY.CFG is a ViewerError.
std::vector<std::string> bulletinNamesFromConfig();

}  // namespace pithy

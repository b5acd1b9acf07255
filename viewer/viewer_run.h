// SPDX-License-Identifier: MIT
// One run of PITHYVIEW: the arguments, the files, and where their pages go. On a terminal or a
// console window the pages are viewed (page_view.h); otherwise, or with an output option, they
// are written to standard output as text, ANSI or HTML (page_output.h).
#pragma once

#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/page_output.h"
#include "viewer/viewed_file.h"

namespace pithy {

inline constexpr std::string_view viewerName = "PITHYVIEW";
inline constexpr std::string_view viewerUsageArguments = "[--text | --ansi | --html] [FILE...]";

inline constexpr int exitViewed = 0;
inline constexpr int exitFileUnreadable = 2;  // a file, or PITHY.CFG when no file is named
inline constexpr int exitBadArgument = 64;    // EX_USAGE

enum class OutputForm { screen, text, ansi, html };

struct ViewerArguments {
  std::optional<OutputForm> form;  // none given: the screen on a terminal, else text
  std::vector<std::string> files;  // none: the bulletins of PITHY.CFG
};

class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The options and file names; "--" ends the options. An unknown option or two different output
// options are an ArgumentError.
ViewerArguments parseViewerArguments(std::span<char* const> arguments);

// What goes to standard output for the text forms: text and ANSI give each file's page in turn,
// under a line "==> NAME <==" when there are several; HTML one page for all.
void writePagesForOutput(OutputForm form, std::span<const ViewedFile> files, const TextSink& sink);
std::string pagesForOutput(OutputForm form, std::span<const ViewedFile> files);

// The whole program after --help and --version: its exit code.
int runPithyView(std::span<char* const> arguments);

}  // namespace pithy

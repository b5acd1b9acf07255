// SPDX-License-Identifier: MIT
// One run of PITHYVIEW: the arguments, the files, and where their pages go. On a terminal or a
// console window the pages are viewed (page_view.h); otherwise, or with an output option, they
// are written to standard output or to the --output file as text, ANSI or HTML (page_output.h).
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
inline constexpr std::string_view viewerUsageArguments = "[--text | --ansi | --html] [OPTION...] [FILE...]";

inline constexpr int exitViewed = 0;
inline constexpr int exitFileUnreadable = 2;  // a file, or PITHY.CFG when no file is named
inline constexpr int exitBadArgument = 64;    // EX_USAGE
inline constexpr int exitOutputFailed = 74;   // EX_IOERR: the pages could not be written

enum class OutputForm { screen, text, ansi, html };

struct ViewerArguments {
  std::optional<OutputForm> form;  // none given: the screen on a terminal, else text
  std::vector<std::string> files;  // none: the bulletins of PITHY.CFG
  TerminalChoice terminal;
  std::string output;  // --output FILE; empty for standard output
  HtmlHeadings headings;
  bool tonight = false;
};

class ArgumentError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The options and file names; "--" ends the options. An unknown option, two different output
// options, an option without its value, or FILE with --tonight are an ArgumentError.
ViewerArguments parseViewerArguments(std::span<const std::string> arguments);

// What goes out for the text forms: text and ANSI give each file's page in turn, under a line
// "==> NAME <==" when there are several; HTML one page for all.
void writePagesForOutput(OutputForm form, std::span<const ViewedFile> files, const HtmlHeadings& headings,
                         const TextSink& sink);
std::string pagesForOutput(OutputForm form, std::span<const ViewedFile> files,
                           const HtmlHeadings& headings = {});

// The whole program after --help and --version, given argv[1] on as programArguments has them:
// its exit code.
int runPithyView(std::span<const std::string> arguments);

}  // namespace pithy

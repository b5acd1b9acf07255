// SPDX-License-Identifier: MIT
#include "viewer/viewer_run.h"

#include "common/cp437.h"
#include "common/host_console.h"
#include "common/host_files.h"
#include "common/program_help.h"
#include "viewer/page_output.h"
#include "viewer/page_view.h"

namespace pithy {
namespace {

// No option maps to OutputForm::screen, so the screen is reached only as the default in
// runPithyView.
std::optional<OutputForm> formOfOption(std::string_view option) {
  if (option == "--text") return OutputForm::text;
  if (option == "--ansi") return OutputForm::ansi;
  if (option == "--html") return OutputForm::html;
  return std::nullopt;
}

void reportError(std::string_view message) {
  writeStandardError(std::string(viewerName) + ": " + std::string(message) + "\n");
}

// Loads in the order named; the first file that throws ends the whole load, so the caller gets all
// the files or none.
std::vector<ViewedFile> loadFiles(const std::vector<std::string>& named) {
  const std::vector<std::string> names = named.empty() ? bulletinNamesFromConfig() : named;
  std::vector<ViewedFile> files;
  files.reserve(names.size());
  for (const std::string& name : names) files.push_back(loadViewedFile(name));
  return files;
}

}  // namespace

ViewerArguments parseViewerArguments(std::span<char* const> arguments) {
  ViewerArguments parsed;
  bool optionsEnded = false;
  for (const char* argument : arguments) {
    if (argument == nullptr) continue;
    const std::string_view text(argument);
    // The size test comes before front(), which must not be called on an empty view. It also makes
    // a lone "-" a file name, and after "--" even "--text" is one.
    if (optionsEnded || text.size() < 2 || text.front() != '-') {
      parsed.files.emplace_back(text);
    } else if (text == "--") {
      optionsEnded = true;
    } else if (const auto form = formOfOption(text)) {
      // Repeating the same option is accepted: "--ansi --ansi" passes, while "--ansi --html"
      // throws.
      if (parsed.form && *parsed.form != *form)
        throw ArgumentError("--text, --ansi and --html go one at a time");
      parsed.form = form;
    } else {
      throw ArgumentError("unknown option " + std::string(text));
    }
  }
  return parsed;
}

void writePagesForOutput(OutputForm form, std::span<const ViewedFile> files, const TextSink& sink) {
  if (form == OutputForm::html) {
    writeFilesAsHtml(files, sink);
    return;
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Two files A and B give "==> A <==" and later "\n==> B <==", the newline setting the second
    // heading apart; a single file gets no heading.
    if (files.size() > 1) sink((i > 0 ? "\n==> " : "==> ") + cp437ToUtf8(files[i].name) + " <==\n");
    // Anything but ansi falls to text here, since html has already returned.
    if (form == OutputForm::ansi) {
      writePageAsAnsi(files[i].display.page, sink);
    } else {
      writePageAsText(files[i].display.page, sink);
    }
  }
}

std::string pagesForOutput(OutputForm form, std::span<const ViewedFile> files) {
  std::string out;
  // Collects the same pieces the streaming form sends, so both give identical output.
  writePagesForOutput(form, files, [&out](std::string_view piece) { out += piece; });
  return out;
}

int runPithyView(std::span<char* const> arguments) {
  openMissingStandardStreams();  // before any file is opened, as every program of the suite
  ViewerArguments parsed;
  try {
    parsed = parseViewerArguments(arguments);
  } catch (const ArgumentError& error) {
    reportError(error.what());
    writeStandardError("Usage: " + std::string(viewerName) + " " + std::string(viewerUsageArguments) + "\n");
    return exitBadArgument;
  }
  // Every file is loaded before any page goes out, so an unreadable last file leaves standard
  // output without a partial result.
  std::vector<ViewedFile> files;
  try {
    files = loadFiles(parsed.files);
  } catch (const RuntimeError& error) {
    reportError(error.what());
    return exitFileUnreadable;
  } catch (const ViewerError& error) {
    reportError(error.what());
    return exitFileUnreadable;
  }
  // An explicit option wins even on a terminal.
  const OutputForm form =
      parsed.form.value_or(standardOutputIsScreen() ? OutputForm::screen : OutputForm::text);
  // On this path the exit code is whatever runHostProgram returns, not exitViewed.
  if (form == OutputForm::screen) {
    return runHostProgram(viewerName, HeadlessOutput::finalScreen,
                          [&](Console& console) { viewFiles(console, files); });
  }
  writePagesForOutput(form, files, writeStandardOutput);
  return exitViewed;
}

}  // namespace pithy

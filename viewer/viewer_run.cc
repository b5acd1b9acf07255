// SPDX-License-Identifier: MIT
#include "viewer/viewer_run.h"

#include "common/document_output.h"
#include "common/dos_path.h"
#include "common/host_console.h"
#include "common/host_files.h"
#include "common/program_help.h"
#include "viewer/page_output.h"
#include "viewer/page_view.h"
#include "viewer/tonight.h"

namespace pithy {
namespace {

// The keys that quit the view, taken even while a window too small for it shows the notice.
constexpr std::string_view quitKeys = "qQ\x1b";
// The view fits any window 80 columns wide and at least this high.
constexpr int fewestRows = 10;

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

// The line "==> NAME <==" (and the page's note) above a file's page in the text forms, after an
// empty line from the second file on; the pages streamed and the pages written whole share it.
std::string fileHeadingLine(std::size_t index, std::string_view shownName, std::string_view note) {
  std::string line = index > 0 ? "\n==> " : "==> ";
  line.append(shownName).append(" <==");
  if (!note.empty()) line.append(" ").append(note);
  return line + "\n";
}

// The text and ANSI forms of files read as they are written out: each page goes out row by row
// as it is rendered, never whole in memory.
void streamPagesForOutput(OutputForm form, const std::vector<FileToView>& files, const TextSink& sink) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files.size() > 1) sink(fileHeadingLine(i, hostNameAsUtf8(files[i].name), ""));
    PageTextWriter writer(form == OutputForm::ansi ? PageForm::ansi : PageForm::text, sink);
    const ViewedFile file = loadViewedFile(files[i], &writer);
    writer.finish(file.display.page);
  }
}

// Every file can be opened: a missing one ends the run before anything is written.
void checkFilesOpen(const std::vector<FileToView>& files) {
  for (const FileToView& file : files) InputFile(file.name).close();
}

// An option's value: after '=' in the same argument, or the next argument.
class OptionValues {
 public:
  explicit OptionValues(std::span<const std::string> arguments) : arguments_(arguments) {}
  bool done() const { return next_ >= arguments_.size(); }
  const std::string& take() { return arguments_[next_++]; }
  // The value of `name` when `argument` is that option; none when it is another.
  std::optional<std::string> valueOf(std::string_view argument, std::string_view name) {
    if (argument.starts_with(name) && argument.size() > name.size() && argument[name.size()] == '=') {
      return std::string(argument.substr(name.size() + 1));
    }
    if (argument != name) return std::nullopt;
    if (done()) throw ArgumentError(std::string(name) + " wants a value after it");
    return take();
  }

 private:
  std::span<const std::string> arguments_;
  std::size_t next_ = 0;
};

CallerTerminalKind terminalKindOfOption(std::string_view value) {
  if (value == "ansi") return CallerTerminalKind::ansiBbs;
  if (value == "avatar") return CallerTerminalKind::avatar;
  throw ArgumentError("--terminal is ansi or avatar, not " + std::string(value));
}

}  // namespace

ViewerArguments parseViewerArguments(std::span<const std::string> arguments) {
  ViewerArguments parsed;
  bool optionsEnded = false;
  OptionValues values(arguments);
  while (!values.done()) {
    const std::string& argument = values.take();
    const std::string_view text(argument);
    if (optionsEnded || text.size() < 2 || text.front() != '-') {
      parsed.files.emplace_back(text);
    } else if (text == "--") {
      optionsEnded = true;
    } else if (const auto form = formOfOption(text)) {
      if (parsed.form && *parsed.form != *form)
        throw ArgumentError("--text, --ansi and --html go one at a time");
      parsed.form = form;
    } else if (const auto terminal = values.valueOf(text, "--terminal")) {
      parsed.terminal.kind = terminalKindOfOption(*terminal);
    } else if (const auto output = values.valueOf(text, "--output")) {
      if (output->empty()) throw ArgumentError("--output wants a file name");
      parsed.output = *output;
    } else if (const auto title = values.valueOf(text, "--title")) {
      parsed.headings.title = hostNameAsUtf8(*title);
    } else if (text == "--no-heading") {
      parsed.headings.none = true;
    } else if (text == "--pause-code") {
      parsed.terminal.pauseCode = true;
    } else if (text == "--tonight") {
      parsed.tonight = true;
    } else {
      throw ArgumentError("unknown option " + std::string(text));
    }
  }
  if (parsed.tonight && !parsed.files.empty()) {
    throw ArgumentError("--tonight shows the bulletins of PITHY.CFG and takes no FILE");
  }
  if (parsed.headings.title && parsed.headings.none) {
    throw ArgumentError("--title and --no-heading go one at a time");
  }
  return parsed;
}

void writePagesForOutput(OutputForm form, std::span<const ViewedFile> files, const HtmlHeadings& headings,
                         const TextSink& sink) {
  if (form == OutputForm::html) {
    writeFilesAsHtml(files, headings, sink);
    return;
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& note = files[i].note;
    if (files.size() > 1 || !note.empty()) sink(fileHeadingLine(i, files[i].shownName, note));
    if (form == OutputForm::ansi) {
      writePageAsAnsi(files[i].display.page, sink);
    } else {
      writePageAsText(files[i].display.page, sink);
    }
  }
}

std::string pagesForOutput(OutputForm form, std::span<const ViewedFile> files, const HtmlHeadings& headings) {
  std::string out;
  writePagesForOutput(form, files, headings, [&out](std::string_view piece) { out += piece; });
  return out;
}

int runPithyView(std::span<const std::string> arguments) {
  openMissingStandardStreams();  // before any file is opened, as every program of the suite
  ViewerArguments parsed;
  try {
    parsed = parseViewerArguments(arguments);
  } catch (const ArgumentError& error) {
    reportError(error.what());
    writeStandardError("Usage: " + std::string(viewerName) + " " + std::string(viewerUsageArguments) + "\n");
    return exitBadArgument;
  }
  const OutputForm form = parsed.form.value_or(
      !parsed.output.empty() || !standardOutputIsScreen() ? OutputForm::text : OutputForm::screen);
  const bool streamed = !parsed.tonight && (form == OutputForm::text || form == OutputForm::ansi);
  std::vector<FileToView> named;
  std::vector<ViewedFile> files;
  try {
    if (parsed.tonight) {
      files = tonightsBulletins(parsed.terminal);
    } else {
      named = filesToView(parsed.files, parsed.terminal);
      if (streamed) {
        checkFilesOpen(named);
      } else {
        for (const FileToView& file : named) files.push_back(loadViewedFile(file));
      }
    }
  } catch (const RuntimeError& error) {
    reportError(error.what());
    return exitFileUnreadable;
  } catch (const ViewerError& error) {
    reportError(error.what());
    return exitFileUnreadable;
  }
  if (form == OutputForm::screen) {
    return runHostProgram(
        viewerName, HeadlessOutput::finalScreen, [&](Console& console) { viewFiles(console, files); },
        ScreenNeed{Console::columns, fewestRows, quitKeys, true});
  }
  try {
    DocumentOutput output(parsed.output);
    const TextSink sink = [&output](std::string_view piece) { output.write(piece); };
    if (streamed) {
      streamPagesForOutput(form, named, sink);
    } else {
      writePagesForOutput(form, files, parsed.headings, sink);
    }
    output.finish();
  } catch (const OutputFailed& failure) {
    if (failure.readerQuit()) return exitViewed;
    reportError(failure.what());
    return exitOutputFailed;
  } catch (const RuntimeError& error) {  // a file that could be opened failed to be read
    reportError(error.what());
    return exitFileUnreadable;
  }
  return exitViewed;
}

}  // namespace pithy

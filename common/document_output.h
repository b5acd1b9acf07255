// SPDX-License-Identifier: MIT
// Where a document that a program writes goes, whole or not at all: standard output, or a file
// that takes the document's place only once it is complete (the suite's replacement, which keeps
// the file's owner, group and mode; see ReplacementFile). Its text comes with "\n" line ends and
// goes out with the host's (CR LF on Windows), the same bytes to a file as to standard output.
//
// A write that fails is an OutputFailed naming the output: a full disk, a device that takes
// nothing (/dev/full), a pipe whose reader has gone. A reader that goes before the end while a
// sysop watches (a pager he quits, with standard error on his terminal) has all it wanted: that
// failure says so, so that the program can end quietly. A file whose document failed keeps its
// old contents.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace pithy {

class OutputFailed : public std::runtime_error {
 public:
  OutputFailed(const std::string& message, bool readerQuit)
      : std::runtime_error(message), readerQuit_(readerQuit) {}
  bool readerQuit() const { return readerQuit_; }

 private:
  bool readerQuit_;
};

class ReplacementFile;

class DocumentOutput {
 public:
  // An empty name: standard output. A file that cannot be replaced fails here, an OutputFailed.
  explicit DocumentOutput(std::string_view dosName);
  ~DocumentOutput();
  DocumentOutput(const DocumentOutput&) = delete;
  DocumentOutput& operator=(const DocumentOutput&) = delete;

  void write(std::string_view text);
  // The document is complete: a file takes its place now. Nothing may be written afterwards.
  void finish();

 private:
  void failed(const std::string& why, bool readerGone) const;

  std::string name_;  // empty for standard output
  std::unique_ptr<ReplacementFile> file_;
  std::string lineEnd_;
  std::string converted_;
};

// The host's side, for standard output: every byte sent, or the host's reason why not (and
// whether the failure is that a pipe's reader has gone).
struct StandardOutputWrite {
  bool done = true;
  bool readerGone = false;
  std::string reason;
};
// Writes may fail without ending the program (no SIGPIPE on a POSIX host) from the first call on.
void prepareStandardOutputForDocument();
StandardOutputWrite writeDocumentToStandardOutput(std::string_view bytes);
// True when standard error is a terminal or a console window a sysop watches.
bool standardErrorIsInteractive();
// "\n" on POSIX hosts, "\r\n" on Windows: how the host's text files end their lines.
std::string_view hostTextLineEnd();

}  // namespace pithy

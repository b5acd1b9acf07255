// SPDX-License-Identifier: MIT
// Presenters for a standard output that is not a terminal (cron, a board's event batch, a pipe).
//
// HeadlessTranscript prints console text as plain UTF-8 lines, each ending in the line end the host
// gives (a line feed; CR LF on Windows), with carriage returns and backspaces resolved so that each
// line reads as it finally stood on the screen.
// Direct screen writes are not printed and a tone prints nothing: the output is the sysop's log.
// A log that can no longer be written (its reader went away: PITHY | head -1; a full disk) stops
// there, and the run goes on: its exit code is the run's own.
//
// FinalScreenPresenter prints nothing while the program runs and, at exit, the 80x25 screen as 25
// lines of UTF-8 text with trailing blanks trimmed, each ending in the same line end.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "common/console.h"

namespace pithy {

// Resolves console bytes into lines; shared by the headless presenter and the test console.
class LineResolver {
 public:
  void feed(std::string_view bytes);
  // Completed lines since the last call, as code page 437 bytes.
  std::vector<std::string> takeLines();
  // The line being written, if any.
  const std::string& pendingLine() const { return line_; }

 private:
  std::vector<std::string> done_;
  std::string line_;
  std::size_t column_ = 0;
};

class HeadlessTranscript : public Presenter {
 public:
  explicit HeadlessTranscript(std::FILE* out, std::string_view lineEnd = "\n")
      : out_(out), lineEnd_(lineEnd) {}
  ~HeadlessTranscript() override;
  void textWritten(std::string_view bytes, std::uint8_t attribute) override;
  void flush() override;

 private:
  void emit(const std::string& line);
  std::FILE* out_;
  std::string lineEnd_;
  LineResolver lines_;
  bool logClosed_ = false;  // a write failed: nothing more is written
};

class FinalScreenPresenter : public Presenter {
 public:
  explicit FinalScreenPresenter(std::FILE* out, std::string_view lineEnd = "\n")
      : out_(out), lineEnd_(lineEnd) {}
  ~FinalScreenPresenter() override;
  void attach(const Console& console) override { console_ = &console; }
  // Prints the screen once; later calls do nothing.
  void printScreen();

 private:
  std::FILE* out_;
  std::string lineEnd_;
  const Console* console_ = nullptr;
  bool printed_ = false;
};

// Each row of the displayed screen as UTF-8, trailing blanks trimmed.
std::vector<std::string> screenAsUtf8Lines(const Console& console);

}  // namespace pithy

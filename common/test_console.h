// SPDX-License-Identifier: MIT
// A console for tests: keys come from a script, time passes on a virtual clock that never sleeps,
// and every bell, tone and delay is recorded with the virtual time it happened at, so a test can
// run a whole program in milliseconds and assert the 80x25 cells, the console transcript and
// the sounds and pauses.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"

namespace pithy {

struct ConsoleEvent {
  enum class Kind { bell, toneOn, toneOff, delay };
  Kind kind;
  unsigned value = 0;          // hertz of a tone, milliseconds of a delay
  std::uint64_t atMillis = 0;  // virtual time when it happened
  friend bool operator==(const ConsoleEvent&, const ConsoleEvent&) = default;
};

class ScriptedKeys : public KeySource {
 public:
  void type(std::string_view keys);          // each byte one key
  void typeExtended(std::uint8_t scanCode);  // 0 then the scan code
  // Something the test does at this point of the script: when the program asks for the key
  // after the ones typed so far (another program opens a file, the sysop closes it).
  void then(std::function<void()> action);
  std::optional<std::uint8_t> nextKey() override;
  std::size_t remaining() const { return keys_.size(); }

 private:
  std::deque<std::uint8_t> keys_;
  std::uint64_t typed_ = 0;                                      // keys typed into the script so far
  std::uint64_t consumed_ = 0;                                   // keys the program has read
  std::multimap<std::uint64_t, std::function<void()>> actions_;  // by the keys read before them
};

// The seed material is whatever the test sets, so that a draw can be repeated; by default a
// fixed moment (14 November 2023) with no host random bits.
class VirtualClock : public Clock {
 public:
  static constexpr std::uint64_t defaultClockNanoseconds = 1'700'000'000'000'000'000ull;

  // Time passes; the actions due by the end of the delay are done, in their order.
  void delay(unsigned milliseconds) override;
  SeedMaterial seedMaterial() override { return seed_; }
  void setSeedMaterial(const SeedMaterial& seed) { seed_ = seed; }
  std::uint64_t now() const { return now_; }
  // Something the test does once the virtual time reaches this moment (another program lets go
  // of a file two seconds on), whatever the program is doing then.
  void whenReached(std::uint64_t millis, std::function<void()> action);

 private:
  std::uint64_t now_ = 0;
  std::multimap<std::uint64_t, std::function<void()>> actions_;
  SeedMaterial seed_{defaultClockNanoseconds, {}};
};

// Records the sounds and the console text (raw bytes as written, CR/LF/BS/BEL included).
class RecordingPresenter : public Presenter {
 public:
  explicit RecordingPresenter(const VirtualClock& clock) : clock_(clock) {}
  void textWritten(std::string_view bytes, std::uint8_t attribute) override;
  void screenUsed() override { screenUsed_ = true; }
  void bell() override { record(ConsoleEvent::Kind::bell, 0); }
  void toneOn(unsigned hertz) override { record(ConsoleEvent::Kind::toneOn, hertz); }
  void toneOff() override { record(ConsoleEvent::Kind::toneOff, 0); }
  int rowsShown() const override { return rowsShown_; }
  void setRowsShown(int rows) { rowsShown_ = rows; }
  void recordDelay(unsigned milliseconds) { record(ConsoleEvent::Kind::delay, milliseconds); }

  const std::vector<ConsoleEvent>& events() const { return events_; }
  const std::string& rawText() const { return rawText_; }
  bool screenWasUsed() const { return screenUsed_; }

 private:
  void record(ConsoleEvent::Kind kind, unsigned value);
  const VirtualClock& clock_;
  std::vector<ConsoleEvent> events_;
  std::string rawText_;
  bool screenUsed_ = false;
  int rowsShown_ = Console::rows;
};

class TestConsole {
 public:
  TestConsole();
  Console& console() { return console_; }
  ScriptedKeys& keys() { return keys_; }
  VirtualClock& clock() { return clock_; }
  const std::vector<ConsoleEvent>& events() const { return presenter_.events(); }
  const std::string& rawText() const { return presenter_.rawText(); }
  // The rows of the screen a window of that height shows (25 unless set).
  void setRowsShown(int rows) { presenter_.setRowsShown(rows); }

  // The console text as a log reads: CR, BS and LF resolved into lines (see HeadlessTranscript).
  std::vector<std::string> transcriptLines() const;

  // Screen cells of the displayed buffer, screen column and row from 1.
  std::uint8_t character(int column, int row) const { return console_.cellCharacter(column, row); }
  std::uint8_t attribute(int column, int row) const { return console_.cellAttribute(column, row); }
  // `length` characters of a row from a column, as bytes.
  std::string text(int column, int row, int length) const;
  // A whole row with trailing blanks removed, as bytes.
  std::string row(int row) const;

 private:
  ScriptedKeys keys_;
  VirtualClock clock_;
  RecordingPresenter presenter_;
  class ClockRelay : public Clock {
   public:
    ClockRelay(VirtualClock& clock, RecordingPresenter& presenter) : clock_(clock), presenter_(presenter) {}
    void delay(unsigned milliseconds) override {
      presenter_.recordDelay(milliseconds);
      clock_.delay(milliseconds);
    }
    SeedMaterial seedMaterial() override { return clock_.seedMaterial(); }

   private:
    VirtualClock& clock_;
    RecordingPresenter& presenter_;
  } relay_;
  Console console_;
};

}  // namespace pithy

// SPDX-License-Identifier: MIT
// What the terminal presenter talks to: a sink for the bytes it sends, a monotonic clock that
// paces its frames, and the terminal's window size. Each is a small interface so that tests
// capture the bytes and set the time and size without a terminal; the real ones are here too.
// Sizes count rows and columns from 1.
#pragma once

#include <cstdint>
#include <string_view>

namespace pithy {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Sends every byte, or gives up silently when the terminal is gone.
  virtual void write(std::string_view bytes) = 0;
};

class MonotonicClock {
 public:
  virtual ~MonotonicClock() = default;
  virtual std::uint64_t nowMillis() = 0;
};

struct TerminalSize {
  int rows = 25;
  int columns = 80;
};

class TerminalWindow {
 public:
  virtual ~TerminalWindow() = default;
  virtual TerminalSize size() = 0;
  // True once after each change of the window size; cheap enough to ask at every screen change.
  virtual bool takeResized() = 0;
  // True once after the terminal was handed back to the program (it was stopped and has been
  // continued): what the terminal shows, its cursor and its colours are unknown then. Equally cheap.
  virtual bool takeHandedBack() { return false; }
  // True while the program is in the terminal's foreground: a job sent to the background (bg)
  // draws nothing on the terminal its shell has.
  virtual bool inForeground() { return true; }
};

// Writes to a file descriptor, whole, through interruptions; stops writing after a hard error
// (a hung-up terminal), so that a vanished terminal never ends or stalls the run.
class FdSink : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  void write(std::string_view bytes) override;

 private:
  int fd_;
  bool broken_ = false;
};

// CLOCK_MONOTONIC_COARSE: a read of shared memory, with a few milliseconds' resolution, which is
// all that pacing frames 20 ms apart needs.
class CoarseMonotonicClock : public MonotonicClock {
 public:
  std::uint64_t nowMillis() override;
};

}  // namespace pithy

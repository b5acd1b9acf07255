// SPDX-License-Identifier: MIT
// A long counter run (the quote search's progress line, millions of updates) on the framed
// screen: with no terminal at all, and through the terminal presenter onto a real pseudo-terminal
// that a second thread reads as a terminal emulator would. Reports the time and the bytes sent.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "common/console.h"
#include "common/host/posix/terminal_presenter.h"

namespace pithy {
namespace {

class NoKeys : public KeySource {
 public:
  std::optional<std::uint8_t> nextKey() override { return std::nullopt; }
};

class NoClock : public Clock {
 public:
  void delay(unsigned) override {}
  SeedMaterial seedMaterial() override { return {}; }
};

class FixedWindow : public TerminalWindow {
 public:
  TerminalSize size() override { return {}; }
  bool takeResized() override { return false; }
};

// Counts what passes through to the real sink.
class CountingSink : public ByteSink {
 public:
  explicit CountingSink(ByteSink& next) : next_(next) {}
  void write(std::string_view bytes) override {
    count += bytes.size();
    next_.write(bytes);
  }
  std::size_t count = 0;

 private:
  ByteSink& next_;
};

void runCounter(Console& console, long updates) {
  const std::vector<std::uint8_t> blank(Console::screenBytes, 0x1F);
  console.writeScreenMemory(Console::colourSegment, 0, blank);
  console.setWindow(6, 8, 73, 17);
  for (long i = 1; i <= updates; ++i) {
    console.moveCursor(1, 3);
    console.writeText("Searching for quote ");
    console.writeInteger(i);
  }
}

void BM_CounterRunWithoutTerminal(benchmark::State& state) {
  for (auto _ : state) {
    Presenter nothing;
    NoKeys keys;
    NoClock clock;
    Console console(nothing, keys, clock);
    runCounter(console, state.range(0));
  }
  state.counters["bytes_sent"] = 0;
}

void BM_CounterRunOnPseudoTerminal(benchmark::State& state) {
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    state.SkipWithError("no pseudo-terminal");
    return;
  }
  std::atomic<bool> done{false};
  std::thread reader([&] {
    char buffer[65536];
    while (!done) {
      pollfd ready{master, POLLIN, 0};
      if (::poll(&ready, 1, 10) > 0 && ::read(master, buffer, sizeof buffer) <= 0) break;
    }
  });
  std::size_t bytes = 0;
  for (auto _ : state) {
    FdSink tty(slave);
    CountingSink sink(tty);
    CoarseMonotonicClock frameClock;
    FixedWindow window;
    TerminalExitState exitState;
    NoKeys keys;
    NoClock clock;
    {
      TerminalPresenter presenter(sink, frameClock, window, exitState);
      Console console(presenter, keys, clock);
      runCounter(console, state.range(0));
      presenter.finish();
    }
    bytes = sink.count;
  }
  done = true;
  reader.join();
  ::close(master);
  ::close(slave);
  state.counters["bytes_sent"] = static_cast<double>(bytes);
}

BENCHMARK(BM_CounterRunWithoutTerminal)->Arg(2'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CounterRunOnPseudoTerminal)->Arg(2'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace pithy

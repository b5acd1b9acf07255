// SPDX-License-Identifier: MIT
#include "common/test_console.h"

#include "common/headless_presenter.h"

namespace pithy {

// Feeds a program scripted keys and virtual time, and reads back what it put on the console. An
// action is filed under the number of keys typed before it, and runs when a key is asked for after
// that many have been read; clock actions are filed by millisecond in the same way. Each delay
// goes to the presenter's record first and then to the clock, so its event carries the time at
// which the delay began.
void ScriptedKeys::type(std::string_view keys) {
  for (char c : keys) keys_.push_back(static_cast<std::uint8_t>(c));
  typed_ += keys.size();
}

void ScriptedKeys::typeExtended(std::uint8_t scanCode) {
  keys_.push_back(0);
  keys_.push_back(scanCode);
  typed_ += 2;
}

void ScriptedKeys::then(std::function<void()> action) { actions_.emplace(typed_, std::move(action)); }

std::optional<std::uint8_t> ScriptedKeys::nextKey() {
  while (!actions_.empty() && actions_.begin()->first <= consumed_) {
    // The entry is erased before the action runs, so an action that files another, or reads a key
    // itself, does not meet it again.
    const std::function<void()> action = std::move(actions_.begin()->second);
    actions_.erase(actions_.begin());
    action();
  }
  // Tested after the actions, so keys typed by an action can answer this very request.
  if (keys_.empty()) return std::nullopt;
  const std::uint8_t key = keys_.front();
  keys_.pop_front();
  ++consumed_;
  return key;
}

void VirtualClock::delay(unsigned milliseconds) {
  // Time jumps to the end first: in a delay from 0 to 1000, an action due at 500 sees now() as
  // 1000.
  now_ += milliseconds;
  while (!actions_.empty() && actions_.begin()->first <= now_) {
    const std::function<void()> action = std::move(actions_.begin()->second);
    actions_.erase(actions_.begin());
    action();
  }
}

void VirtualClock::whenReached(std::uint64_t millis, std::function<void()> action) {
  actions_.emplace(millis, std::move(action));
}

void RecordingPresenter::textWritten(std::string_view bytes, std::uint8_t) { rawText_.append(bytes); }

void RecordingPresenter::record(ConsoleEvent::Kind kind, unsigned value) {
  events_.push_back(ConsoleEvent{kind, value, clock_.now()});
}

TestConsole::TestConsole()
    : presenter_(clock_), relay_(clock_, presenter_), console_(presenter_, keys_, relay_) {}

std::vector<std::string> TestConsole::transcriptLines() const {
  LineResolver resolver;
  resolver.feed(rawText());
  std::vector<std::string> lines = resolver.takeLines();
  if (!resolver.pendingLine().empty()) lines.push_back(resolver.pendingLine());
  for (std::string& line : lines) {
    const std::size_t end = line.find_last_not_of(' ');
    line.resize(end == std::string::npos ? 0 : end + 1);
  }
  return lines;
}

std::string TestConsole::text(int column, int row, int length) const {
  std::string out;
  for (int i = 0; i < length; ++i) out.push_back(static_cast<char>(character(column + i, row)));
  return out;
}

std::string TestConsole::row(int row) const {
  std::string line = text(1, row, Console::columns);
  const std::size_t end = line.find_last_not_of(' ');
  line.resize(end == std::string::npos ? 0 : end + 1);
  return line;
}

}  // namespace pithy

// SPDX-License-Identifier: MIT
#include "common/host/windows/console_keys.h"

#include "common/host/windows/console_cells.h"
#include "common/host/windows/console_presenter.h"

namespace pithy {

// Loops because readMore() may return true without queueing a byte, after a quiet timeout or a key
// release for instance. A key of two bytes is handed out over two calls, its scan code waiting at
// the front of keys_.
std::optional<std::uint8_t> ConsoleKeys::nextKey() {
  if (presenter_ != nullptr && !presenter_->takesKeys()) dropKeysNotTaken();
  while (keys_.empty()) {
    if (!readMore()) return std::nullopt;
  }
  const std::uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

// While the notice shows, only the keys the program takes all the same are kept.
void ConsoleKeys::dropKeysNotTaken() {
  std::deque<std::uint8_t> kept;
  while (!keys_.empty()) {
    const std::uint8_t key = keys_.front();
    keys_.pop_front();
    // A 0 and the scan code behind it are one key and go together. Left behind, the 72 of the up
    // arrow would be looked up as the character H.
    if (key == 0 && !keys_.empty()) {
      keys_.pop_front();
    } else if (presenter_->takesKeyAnyway(key)) {
      kept.push_back(key);
    }
  }
  keys_ = std::move(kept);
}

// keyWanted() comes first because it reads the window's size afresh, and takeWindowChange()
// compares only what was last read.
void ConsoleKeys::noteWindowChange() {
  if (presenter_ == nullptr) return;
  presenter_->keyWanted();
  if (presenter_->takeWindowChange()) {
    keys_.push_back(0);
    keys_.push_back(Console::windowChangedScanCode);
  }
}

bool ConsoleKeys::readMore() {
  const DWORD waited = ::WaitForSingleObject(input_, quietMillis);
  if (waited == WAIT_TIMEOUT) {
    noteWindowChange();
    return true;
  }
  if (waited != WAIT_OBJECT_0) return false;
  INPUT_RECORD records[64];
  DWORD count = 0;
  if (!::ReadConsoleInputW(input_, records, static_cast<DWORD>(std::size(records)), &count)) return false;
  for (DWORD i = 0; i < count; ++i) {
    const INPUT_RECORD& record = records[i];
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      noteWindowChange();
    } else if (record.EventType == KEY_EVENT) {
      const auto bytes = pcKeyBytes(record.Event.KeyEvent);
      // Asked for each key event, since a size change earlier in the same batch may have raised or
      // ended the notice.
      if (presenter_ != nullptr && !presenter_->takesKeys()) {
        if (bytes.size() == 1 && presenter_->takesKeyAnyway(bytes[0])) keys_.push_back(bytes[0]);
        continue;
      }
      for (std::uint8_t byte : bytes) keys_.push_back(byte);
    }
  }
  return true;
}

}  // namespace pithy

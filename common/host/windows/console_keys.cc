// SPDX-License-Identifier: MIT
#include "common/host/windows/console_keys.h"

#include "common/host/windows/console_cells.h"
#include "common/host/windows/console_presenter.h"

namespace pithy {

std::optional<std::uint8_t> ConsoleKeys::nextKey() {
  // Asked before the queue is looked at, so keys typed ahead are dropped too once the notice
  // shows.
  if (presenter_ != nullptr && !presenter_->takesKeys()) keys_.clear();
  // One read may queue nothing (a quiet timeout, a key release, a resize), so it repeats until a
  // byte arrives or the input ends.
  while (keys_.empty()) {
    if (!readMore()) return std::nullopt;
  }
  const std::uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

bool ConsoleKeys::readMore() {
  const DWORD waited = ::WaitForSingleObject(input_, quietMillis);
  if (waited == WAIT_TIMEOUT) {
    if (presenter_ != nullptr) presenter_->keyWanted();
    return true;
  }
  if (waited != WAIT_OBJECT_0) return false;
  INPUT_RECORD records[64];
  DWORD count = 0;
  if (!::ReadConsoleInputW(input_, records, static_cast<DWORD>(std::size(records)), &count)) return false;
  for (DWORD i = 0; i < count; ++i) {
    const INPUT_RECORD& record = records[i];
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      if (presenter_ != nullptr) presenter_->keyWanted();
    } else if (record.EventType == KEY_EVENT) {
      // Asked for each key event, since a resize earlier in the same batch may have brought up the
      // notice or removed it.
      if (presenter_ != nullptr && !presenter_->takesKeys()) continue;
      for (std::uint8_t byte : pcKeyBytes(record.Event.KeyEvent)) keys_.push_back(byte);
    }
  }
  return true;
}

}  // namespace pithy

// SPDX-License-Identifier: MIT
#include "common/pipe_keys.h"

#include <utility>

namespace pithy {
namespace {

// Turns a stream of input bytes into key codes. nextKey takes single bytes from nextByte, which
// refills its queue through readInput. An arrow sequence becomes a zero and then a scan code on
// the following call, and bytes read too far ahead are put back as later keys.
constexpr std::uint8_t escapeByte = 0x1B;
constexpr std::uint8_t enterKey = 13;
constexpr std::uint8_t scanRight = 77;
constexpr std::uint8_t scanLeft = 75;

}  // namespace

std::optional<std::uint8_t> PipeKeyDecoder::nextKey() {
  if (scanCode_) return std::exchange(scanCode_, std::nullopt);
  std::optional<std::uint8_t> byte = nextByte(waitWithoutEnd);
  // The line feed of a CR LF line end: its Enter came with the CR.
  if (byte == '\n' && std::exchange(afterCarriageReturn_, false)) byte = nextByte(waitWithoutEnd);
  if (!byte) return std::nullopt;
  // CR LF LF gives two Enters: the first LF is dropped and clears the flag, so the second counts.
  afterCarriageReturn_ = *byte == '\r';
  if (*byte == '\n') return enterKey;
  if (*byte != escapeByte) return byte;
  const std::optional<std::uint8_t> second = nextByte(escapeWaitMillis);
  if (!second) return escapeByte;
  if (*second != '[') {
    unread(*second);
    return escapeByte;
  }
  const std::optional<std::uint8_t> third = nextByte(escapeWaitMillis);
  if (third == 'C' || third == 'D') {
    scanCode_ = *third == 'C' ? scanRight : scanLeft;
    return std::uint8_t{0};
  }
  // Not an arrow: the bytes are keys as they came.
  if (third) unread(*third);
  unread('[');
  return escapeByte;
}

std::optional<std::uint8_t> PipeKeyDecoder::nextByte(int waitMillis) {
  if (!unread_.empty()) {
    const std::uint8_t byte = unread_.front();
    unread_.pop_front();
    return byte;
  }
  if (ended_) return std::nullopt;
  std::uint8_t bytes[256];
  const std::optional<std::size_t> n = readInput(bytes, waitMillis);
  if (!n) {
    // Kept, so that an end met just after an Escape still delivers the Escape; the next call
    // reports the end.
    ended_ = true;
    return std::nullopt;
  }
  if (*n == 0) return std::nullopt;
  // Runs backwards because each byte goes to the front: b, c stay in order behind a.
  for (std::size_t i = *n - 1; i > 0; --i) unread_.push_front(bytes[i]);
  return bytes[0];
}

}  // namespace pithy

// SPDX-License-Identifier: MIT
// The decoder's state machine: ground (plain bytes), escape (ESC seen), csi (ESC [ and its
// parameters), ss3 (ESC O and its parameters), linuxFunction (ESC [ [, the Linux console's F1-F5)
// and utf8 (the continuation bytes of a character).
#include "common/host/posix/terminal_key_decoder.h"

#include <array>

#include "common/cp437.h"

namespace pithy {
namespace {

constexpr std::uint8_t escapeByte = 0x1B;
constexpr std::uint8_t enterKey = 13;
constexpr std::uint8_t backspaceKey = 8;
constexpr std::uint8_t ctrlAtScanCode = 3;

constexpr std::uint8_t scanUp = 72, scanDown = 80, scanRight = 77, scanLeft = 75;
constexpr std::uint8_t scanHome = 71, scanEnd = 79, scanPageUp = 73, scanPageDown = 81;
constexpr std::uint8_t scanInsert = 82, scanDelete = 83, scanF1 = 59;

bool isParameterByte(std::uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool isIntermediateByte(std::uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool isFinalByte(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// The scan code of a cursor or function key named by the final letter of CSI or SS3, 0 if none.
std::uint8_t scanCodeOfLetter(std::uint8_t final) {
  switch (final) {
    case 'A': return scanUp;
    case 'B': return scanDown;
    case 'C': return scanRight;
    case 'D': return scanLeft;
    case 'H': return scanHome;
    case 'F': return scanEnd;
    case 'P': return scanF1;
    case 'Q': return scanF1 + 1;
    case 'R': return scanF1 + 2;
    case 'S': return scanF1 + 3;
    default: return 0;
  }
}

// The scan code of ESC [ n ~, 0 if none (n 7 and 8 are Home and End on rxvt).
std::uint8_t scanCodeOfTilde(unsigned n) {
  switch (n) {
    case 1:
    case 7: return scanHome;
    case 2: return scanInsert;
    case 3: return scanDelete;
    case 4:
    case 8: return scanEnd;
    case 5: return scanPageUp;
    case 6: return scanPageDown;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return static_cast<std::uint8_t>(scanF1 + (n - 11));
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return static_cast<std::uint8_t>(scanF1 + 5 + (n - 17));
    default: return 0;
  }
}

// The characters of the numeric keypad in application mode, ESC O j to ESC O y.
constexpr std::string_view keypadCharacters = "*+,-./0123456789";

std::size_t utf8ContinuationCount(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;  // a stray continuation byte, an overlong lead or no UTF-8 at all
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes) {
  for (char c : bytes) take(static_cast<std::uint8_t>(c));
}

std::optional<std::uint8_t> KeyDecoder::next() {
  if (keys_.empty()) return std::nullopt;
  const std::uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::timeout() {
  switch (state_) {
    case State::ground: return;
    case State::escape: emit(escapeByte); break;
    case State::csi:
    case State::ss3:
      // ESC [ or ESC O alone were typed as two keys; a sequence cut off after its parameters
      // began came from the terminal and is dropped.
      if (held_.empty()) {
        emit(escapeByte);
        emit(state_ == State::csi ? '[' : 'O');
      }
      break;
    case State::linuxFunction:
    case State::utf8: break;
  }
  state_ = State::ground;
  held_.clear();
  overlong_ = false;
}

void KeyDecoder::take(std::uint8_t byte) {
  switch (state_) {
    case State::ground: takeInGround(byte); break;
    case State::escape: takeInEscape(byte); break;
    case State::csi:
    case State::ss3: takeInSequence(byte); break;
    case State::linuxFunction: takeInLinuxFunction(byte); break;
    case State::utf8: takeInUtf8(byte); break;
  }
}

void KeyDecoder::takeInGround(std::uint8_t byte) {
  if (byte == escapeByte) {
    state_ = State::escape;
  } else if (byte == '\r' || byte == '\n') {
    emit(enterKey);
  } else if (byte == 0x7F || byte == 0x08) {
    emit(backspaceKey);
  } else if (byte == 0x00) {
    emitExtended(ctrlAtScanCode);
  } else if (byte < 0x80) {
    emit(byte);
  } else if ((utf8Needed_ = utf8ContinuationCount(byte)) != 0) {
    held_.assign(1, static_cast<char>(byte));
    state_ = State::utf8;
  }
}

void KeyDecoder::takeInEscape(std::uint8_t byte) {
  if (byte == '[') {
    state_ = State::csi;
  } else if (byte == 'O') {
    state_ = State::ss3;
  } else {
    // Not a sequence: the ESC was a key of its own, and so is what follows.
    emit(escapeByte);
    state_ = State::ground;
    take(byte);
  }
}

void KeyDecoder::takeInSequence(std::uint8_t byte) {
  if (isParameterByte(byte) || isIntermediateByte(byte)) {
    // Past the bound the bytes are counted out, not kept: the sequence is dropped at its end.
    if (held_.size() < maxSequenceBytes) {
      held_.push_back(static_cast<char>(byte));
    } else {
      overlong_ = true;
    }
  } else if (isFinalByte(byte)) {
    const State kind = state_;
    state_ = State::ground;
    if (overlong_) {
      overlong_ = false;
    } else if (kind == State::csi) {
      finishCsi(byte);
    } else {
      finishSs3(byte);
    }
    held_.clear();
  } else {
    abandonAndRetake(byte);
  }
}

void KeyDecoder::takeInLinuxFunction(std::uint8_t byte) {
  state_ = State::ground;
  if (byte >= 'A' && byte <= 'E') {
    emitExtended(static_cast<std::uint8_t>(scanF1 + (byte - 'A')));
  } else if (!isFinalByte(byte)) {
    take(byte);
  }
}

void KeyDecoder::takeInUtf8(std::uint8_t byte) {
  if (byte < 0x80 || byte > 0xBF) {
    abandonAndRetake(byte);
    return;
  }
  held_.push_back(static_cast<char>(byte));
  if (held_.size() == utf8Needed_ + 1) finishUtf8();
}

void KeyDecoder::finishCsi(std::uint8_t final) {
  if (final == '[' && held_.empty()) {
    state_ = State::linuxFunction;
    return;
  }
  // A private marker (< = > ?) or an intermediate byte makes it a report, not a key.
  if (!held_.empty() && (held_[0] >= '<' || held_.find_first_of(" !\"#$%&'()*+,-./") != std::string::npos)) {
    return;
  }
  unsigned first = 0;
  for (char c : held_) {
    if (c < '0' || c > '9') break;
    first = first * 10 + static_cast<unsigned>(c - '0');
  }
  const std::uint8_t scanCode = final == '~' ? scanCodeOfTilde(first) : scanCodeOfLetter(final);
  if (scanCode != 0) emitExtended(scanCode);
}

void KeyDecoder::finishSs3(std::uint8_t final) {
  if (final == 'M') {
    emit(enterKey);
  } else if (final >= 'j' && final <= 'y') {
    emit(static_cast<std::uint8_t>(keypadCharacters[final - 'j']));
  } else if (const std::uint8_t scanCode = scanCodeOfLetter(final); scanCode != 0) {
    emitExtended(scanCode);
  }
}

void KeyDecoder::finishUtf8() {
  const auto b = [this](std::size_t i) { return static_cast<char32_t>(static_cast<std::uint8_t>(held_[i])); };
  char32_t codePoint = 0;
  bool valid = true;
  switch (utf8Needed_) {
    case 1: codePoint = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F); break;
    case 2:
      codePoint = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
      valid = codePoint >= 0x800 && (codePoint < 0xD800 || codePoint > 0xDFFF);
      break;
    default:
      codePoint = ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
      valid = codePoint >= 0x10000 && codePoint <= 0x10FFFF;
  }
  state_ = State::ground;
  held_.clear();
  if (!valid) return;
  // The glyphs of the control codes (such as the arrow of ESC) are characters on the screen, but
  // typed they would act as keys of their own; they give nothing, like any other character that
  // code page 437 lacks.
  const std::optional<std::uint8_t> code = cp437FromUnicode(codePoint);
  if (code && *code >= 0x20 && *code != 0x7F) emit(*code);
}

void KeyDecoder::abandonAndRetake(std::uint8_t byte) {
  state_ = State::ground;
  held_.clear();
  overlong_ = false;
  take(byte);
}

void KeyDecoder::emitExtended(std::uint8_t scanCode) {
  emit(0);
  emit(scanCode);
}

}  // namespace pithy

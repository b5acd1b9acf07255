// SPDX-License-Identifier: MIT
#include "common/display_parser.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace pithy {
namespace {

constexpr std::uint8_t nul = 0x00;
constexpr std::uint8_t bel = 0x07;
constexpr std::uint8_t backspace = 0x08;
constexpr std::uint8_t tab = 0x09;
constexpr std::uint8_t lineFeed = 0x0A;
constexpr std::uint8_t carriageReturn = 0x0D;
constexpr std::uint8_t controlV = 0x16;
constexpr std::uint8_t cancel = 0x18;
constexpr std::uint8_t endOfText = 0x1A;
constexpr std::uint8_t escape = 0x1B;
constexpr std::uint8_t del = 0x7F;

// AVATAR ^V commands that carry arguments, and how many; ^V ^Y has a length byte and that many
// pattern bytes before its count, which takeAvatarArgument adds once the length is there.
constexpr std::uint8_t avatarSetAttribute = 0x01;
constexpr std::uint8_t avatarMoveTo = 0x08;
constexpr std::uint8_t avatarScrollUp = 0x0A;
constexpr std::uint8_t avatarScrollDown = 0x0B;
constexpr std::uint8_t avatarClearArea = 0x0C;
constexpr std::uint8_t avatarFillArea = 0x0D;
constexpr std::uint8_t avatarRepeatPattern = 0x19;

std::size_t avatarArgumentCount(std::uint8_t command) {
  switch (command) {
    case avatarSetAttribute: return 1;
    case avatarMoveTo: return 2;
    case avatarScrollUp:
    case avatarScrollDown: return 5;
    case avatarClearArea: return 3;
    case avatarFillArea: return 4;
    case avatarRepeatPattern: return 1;
    default: return 0;
  }
}

// True for the bytes that are text outside a sequence: everything but the controls named in the
// header. One table lookup a byte keeps the text loop tight.
constexpr std::array<bool, 256> textBytes = [] {
  std::array<bool, 256> table{};
  table.fill(true);
  for (const std::uint8_t byte :
       {nul, bel, backspace, tab, lineFeed, carriageReturn, AvatarCommand::clearScreen, controlV,
        AvatarCommand::repeatCharacter, endOfText, escape}) {
    table[byte] = false;
  }
  return table;
}();

bool isParameterByte(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
bool isIntermediateByte(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
bool isPrivateMarker(std::uint8_t byte) { return byte >= 0x3C && byte <= 0x3F; }

// The end of the run of text bytes from `at`: every byte that is not text is below 20, so eight
// bytes at a time are skipped while none of them is; the first byte below 20 is then looked up,
// and the run goes on past it when it is text all the same (a control code shown as a glyph).
// The same bytes as a loop over the table, with fewer branches a run.
const std::uint8_t* textRunEnd(const std::uint8_t* at, const std::uint8_t* end) {
  constexpr std::uint64_t eachByte = 0x0101010101010101ull;
  for (;;) {
    if (std::endian::native == std::endian::little && end - at >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, at, sizeof word);
      const std::uint64_t below20 = (word - 0x20 * eachByte) & ~word & (0x80 * eachByte);
      if (below20 == 0) {
        at += 8;
        continue;
      }
      at += std::countr_zero(below20) / 8;  // the first byte below 20: no borrow reaches it
    } else {
      while (at < end && *at >= 0x20) ++at;
      if (at == end) return at;
    }
    if (!textBytes[*at]) return at;
    ++at;
  }
}

}  // namespace

std::size_t DisplayParser::feed(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* const begin = bytes.data();
  const std::uint8_t* const end = begin + bytes.size();
  const std::uint8_t* at = begin;
  while (at < end && !finished_) {
    if (state_ == State::ground) {
      const std::uint8_t* run = textRunEnd(at, end);
      if (run > at) {
        dispatch(actions_.text(std::span<const std::uint8_t>(at, run)));
        at = run;
        continue;
      }
      if (*at == escape && at + 1 < end && at[1] == '[') {
        if (const std::size_t taken = takeWholeSequence(at, end)) {
          at += taken;
          continue;
        }
        beginEscape();  // one cut off by the end of the input, or with other bytes: byte by byte
        state_ = State::controlSequence;
        at += 2;
        continue;
      }
      if (const std::size_t taken = takeWholeAvatarCommand(at, end)) {
        at += taken;
        continue;
      }
    } else if (state_ == State::controlSequence) {
      at = readParameters(at, end);
      if (at == end) break;
      if (*at >= 0x40 && *at <= 0x7E) {  // the final byte, as takeInControlSequence takes it
        sequence_.final = *at++;
        state_ = State::ground;
        dispatch(actions_.sequence(sequence_));
        continue;
      }
    }
    const std::uint8_t byte = *at++;
    switch (state_) {
      case State::ground: takeInGround(byte); break;
      case State::escape: takeInEscape(byte); break;
      case State::controlSequence: takeInControlSequence(byte); break;
      case State::avatarCommand: takeAvatarCommandByte(byte); break;
      case State::avatarArguments: takeAvatarArgument(byte); break;
    }
  }
  return static_cast<std::size_t>(at - begin);
}

// The digits and separators of a sequence's parameters, most of its bytes, in a loop of their
// own that keeps the number being read in a local; it stops at any other byte (or at once after
// an intermediate, where a parameter byte makes the sequence malformed) and leaves that to
// takeInControlSequence. Input cut inside a number goes on from the parameter stored.
const std::uint8_t* DisplayParser::readParameters(const std::uint8_t* at, const std::uint8_t* end) {
  if (sequence_.hasIntermediates) return at;
  constexpr std::size_t kept = ControlSequence::maxParameters;
  std::size_t index = parameterIndex_;
  bool started = parameterStarted_;
  std::uint32_t value = started && index < kept ? sequence_.parameters[index] : 0;
  for (; at < end; ++at) {
    const auto digit = static_cast<std::uint32_t>(*at) - '0';  // bytes below '0' wrap to large
    if (digit <= 9) {
      value = std::min<std::uint32_t>(value * 10 + digit, ControlSequence::maxValue);
    } else if (*at == ';') {
      if (index < kept) sequence_.parameters[index] = value;
      ++index;
      value = 0;
    } else {
      break;
    }
    started = true;
  }
  if (started) {
    if (index < kept) sequence_.parameters[index] = value;
    sequence_.count = std::min(index + 1, kept);
  }
  parameterIndex_ = index;
  parameterStarted_ = started;
  return at;
}

// The usual control sequence, ESC [ then digits and ';' and a final byte, standing whole in the
// input: read in one loop and handed over as the byte-by-byte path would; 0 for any other.
std::size_t DisplayParser::takeWholeSequence(const std::uint8_t* at, const std::uint8_t* end) {
  constexpr std::size_t kept = ControlSequence::maxParameters;
  const std::uint8_t* byte = at + 2;
  std::size_t index = 0;
  std::uint32_t value = 0;
  for (; byte < end; ++byte) {
    const auto digit = static_cast<std::uint32_t>(*byte) - '0';
    if (digit <= 9) {
      value = std::min<std::uint32_t>(value * 10 + digit, ControlSequence::maxValue);
    } else if (*byte == ';') {
      if (index < kept) sequence_.parameters[index] = value;
      ++index;
      value = 0;
    } else {
      break;
    }
  }
  if (byte == end || *byte < 0x40 || *byte > 0x7E) return 0;
  const bool anyParameter = byte > at + 2;
  if (anyParameter && index < kept) sequence_.parameters[index] = value;
  sequence_.count = anyParameter ? std::min(index + 1, kept) : 0;
  sequence_.privateMarker = 0;
  sequence_.hasIntermediates = false;
  sequence_.malformed = false;
  sequence_.final = *byte;
  dispatch(actions_.sequence(sequence_));
  return static_cast<std::size_t>(byte + 1 - at);
}

// An AVATAR command that stands whole in the input goes to the actions with its arguments where
// they are, as the byte-by-byte path would hand them over; 0 when there is none at `at`.
std::size_t DisplayParser::takeWholeAvatarCommand(const std::uint8_t* at, const std::uint8_t* end) {
  const auto available = static_cast<std::size_t>(end - at);
  if (*at == AvatarCommand::repeatCharacter && available >= 3) {
    dispatch(actions_.avatar(AvatarCommand{AvatarCommand::repeatCharacter, false, std::span(at + 1, 2)}));
    return 3;
  }
  if (*at != controlV || available < 2) return 0;
  std::size_t needed = avatarArgumentCount(at[1]);
  if (at[1] == avatarRepeatPattern) {
    if (available < 3) return 0;
    needed = 1 + std::size_t{at[2]} + 1;  // the length, the pattern, the count
  }
  if (available < 2 + needed) return 0;
  dispatch(actions_.avatar(AvatarCommand{at[1], true, std::span(at + 2, needed)}));
  return 2 + needed;
}

void DisplayParser::takeInGround(std::uint8_t byte) {
  switch (byte) {
    case nul: return;
    case bel:
    case backspace:
    case tab:
    case lineFeed:
    case carriageReturn: dispatch(actions_.control(byte)); return;
    case AvatarCommand::clearScreen: beginAvatar(AvatarCommand::clearScreen, false, 0); return;
    case controlV: state_ = State::avatarCommand; return;
    case AvatarCommand::repeatCharacter: beginAvatar(AvatarCommand::repeatCharacter, false, 2); return;
    case endOfText: finished_ = true; return;
    case escape: beginEscape(); return;
    default: {
      const std::uint8_t single[1] = {byte};
      dispatch(actions_.text(single));
    }
  }
}

// Only what a sequence has set is cleared: the parameters beyond `count` are never read.
void DisplayParser::beginEscape() {
  state_ = State::escape;
  sequence_.count = 0;
  sequence_.privateMarker = 0;
  sequence_.hasIntermediates = false;
  sequence_.malformed = false;
  sequence_.final = 0;
  parameterStarted_ = false;
  parameterIndex_ = 0;
}

void DisplayParser::takeInEscape(std::uint8_t byte) {
  if (byte == '[' && !sequence_.hasIntermediates) {
    state_ = State::controlSequence;
  } else if (isIntermediateByte(byte)) {
    sequence_.hasIntermediates = true;
  } else if ((byte >= 0x30 && byte <= 0x7E) || byte == cancel) {
    state_ = State::ground;  // a complete escape sequence (none does anything here), or dropped
  } else if (byte == escape) {
    beginEscape();
  } else if (byte != del) {
    dropSequenceAndRetake(byte);
  }
}

void DisplayParser::takeInControlSequence(std::uint8_t byte) {
  if (isParameterByte(byte)) {
    takeParameterByte(byte);
  } else if (isIntermediateByte(byte)) {
    sequence_.hasIntermediates = true;
  } else if (byte >= 0x40 && byte <= 0x7E) {
    sequence_.final = byte;
    state_ = State::ground;
    dispatch(actions_.sequence(sequence_));
  } else if (byte == escape) {
    beginEscape();
  } else if (byte == cancel) {
    state_ = State::ground;
  } else if (byte != del) {
    dropSequenceAndRetake(byte);
  }
}

void DisplayParser::takeParameterByte(std::uint8_t byte) {
  if (sequence_.hasIntermediates) {
    sequence_.malformed = true;
    return;
  }
  if (isPrivateMarker(byte)) {
    if (parameterStarted_ || sequence_.privateMarker != 0) {
      sequence_.malformed = true;
    } else {
      sequence_.privateMarker = byte;
    }
    return;
  }
  if (byte == ':') {
    sequence_.malformed = true;
    return;
  }
  // Digits and ';' never come here: readParameters takes them, and after an intermediate byte
  // they are malformed like every parameter byte.
}

void DisplayParser::takeAvatarCommandByte(std::uint8_t byte) {
  beginAvatar(byte, true, avatarArgumentCount(byte));
}

void DisplayParser::beginAvatar(std::uint8_t command, bool afterControlV, std::size_t argumentsNeeded) {
  avatarCommand_ = command;
  avatarAfterControlV_ = afterControlV;
  avatarNeeded_ = argumentsNeeded;
  avatarHeld_ = 0;
  if (argumentsNeeded > 0) {
    state_ = State::avatarArguments;
    return;
  }
  state_ = State::ground;
  dispatch(actions_.avatar(AvatarCommand{command, afterControlV, {}}));
}

void DisplayParser::takeAvatarArgument(std::uint8_t byte) {
  avatarArguments_[avatarHeld_++] = byte;
  if (avatarAfterControlV_ && avatarCommand_ == avatarRepeatPattern && avatarHeld_ == 1) {
    avatarNeeded_ = 1 + std::size_t{byte} + 1;  // the length, the pattern, the count
  }
  if (avatarHeld_ < avatarNeeded_) return;
  state_ = State::ground;
  dispatch(
      actions_.avatar(AvatarCommand{avatarCommand_, avatarAfterControlV_,
                                    std::span<const std::uint8_t>(avatarArguments_).first(avatarHeld_)}));
}

void DisplayParser::dropSequenceAndRetake(std::uint8_t byte) {
  state_ = State::ground;
  takeInGround(byte);
}

void DisplayParser::dispatch(ParserFlow flow) {
  if (flow == ParserFlow::stop) finished_ = true;
}

}  // namespace pithy

// SPDX-License-Identifier: MIT
#include "common/display_parser.h"

#include <algorithm>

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

}  // namespace

std::size_t DisplayParser::feed(std::span<const std::uint8_t> bytes) {
  std::size_t read = 0;
  while (read < bytes.size() && !finished_) {
    if (state_ == State::ground) {
      const std::size_t run = readText(bytes.subspan(read));
      read += run;
      if (run > 0) continue;
    }
    const std::uint8_t byte = bytes[read++];
    switch (state_) {
      case State::ground: takeInGround(byte); break;
      case State::escape: takeInEscape(byte); break;
      case State::controlSequence: takeInControlSequence(byte); break;
      case State::avatarCommand: takeAvatarCommandByte(byte); break;
      case State::avatarArguments: takeAvatarArgument(byte); break;
    }
  }
  return read;
}

// The longest run of text bytes at the start, handed over in one piece.
std::size_t DisplayParser::readText(std::span<const std::uint8_t> bytes) {
  const auto end =
      std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return !textBytes[byte]; });
  const auto run = static_cast<std::size_t>(end - bytes.begin());
  if (run > 0) dispatch(actions_.text(bytes.first(run)));
  return run;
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

void DisplayParser::beginEscape() {
  state_ = State::escape;
  sequence_ = ControlSequence{};
  parameterStarted_ = false;
}

void DisplayParser::takeInEscape(std::uint8_t byte) {
  if (byte == '[' && !sequence_.hasIntermediates) {
    state_ = State::controlSequence;
  } else if (isIntermediateByte(byte)) {
    sequence_.hasIntermediates = true;
  } else if (byte >= 0x30 && byte <= 0x7E) {
    state_ = State::ground;  // a complete escape sequence; none does anything on this terminal
  } else if (byte == escape) {
    beginEscape();
  } else if (byte == cancel) {
    state_ = State::ground;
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
  if (!parameterStarted_) {
    parameterStarted_ = true;
    sequence_.count = 1;
    parameterIndex_ = 0;
  }
  if (byte == ';') {
    if (++parameterIndex_ < ControlSequence::maxParameters) sequence_.count = parameterIndex_ + 1;
    return;
  }
  if (parameterIndex_ >= ControlSequence::maxParameters) return;  // past the last one kept
  std::uint32_t& value = sequence_.parameters[parameterIndex_];
  value =
      std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(byte - '0'), ControlSequence::maxValue);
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

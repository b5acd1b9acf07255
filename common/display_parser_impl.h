// SPDX-License-Identifier: MIT
// The parser's code (display_parser.h), for the files that make a parser for a kind of actions:
// display_parser.cc for any ParserActions, caller_terminal.cc for the caller's terminal, whose
// actions the parser then calls directly, so that the compiler may fold the commonest of them
// into the parser's loops. No other file includes it.
#pragma once

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "common/display_parser.h"

namespace pithy {
namespace parsing {

inline constexpr std::uint8_t nul = 0x00;
inline constexpr std::uint8_t pauseCode = 0x01;
inline constexpr std::uint8_t bel = 0x07;
inline constexpr std::uint8_t backspace = 0x08;
inline constexpr std::uint8_t tab = 0x09;
inline constexpr std::uint8_t lineFeed = 0x0A;
inline constexpr std::uint8_t carriageReturn = 0x0D;
inline constexpr std::uint8_t formFeed = 0x0C;
inline constexpr std::uint8_t controlV = 0x16;
inline constexpr std::uint8_t cancel = 0x18;
inline constexpr std::uint8_t endOfText = 0x1A;
inline constexpr std::uint8_t escape = 0x1B;
inline constexpr std::uint8_t del = 0x7F;

// AVATAR ^V commands that carry arguments, and how many; ^V ^Y has a length byte and that many
// pattern bytes before its count, which takeAvatarArgument adds once the length is there.
inline constexpr std::uint8_t avatarSetAttribute = 0x01;
inline constexpr std::uint8_t avatarMoveTo = 0x08;
inline constexpr std::uint8_t avatarScrollUp = 0x0A;
inline constexpr std::uint8_t avatarScrollDown = 0x0B;
inline constexpr std::uint8_t avatarClearArea = 0x0C;
inline constexpr std::uint8_t avatarFillArea = 0x0D;
inline constexpr std::uint8_t avatarRepeatPattern = 0x19;

inline std::size_t avatarArgumentCount(std::uint8_t command) {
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

// ^V's command bytes in AVT/0+: 01-0E and 19; any other byte after a ^V starts no command.
inline bool isAvatarCommandByte(std::uint8_t byte) {
  return (byte >= avatarSetAttribute && byte <= 0x0E) || byte == avatarRepeatPattern;
}

// The bytes that are text outside a sequence on a terminal so set up (in display_parser.cc).
const std::array<bool, 256>& textBytesOf(CallerTerminalSetup setup);

// The value of each digit byte, separatorDigit for ';', notAParameterDigit for every other byte.
inline constexpr std::uint8_t separatorDigit = 10;
inline constexpr std::uint8_t notAParameterDigit = 11;
inline constexpr std::array<std::uint8_t, 256> parameterDigits = [] {
  std::array<std::uint8_t, 256> table{};
  table.fill(notAParameterDigit);
  for (std::uint8_t digit = 0; digit < 10; ++digit) table['0' + digit] = digit;
  table[';'] = separatorDigit;
  return table;
}();

// The slot of ControlSequence::parameters that the parameters past the last one kept go to.
inline constexpr std::size_t spareParameter = ControlSequence::maxParameters;

// Digits and separators from `at` on into `parameters`, `index` being the parameter they go to
// and `value` its number so far; returns the first other byte (or `end`). `value` is left to be
// stored.
//
// The loop does not branch on whether a byte is a digit or a separator (which of the two comes
// next cannot be foreseen): at every byte the number so far is stored in its parameter, a
// separator moves on to the next parameter and starts it at 0, and a digit adds itself to the
// number, which stops growing at maxValue. The parameters past the last one kept all go to the
// spare slot, so they are read and dropped. What is stored is what reading digit by digit would
// store.
inline const std::uint8_t* readDigitsAndSeparators(const std::uint8_t* at, const std::uint8_t* end,
                                                   std::uint16_t* parameters, std::size_t& index,
                                                   std::uint32_t& value) {
  std::size_t i = index;
  std::uint32_t v = value;
  for (; at < end && parameterDigits[*at] != notAParameterDigit; ++at) {
    parameters[std::min(i, spareParameter)] = static_cast<std::uint16_t>(v);
    const std::uint32_t digit = parameterDigits[*at];
    const std::uint32_t separator = digit == separatorDigit ? 1 : 0;
    i += separator;
    v = std::min<std::uint32_t>(v * 10 + digit, ControlSequence::maxValue) & (separator - 1);
  }
  index = i;
  value = v;
  return at;
}

inline bool isParameterByte(std::uint8_t byte) { return byte >= 0x30 && byte <= 0x3F; }
inline bool isIntermediateByte(std::uint8_t byte) { return byte >= 0x20 && byte <= 0x2F; }
inline bool isPrivateMarker(std::uint8_t byte) { return byte >= 0x3C && byte <= 0x3F; }

// The bytes of a word below 20, each as its top bit. Exact for the lowest one: a borrow only
// comes from a byte below 20, so none reaches the bytes below the first of them.
inline std::uint64_t bytesBelow20(std::uint64_t word) {
  constexpr std::uint64_t eachByte = 0x0101010101010101ull;
  return (word - 0x20 * eachByte) & ~word & (0x80 * eachByte);
}

// The end of the run of text bytes from `at`: every byte that is not text is below 20, so
// sixteen bytes at a time are skipped while none of them is; the first byte below 20 is then
// looked up, and the run goes on past it when it is text all the same (a control code shown as a
// glyph). The same bytes as a loop over the table, with fewer branches a run: the two words of
// sixteen bytes are looked at together, so a run shorter than that takes no branch on its length.
inline const std::uint8_t* textRunEnd(const std::uint8_t* at, const std::uint8_t* end,
                                      const std::array<bool, 256>& textBytes) {
  for (;;) {
    if (std::endian::native == std::endian::little && end - at >= 16) {
      std::uint64_t words[2];
      std::memcpy(words, at, sizeof words);
      const std::uint64_t first = bytesBelow20(words[0]);
      const std::uint64_t second = bytesBelow20(words[1]);
      if ((first | second) == 0) {
        at += 16;
        continue;
      }
      // The first byte below 20 in the sixteen: in the second word only when the first has none
      // (a count of 64 for it); added, not chosen, so that the choice takes no branch.
      const int inFirst = std::countr_zero(first);
      const int inSecond = std::countr_zero(second) & -static_cast<int>(first == 0);
      at += (inFirst + inSecond) / 8;
    } else {
      while (at < end && *at >= 0x20) ++at;
      if (at == end) return at;
    }
    if (!textBytes[*at]) return at;
    ++at;
  }
}

// The bytes after ESC [ of a short control sequence at `at` (ESC [, at most seven digits and
// separators, and a final byte), the first in the lowest byte, and in `length` how many they are;
// 0 when there is none there: no final byte among the eight after ESC [, a byte of another kind
// before it, fewer than ten bytes left, or a host that is not little-endian.
//
// The eight bytes are tested all at once: XOR with 30 makes the digits 0-9 and ';' 0B; a byte is
// "other" when that is at least 10 and not 0B. Both tests are made on the low seven bits of each
// byte, so that no carry passes from one byte to the next, and a byte with its top bit set counts
// as at least 10.
inline std::uint64_t shortSequenceBytes(const std::uint8_t* at, const std::uint8_t* end,
                                        std::size_t& length) {
  if (std::endian::native != std::endian::little || end - at < 10) return 0;
  constexpr std::uint64_t eachByte = 0x0101010101010101ull;
  constexpr std::uint64_t topBits = 0x80 * eachByte;
  constexpr std::uint64_t lowBits = 0x7F * eachByte;
  std::uint64_t word = 0;
  std::memcpy(&word, at + 2, sizeof word);
  const std::uint64_t digits = word ^ (0x30 * eachByte);
  const std::uint64_t atLeastTen = (((digits & lowBits) + (0x76 * eachByte)) | digits) & topBits;
  const std::uint64_t separators = digits ^ (0x0B * eachByte);
  const std::uint64_t separator = ~(((separators & lowBits) + lowBits) | separators) & topBits;
  const std::uint64_t other = atLeastTen & ~separator;
  if (other == 0) return 0;
  const int finalShift = std::countr_zero(other) - 7;  // the first other byte's lowest bit
  const auto finalByte = static_cast<std::uint8_t>(word >> finalShift);
  if (finalByte < 0x40 || finalByte > 0x7E) return 0;
  const int bytesUpToTheFinal = finalShift / 8 + 1;
  length = static_cast<std::size_t>(bytesUpToTheFinal);
  return word & (~std::uint64_t{0} >> (56 - finalShift));  // the bytes up to the final one
}

}  // namespace parsing

template <class Actions>
BasicDisplayParser<Actions>::BasicDisplayParser(Actions& actions, CallerTerminalSetup setup,
                                                bool rememberSequences)
    : actions_(actions), setup_(setup), textBytes_(parsing::textBytesOf(setup)) {
  if (rememberSequences)
    remembered_ = std::make_unique<RememberedSequence[]>(std::size_t{1} << rememberedSlotBits);
}

template <class Actions>
std::size_t BasicDisplayParser<Actions>::feed(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* const begin = bytes.data();
  const std::uint8_t* const end = begin + bytes.size();
  const std::uint8_t* at = begin;
  while (at < end && !finished_) {
    if (state_ == State::ground) {
      if (isAvatar()) {
        at = takeAvatarArt(at, end);
        if (at == end || finished_) break;
      }
      // A command or a control is most often not text: the run is looked for only from text.
      const std::uint8_t* run = textBytes_[*at] ? parsing::textRunEnd(at, end, textBytes_) : at;
      if (run > at) {
        if (static_cast<std::size_t>(end - run) >= textReadAhead) {
          dispatch(actions_.text(std::span(at, run)));
        } else {
          handOverTextAtTheEnd(at, run, end);
        }
        at = run;
        if (at == end || finished_) break;
      }
      if (*at == parsing::escape && at + 1 < end && at[1] == '[') {
        if (const std::size_t taken = takeShortSequence(at, end)) {
          at += taken;
          continue;
        }
        beginEscape();  // ESC [ as takeInEscape takes it; its parameters are read at once below
        state_ = State::controlSequence;
        at += 2;
      }
    }
    if (state_ == State::controlSequence) {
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

// The text from `from` to `to` near the end of the input, where fewer than textReadAhead bytes
// follow it: what is far enough from the end goes to the actions as it is, the rest copied into
// endText_, which has the room after it. Text cut in two leaves the same cells, as text that
// comes in two pieces does.
template <class Actions>
void BasicDisplayParser<Actions>::handOverTextAtTheEnd(const std::uint8_t* from, const std::uint8_t* to,
                                                       const std::uint8_t* end) {
  const auto length = static_cast<std::size_t>(to - from);
  const auto available = static_cast<std::size_t>(end - from);  // the text and all that follows
  const std::size_t direct =
      std::min(length, available > textReadAhead ? available - textReadAhead : std::size_t{0});
  if (direct > 0) dispatch(actions_.text(std::span(from, direct)));
  if (direct == length || finished_) return;
  std::copy(from + direct, to, endText_.begin());  // at most textReadAhead bytes
  dispatch(actions_.text(std::span<const std::uint8_t>(endText_).first(length - direct)));
}

// Fast path: a short control sequence (ESC [, at most seven digits and separators, and its final
// byte: nearly every sequence of an ANSI file) is read once, when it first comes, and then looked up
// by its bytes, since a file repeats a few dozen such sequences many times over. What is looked up
// is what the plain path read from the same bytes, from the same blank start (beginEscape), so
// the actions get the same sequence. The slot a sequence goes to is picked by its bytes; another
// sequence that goes there takes the slot over. 0 when there is no short sequence at `at`.
template <class Actions>
std::size_t BasicDisplayParser<Actions>::takeShortSequence(const std::uint8_t* at, const std::uint8_t* end) {
  if (remembered_ == nullptr) return 0;
  std::size_t length = 0;
  const std::uint64_t bytes = parsing::shortSequenceBytes(at, end, length);
  if (bytes == 0) return 0;
  typename BasicDisplayParser<Actions>::RememberedSequence& slot =
      remembered_[(bytes * 0x9E3779B97F4A7C15ull) >> (64 - rememberedSlotBits)];
  if (slot.bytes != bytes) remember(slot, bytes, at, end);
  dispatch(actions_.sequence(slot.sequence));
  return 2 + length;
}

// A short sequence not read before (or whose slot another has taken over) read byte by byte.
template <class Actions>
void BasicDisplayParser<Actions>::remember(typename BasicDisplayParser<Actions>::RememberedSequence& slot,
                                           std::uint64_t bytes, const std::uint8_t* at,
                                           const std::uint8_t* end) {
  beginEscape();
  const std::uint8_t* const finalByte = readParameters(at + 2, end);  // the bytes say it stops there
  sequence_.final = *finalByte;
  state_ = State::ground;
  slot = RememberedSequence{bytes, sequence_};
}

// The digits and separators of a sequence's parameters, most of its bytes, in a loop of their
// own; it stops at any other byte (or at once after an intermediate, where a parameter byte makes
// the sequence malformed) and leaves that to takeInControlSequence. Input cut inside a number goes
// on from the parameter stored.
template <class Actions>
const std::uint8_t* BasicDisplayParser<Actions>::readParameters(const std::uint8_t* at,
                                                                const std::uint8_t* end) {
  if (sequence_.hasIntermediates) return at;
  std::uint16_t* const parameters = sequence_.parameters.data();
  std::size_t index = parameterIndex_;
  std::uint32_t value = parameterStarted_ ? parameters[std::min(index, parsing::spareParameter)] : 0;
  const std::uint8_t* const stop = parsing::readDigitsAndSeparators(at, end, parameters, index, value);
  if (stop == at && !parameterStarted_) return stop;
  parameterStarted_ = true;
  parameters[std::min(index, parsing::spareParameter)] = static_cast<std::uint16_t>(value);
  sequence_.count = std::min(index + 1, ControlSequence::maxParameters);
  parameterIndex_ = index;
  return stop;
}

// Fast path, AVT/0+: what Avatar art holds, one after another (runs of text, attributes, repeats,
// line ends), taken in a loop of its own: each run of text that has textReadAhead bytes after it,
// each CR and LF, and each AVATAR command that stands whole in the input, goes to the actions as
// the general loop of feed would hand it over, the command with its arguments where they are. A
// ^V before a byte that is no command is the ▬ glyph, and the byte after it is read on its own.
// Returns where it stopped: at the end of the text or where the actions stopped it, or at a byte
// it leaves to the general loop (ESC, another control, text near the end of the input, a command
// that the end cuts off).
template <class Actions>
const std::uint8_t* BasicDisplayParser<Actions>::takeAvatarArt(const std::uint8_t* at,
                                                               const std::uint8_t* end) {
  const std::array<bool, 256>& textBytes = textBytes_;  // held in a register across the calls
  ParserFlow flow = ParserFlow::goOn;
  while (flow == ParserFlow::goOn && at < end) {
    const auto available = static_cast<std::size_t>(end - at);
    if (textBytes[*at]) {
      const std::uint8_t* const run = parsing::textRunEnd(at, end, textBytes);
      if (static_cast<std::size_t>(end - run) < textReadAhead) break;
      flow = actions_.text(std::span(at, run));
      at = run;
    } else if (*at == AvatarCommand::repeatCharacter && available >= 3) {
      flow = actions_.avatar(AvatarCommand{AvatarCommand::repeatCharacter, false, std::span(at + 1, 2)});
      at += 3;
    } else if (*at == parsing::controlV && available >= 3 && at[1] == parsing::avatarSetAttribute) {
      // The commonest ^V command, apart: the compiler may fold the actions' test of it away.
      flow = actions_.avatar(AvatarCommand{parsing::avatarSetAttribute, true, std::span(at + 2, 1)});
      at += 3;
    } else if (*at == parsing::carriageReturn || *at == parsing::lineFeed) {  // the end of a row of art
      flow = actions_.control(*at);
      ++at;
    } else if (*at == parsing::controlV && available >= 2) {
      if (!parsing::isAvatarCommandByte(at[1])) {
        handOverOneTextByte(parsing::controlV);
        ++at;
        if (finished_) break;
        continue;
      }
      std::size_t needed = parsing::avatarArgumentCount(at[1]);
      if (at[1] == parsing::avatarRepeatPattern) {
        if (available < 3) break;
        needed = 1 + std::size_t{at[2]} + 1;  // the length, the pattern, the count
      }
      if (available < 2 + needed) break;
      flow = actions_.avatar(AvatarCommand{at[1], true, std::span(at + 2, needed)});
      at += 2 + needed;
    } else {
      break;
    }
  }
  dispatch(flow);
  return at;
}

template <class Actions>
void BasicDisplayParser<Actions>::takeInGround(std::uint8_t byte) {
  if (textBytes_[byte]) {
    handOverOneTextByte(byte);
    return;
  }
  switch (byte) {
    case parsing::nul: return;
    case parsing::formFeed:
      if (isAvatar()) {
        beginAvatar(AvatarCommand::clearScreen, false, 0);
        return;
      }
      dispatch(actions_.control(byte));
      return;
    case parsing::controlV: state_ = State::avatarCommand; return;
    case AvatarCommand::repeatCharacter: beginAvatar(AvatarCommand::repeatCharacter, false, 2); return;
    case parsing::endOfText: finished_ = true; return;
    case parsing::escape: beginEscape(); return;
    default: dispatch(actions_.control(byte)); return;  // BEL, BS, TAB, LF, CR, a pause
  }
}

template <class Actions>
void BasicDisplayParser<Actions>::handOverOneTextByte(std::uint8_t byte) {
  std::array<std::uint8_t, 1 + textReadAhead> single{byte};
  dispatch(actions_.text(std::span(single).first(1)));
}

// Only what a sequence has set is cleared: the parameters beyond `count` are never read.
template <class Actions>
void BasicDisplayParser<Actions>::beginEscape() {
  state_ = State::escape;
  sequence_.count = 0;
  sequence_.privateMarker = 0;
  sequence_.hasIntermediates = false;
  sequence_.malformed = false;
  sequence_.final = 0;
  parameterStarted_ = false;
  parameterIndex_ = 0;
}

// ESC [ starts a control sequence; after ESC, any other byte shows the ESC as its glyph and is
// then taken on its own, as the PC console takes it.
template <class Actions>
void BasicDisplayParser<Actions>::takeInEscape(std::uint8_t byte) {
  if (byte == '[') {
    state_ = State::controlSequence;
    return;
  }
  state_ = State::ground;
  handOverOneTextByte(parsing::escape);
  if (!finished_) takeInGround(byte);
}

template <class Actions>
void BasicDisplayParser<Actions>::takeInControlSequence(std::uint8_t byte) {
  if (parsing::isParameterByte(byte)) {
    takeParameterByte(byte);
  } else if (parsing::isIntermediateByte(byte)) {
    sequence_.hasIntermediates = true;
  } else if (byte >= 0x40 && byte <= 0x7E) {
    sequence_.final = byte;
    state_ = State::ground;
    dispatch(actions_.sequence(sequence_));
  } else if (byte == parsing::escape) {
    beginEscape();
  } else if (byte == parsing::cancel) {
    state_ = State::ground;
  } else if (byte != parsing::del) {
    dropSequenceAndRetake(byte);
  }
}

template <class Actions>
void BasicDisplayParser<Actions>::takeParameterByte(std::uint8_t byte) {
  if (sequence_.hasIntermediates) {
    sequence_.malformed = true;
    return;
  }
  if (parsing::isPrivateMarker(byte)) {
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

template <class Actions>
void BasicDisplayParser<Actions>::takeAvatarCommandByte(std::uint8_t byte) {
  if (parsing::isAvatarCommandByte(byte)) {
    beginAvatar(byte, true, parsing::avatarArgumentCount(byte));
    return;
  }
  state_ = State::ground;
  handOverOneTextByte(parsing::controlV);
  if (!finished_) takeInGround(byte);
}

template <class Actions>
void BasicDisplayParser<Actions>::beginAvatar(std::uint8_t command, bool afterControlV,
                                              std::size_t argumentsNeeded) {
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

template <class Actions>
void BasicDisplayParser<Actions>::takeAvatarArgument(std::uint8_t byte) {
  avatarArguments_[avatarHeld_++] = byte;
  if (avatarAfterControlV_ && avatarCommand_ == parsing::avatarRepeatPattern && avatarHeld_ == 1) {
    avatarNeeded_ = 1 + std::size_t{byte} + 1;  // the length, the pattern, the count
  }
  if (avatarHeld_ < avatarNeeded_) return;
  state_ = State::ground;
  dispatch(
      actions_.avatar(AvatarCommand{avatarCommand_, avatarAfterControlV_,
                                    std::span<const std::uint8_t>(avatarArguments_).first(avatarHeld_)}));
}

template <class Actions>
void BasicDisplayParser<Actions>::dropSequenceAndRetake(std::uint8_t byte) {
  state_ = State::ground;
  takeInGround(byte);
}

template <class Actions>
void BasicDisplayParser<Actions>::dispatch(ParserFlow flow) {
  if (flow == ParserFlow::stop) finished_ = true;
}

}  // namespace pithy

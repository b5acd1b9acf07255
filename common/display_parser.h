// SPDX-License-Identifier: MIT
// The first layer of the caller's terminal: splits the bytes of a display file into text, the
// controls a terminal acts on, ECMA-48 control sequences and AVATAR commands, and hands each to
// its actions. It knows the shape of every sequence and nothing of what one does.
//
// What the bytes are, outside a sequence, on each of the two terminals a caller may have:
//   byte                  ANSI-BBS                         AVT/0+
//   00                    ignored (line padding)           the same
//   01                    text (the glyph ☺), or, where the board takes it as its pause code,
//                         a pause: a control the terminal shows nothing for
//   07 08 09 0A 0D        controls: BEL, BS, TAB, LF, CR   the same
//   0C                    control FF                       AVATAR clear screen (^L)
//   16                    text (the glyph ▬)               AVATAR command (^V): its command byte
//                                                          and arguments follow
//   19                    text (the glyph ↓)               AVATAR repeat (^Y): a character and a
//                                                          count follow
//   1A                    end of the text (Ctrl-Z): nothing after it is read
//   1B                    escape
//   anything else         text: the PC shows a glyph for every byte, control codes included
//
// A control sequence is ESC [, parameter bytes 30-3F, intermediate bytes 20-2F and one final byte
// 40-7E. Inside it DEL is ignored and ESC starts a new one; any other byte that has no place
// there ends the sequence unfinished, dropped as a terminal drops it, and is then taken as it
// would be outside one (a line end after a cut-off sequence still ends the line). CAN drops the
// sequence and nothing else. An ESC followed by anything but [ starts nothing, as on the PC
// console: the ESC is text (the glyph ←) and the byte after it is taken as it would be alone. An
// ESC at the very end of the input waits for its next byte, and so shows nothing.
//
// In AVT/0+ a ^V followed by a byte that is no command (01-0E, 19) starts nothing either: the ^V
// is text (▬) and the byte after it is taken as it would be alone. AVATAR arguments are raw
// bytes, whatever their value (an attribute or a count may be 1A or 1B).
//
// The parser keeps what a sequence has shown so far in fixed fields, so input may come in pieces
// cut anywhere; nothing is allocated while it runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace pithy {

// The terminal a caller's terminal program is set up as, once: ANSI-BBS reads ANSI sequences and
// shows every other byte but the few controls; AVT/0+ reads AVATAR commands as well.
enum class CallerTerminalKind { ansiBbs, avatar };

struct CallerTerminalSetup {
  CallerTerminalKind kind = CallerTerminalKind::ansiBbs;
  // The board takes 01 as its pause code (the "SBBS/QBBS Pause" of PITHY.CFG): a control, not text.
  bool pauseCode = false;
};

// A control sequence as it arrived. Parameters are decimal numbers separated by ';'; an empty
// one is 0 (a command that treats 0 as 1 does so itself). Numbers stop growing at maxValue.
struct ControlSequence {
  static constexpr std::size_t maxParameters = 16;
  static constexpr std::uint32_t maxValue = 65535;

  // The parameters given, up to maxParameters; one slot more, where the parameters past the last
  // one kept are read and dropped.
  std::array<std::uint16_t, maxParameters + 1> parameters{};
  std::size_t count = 0;           // parameters given: ESC [ m has none, ESC [ ; m two
  std::uint8_t privateMarker = 0;  // one of < = > ? at the start, or 0
  bool hasIntermediates = false;
  bool malformed = false;  // a ':' or a marker after the start, or a parameter after an intermediate
  std::uint8_t final = 0;

  // The parameter at `index`, or `absent` when there is no such parameter.
  std::uint32_t parameter(std::size_t index, std::uint32_t absent = 0) const {
    return index < count ? parameters[index] : absent;
  }
};

// An AVATAR command: ^L, ^Y (command 0x19 with the character and the count), or ^V and its
// command byte with the arguments the command takes.
struct AvatarCommand {
  static constexpr std::uint8_t clearScreen = 0x0C;      // ^L
  static constexpr std::uint8_t repeatCharacter = 0x19;  // ^Y c n

  std::uint8_t command = 0;  // ^V's command byte; clearScreen or repeatCharacter for ^L and ^Y
  bool afterControlV = false;
  std::span<const std::uint8_t> arguments;
};

enum class ParserFlow { goOn, stop };

// How many bytes past the end of the text handed to ParserActions::text may be read.
inline constexpr std::size_t textReadAhead = 16;

class ParserActions {
 public:
  virtual ~ParserActions() = default;
  // Text bytes, as many as came in a row. At least textReadAhead bytes follow them that can be
  // read (what they hold is no text), so that the text can be taken in whole words.
  virtual ParserFlow text(std::span<const std::uint8_t> bytes) = 0;
  // BEL, BS, TAB, LF or CR; FF on ANSI-BBS; 01 where it is the board's pause code.
  virtual ParserFlow control(std::uint8_t byte) = 0;
  virtual ParserFlow sequence(const ControlSequence& sequence) = 0;
  virtual ParserFlow avatar(const AvatarCommand& command) = 0;
};

// The parser hands what it reads to `Actions`: a ParserActions (DisplayParser), or a class of
// actions of its own with the same four calls, which it then calls directly (made for the
// caller's terminal in caller_terminal.cc; the code is display_parser_impl.h).
template <class Actions>
class BasicDisplayParser {
 public:
  // With `rememberSequences` off, every control sequence is read afresh byte by byte: the same
  // events, more slowly (the fuzz target compares the two).
  BasicDisplayParser(Actions& actions, CallerTerminalSetup setup, bool rememberSequences = true);

  // Reads bytes until they are used up, the text ends (Ctrl-Z) or the actions stop it. Returns
  // how many bytes it read.
  std::size_t feed(std::span<const std::uint8_t> bytes);
  // True once Ctrl-Z came or the actions stopped: later bytes are not read.
  bool finished() const { return finished_; }
  // True while a sequence or a command has begun and waits for more bytes.
  bool inSequence() const { return state_ != State::ground; }

 private:
  enum class State { ground, escape, controlSequence, avatarCommand, avatarArguments };
  // The most an AVATAR command carries: ^V ^Y, its length byte, 255 pattern bytes and a count.
  static constexpr std::size_t maxAvatarArguments = 1 + 255 + 1;

  // A short control sequence as it was read before, by its bytes after ESC [.
  struct alignas(64) RememberedSequence {  // one cache line
    std::uint64_t bytes = 0;               // none is 0: a sequence's final byte is never 0
    ControlSequence sequence;
  };
  static constexpr int rememberedSlotBits = 9;

  void handOverTextAtTheEnd(const std::uint8_t* from, const std::uint8_t* to, const std::uint8_t* end);
  std::size_t takeShortSequence(const std::uint8_t* at, const std::uint8_t* end);
  void remember(RememberedSequence& slot, std::uint64_t bytes, const std::uint8_t* at,
                const std::uint8_t* end);
  const std::uint8_t* readParameters(const std::uint8_t* at, const std::uint8_t* end);
  const std::uint8_t* takeAvatarArt(const std::uint8_t* at, const std::uint8_t* end);
  void takeInGround(std::uint8_t byte);
  void takeInEscape(std::uint8_t byte);
  void takeInControlSequence(std::uint8_t byte);
  void takeParameterByte(std::uint8_t byte);
  void takeAvatarCommandByte(std::uint8_t byte);
  void takeAvatarArgument(std::uint8_t byte);
  // A byte with no place in the sequence under way: the sequence is dropped, the byte retaken.
  void dropSequenceAndRetake(std::uint8_t byte);
  void beginEscape();
  void beginAvatar(std::uint8_t command, bool afterControlV, std::size_t argumentsNeeded);
  void dispatch(ParserFlow flow);

  void handOverOneTextByte(std::uint8_t byte);
  bool isAvatar() const { return setup_.kind == CallerTerminalKind::avatar; }

  Actions& actions_;
  CallerTerminalSetup setup_;
  const std::array<bool, 256>& textBytes_;  // the bytes that are text outside a sequence
  State state_ = State::ground;
  bool finished_ = false;
  ControlSequence sequence_;
  bool parameterStarted_ = false;   // a digit or ';' came in the sequence under way
  std::size_t parameterIndex_ = 0;  // the parameter the digits go to; past the last one kept, none
  std::uint8_t avatarCommand_ = 0;
  bool avatarAfterControlV_ = false;
  std::size_t avatarNeeded_ = 0;
  std::size_t avatarHeld_ = 0;
  std::array<std::uint8_t, maxAvatarArguments> avatarArguments_{};
  std::unique_ptr<RememberedSequence[]> remembered_;  // none when sequences are not remembered
  // Text from the end of the input, copied so that textReadAhead bytes follow it.
  std::array<std::uint8_t, 2 * textReadAhead> endText_{};
};

using DisplayParser = BasicDisplayParser<ParserActions>;
extern template class BasicDisplayParser<ParserActions>;

}  // namespace pithy

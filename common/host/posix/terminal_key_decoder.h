// SPDX-License-Identifier: MIT
// The keyboard of a terminal turned into the keys of a PC keyboard. Pure: bytes in, key bytes
// out, no file descriptors, no clock, so it can be driven by tests and by a fuzzer byte by byte.
//
// A key byte is what Console::readKey returns: a character, or 0 followed by a scan code for an
// extended key (Left 75, Right 77, Up 72, Down 80, Home 71, End 79, PgUp 73, PgDn 81, Ins 82,
// Del 83, F1-F10 59-68). Arrows and the other extended keys come in the CSI form (ESC [ ...) and
// in the SS3 form (ESC O ...) that terminals send in their two cursor-key modes; a modifier
// parameter (ESC [ 1 ; 5 C) is ignored, so the key is the plain one. Sequences that are no key
// of a PC keyboard (mouse or focus reports, F11, F12) are dropped whole. CR and LF are Enter
// (13), DEL (127) and Ctrl-H are Backspace (8), NUL (Ctrl-@) is 0 then 3 as on the PC. A UTF-8
// character becomes its code page 437 byte when it has one that is no control code, else nothing.
//
// An ESC that might start a sequence is held back until the next byte shows what it is; when no
// byte comes within a short wait, the reader calls timeout() and the held-back bytes become keys:
// a lone ESC is 27, ESC [ and ESC O are 27 and the letter. A key after an ESC is never swallowed.
//
// Use: feed() whatever a read returned (any split, several keys at once), then take keys with
// next() until it is empty; when waitingForMore() is true and no byte arrives in time, call
// timeout() and take keys again. Every input is safe: no byte sequence grows the held-back
// bytes beyond a small fixed bound, and nothing throws.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace pithy {

class KeyDecoder {
 public:
  // The wait for the rest of a sequence after ESC, for the reader.
  static constexpr int escapeWaitMillis = 100;

  void feed(std::string_view bytes);
  std::optional<std::uint8_t> next();
  // A sequence or a UTF-8 character has begun and waits for its next byte.
  bool waitingForMore() const { return state_ != State::ground; }
  // No byte came in time: what is held back becomes keys (a lone ESC is 27) or is dropped.
  void timeout();

 private:
  enum class State { ground, escape, csi, ss3, linuxFunction, utf8 };
  static constexpr std::size_t maxSequenceBytes = 16;

  void take(std::uint8_t byte);
  void takeInGround(std::uint8_t byte);
  void takeInEscape(std::uint8_t byte);
  void takeInSequence(std::uint8_t byte);
  void takeInLinuxFunction(std::uint8_t byte);
  void takeInUtf8(std::uint8_t byte);
  void finishCsi(std::uint8_t final);
  void finishSs3(std::uint8_t final);
  void finishUtf8();
  // Drops the sequence held back and treats `byte` as the start of something new.
  void abandonAndRetake(std::uint8_t byte);
  void emit(std::uint8_t key) { keys_.push_back(key); }
  void emitExtended(std::uint8_t scanCode);

  State state_ = State::ground;
  std::string held_;  // parameter and intermediate bytes of a sequence, or a UTF-8 character
  std::size_t utf8Needed_ = 0;
  bool overlong_ = false;  // a sequence longer than the bound, being dropped
  std::deque<std::uint8_t> keys_;
};

}  // namespace pithy

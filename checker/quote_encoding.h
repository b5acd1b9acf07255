// SPDX-License-Identifier: MIT
// How the characters of a line of PITHY.BBS read: code page 437, as PITHY passes them on to the
// callers, or UTF-8, as a Linux editor or Notepad saved them. A detection that can be wrong must
// leave the bytes alone, so a line is UTF-8 only beyond doubt:
//
//  1. every byte above 7F belongs to a well-formed UTF-8 sequence;
//  2. every character so spelt is one a PC can show: a character code page 437 has, or one the
//     conversion has a plain form for (typographic quotes and dashes, Latin letters with marks,
//     spaces; common/utf8_to_cp437.h). Not the scattered Arabic, Armenian, CJK or Latin
//     Extended-B characters that the box and block glyphs of code page 437 spell when they are read
//     as UTF-8 (█▒ reads as U+06F1), and not a byte-order mark inside the text;
//  3. one of its characters at least could not be code page 437 art: a character of three or four
//     bytes (’ is E2 80 99, as PC characters ΓÇÖ), or a letter of two bytes right next to an ASCII
//     letter (é in Café, which as PC characters is Caf├⌐: a box piece stuck to a word);
//  4. the line turned into PC characters does not itself meet rules 1 to 3, so that a converted
//     line never reads as UTF-8 again.
//
// A line that meets rule 1 but not all four is in doubt: ├⌐ between blanks is é in UTF-8 and a box
// piece in code page 437, and nothing in the line tells which. Except:
//
//  5. a line that meets rule 1 and holds a character of three or four bytes that code page 437 art
//     cannot spell, but fails rule 2, is UTF-8 that a PC cannot show (an emoji, CJK text, Cyrillic
//     beside a typographic dash): the callers see it garbled, and no PC character can stand for
//     what it holds. Art can spell such a character from a Greek or math sign followed by box
//     pieces and shades (B0 to BF: ∩╗┐ is a byte-order mark, Θ░▒ a CJK character), and from ≡ ±
//     ≥ ≤ ⌠ before them a character above U+2FFFF, in planes that hold no text a quote is written
//     in; such characters are no evidence, nor is any character of two bytes. Rule 4 holds such a
//     line too: a line whose conversion would read as one is in doubt.
//
// The rules for the whole file are in quote_scan.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/utf8_to_cp437.h"

namespace pithy {

// True when a PC can show the character as itself or in a plain form (rule 2); a combining mark
// is judged with the letter before it, by Utf8Reading.
bool isPcText(char32_t codePoint);

// One line read as UTF-8, character by character: rules 1 to 3. The bytes come in order: runs
// of ASCII (no line end in them) and single bytes above 7F.
class Utf8Reading {
 public:
  void asciiRun(std::uint8_t first, std::uint8_t last);
  // The character that this byte completes, or noCharacter.
  char32_t highByte(std::uint8_t byte);
  // The end of the line: a sequence cut by it is malformed.
  void endLine();
  static constexpr char32_t noCharacter = 0xFFFFFFFF;

  bool nonAscii() const { return highBytes_ > 0; }
  bool wellFormed() const { return malformedBytes_ == 0 && partialLength_ == 0; }
  bool pcText() const { return foreign_ == 0; }
  bool evidence() const { return evidence_; }
  // A character of three or four bytes that art cannot spell, of any kind (rule 5).
  bool evidenceBeyondArt() const { return evidenceBeyondArt_; }
  // Rules 1 and 2: nothing in the line says it is not UTF-8 a PC can show. So far: a sequence may
  // still be under way.
  bool readable() const { return wellFormed() && pcText(); }
  bool readableSoFar() const { return malformedBytes_ == 0 && foreign_ == 0; }
  // Rules 1 to 3.
  bool meetsRules() const { return nonAscii() && readable() && evidence_; }
  // Rule 5 before rule 4: UTF-8 beyond doubt that a PC cannot show.
  bool unshowable() const { return wellFormed() && !pcText() && evidenceBeyondArt_; }
  // The characters that fail rule 2, and the first of them.
  std::uint64_t foreignCharacters() const { return foreign_; }
  char32_t firstForeign() const { return firstForeign_; }
  std::uint64_t highBytes() const { return highBytes_; }
  std::uint64_t characters() const { return characters_; }
  std::uint64_t malformedBytes() const { return malformedBytes_; }
  // The characters outside ASCII as PC characters: their length, by cp437Form.
  std::uint64_t formLength() const { return formLength_; }

 private:
  void malformed(std::uint64_t bytes);
  void character(char32_t codePoint, std::size_t length);
  void foreign(char32_t codePoint);
  // True when code page 437 art could spell this sequence of three or four bytes (rule 5).
  bool artCouldSpell(char32_t codePoint, std::size_t length) const;
  // The next character is (or is not) an ASCII letter: a two-byte letter waiting for one has its
  // answer.
  void nextIsAsciiLetter(bool letter);

  std::array<std::uint8_t, 4> partial_{};
  std::size_t partialLength_ = 0;
  std::size_t partialWanted_ = 0;
  std::uint64_t highBytes_ = 0;
  std::uint64_t characters_ = 0;
  std::uint64_t malformedBytes_ = 0;
  std::uint64_t foreign_ = 0;
  std::uint64_t formLength_ = 0;
  char32_t firstForeign_ = noCharacter;
  bool evidence_ = false;
  bool evidenceBeyondArt_ = false;
  bool previousIsLetter_ = false;       // any letter, for a combining mark after it
  bool previousIsAsciiLetter_ = false;  // for a two-byte letter after it
  bool letterAwaitsNeighbour_ = false;  // a two-byte letter with no ASCII letter before it
};

enum class LineKind : std::uint8_t {
  ascii,       // no byte above 7F
  pc,          // a byte above 7F outside a well-formed UTF-8 sequence: code page 437
  inDoubt,     // well-formed UTF-8, but not beyond doubt
  utf8,        // UTF-8 beyond doubt (rules 1 to 4)
  unshowable,  // UTF-8 beyond doubt that a PC cannot show (rule 5): it keeps its bytes
};

// What a line's bytes are, once its end has come.
struct LineReading {
  LineKind kind = LineKind::ascii;
  bool readable = true;                // rules 1 and 2, or ASCII
  bool evidence = false;               // rule 3
  bool conversionReadsAsUtf8 = false;  // the line fails rule 4 (the conversion meets rules 1 to 3, or 5)
  std::uint64_t highBytes = 0;
  std::uint64_t characters = 0;  // well-formed sequences of two bytes or more
  std::uint64_t malformedBytes = 0;
  std::uint64_t convertedLength = 0;    // the line's length in PC characters, when readable
  std::uint64_t foreignCharacters = 0;  // characters that fail rule 2, when well-formed
  char32_t firstForeign = Utf8Reading::noCharacter;
};

// One line judged by the five rules, as its bytes come: read as UTF-8 (rules 1 to 3 and 5) and
// turned into PC characters and read again (rule 4), as --fix would turn it. A converted line can
// read as UTF-8 only if a byte that starts a UTF-8 sequence (C2 to F4) comes before its first
// other byte above 7F, so the conversion starts only at a character whose PC form holds such a
// byte (or at a combining mark, which may join the character before it), with that character
// before it; a character whose PC form holds another byte above 7F first settles rule 4 at once.
// The conversion then goes on while the line may still meet rules 1 and 2 and its conversion may
// still be well-formed UTF-8.
class LineJudge {
 public:
  // ASCII bytes of the line, control bytes included, no line end.
  void asciiRun(std::string_view run);
  void highByte(std::uint8_t byte);
  // The line's reading; the judge is ready for the next line.
  LineReading endLine();

 private:
  void startConverting(char32_t character);
  void stopConverting();
  void convert(std::string_view bytes);
  void readConverted();

  Utf8Reading raw_;
  Utf8Reading converted_;
  Utf8ToCp437 converter_;
  bool converting_ = false;
  bool stopped_ = false;  // the line cannot be UTF-8: no need to convert it any further
  char32_t previous_ = Utf8Reading::noCharacter;  // the character before, for the converter's start
  std::uint64_t asciiBytes_ = 0;
  std::string out_;
};

}  // namespace pithy

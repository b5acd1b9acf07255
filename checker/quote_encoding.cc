// SPDX-License-Identifier: MIT
#include "checker/quote_encoding.h"

#include "common/utf16_text.h"

namespace pithy {
namespace {

constexpr char32_t firstNonAscii = 0x80;
constexpr char32_t insideByteOrderMark = 0xFEFF;

bool isAsciiLetter(std::uint8_t byte) { return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z'); }

// Letters of the scripts a quote's words are written in, as far as they matter here: Latin with
// its marks, Greek (whose code page 437 letters are math signs too), Cyrillic.
bool isLetter(char32_t c) {
  if (c < firstNonAscii) return isAsciiLetter(static_cast<std::uint8_t>(c));
  if (c == 0xAA || c == 0xB5 || c == 0xBA) return true;        // ª µ º
  if (c >= 0xC0 && c <= 0x24F) return c != 0xD7 && c != 0xF7;  // not × and ÷
  return c >= 0x370 && c <= 0x4FF;
}

}  // namespace

bool isPcText(char32_t c) {
  if (c < firstNonAscii) return true;
  if (c == insideByteOrderMark || isCombiningMark(c)) return false;
  return hasCp437Form(c);
}

void Utf8Reading::nextIsAsciiLetter(bool letter) {
  if (letterAwaitsNeighbour_ && letter) evidence_ = true;
  letterAwaitsNeighbour_ = false;
}

void Utf8Reading::malformed(std::uint64_t bytes) {
  malformedBytes_ += bytes;
  nextIsAsciiLetter(false);
  previousIsLetter_ = false;
  previousIsAsciiLetter_ = false;
}

void Utf8Reading::asciiRun(std::uint8_t first, std::uint8_t last) {
  if (partialLength_ > 0) {
    malformed(partialLength_);
    partialLength_ = 0;
  }
  nextIsAsciiLetter(isAsciiLetter(first));
  previousIsAsciiLetter_ = isAsciiLetter(last);
  previousIsLetter_ = previousIsAsciiLetter_;
}

char32_t Utf8Reading::highByte(std::uint8_t byte) {
  ++highBytes_;
  const bool continuation = (byte & 0xC0) == 0x80;
  if (partialLength_ > 0 && !continuation) {
    malformed(partialLength_);
    partialLength_ = 0;
  }
  if (partialLength_ == 0) {
    const std::size_t length = utf8SequenceLength(byte);
    if (length < 2) {
      malformed(1);
      return noCharacter;
    }
    partial_[0] = byte;
    partialLength_ = 1;
    partialWanted_ = length;
    return noCharacter;
  }
  partial_[partialLength_++] = byte;
  if (partialLength_ < partialWanted_) return noCharacter;
  const std::size_t length = partialLength_;
  partialLength_ = 0;
  char32_t codePoint = 0;
  if (!decodeUtf8(std::string_view(reinterpret_cast<const char*>(partial_.data()), length), codePoint)) {
    malformed(length);
    return noCharacter;
  }
  character(codePoint, length);
  return codePoint;
}

void Utf8Reading::foreign(char32_t codePoint) {
  if (foreign_++ == 0) firstForeign_ = codePoint;
}

// The sequence is in partial_. Its lead byte is a Greek or math sign as a PC character; box pieces
// and shades after it, or a code point above U+2FFFF (≡ ± ≥ ≤ ⌠ before them), are what art holds.
bool Utf8Reading::artCouldSpell(char32_t codePoint, std::size_t length) const {
  constexpr char32_t firstPlaneWithoutText = 0x30000;
  if (length == 4 && codePoint >= firstPlaneWithoutText) return true;
  for (std::size_t i = 1; i < length; ++i) {
    if (partial_[i] < 0xB0) return false;
  }
  return true;
}

// A combining mark is text on a letter (e and U+0301 are é), evidence on an ASCII one; any other
// character by isPcText, and evidence by its length or by the ASCII letters around it.
void Utf8Reading::character(char32_t codePoint, std::size_t length) {
  ++characters_;
  formLength_ += cp437FormFacts(codePoint).length;
  nextIsAsciiLetter(false);
  if (isCombiningMark(codePoint)) {
    if (!previousIsLetter_) foreign(codePoint);
    if (previousIsAsciiLetter_) evidence_ = true;
    previousIsAsciiLetter_ = false;
    return;
  }
  const bool letter = isLetter(codePoint);
  if (!isPcText(codePoint)) {
    foreign(codePoint);
    if (length >= 3 && !artCouldSpell(codePoint, length)) evidenceBeyondArt_ = true;
  } else if (length >= 3) {
    evidence_ = true;
    evidenceBeyondArt_ = true;
  } else if (letter) {
    if (previousIsAsciiLetter_) evidence_ = true;
    letterAwaitsNeighbour_ = !evidence_;
  }
  previousIsLetter_ = letter;
  previousIsAsciiLetter_ = false;
}

void Utf8Reading::endLine() {
  if (partialLength_ > 0) malformed(partialLength_);
  partialLength_ = 0;
  nextIsAsciiLetter(false);
}

void LineJudge::asciiRun(std::string_view run) {
  if (run.empty()) return;
  asciiBytes_ += run.size();
  raw_.asciiRun(static_cast<std::uint8_t>(run.front()), static_cast<std::uint8_t>(run.back()));
  if (converting_) {
    if (!raw_.readableSoFar()) {
      stopConverting();
      return;
    }
    convert(run);
  } else if (!stopped_) {
    previous_ = static_cast<std::uint8_t>(run.back());
  }
}

void LineJudge::highByte(std::uint8_t byte) {
  const char32_t character = raw_.highByte(byte);
  if (stopped_) return;
  if (!raw_.readableSoFar()) {
    stopConverting();
    return;
  }
  if (converting_) {
    const char one = static_cast<char>(byte);
    convert(std::string_view(&one, 1));
    return;
  }
  if (character == Utf8Reading::noCharacter) return;  // a sequence under way
  const Cp437FormFacts form = cp437FormFacts(character);
  if (form.utf8Lead || isCombiningMark(character)) {
    startConverting(character);
  } else if (form.highByte) {
    stopConverting();  // its PC character starts no UTF-8 sequence: the converted line reads as none
  } else {
    previous_ = character;
  }
}

// The converter starts with the character before, which a combining mark may join and rule 3
// looks at, and then this one. What stands before them converts to ASCII.
void LineJudge::startConverting(char32_t character) {
  converting_ = true;
  std::string start;
  if (previous_ != Utf8Reading::noCharacter) appendUtf8(previous_, start);
  appendUtf8(character, start);
  convert(start);
}

void LineJudge::stopConverting() {
  converting_ = false;
  stopped_ = true;
}

void LineJudge::convert(std::string_view bytes) {
  converter_.convert(bytes, out_);
  readConverted();
}

// The converted bytes read as the raw ones are: runs of ASCII, and bytes above 7F one by one.
// Once they are not well-formed, the line passes rule 4, and nothing more is converted.
void LineJudge::readConverted() {
  std::size_t pos = 0;
  while (pos < out_.size()) {
    const auto byte = static_cast<std::uint8_t>(out_[pos]);
    if (byte >= firstNonAscii) {
      converted_.highByte(byte);
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    while (pos < out_.size() && static_cast<std::uint8_t>(out_[pos]) < firstNonAscii) ++pos;
    converted_.asciiRun(static_cast<std::uint8_t>(out_[start]), static_cast<std::uint8_t>(out_[pos - 1]));
  }
  out_.clear();
  if (converted_.malformedBytes() > 0) stopConverting();
}

LineReading LineJudge::endLine() {
  raw_.endLine();
  // Converted to the end, the line is judged again; stopped on the way, it could not be.
  const bool convertedToTheEnd = converting_ && raw_.readable();
  if (convertedToTheEnd) {
    converter_.finish(out_);
    readConverted();
    converted_.endLine();
  }
  LineReading reading;
  if (!raw_.nonAscii()) {
    // A line of ASCII only: nothing was converted, and only the reading's neighbours need a reset.
    reading.convertedLength = asciiBytes_;
    raw_ = Utf8Reading();
    asciiBytes_ = 0;
    previous_ = Utf8Reading::noCharacter;
    return reading;
  }
  reading.highBytes = raw_.highBytes();
  reading.characters = raw_.characters();
  reading.malformedBytes = raw_.malformedBytes();
  if (!raw_.wellFormed()) {
    reading.kind = LineKind::pc;
    reading.readable = false;
  } else {
    reading.readable = raw_.pcText();
    reading.evidence = raw_.evidence();
    reading.conversionReadsAsUtf8 =
        reading.readable && convertedToTheEnd && (converted_.meetsRules() || converted_.unshowable());
    reading.convertedLength = asciiBytes_ + raw_.formLength();
    reading.foreignCharacters = raw_.foreignCharacters();
    reading.firstForeign = raw_.firstForeign();
    if (reading.readable && reading.evidence && !reading.conversionReadsAsUtf8) {
      reading.kind = LineKind::utf8;
    } else if (raw_.unshowable()) {
      reading.kind = LineKind::unshowable;
    } else {
      reading.kind = LineKind::inDoubt;
    }
  }
  raw_ = Utf8Reading();
  converted_ = Utf8Reading();
  converter_ = Utf8ToCp437();
  converting_ = false;
  stopped_ = false;
  previous_ = Utf8Reading::noCharacter;
  asciiBytes_ = 0;
  return reading;
}

}  // namespace pithy

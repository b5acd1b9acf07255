// SPDX-License-Identifier: MIT
#include "common/utf8_to_cp437.h"

#include <algorithm>
#include <bitset>
#include <memory>
#include <utility>
#include <vector>

#include "common/cp437.h"

namespace pithy {
namespace {

constexpr char32_t firstNonAscii = 0x80;

// The printable bytes of code page 437 above 7F by the character each shows, sorted by character;
// made once from the glyph table.
const std::vector<std::pair<char32_t, std::uint8_t>>& glyphBytes() {
  // The initialiser of a local static runs once, even when several threads make the first call
  // together.
  static const std::vector<std::pair<char32_t, std::uint8_t>> table = [] {
    std::vector<std::pair<char32_t, std::uint8_t>> entries;
    for (unsigned code = 0x80; code <= 0xFF; ++code) {
      if (code == 0xFF) continue;  // the no-break space: a plain blank serves a caller better
      char32_t character = 0;
      const std::string_view glyph = cp437Glyph(static_cast<std::uint8_t>(code));
      // A glyph that is not exactly one valid UTF-8 sequence gets no entry.
      if (decodeUtf8(glyph, character)) entries.emplace_back(character, static_cast<std::uint8_t>(code));
    }
    // cp437Form searches this table by halves, which works only on sorted entries.
    std::sort(entries.begin(), entries.end());
    return entries;
  }();
  return table;
}

// An empty form means that the character vanishes from the output. New entries must keep the order
// by character, since cp437Form finds them by binary search.
struct PlainForm {
  char32_t character;
  std::string_view form;
};

// Characters with a plain form of their own, sorted by character.
constexpr PlainForm plainForms[] = {
    {0x00A0, " "},   {0x00A4, "o"},    {0x00A6, "|"},   {0x00A7, "S"},  {0x00A8, "\""}, {0x00A9, "(c)"},
    {0x00AD, ""},    {0x00AE, "(R)"},  {0x00AF, "-"},   {0x00B3, "3"},  {0x00B4, "'"},  {0x00B6, "P"},
    {0x00B8, ","},   {0x00B9, "1"},    {0x00BE, "3/4"}, {0x00C0, "A"},  {0x00C1, "A"},  {0x00C2, "A"},
    {0x00C3, "A"},   {0x00C8, "E"},    {0x00CA, "E"},   {0x00CB, "E"},  {0x00CC, "I"},  {0x00CD, "I"},
    {0x00CE, "I"},   {0x00CF, "I"},    {0x00D0, "D"},   {0x00D2, "O"},  {0x00D3, "O"},  {0x00D4, "O"},
    {0x00D5, "O"},   {0x00D7, "x"},    {0x00D8, "O"},   {0x00D9, "U"},  {0x00DA, "U"},  {0x00DB, "U"},
    {0x00DD, "Y"},   {0x00DE, "Th"},   {0x00E3, "a"},   {0x00F0, "d"},  {0x00F5, "o"},  {0x00F8, "o"},
    {0x00FD, "y"},   {0x00FE, "th"},   {0x0132, "IJ"},  {0x0133, "ij"}, {0x0149, "'n"}, {0x0152, "OE"},
    {0x0153, "oe"},  {0x0218, "S"},    {0x0219, "s"},   {0x021A, "T"},  {0x021B, "t"},  {0x02BC, "'"},
    {0x02C6, "^"},   {0x02DC, "~"},    {0x2002, " "},   {0x2003, " "},  {0x2004, " "},  {0x2005, " "},
    {0x2006, " "},   {0x2007, " "},    {0x2008, " "},   {0x2009, " "},  {0x200A, " "},  {0x200B, ""},
    {0x200C, ""},    {0x200D, ""},     {0x200E, ""},    {0x200F, ""},   {0x2010, "-"},  {0x2011, "-"},
    {0x2012, "-"},   {0x2013, "-"},    {0x2014, "--"},  {0x2015, "--"}, {0x2018, "'"},  {0x2019, "'"},
    {0x201A, "'"},   {0x201B, "'"},    {0x201C, "\""},  {0x201D, "\""}, {0x201E, "\""}, {0x201F, "\""},
    {0x2020, "+"},   {0x2022, "-"},    {0x2026, "..."}, {0x202F, " "},  {0x2030, "%o"}, {0x2032, "'"},
    {0x2033, "\""},  {0x2039, "<"},    {0x203A, ">"},   {0x2044, "/"},  {0x205F, " "},  {0x2060, ""},
    {0x20AC, "EUR"}, {0x2122, "(TM)"}, {0x2212, "-"},   {0x3000, " "},  {0xFEFF, ""},
};

// The plain letter of each character of Latin Extended-A (U+0100-U+017F); "#" where the form is
// longer than one letter (plainForms has it).
constexpr std::string_view latinExtendedA =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi##JjKkkLlLlLlLlLlNnNnNn#NnOoOoOo##RrRrRrSsSsSsSsTtTtTt"
    "UuUuUuUuUuUuWwYyYZzZzZzs";
constexpr char32_t latinExtendedAStart = 0x0100;

// Latin-1 letters as a base letter and a combining mark, for text written with the marks apart.
struct Composition {
  char32_t base;
  char32_t mark;
  char32_t letter;
};
constexpr char32_t grave = 0x300, acute = 0x301, circumflex = 0x302, tilde = 0x303, diaeresis = 0x308,
                   ring = 0x30A, cedilla = 0x327;
// Searched from start to end, so the order here is free. A pair that is not listed does not join,
// and its mark is lost.
constexpr Composition compositions[] = {
    {'A', grave, 0xC0},      {'A', acute, 0xC1},      {'A', circumflex, 0xC2}, {'A', tilde, 0xC3},
    {'A', diaeresis, 0xC4},  {'A', ring, 0xC5},       {'C', cedilla, 0xC7},    {'E', grave, 0xC8},
    {'E', acute, 0xC9},      {'E', circumflex, 0xCA}, {'E', diaeresis, 0xCB},  {'I', grave, 0xCC},
    {'I', acute, 0xCD},      {'I', circumflex, 0xCE}, {'I', diaeresis, 0xCF},  {'N', tilde, 0xD1},
    {'O', grave, 0xD2},      {'O', acute, 0xD3},      {'O', circumflex, 0xD4}, {'O', tilde, 0xD5},
    {'O', diaeresis, 0xD6},  {'U', grave, 0xD9},      {'U', acute, 0xDA},      {'U', circumflex, 0xDB},
    {'U', diaeresis, 0xDC},  {'Y', acute, 0xDD},      {'a', grave, 0xE0},      {'a', acute, 0xE1},
    {'a', circumflex, 0xE2}, {'a', tilde, 0xE3},      {'a', diaeresis, 0xE4},  {'a', ring, 0xE5},
    {'c', cedilla, 0xE7},    {'e', grave, 0xE8},      {'e', acute, 0xE9},      {'e', circumflex, 0xEA},
    {'e', diaeresis, 0xEB},  {'i', grave, 0xEC},      {'i', acute, 0xED},      {'i', circumflex, 0xEE},
    {'i', diaeresis, 0xEF},  {'n', tilde, 0xF1},      {'o', grave, 0xF2},      {'o', acute, 0xF3},
    {'o', circumflex, 0xF4}, {'o', tilde, 0xF5},      {'o', diaeresis, 0xF6},  {'u', grave, 0xF9},
    {'u', acute, 0xFA},      {'u', circumflex, 0xFB}, {'u', diaeresis, 0xFC},  {'y', acute, 0xFD},
    {'y', diaeresis, 0xFF},
};

// Text longer than the form's buffer is cut off without notice, so a new plain form has to fit it.
Cp437Form formOf(std::string_view text) {
  Cp437Form form;
  form.length = static_cast<std::uint8_t>(std::min(text.size(), form.bytes.size()));
  std::copy_n(text.data(), form.length, form.bytes.data());
  return form;
}

Cp437Form byteForm(std::uint8_t byte) {
  Cp437Form form;
  form.bytes[0] = static_cast<char>(byte);
  form.length = 1;
  return form;
}

// Returns 0 when the pair has no letter; no entry composes to 0, so the caller can test the result
// directly.
char32_t composedLetter(char32_t base, char32_t mark) {
  for (const Composition& c : compositions) {
    if (c.base == base && c.mark == mark) return c.letter;
  }
  return 0;
}

}  // namespace

// 0 means that the byte cannot begin a sequence: a continuation byte (80-BF), C0 and C1, which
// could begin only overlong forms, and F5-FF, which would pass U+10FFFF.
std::size_t utf8SequenceLength(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The bytes must be one whole sequence with nothing after it. On failure codePoint keeps its old
// value.
bool decodeUtf8(std::string_view bytes, char32_t& codePoint) {
  if (bytes.empty()) return false;
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  const std::size_t length = utf8SequenceLength(lead);
  if (length == 0 || length != bytes.size()) return false;
  if (length == 1) {
    codePoint = lead;
    return true;
  }
  // The mask strips the length bits of the lead byte. For E2 82 AC it is 0F: the value starts as
  // 2, becomes 82 hex with the second byte and 20AC hex with the third.
  char32_t value = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(bytes[i]);
    if ((next & 0xC0) != 0x80) return false;
    value = (value << 6) | (next & 0x3Fu);
  }
  // Indexed by sequence length: a value below its entry was written with more bytes than it needs.
  // E0 80 80 gives 0, below 0x800, and is refused, as are surrogates.
  constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
  codePoint = value;
  return true;
}

bool isCombiningMark(char32_t codePoint) { return codePoint >= 0x300 && codePoint <= 0x36F; }

Cp437Form cp437Form(char32_t codePoint) {
  if (codePoint < firstNonAscii) return byteForm(static_cast<std::uint8_t>(codePoint));
  if (isCombiningMark(codePoint)) return Cp437Form{};
  const auto& bytes = glyphBytes();
  // Byte 0 sorts before any byte in the table, so the search lands on the first entry of this
  // character.
  const auto glyph =
      std::lower_bound(bytes.begin(), bytes.end(), std::pair<char32_t, std::uint8_t>(codePoint, 0));
  if (glyph != bytes.end() && glyph->first == codePoint) return byteForm(glyph->second);
  const auto plain = std::lower_bound(std::begin(plainForms), std::end(plainForms), codePoint,
                                      [](const PlainForm& f, char32_t c) { return f.character < c; });
  if (plain != std::end(plainForms) && plain->character == codePoint) return formOf(plain->form);
  // The "#" places are not reached, because plainForms has already answered for those characters.
  // U+010D is offset 13 and gives "c".
  if (codePoint >= latinExtendedAStart && codePoint < latinExtendedAStart + latinExtendedA.size()) {
    return formOf(latinExtendedA.substr(codePoint - latinExtendedAStart, 1));
  }
  return formOf("?");
}

bool hasCp437Form(char32_t codePoint) {
  if (codePoint < firstNonAscii) return true;
  constexpr char32_t planeSize = 0x10000;
  // One bit for each code point below U+10000, 8 KB, kept on the heap and filled on the first
  // non-ASCII question.
  static const std::unique_ptr<const std::bitset<planeSize>> shown = [] {
    auto set = std::make_unique<std::bitset<planeSize>>();
    for (unsigned code = 1; code <= 0xFF; ++code) {
      char32_t character = 0;
      if (decodeUtf8(cp437Glyph(static_cast<std::uint8_t>(code)), character) && character < planeSize) {
        set->set(character);
      }
    }
    // Characters with an empty form count as having one, and so do the combining marks below.
    for (const PlainForm& plain : plainForms) set->set(plain.character);
    for (char32_t c = 0; c < latinExtendedA.size(); ++c) set->set(latinExtendedAStart + c);
    for (char32_t c = 0x300; c <= 0x36F; ++c) set->set(c);
    return std::unique_ptr<const std::bitset<planeSize>>(std::move(set));
  }();
  // The range test must come first, as bitset::test throws for an index beyond its size.
  return codePoint < planeSize && shown->test(codePoint);
}

// Tells of the form's bytes, not of the character: whether any is above 7F, and whether any lies
// in C2-F4 and could be taken for the start of a UTF-8 sequence.
Cp437FormFacts cp437FormFacts(char32_t codePoint) {
  const auto factsOf = [](char32_t c) {
    const Cp437Form form = cp437Form(c);
    Cp437FormFacts facts;
    facts.length = form.length;
    for (const char byte : form.view()) {
      const auto value = static_cast<std::uint8_t>(byte);
      facts.highByte = facts.highByte || value >= firstNonAscii;
      facts.utf8Lead = facts.utf8Lead || (value >= 0xC2 && value <= 0xF4);
    }
    return facts;
  };
  if (codePoint < firstNonAscii) return Cp437FormFacts{1, false, false};
  // Latin, Greek, Cyrillic, punctuation, symbols and box drawing lie below U+3000.
  constexpr char32_t tabled = 0x3000;
  // Characters from here up are worked out on each call, which keeps the table small.
  if (codePoint >= tabled) return factsOf(codePoint);
  static const std::unique_ptr<const std::array<Cp437FormFacts, tabled>> table = [&factsOf] {
    auto facts = std::make_unique<std::array<Cp437FormFacts, tabled>>();
    for (char32_t c = 0; c < tabled; ++c) (*facts)[c] = factsOf(c);
    return std::unique_ptr<const std::array<Cp437FormFacts, tabled>>(std::move(facts));
  }();
  return (*table)[codePoint];
}

// Everything goes out through here. A character that becomes nothing at the start of a line
// must not leave a "*" behind it at the start: that line would become a separator line.
void Utf8ToCp437::put(std::string_view form, std::string& out) {
  if (form.empty()) {
    // lineStart_ stays set, since nothing has been written on the line yet. With U+200B and then
    // "*" at a line start, the output is a blank and the "*".
    if (lineStart_) hiddenLineStart_ = true;
    return;
  }
  if (hiddenLineStart_ && form.front() == '*') out.push_back(' ');
  hiddenLineStart_ = false;
  out.append(form);
  lineStart_ = form.back() == '\r' || form.back() == '\n';
}

// Does nothing when no character waits, so callers use it freely before writing anything else, to
// keep the output in input order.
void Utf8ToCp437::emitPending(std::string& out) {
  if (pending_ == none) return;
  const Cp437Form form = cp437Form(pending_);
  // A "?" in the text itself is ASCII and is not counted; only one that replaces a character is.
  if (pending_ >= firstNonAscii && form.view() == "?") ++withoutForm_;
  put(form.view(), out);
  pending_ = none;
}

void Utf8ToCp437::take(char32_t codePoint, std::string& out) {
  if (codePoint >= firstNonAscii) ++nonAscii_;
  if (isCombiningMark(codePoint)) {
    if (pending_ != none) {
      if (const char32_t letter = composedLetter(pending_, codePoint)) {
        // The joined letter goes on waiting. "e" and U+0301 become U+00E9 here; a second mark
        // finds no pair with that, so the letter is written and the mark dropped.
        pending_ = letter;
        return;
      }
    }
    // A mark with no letter to join is dropped.
    emitPending(out);
    // The empty form still has to pass through put, which notes a mark dropped at the start of a
    // line.
    put(std::string_view(), out);
    return;
  }
  emitPending(out);
  pending_ = codePoint;
}

// A piece may end anywhere, even inside a sequence: partial_ and pending_ carry over to the next
// call. Between steps partial_ is empty or begins with a valid lead byte, so the length taken from
// it is never 0.
void Utf8ToCp437::convert(std::string_view bytes, std::string& out) {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (partial_.empty()) {
      // Plain ASCII goes through in runs; only the character held back before it is written first.
      const auto lead = static_cast<std::uint8_t>(bytes[pos]);
      if (lead < firstNonAscii) {
        std::size_t end = pos + 1;
        while (end < bytes.size() && static_cast<std::uint8_t>(bytes[end]) < firstNonAscii) ++end;
        emitPending(out);
        if (end - pos > 1) put(bytes.substr(pos, end - pos - 1), out);
        // The last character of the run is held back because a mark may follow: of "cafe" and
        // U+0301, "caf" goes out now and "e" waits.
        pending_ = static_cast<std::uint8_t>(bytes[end - 1]);
        pos = end;
        continue;
      }
      // A byte that cannot begin a sequence is copied unchanged, so text already in single bytes
      // keeps it.
      if (utf8SequenceLength(lead) == 0) {
        emitPending(out);
        put(bytes.substr(pos++, 1), out);
        continue;
      }
    }
    partial_.push_back(bytes[pos++]);
    const std::size_t length = utf8SequenceLength(static_cast<std::uint8_t>(partial_[0]));
    const bool continues =
        partial_.size() == 1 || (static_cast<std::uint8_t>(partial_.back()) & 0xC0) == 0x80;
    if (!continues) {
      // A sequence broken off: its bytes stay as they were, and the byte that broke it starts anew.
      partial_.pop_back();
      emitPending(out);
      put(partial_, out);
      partial_.clear();
      // Steps back so that the breaking byte is read again with partial_ empty: E2 82 "a" writes
      // E2 82 as they are, then handles "a" as ASCII.
      --pos;
      continue;
    }
    if (partial_.size() < length) continue;
    char32_t codePoint = 0;
    if (decodeUtf8(partial_, codePoint)) {
      take(codePoint, out);
    } else {
      // Complete in length but not a valid character, such as the surrogate ED A0 80: the bytes go
      // out unchanged.
      emitPending(out);
      put(partial_, out);
    }
    partial_.clear();
  }
}

// The waiting character came before the unfinished sequence, so it is written first. The bytes of
// a sequence cut off by the end of the text are kept as they were.
void Utf8ToCp437::finish(std::string& out) {
  emitPending(out);
  if (!partial_.empty()) put(partial_, out);
  partial_.clear();
}

std::string utf8ToCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  Utf8ToCp437 converter;
  converter.convert(text, out);
  converter.finish(out);
  return out;
}

}  // namespace pithy

// SPDX-License-Identifier: MIT
#include "common/utf16_text.h"

namespace pithy {
namespace {

constexpr char32_t replacementCharacter = 0xFFFD;
constexpr char16_t byteOrderMark = 0xFEFF;

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

// A unit that is a carriage return or a line feed in this order.
bool holdsLineEnd(std::string_view bytes, std::size_t from, Utf16Order order) {
  for (std::size_t i = from; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<std::uint8_t>(bytes[i]);
    const auto second = static_cast<std::uint8_t>(bytes[i + 1]);
    const std::uint8_t low = order == Utf16Order::littleEndian ? first : second;
    const std::uint8_t high = order == Utf16Order::littleEndian ? second : first;
    if (high == 0 && (low == '\r' || low == '\n')) return true;
  }
  return false;
}

// Without a mark: the high byte of at least half of the units is NUL, the low byte of none, and
// no carriage return or line feed stands in a high byte. Text in one byte a character with NUL
// bytes in it (a damaged file) is not taken for UTF-16 so: a CR LF of it, two bytes, puts the line
// feed where the carriage return's high byte would be.
Utf16Form utf16FormOf(std::string_view firstBytes) {
  const auto byteAt = [&firstBytes](std::size_t i) { return static_cast<std::uint8_t>(firstBytes[i]); };
  if (firstBytes.size() >= 2) {
    for (const Utf16Order order : {Utf16Order::littleEndian, Utf16Order::bigEndian}) {
      const bool little = order == Utf16Order::littleEndian;
      if (byteAt(0) == (little ? 0xFF : 0xFE) && byteAt(1) == (little ? 0xFE : 0xFF)) {
        if (holdsLineEnd(firstBytes, 2, order)) return {order, true};
        return {};
      }
    }
  }
  const std::size_t units = firstBytes.size() / 2;
  if (units < 2) return {};
  // For each order: the units whose high byte is NUL, and whether a byte rules that order out.
  std::size_t nulHigh[2] = {0, 0};
  bool ruledOut[2] = {false, false};
  for (std::size_t i = 0; i < units * 2; i += 2) {
    for (int order = 0; order < 2; ++order) {
      const std::uint8_t low = byteAt(i + (order == 0 ? 0 : 1));
      const std::uint8_t high = byteAt(i + (order == 0 ? 1 : 0));
      if (high == 0) ++nulHigh[order];
      if (low == 0 || high == '\r' || high == '\n') ruledOut[order] = true;
    }
  }
  for (int order = 0; order < 2; ++order) {
    const Utf16Order named = order == 0 ? Utf16Order::littleEndian : Utf16Order::bigEndian;
    if (!ruledOut[order] && nulHigh[order] * 2 >= units && holdsLineEnd(firstBytes, 0, named)) {
      return {named, false};
    }
  }
  return {};
}

void appendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

void Utf16ToUtf8::put(char32_t codePoint, std::string& out) {
  if (codePoint >= 0x80) ++characters_;
  appendUtf8(codePoint, out);
}

void Utf16ToUtf8::takeUnit(char16_t unit, std::string& out) {
  if (markPending_) {
    markPending_ = false;
    if (unit == byteOrderMark) return;
  }
  if (highSurrogate_ != 0) {
    const char16_t high = highSurrogate_;
    highSurrogate_ = 0;
    if (isLowSurrogate(unit)) {
      put(0x10000 + ((static_cast<char32_t>(high) - 0xD800) << 10) + (unit - 0xDC00), out);
      return;
    }
    ++malformed_;
    put(replacementCharacter, out);
  }
  if (isHighSurrogate(unit)) {
    highSurrogate_ = unit;
  } else if (isLowSurrogate(unit) || unit == 0) {
    ++malformed_;
    put(replacementCharacter, out);
  } else {
    put(unit, out);
  }
}

void Utf16ToUtf8::convert(std::string_view bytes, std::string& out) {
  const bool little = form_.order == Utf16Order::littleEndian;
  std::size_t pos = 0;
  if (heldByte_ >= 0 && !bytes.empty()) {
    const auto first = static_cast<std::uint8_t>(heldByte_);
    const auto second = static_cast<std::uint8_t>(bytes[0]);
    takeUnit(static_cast<char16_t>(little ? first | (second << 8) : (first << 8) | second), out);
    heldByte_ = -1;
    pos = 1;
  }
  for (; pos + 1 < bytes.size(); pos += 2) {
    const auto first = static_cast<std::uint8_t>(bytes[pos]);
    const auto second = static_cast<std::uint8_t>(bytes[pos + 1]);
    takeUnit(static_cast<char16_t>(little ? first | (second << 8) : (first << 8) | second), out);
  }
  if (pos < bytes.size()) heldByte_ = static_cast<std::uint8_t>(bytes[pos]);
}

void Utf16ToUtf8::finish(std::string& out) {
  if (highSurrogate_ != 0) {
    highSurrogate_ = 0;
    ++malformed_;
    put(replacementCharacter, out);
  }
  if (heldByte_ >= 0) {
    heldByte_ = -1;
    ++malformed_;
    put(replacementCharacter, out);
  }
}

std::string utf16ToUtf8(std::string_view text, Utf16Form form) {
  std::string out;
  Utf16ToUtf8 converter(form);
  converter.convert(text, out);
  converter.finish(out);
  return out;
}

}  // namespace pithy

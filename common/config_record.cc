// SPDX-License-Identifier: MIT
#include "common/config_record.h"

#include <algorithm>
#include <array>

namespace pithy {
namespace {

// Field offsets of the record, in file order.
constexpr std::size_t ansiPathOffset = 0;
// A text field takes one length byte plus its whole capacity, so a 40-character path spans 41
// bytes and the next one starts at 0 + 1 + 40 = 41.
constexpr std::size_t asciiPathOffset = 41;
constexpr std::size_t avatarPathOffset = 82;
constexpr std::size_t quoteDirOffset = 123;
constexpr std::size_t randomPickOffset = 164;
constexpr std::size_t pausePromptOffset = 165;
constexpr std::size_t promptTextOffset = 166;
// The prompt text holds up to 45 characters: 166 + 1 + 45 = 212.
constexpr std::size_t promptPlacementOffset = 212;
constexpr std::size_t separatorColourOffset = 213;
constexpr std::size_t promptColourOffset = 214;
constexpr std::size_t quoteColourOffset = 215;
constexpr std::size_t quoteCountOffset = 216;
// This byte follows the two of the quote count, past everything the legacy functions read or
// write.
constexpr std::size_t fancyScreensOffset = 218;

// The index is the colour number, so the order matters: adding 8 to a dark colour gives its bright
// form, as 1 is Blue and 9 LightBlue.
constexpr std::array<std::string_view, 16> colourNames = {
    "Black",      "Blue",      "Green",      "Cyan",      "Red",      "Magenta",      "Brown",  "Gray",
    "LightBlack", "LightBlue", "LightGreen", "LightCyan", "LightRed", "LightMagenta", "Yellow", "White"};

// Writes the length byte, then only the characters in use; the rest of the field keeps what the
// buffer held.
template <std::size_t N>
void putText(std::span<std::uint8_t> out, std::size_t offset, const ShortString<N>& text) {
  out[offset] = static_cast<std::uint8_t>(text.length());
  std::copy_n(text.view().data(), text.length(), out.begin() + static_cast<std::ptrdiff_t>(offset + 1));
}

// Reads a ShortString field; a length byte above the capacity reads as a full field.
template <std::size_t N>
ShortString<N> getText(std::span<const std::uint8_t> in, std::size_t offset) {
  // The clamp keeps the read inside the field: a length byte of 200 in a 40-character field gives
  // 40 characters instead of running on into the next fields.
  const std::size_t length = std::min<std::size_t>(in[offset], N);
  const char* chars = reinterpret_cast<const char*>(in.data() + offset + 1);
  return ShortString<N>(std::string_view(chars, length));
}

// The buffer must reach at least offset 217, as nothing here checks its size.
void encodeLegacyFields(const LegacyConfigRecord& r, std::span<std::uint8_t> out) {
  putText(out, ansiPathOffset, r.ansiPath);
  putText(out, asciiPathOffset, r.asciiPath);
  putText(out, avatarPathOffset, r.avatarPath);
  putText(out, quoteDirOffset, r.quoteDir);
  out[randomPickOffset] = r.randomPick.raw;
  out[pausePromptOffset] = r.pausePrompt.raw;
  putText(out, promptTextOffset, r.promptText);
  out[promptPlacementOffset] = r.promptPlacement;
  out[separatorColourOffset] = r.separatorColour;
  out[promptColourOffset] = r.promptColour;
  out[quoteColourOffset] = r.quoteColour;
  // Low byte first, whatever the host's byte order: 300 (0x012C) is stored as 0x2C, 0x01.
  out[quoteCountOffset] = static_cast<std::uint8_t>(r.quoteCount & 0xFF);
  out[quoteCountOffset + 1] = static_cast<std::uint8_t>(r.quoteCount >> 8);
}

// Must mirror encodeLegacyFields field by field; both decoders rely on it.
void decodeLegacyFields(std::span<const std::uint8_t> in, LegacyConfigRecord& r) {
  r.ansiPath = getText<40>(in, ansiPathOffset);
  r.asciiPath = getText<40>(in, asciiPathOffset);
  r.avatarPath = getText<40>(in, avatarPathOffset);
  r.quoteDir = getText<40>(in, quoteDirOffset);
  r.randomPick = Flag::fromByte(in[randomPickOffset]);
  r.pausePrompt = Flag::fromByte(in[pausePromptOffset]);
  r.promptText = getText<45>(in, promptTextOffset);
  r.promptPlacement = in[promptPlacementOffset];
  r.separatorColour = in[separatorColourOffset];
  r.promptColour = in[promptColourOffset];
  r.quoteColour = in[quoteColourOffset];
  // The bytes widen to int before the shift, so the high byte is not lost: 0x2C | (0x01 << 8) is
  // 300.
  r.quoteCount = static_cast<std::uint16_t>(in[quoteCountOffset] | (in[quoteCountOffset + 1] << 8));
}

}  // namespace

// A number of 16 or more gives an empty view.
std::string_view colourName(unsigned colour) {
  return colour < colourNames.size() ? colourNames[colour] : std::string_view();
}

ConfigBytes encodeConfigRecord(const ConfigRecord& record) {
  // Zeroed first, so the unused tail of each text field is written as zeros and equal records
  // encode to equal bytes.
  ConfigBytes bytes{};
  encodeLegacyFields(record, bytes);
  bytes[fancyScreensOffset] = record.fancyScreens.raw;
  return bytes;
}

ConfigRecord decodeConfigRecord(std::span<const std::uint8_t, configRecordSize> bytes) {
  ConfigRecord record;
  decodeLegacyFields(bytes, record);
  record.fancyScreens = Flag::fromByte(bytes[fancyScreensOffset]);
  return record;
}

// Stops before the fancy screens flag, which this shorter record has no room for.
LegacyConfigRecord decodeLegacyConfigRecord(std::span<const std::uint8_t, legacyConfigRecordSize> bytes) {
  LegacyConfigRecord record;
  decodeLegacyFields(bytes, record);
  return record;
}

// Returns the length bytes unclamped, so a caller can notice one above its field's capacity, which
// decoding hides: a stored 200 stays 200 here.
StoredTextLengths storedTextLengths(std::span<const std::uint8_t, legacyConfigRecordSize> bytes) {
  return StoredTextLengths{bytes[ansiPathOffset], bytes[asciiPathOffset], bytes[avatarPathOffset],
                           bytes[quoteDirOffset], bytes[promptTextOffset]};
}

}  // namespace pithy

// SPDX-License-Identifier: MIT
// The configuration record of PITHY.CFG and its byte layout.
//
// Release 4.65 stores one 219-byte ConfigRecord; release 4.60 stored the same fields without
// fancyScreens, 218 bytes (LegacyConfigRecord). Offsets below are byte offsets from 0 in the file.
// Every field is encoded and decoded at its own offset, so a damaged record is always read
// without touching bytes outside the field (a length byte above the capacity is cut to it).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/short_string.h"

namespace pithy {

// A colour in PC text-attribute order: 0 Black ... 15 White.
using ColourNumber = std::uint8_t;

// Where the prompt line of the bulletins stands.
using PromptPlacement = std::uint8_t;
inline constexpr PromptPlacement placeLeft = 0;
inline constexpr PromptPlacement placeCentred = 1;
inline constexpr PromptPlacement placeRight = 2;

// The name the editor shows for a colour; empty outside 0-15.
std::string_view colourName(unsigned colour);

// A boolean byte. The programs write only 0 and 1, but a file written elsewhere may hold any
// byte, and the upgrade tool must carry such a byte over unchanged, so the raw byte is kept.
struct Flag {
  std::uint8_t raw = 0;

  Flag() = default;
  Flag(bool value) : raw(value ? 1 : 0) {}  // NOLINT: a Flag is set from a bool
  static Flag fromByte(std::uint8_t byte) {
    Flag f;
    f.raw = byte;
    return f;
  }
  explicit operator bool() const { return raw != 0; }
  friend bool operator==(Flag a, Flag b) { return a.raw == b.raw; }
};

struct LegacyConfigRecord {
  ShortString<40> ansiPath;
  ShortString<40> asciiPath;
  ShortString<40> avatarPath;
  ShortString<40> quoteDir;
  Flag randomPick;
  Flag pausePrompt;
  ShortString<45> promptText;
  PromptPlacement promptPlacement = 0;
  ColourNumber separatorColour = 0;
  ColourNumber promptColour = 0;
  ColourNumber quoteColour = 0;
  std::uint16_t quoteCount = 0;

  friend bool operator==(const LegacyConfigRecord&, const LegacyConfigRecord&) = default;
};

struct ConfigRecord : LegacyConfigRecord {
  Flag fancyScreens;

  friend bool operator==(const ConfigRecord&, const ConfigRecord&) = default;
};

inline constexpr std::size_t configRecordSize = 219;
inline constexpr std::size_t legacyConfigRecordSize = 218;

using ConfigBytes = std::array<std::uint8_t, configRecordSize>;
using LegacyConfigBytes = std::array<std::uint8_t, legacyConfigRecordSize>;

// Bytes behind the text of a ShortString field are written as zeros.
ConfigBytes encodeConfigRecord(const ConfigRecord& record);
ConfigRecord decodeConfigRecord(std::span<const std::uint8_t, configRecordSize> bytes);
LegacyConfigRecord decodeLegacyConfigRecord(std::span<const std::uint8_t, legacyConfigRecordSize> bytes);

// The length bytes of the text fields as stored, before a reader cuts them to the field's capacity:
// one above the capacity comes only from a damaged file.
struct StoredTextLengths {
  std::uint8_t ansiPath = 0;
  std::uint8_t asciiPath = 0;
  std::uint8_t avatarPath = 0;
  std::uint8_t quoteDir = 0;
  std::uint8_t promptText = 0;
};
StoredTextLengths storedTextLengths(std::span<const std::uint8_t, legacyConfigRecordSize> bytes);

}  // namespace pithy

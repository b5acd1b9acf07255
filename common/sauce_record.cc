// SPDX-License-Identifier: MIT
#include "common/sauce_record.h"

#include <string_view>

namespace pithy {
namespace {

// Splits a file into its text and the SAUCE record at its end, working backwards: the last 128
// bytes first, then the comment block that may stand before them. Without the record's id the
// whole file comes back as text. That text is a view into the caller's bytes, which must outlive
// it, while the record's fields are copies.
constexpr std::string_view sauceId = "SAUCE";
constexpr std::string_view commentId = "COMNT";
constexpr std::size_t commentLineSize = 64;

struct Field {
  std::size_t offset;
  std::size_t size;
};
constexpr Field titleField{7, 35};
constexpr Field authorField{42, 20};
constexpr Field groupField{62, 20};
constexpr std::size_t commentLinesOffset = 104;

bool startsWith(std::span<const std::uint8_t> bytes, std::string_view id) {
  if (bytes.size() < id.size()) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    if (bytes[i] != static_cast<std::uint8_t>(id[i])) return false;
  }
  return true;
}

std::string fieldText(std::span<const std::uint8_t> record, Field field) {
  std::string text(record.begin() + static_cast<std::ptrdiff_t>(field.offset),
                   record.begin() + static_cast<std::ptrdiff_t>(field.offset + field.size));
  // The explicit length 2 keeps the NUL in the set, which a plain literal would end at. A field of
  // nothing but padding becomes empty.
  const std::size_t end = text.find_last_not_of(std::string_view(" \0", 2));
  text.resize(end == std::string::npos ? 0 : end + 1);
  return text;
}

}  // namespace

DisplayText splitSauce(std::span<const std::uint8_t> file) {
  if (file.size() < sauceRecordSize) return DisplayText{file, std::nullopt};
  const std::span<const std::uint8_t> record = file.last(sauceRecordSize);
  if (!startsWith(record, sauceId)) return DisplayText{file, std::nullopt};
  SauceRecord sauce{fieldText(record, titleField), fieldText(record, authorField),
                    fieldText(record, groupField)};

  std::size_t textSize = file.size() - sauceRecordSize;
  const std::size_t commentSize = commentId.size() + commentLineSize * record[commentLinesOffset];
  // Two comment lines make a block of 5 + 64 * 2 = 133 bytes. The size is tested before the
  // subtraction, which would wrap on a shorter text; a block that does not fit or lacks its id
  // stays in the text.
  if (record[commentLinesOffset] > 0 && textSize >= commentSize &&
      startsWith(file.subspan(textSize - commentSize), commentId)) {
    textSize -= commentSize;
  }
  return DisplayText{file.first(textSize), std::move(sauce)};
}

}  // namespace pithy

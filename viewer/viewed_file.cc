// SPDX-License-Identifier: MIT
#include "viewer/viewed_file.h"

#include <array>
#include <optional>
#include <span>

#include "common/config_record.h"
#include "common/host_files.h"
#include "common/screen.h"

namespace pithy {
namespace {

constexpr std::string_view configFileName = "PITHY.CFG";
constexpr std::size_t readChunkBytes = 64 * 1024;

// The file's bytes, at most maxDisplayFileBytes of them; `cut` tells whether more were there.
std::string readBounded(std::string_view dosName, bool& cut) {
  InputFile file(dosName);
  std::string bytes;
  std::array<char, readChunkBytes> chunk{};
  cut = false;
  for (;;) {
    const std::size_t n = file.read(chunk);
    if (n == 0) break;
    if (bytes.size() + n > maxDisplayFileBytes) {
      bytes.append(chunk.data(), maxDisplayFileBytes - bytes.size());
      cut = true;
      break;
    }
    bytes.append(chunk.data(), n);
  }
  file.close();
  return bytes;
}

std::optional<LegacyConfigRecord> readConfigPaths() {
  if (const auto record = readFirstRecord(configFileName, configRecordSize, OpenMode::readOnly)) {
    return decodeConfigRecord(
        std::span<const std::uint8_t, configRecordSize>(record->data(), configRecordSize));
  }
  // A release 4.60 record holds the same paths at the same places.
  if (const auto record = readFirstRecord(configFileName, legacyConfigRecordSize, OpenMode::readOnly)) {
    return decodeLegacyConfigRecord(
        std::span<const std::uint8_t, legacyConfigRecordSize>(record->data(), legacyConfigRecordSize));
  }
  return std::nullopt;
}

}  // namespace

ViewedFile loadViewedFile(std::string_view dosName) {
  bool cut = false;
  const std::string bytes = readBounded(dosName, cut);
  ViewedFile file{std::string(dosName), std::string(dosName), {}, renderDisplayFile(bytes)};
  if (cut && !file.display.cutAtRowLimit && !file.display.endedAtControlZ) {
    file.display.page.appendLine(fileLimitNotice, noticeAttribute, file.display.endRow);
  }
  if (const auto& sauce = file.display.sauce) {
    if (!sauce->title.empty()) file.title = sauce->title;
    file.author = sauce->author;
  }
  return file;
}

std::vector<std::string> bulletinNamesFromConfig() {
  if (!fileExists(configFileName)) {
    throw ViewerError("no FILE was named, and there is no PITHY.CFG in this folder to name the bulletins");
  }
  const auto config = readConfigPaths();
  if (!config) throw ViewerError("PITHY.CFG is too short to hold a configuration; PITHYCFG makes a new one");
  std::vector<std::string> names;
  for (const auto* path : {&config->ansiPath, &config->asciiPath, &config->avatarPath}) {
    if (!path->empty()) names.push_back(path->str());
  }
  if (names.empty()) throw ViewerError("PITHY.CFG names no bulletin; set their paths with PITHYCFG");
  return names;
}

}  // namespace pithy

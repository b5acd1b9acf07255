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

// Loads a display file into a ViewedFile and finds the bulletins to show when no file was named.
// loadViewedFile streams the file through a DisplayRenderer, then adds a notice if it was cut and
// the title and author from its SAUCE record. bulletinNamesFromConfig takes the names from
// PITHY.CFG in either of two record layouts, or throws ViewerError.
constexpr std::string_view configFileName = "PITHY.CFG";
constexpr std::size_t readChunkBytes = std::size_t{64} * 1024;

// The file rendered as it is read, at most maxDisplayFileBytes of it; `cut` tells whether more
// was there.
RenderedDisplay readAndRender(std::string_view dosName, bool& cut) {
  InputFile file(dosName);
  DisplayRenderer renderer;
  std::array<std::uint8_t, readChunkBytes> chunk;  // as much as each read fills is used
  std::size_t total = 0;
  cut = false;
  while (renderer.takesMore()) {
    const std::size_t n = file.read(std::span<char>(reinterpret_cast<char*>(chunk.data()), chunk.size()));
    if (n == 0) break;
    // A file of exactly the limit is not cut, since its next read gives 0. As total never passes
    // the limit, the subtraction below cannot wrap: with a limit of 100, 90 read and 20 more
    // arriving, 10 are fed.
    if (total + n > maxDisplayFileBytes) {
      renderer.feed(std::span<const std::uint8_t>(chunk).first(maxDisplayFileBytes - total));
      cut = true;
      break;
    }
    total += n;
    renderer.feed(std::span<const std::uint8_t>(chunk).first(n));
  }
  file.close();
  return renderer.finish();
}

std::optional<LegacyConfigRecord> readConfigPaths() {
  // A file too short for this layout gives no record and goes on to the older one. Only the
  // LegacyConfigRecord part is returned, which is enough for the paths.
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
  ViewedFile file{std::string(dosName), std::string(dosName), {}, readAndRender(dosName, cut)};
  // No notice is added where the display had already ended by itself, at the row limit or at a
  // Ctrl-Z, before the bytes ran out.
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
  // This order is the order of the returned names; an empty path is left out and the later ones
  // move up.
  for (const auto* path : {&config->ansiPath, &config->asciiPath, &config->avatarPath}) {
    if (!path->empty()) names.push_back(path->str());
  }
  if (names.empty()) throw ViewerError("PITHY.CFG names no bulletin; set their paths with PITHYCFG");
  return names;
}

}  // namespace pithy

// SPDX-License-Identifier: MIT
#include "common/run_start.h"

#include <span>

#include "common/board_files.h"
#include "common/host_files.h"
#include "common/screen.h"

namespace pithy {

RunConfig loadRunConfig() {
  RunConfig config;
  // Returning here leaves load at its default, ConfigLoad::missing.
  if (!fileExists(configFileName)) return config;
  const auto record = readFirstRecord(configFileName, configRecordSize, OpenMode::readOnly);
  if (!record) {
    config.load = ConfigLoad::noWholeRecord;
    return config;
  }
  config.load = ConfigLoad::loaded;
  config.record =
      decodeConfigRecord(std::span<const std::uint8_t, configRecordSize>(record->data(), configRecordSize));
  return config;
}

void normaliseQuoteDir(ConfigRecord& config) {
  // The empty test comes first, so back() is not asked of an empty name. A second call changes
  // nothing.
  if (config.quoteDir.empty() || config.quoteDir.back() != '\\') config.quoteDir.append('\\');
}

std::string quoteFileNameOf(const ConfigRecord& config) {
  // Normalises a copy, so the caller's quoteDir stays as it was: "C:\BBS" gives
  // "C:\BBS\PITHY.BBS", with or without its closing backslash.
  ConfigRecord normalised = config;
  normaliseQuoteDir(normalised);
  return normalised.quoteDir.str() + std::string(quoteFileBaseName);
}

}  // namespace pithy

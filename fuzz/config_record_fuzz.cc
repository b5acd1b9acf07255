// SPDX-License-Identifier: MIT
// Fuzz target: the configuration record codec and the upgrade conversion on arbitrary bytes.
// Decoding any record keeps every text within its capacity, encoding a decoded record and
// decoding it again gives the same record, and the conversion keeps every field of the old one.
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/config_record.h"
#include "fuzz/scratch_folder.h"
#include "upgrade/upgrade_run.h"

using pithy::fuzzing::require;

namespace {

void checkTextsWithinCapacity(const pithy::LegacyConfigRecord& r) {
  require(r.ansiPath.length() <= 40 && r.asciiPath.length() <= 40 && r.avatarPath.length() <= 40 &&
              r.quoteDir.length() <= 40 && r.promptText.length() <= 45,
          "a decoded text is longer than its field");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < pithy::legacyConfigRecordSize) return 0;
  const auto legacy = pithy::decodeLegacyConfigRecord(
      std::span<const std::uint8_t, pithy::legacyConfigRecordSize>(data, pithy::legacyConfigRecordSize));
  checkTextsWithinCapacity(legacy);

  const pithy::ConfigRecord converted = pithy::convertRecord(legacy);
  const pithy::ConfigBytes written = pithy::encodeConfigRecord(converted);
  require(written[218] == 1, "the converted record has fancyScreens other than 1");
  for (std::size_t offset : {164, 165, 212, 213, 214, 215, 216, 217}) {
    require(written[offset] == data[offset], "a byte field changed in the conversion");
  }
  const pithy::ConfigRecord reread = pithy::decodeConfigRecord(written);
  require(static_cast<const pithy::LegacyConfigRecord&>(reread) == legacy, "the conversion lost a field");

  if (size >= pithy::configRecordSize) {
    const auto record = pithy::decodeConfigRecord(
        std::span<const std::uint8_t, pithy::configRecordSize>(data, pithy::configRecordSize));
    checkTextsWithinCapacity(record);
    require(record.fancyScreens.raw == data[218], "fancyScreens is not the raw byte");
    require(pithy::decodeConfigRecord(pithy::encodeConfigRecord(record)) == record,
            "encode and decode do not round-trip");
  }
  return 0;
}

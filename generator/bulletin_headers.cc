// SPDX-License-Identifier: MIT
// writeBulletinHeaders: prepares the three bulletins (each beside its target, or in memory for
// one written over in place, until commitRun) and writes the framed header into each, in its own
// code set, as common/bulletin_bytes.h composes it.
#include "common/bulletin_bytes.h"
#include "generator/generator_run.h"

namespace pithy {

void writeBulletinHeaders(GeneratorRun& run) {
  run.console.writeLine("Opening and Creating Output File Headers.");
  // All three are created before anything is written into any of them.
  run.ansiBulletin = std::make_unique<ReplacementFile>(run.config.ansiPath.view());
  run.asciiBulletin = std::make_unique<ReplacementFile>(run.config.asciiPath.view());
  run.avatarBulletin = std::make_unique<ReplacementFile>(run.config.avatarPath.view());
  // Each header goes out whole before the next, so a full disk ends the run here.
  run.ansiBulletin->write(ansiBulletinHeader(productTitle, creditLine));
  run.ansiBulletin->flush();
  run.asciiBulletin->write(asciiBulletinHeader(productTitle, creditLine));
  run.asciiBulletin->flush();
  run.avatarBulletin->write(avatarBulletinHeader(productTitle, creditLine));
  run.avatarBulletin->flush();
}

}  // namespace pithy

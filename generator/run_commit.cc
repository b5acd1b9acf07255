// SPDX-License-Identifier: MIT
// commitRun: the end of a run on disk. Until here every bulletin and the new PITHY.IDX stand beside
// their targets, or wait in memory to be written over them in place; a run that fails before
// this point leaves the board's files as it found them.
#include "generator/generator_run.h"

namespace pithy {

void commitRun(GeneratorRun& run) {
  ReplacementFile* const bulletins[] = {run.ansiBulletin.get(), run.asciiBulletin.get(),
                                        run.avatarBulletin.get()};
  // Every bulletin and the new PITHY.IDX complete and on the disk before the first one replaces
  // its target: a file that cannot be flushed ends the run with every old file in place. All
  // four are finished (sent on their way to the disk) before the first wait, so they get there
  // together. A file written over in place takes the room it needs at its wait, so a full disk
  // also ends the run before any file changes; it is written and flushed at its commit.
  for (ReplacementFile* bulletin : bulletins) bulletin->finish();
  for (ReplacementFile* bulletin : bulletins) bulletin->waitUntilOnDisk();
  if (run.nextIndexFile) run.nextIndexFile->waitUntilOnDisk();
  for (ReplacementFile* bulletin : bulletins) bulletin->commit();
  // PITHY.IDX last, so that a run that could not put its bulletins in place runs again with the
  // same quote.
  if (run.nextIndexFile) run.nextIndexFile->commit();
}

}  // namespace pithy

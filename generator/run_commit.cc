// commitRun: the end of a run on disk. Until here every bulletin and the new PITHY.IDX stand beside
// their targets; a run that fails before this point leaves the board's files as it found them.
#include "generator/generator_run.h"

namespace pithy {

void commitRun(GeneratorRun& run) {
  ReplacementFile* const bulletins[] = {run.ansiBulletin.get(), run.asciiBulletin.get(),
                                        run.avatarBulletin.get()};
  // Every bulletin complete and closed before the first one replaces its target.
  for (ReplacementFile* bulletin : bulletins) bulletin->finish();
  for (ReplacementFile* bulletin : bulletins) bulletin->commit();
  // PITHY.IDX last, so that a run that could not put its bulletins in place runs again with the
  // same quote.
  if (run.nextIndexFile) run.nextIndexFile->commit();
}

}  // namespace pithy

// SPDX-License-Identifier: MIT
// writeBulletinBody: copies the chosen quote from PITHY.BBS into the three bulletins, adds the
// separator line and the placed prompt line, each in its colour, and closes all four files. The
// bytes of each line are composed by common/bulletin_bytes.h, which PITHYVIEW's view of tonight's
// bulletins composes them with too.
#include "common/bulletin_bytes.h"
#include "generator/generator_run.h"

namespace pithy {
namespace {

// Writes one line into the three bulletins: ANSI, then Avatar, then ASCII.
void writeToBulletins(GeneratorRun& run, const BulletinLine& line) {
  run.ansiBulletin->write(line.ansi);
  run.avatarBulletin->write(line.avatar);
  run.asciiBulletin->write(line.ascii);
}

// The quote lines up to the next separator line or the end of the text.
void writeQuoteLines(GeneratorRun& run) {
  QuoteFile& file = *run.quoteFile;
  while (!file.endOfText()) {
    const QuoteLine line = readQuoteLine(file);
    if (isSeparatorLine(line)) return;
    writeToBulletins(run, quoteLineBytes(run.config, line.view()));
  }
}

}  // namespace

void writeBulletinBody(GeneratorRun& run) {
  run.console.writeLine("Writing Quote to Output Files.");
  writeQuoteLines(run);
  writeToBulletins(run, separatorLineBytes(run.config));
  // A placement other than left, centred or right writes no prompt line.
  if (const auto prompt = promptLineBytes(run.config)) writeToBulletins(run, *prompt);
  // The lines go out before the closing line, so a write that fails is reported before it.
  run.ansiBulletin->flush();
  run.avatarBulletin->flush();
  run.asciiBulletin->flush();
  run.console.writeLine("Closing up the Output Files.");
  run.ansiBulletin->finish();
  run.asciiBulletin->finish();
  run.avatarBulletin->finish();
  run.quoteFile->close();
}

}  // namespace pithy

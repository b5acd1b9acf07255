// The steps that make the bulletins, until they are written: each does nothing yet.
#include "generator/generator_run.h"

namespace pithy {

void writeBulletinHeaders(GeneratorRun&) {}
void selectQuote(GeneratorRun&) {}
void writeBulletinBody(GeneratorRun&) {}
void commitRun(GeneratorRun&) {}

}  // namespace pithy

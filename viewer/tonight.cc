// SPDX-License-Identifier: MIT
#include "viewer/tonight.h"

#include "common/bulletin_bytes.h"
#include "common/host_random.h"
#include "common/quote_search.h"
#include "common/run_forecast.h"

namespace pithy {
namespace {

// One of the draws a random run can make, from the host's random source.
unsigned anyDraw(std::uint16_t quoteCount) {
  const SeedMaterial seed = hostSeedMaterial();
  const std::uint64_t bits = seed.hostRandom[0] ^ seed.hostRandom[1] ^ seed.clockNanoseconds;
  return static_cast<unsigned>(bits % randomDraws(quoteCount));
}

// The quote numbers a random run can take: a draw of 0 and a draw of 1 both take quote 1.
unsigned quotesToDrawFrom(std::uint16_t quoteCount) { return quoteCount > 1 ? quoteCount - 1u : 1u; }

[[noreturn]] void runStops(const RunForecast& forecast) {
  if (forecast.ending == RunForecast::Ending::stopsAtStartUp) {
    throw ViewerError("tonight's run of PITHY would stop at its start: " +
                      std::string(forecast.startUpMessage));
  }
  throw ViewerError("tonight's run of PITHY would stop with " + forecast.stop.report);
}

}  // namespace

std::vector<ViewedFile> tonightsBulletins(const TerminalChoice& choice) {
  // The draw is worked out before the configuration is known to the forecast: the count it is
  // taken modulo is the one the forecast loads.
  const RunConfig config = loadRunConfig();
  const unsigned draw = config.load == ConfigLoad::loaded ? anyDraw(config.record.quoteCount) : 0;
  const RunForecast forecast = forecastRun(draw);
  if (forecast.ending != RunForecast::Ending::publishes) runStops(forecast);
  const ConfigRecord& record = forecast.config.record;
  const BulletinFiles bytes = composeBulletins(record, forecast.quote.lines);
  std::string note;
  if (!forecast.sequential) {
    note = "tonight at random: quote " + std::to_string(forecast.quote.quoteNumber) + ", one of " +
           std::to_string(quotesToDrawFrom(record.quoteCount));
  }
  const bool pause = choice.pauseCode || static_cast<bool>(record.pausePrompt);
  std::vector<ViewedFile> files;
  const struct {
    std::string_view name;
    const std::string& bytes;
    CallerTerminalKind kind;
  } bulletins[] = {{record.ansiPath.view(), bytes.ansi, CallerTerminalKind::ansiBbs},
                   {record.asciiPath.view(), bytes.ascii, CallerTerminalKind::ansiBbs},
                   {record.avatarPath.view(), bytes.avatar, CallerTerminalKind::avatar}};
  for (const auto& bulletin : bulletins) {
    if (bulletin.name.empty()) continue;
    files.push_back(viewedBytes(bulletin.name, bulletin.bytes, {choice.kind.value_or(bulletin.kind), pause}));
    files.back().note = note;
  }
  return files;
}

}  // namespace pithy

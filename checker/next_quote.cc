// SPDX-License-Identifier: MIT
#include "checker/next_quote.h"

#include <array>
#include <cctype>
#include <string>

#include "common/board_files.h"
#include "common/host_files.h"
#include "common/index_file.h"
#include "common/quote_file.h"
#include "common/run_forecast.h"
#include "common/run_start.h"
#include "common/screen.h"

namespace pithy {
namespace {

// Parses the quote number given to --next and puts it into the index file once a sequential run is
// known to reach that quote. nextQuoteNumber only parses; setNextQuote then checks configuration,
// mode, quote file and reach in that order, and each refusal reports one error and returns an exit
// status before anything is written. The upper bound is the largest value the signed 16-bit index
// number can hold.
constexpr long highestIndexValue = 32767;

std::string refusal(std::string_view why) {
  return "PITHYCHK --next: " + std::string(why) + "; nothing was changed.";
}

// The quotes a search reaches: every number up to the last separator line, and that one too when
// a line follows it.
std::uint64_t lastReachableQuote(std::string_view quoteFileName) {
  QuoteFile file(quoteFileName);
  const SeparatorSkip all = skipSeparatorLines(file, UINT64_MAX);
  // With 3 separator lines, the last one closing the file, the answer is 2; with text after the
  // third it is 3.
  return all.separatorsRead - (all.lastLineWasSeparator ? 1 : 0);
}

// What PITHY.IDX held before, for the report: its number, or what stands there instead.
std::string before() {
  if (!nameIsTaken(indexFileName)) return "there was none";
  if (!canOpenForReading(indexFileName)) return "it could not be read";
  InputFile file(indexFileName);
  std::array<char, 32> buffer{};
  std::string bytes;
  // Reads may come back short, so they are gathered until 32 bytes are there or the file ends; a
  // large file is never read whole.
  while (const std::size_t got = file.read(buffer)) {
    bytes.append(buffer.data(), got);
    if (bytes.size() >= buffer.size()) break;
  }
  // This guard must stay ahead of the decoding, which takes the first two bytes unchecked.
  if (bytes.size() < indexRecordSize) return "it held " + plural(bytes.size(), "byte", "bytes");
  const std::int16_t value =
      decodeIndexValue(static_cast<std::uint8_t>(bytes[0]), static_cast<std::uint8_t>(bytes[1]));
  // Text is still decoded from its first two bytes: "12" and a line end start with 31 32 hex, low
  // byte first, and so read as 12849.
  if (indexTextNumber(bytes) && bytes.size() != indexRecordSize) {
    return "it held the text \"" + printable(bytes.substr(0, bytes.find_last_not_of(" \t\r\n") + 1)) +
           "\", read as " + std::to_string(value);
  }
  return "it held " + std::to_string(value);
}

}  // namespace

std::optional<std::int16_t> nextQuoteNumber(std::string_view argument) {
  // Five characters at most also keep the sum below within 99999, so it cannot overflow; "007"
  // passes as 7.
  if (argument.empty() || argument.size() > 5) return std::nullopt;
  long number = 0;
  for (const char c : argument) {
    // The cast is needed because isdigit is undefined for negative char values.
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number < 1 || number > highestIndexValue) return std::nullopt;
  return static_cast<std::int16_t>(number);
}

std::optional<int> setNextQuote(Findings& report, std::int16_t number) {
  const RunConfig config = loadRunConfig();
  if (config.load != ConfigLoad::loaded) {
    report.error(refusal("PITHY cannot load PITHY.CFG (PITHYCHK without --next says why)"));
    return exitErrors;
  }
  if (static_cast<bool>(config.record.randomPick)) {
    report.error(
        refusal("PITHY.CFG picks the quotes at random (E in PITHYCFG), and a random run does not read "
                "PITHY.IDX"));
    return exitBadArgument;
  }
  const std::string quoteFileName = quoteFileNameOf(config.record);
  if (!fileExists(quoteFileName)) {
    report.error(refusal("PITHY cannot find " + quoteFileName + " to check the number against"));
    return exitErrors;
  }
  const auto quoteNumber = static_cast<std::uint16_t>(number);
  const QuoteForecast quote = forecastQuote(quoteFileName, quoteNumber, 8);
  if (quote.ranOffTheEnd) {
    const std::uint64_t last = lastReachableQuote(quoteFileName);
    const std::string holds = last == 0   ? "holds no quote a run can reach"
                              : last == 1 ? "holds quote 1 only"
                                          : "holds quotes 1 to " + std::to_string(last);
    report.error(refusal("PITHY.BBS " + holds + ", and a run that looks for quote " + std::to_string(number) +
                         " runs off its end"));
    return exitBadArgument;
  }
  // Must come before the write, which replaces the old contents that the report quotes.
  const std::string was = before();
  writeIndexValue(number);
  report.add(Mark::fixed, std::string(indexFileName) + ": holds " + std::to_string(number) +
                              " now (the 2 bytes " + hexText(encodeIndexValue(number)) + "; " + was +
                              "); the next run shows quote " + std::to_string(number) + ": " +
                              quotedLine(quote.firstLine()) + ".");
  return std::nullopt;
}

}  // namespace pithy

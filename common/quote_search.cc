// SPDX-License-Identifier: MIT
#include "common/quote_search.h"

namespace pithy {

std::uint16_t randomQuoteNumber(unsigned drawn) { return static_cast<std::uint16_t>(drawn == 0 ? 1 : drawn); }

std::uint16_t sequentialQuoteNumber(std::int16_t indexValue) {
  return static_cast<std::uint16_t>(indexValue < 0 ? 1 : indexValue);
}

std::int16_t nextIndexValue(std::int16_t indexValue, std::uint16_t quoteCount) {
  const auto next =
      static_cast<std::int16_t>(static_cast<std::uint16_t>(indexValue) + 1u);  // 32767 -> -32768
  return static_cast<int>(next) == static_cast<int>(quoteCount) ? std::int16_t{1} : next;
}

// The first line is read on its own, as the search reads at least one line and quote number 0 can
// end it there; the bulk skip passes the separator lines still wanted.
QuoteSearchEnd skipToQuote(QuoteFile& file, std::uint16_t quoteNumber) {
  const std::uint16_t separatorsRead = isSeparatorLine(readQuoteLine(file)) ? 1 : 0;
  if (file.endOfText() || separatorsRead == quoteNumber) return QuoteSearchEnd{1, file.endOfText()};
  const std::uint64_t wanted = static_cast<std::uint16_t>(quoteNumber - separatorsRead);  // 1..65535
  const SeparatorSkip skip = skipSeparatorLines(file, wanted);
  const std::uint64_t total = separatorsRead + skip.separatorsRead;
  // The separator lines read before the last line was read, which that line's counter value shows.
  const std::uint64_t beforeLastLine = total - (skip.lastLineWasSeparator ? 1 : 0);
  return QuoteSearchEnd{static_cast<std::uint16_t>(beforeLastLine) + 1u, file.endOfText()};
}

void reopenAtQuoteOne(QuoteFile& file) {
  file.reopen();
  if (!isSeparatorLine(readQuoteLine(file))) file.reopen();
}

}  // namespace pithy

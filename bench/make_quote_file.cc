// SPDX-License-Identifier: MIT
// Writes a quote file for the benchmarks: `quotes` quotes of `minLines` to `maxLines` lines of
// words, each after its separator line, and a separator line at the end, with CR LF line ends.
// The text is the same for the same arguments. Now and then a line holds a "*" inside it, as a
// sysop's quotes do, so the search meets stars that do not start a line.
//
//   make_quote_file FILE QUOTES MIN_LINES MAX_LINES
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* words[] = {"the",      "quick",  "wisdom",  "of",      "a",     "day",    "is",
                                 "never",    "found",  "in",      "haste",   "but",   "always", "where",
                                 "patience", "keeps",  "its",     "quiet",   "watch", "over",   "small",
                                 "and",      "honest", "work",    "friends", "time",  "river",  "stone",
                                 "light",    "learn",  "without", "fear"};
constexpr std::size_t wordCount = sizeof words / sizeof words[0];

struct Random {
  std::uint64_t state = 0x2545F4914F6CDD1Dull;
  std::uint32_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::uint32_t>(state);
  }
  unsigned below(unsigned n) { return next() % n; }
};

std::string quoteLine(Random& random) {
  const std::size_t length = 30 + random.below(46);  // 30 to 75 characters
  std::string line;
  while (line.size() < length) {
    if (!line.empty()) line += random.below(500) == 0 ? " * " : " ";
    line += words[random.below(wordCount)];
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s FILE QUOTES MIN_LINES MAX_LINES\n", argv[0]);
    return 2;
  }
  const long quotes = std::atol(argv[2]);
  const unsigned minLines = static_cast<unsigned>(std::atoi(argv[3]));
  const unsigned maxLines = static_cast<unsigned>(std::atoi(argv[4]));
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  Random random;
  std::string block;
  for (long q = 1; q <= quotes; ++q) {
    block += "*\r\n";
    const unsigned lines = minLines + random.below(maxLines - minLines + 1);
    for (unsigned i = 0; i < lines; ++i) block += quoteLine(random) + "\r\n";
    if (block.size() > (1u << 20)) {
      std::fwrite(block.data(), 1, block.size(), out);
      block.clear();
    }
  }
  block += "*\r\n";
  std::fwrite(block.data(), 1, block.size(), out);
  return std::fclose(out) == 0 ? 0 : 1;
}

// SPDX-License-Identifier: MIT
// Display files for the benchmarks of the caller's terminal: colour art made here from a fixed
// seed. Every row is 79 cells of shades, blocks, lines and letters in runs, each run in colours of
// its own, ending in CR LF; now and then a row is drawn again in place after a cursor move up.
//
//   typical  runs of 1 to 12 cells; a run changes the foreground, the background or both, and
//            the ANSI file says only what changed (ESC [ 33 m, ESC [ 1 ; 44 m), as art editors
//            write it; blink now and then
//   dense    runs of 1 to 6 cells, each with every colour spelled out (ESC [ 0 ; 1 ; 31 ; 44 m):
//            the most sequences a row can have short of one a cell
//
// In Avatar codes the colours are ^V ^A attributes (^V ^B for blink) and runs of more than two
// cells are ^Y repeats.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace pithy::bench {

enum class ArtCodes { ansi, avatar };
enum class ArtDensity { typical, dense };

inline std::string makeDisplayArt(std::size_t bytes, ArtCodes codes, ArtDensity density,
                                  std::uint32_t seed = 1) {
  static constexpr unsigned char glyphs[] = {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF, 0xDD, 0xDE, 0xC4, 0xCD,
                                             0xB3, 0xBA, 'A',  'r',  't',  '*',  ' ',  0xFE, 0xF9, 0xFA};
  std::uint32_t state = seed;
  const auto next = [&](std::uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % n;
  };
  const int longestRun = density == ArtDensity::dense ? 6 : 12;
  std::uint32_t foreground = 7, background = 0;
  bool blink = false;
  std::string art;
  art.reserve(bytes + 1024);
  for (int row = 0; art.size() < bytes; ++row) {
    if (row > 0 && next(16) == 0) art += codes == ArtCodes::ansi ? "\x1b[A" : "\x16\x03";
    for (int column = 0; column < 79;) {
      const int run =
          std::min<int>(1 + static_cast<int>(next(static_cast<std::uint32_t>(longestRun))), 79 - column);
      const std::uint32_t change =
          density == ArtDensity::dense ? 2 : next(8);  // 0-4 foreground, 5-6 background, 7 both
      const bool wasBright = foreground >= 8;
      const bool wasBlinking = blink;
      if (change <= 4 || change == 7 || density == ArtDensity::dense) foreground = next(16);
      if (change >= 5 || density == ArtDensity::dense) background = next(8);
      blink = next(32) == 0;
      const unsigned char glyph = glyphs[next(sizeof glyphs)];
      if (codes == ArtCodes::ansi) {
        std::string sgr;
        const bool reset =
            density == ArtDensity::dense || (wasBright && foreground < 8) || (wasBlinking && !blink);
        if (reset) sgr += "0;";
        if (foreground >= 8 && (reset || !wasBright)) sgr += "1;";
        if (blink && (reset || !wasBlinking)) sgr += "5;";
        if (reset || change <= 4 || change == 7) sgr += std::to_string(30 + (foreground & 7)) + ";";
        if (reset || change >= 5) sgr += std::to_string(40 + background) + ";";
        sgr.back() = 'm';
        art += "\x1b[" + sgr;
        art.append(static_cast<std::size_t>(run), static_cast<char>(glyph));
      } else {
        art += "\x16\x01";
        art += static_cast<char>(background << 4 | foreground);
        if (blink) art += "\x16\x02";
        if (run > 2) {
          art += "\x19";
          art += static_cast<char>(glyph);
          art += static_cast<char>(run);
        } else {
          art.append(static_cast<std::size_t>(run), static_cast<char>(glyph));
        }
      }
      column += run;
    }
    art += "\r\n";
  }
  return art;
}

}  // namespace pithy::bench

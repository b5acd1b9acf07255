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

// The worst cases of the terminal's work: files made to cost the most for their size, each the
// same few bytes over again up to `bytes`. None is art; each asks for the most of one kind of work
// that a byte can ask for.
//   patternInPlace  ^V ^Y of "A", BS 127 times, 255 times over: the cursor stays on one cell
//   patternLines    ^V ^Y of "x", CR, LF 255 times over, back home after it
//   repeatHome      ^Y of 255 glyphs, back home after it
//   clearScreen     ^L (Avatar) or ESC [ 2 J (ANSI), nothing else
//   fillArea        ^V ^M filling the whole screen
//   scrollArea      ^V ^J scrolling the whole screen by a row
//   insertHome      insert mode, ^Y of 255 glyphs pushing the row along, back home
//   deleteCharacter ^V ^N at the start of a row
//   eraseLine       ESC [ K at the start of a row
//   escapeGlyphs    ESC and a byte that starts no sequence
//   controlGlyphs   the control codes shown as glyphs (^V and ^Y on ANSI-BBS among them)
enum class HeavyArt {
  patternInPlace,
  patternLines,
  repeatHome,
  clearScreen,
  fillArea,
  scrollArea,
  insertHome,
  deleteCharacter,
  eraseLine,
  escapeGlyphs,
  controlGlyphs
};

inline constexpr HeavyArt heavyArts[] = {
    HeavyArt::patternInPlace, HeavyArt::patternLines, HeavyArt::repeatHome,   HeavyArt::clearScreen,
    HeavyArt::fillArea,       HeavyArt::scrollArea,   HeavyArt::insertHome,   HeavyArt::deleteCharacter,
    HeavyArt::eraseLine,      HeavyArt::escapeGlyphs, HeavyArt::controlGlyphs};

inline const char* heavyArtName(HeavyArt art) {
  switch (art) {
    case HeavyArt::patternInPlace: return "patternInPlace";
    case HeavyArt::patternLines: return "patternLines";
    case HeavyArt::repeatHome: return "repeatHome";
    case HeavyArt::clearScreen: return "clearScreen";
    case HeavyArt::fillArea: return "fillArea";
    case HeavyArt::scrollArea: return "scrollArea";
    case HeavyArt::insertHome: return "insertHome";
    case HeavyArt::deleteCharacter: return "deleteCharacter";
    case HeavyArt::eraseLine: return "eraseLine";
    case HeavyArt::escapeGlyphs: return "escapeGlyphs";
    case HeavyArt::controlGlyphs: return "controlGlyphs";
  }
  return "";
}

// True for the cases read on AVT/0+; the others are ANSI-BBS files.
inline bool heavyArtIsAvatar(HeavyArt art) {
  return art != HeavyArt::eraseLine && art != HeavyArt::escapeGlyphs && art != HeavyArt::controlGlyphs;
}

inline std::string makeHeavyArt(std::size_t bytes, HeavyArt art) {
  const std::string home = "\x16\x08\x01\x01";
  std::string piece;
  switch (art) {
    case HeavyArt::patternInPlace:
      piece = "\x16\x19\xfe";
      for (int i = 0; i < 127; ++i) piece += "A\b";
      piece += '\xff';
      break;
    case HeavyArt::patternLines: piece = std::string("\x16\x19\x03x\r\n\xff") + home; break;
    case HeavyArt::repeatHome: piece = "\x19\xdb\xff" + home; break;
    case HeavyArt::clearScreen: piece = "\x0c"; break;
    case HeavyArt::fillArea: piece = std::string("\x16\x0d\x1e\xb1\x19\x50", 6); break;
    case HeavyArt::scrollArea: piece = std::string("\x16\x0a\x01\x01\x01\x19\x50", 7); break;
    case HeavyArt::insertHome: piece = "\x16\x09\x19\xdb\xff" + home; break;
    case HeavyArt::deleteCharacter: piece = "\x16\x0e"; break;
    case HeavyArt::eraseLine: piece = "\x1b[K"; break;
    case HeavyArt::escapeGlyphs:
      piece =
          "\x1b"
          "c";
      break;
    case HeavyArt::controlGlyphs:
      piece = "\x16\x19\x01\x02\x03\x04\x05\x06\x0b\x0e\x0f\x10\x11\x12\x13\x14";
      break;
  }
  std::string file;
  file.reserve(bytes + piece.size());
  while (file.size() < bytes) file += piece;
  file.resize(bytes);
  return file;
}

}  // namespace pithy::bench

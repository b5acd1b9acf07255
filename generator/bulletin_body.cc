// SPDX-License-Identifier: MIT
// writeBulletinBody: copies the chosen quote from PITHY.BBS into the three bulletins, adds the
// separator line and the placed prompt line, each in its colour, and closes all four files.
//
// Every quote line goes out unchanged; line ends are 0D 0A. The prompt is placed on a line of 80
// columns. No screen coordinates are used here.
#include "generator/bulletin_body.h"

#include <initializer_list>
#include <string>

#include "common/quote_search.h"
#include "generator/generator_run.h"

namespace pithy {

const std::array<std::string_view, 16> ansiColourTable = {
    "\x1B[0;30;40m", "\x1B[0;34;40m", "\x1B[0;32;40m", "\x1B[0;36;40m",  //
    "\x1B[0;31;40m", "\x1B[0;35;40m", "\x1B[0;33;40m", "\x1B[0;37;40m",  //
    "\x1B[1;30;40m", "\x1B[1;34;40m", "\x1B[1;32;40m", "\x1B[1;36;40m",  //
    "\x1B[1;31;40m", "\x1B[1;35;40m", "\x1B[1;33;40m", "\x1B[1;37;40m",
};

namespace {

constexpr std::string_view lineEnd = "\r\n";
constexpr char singleHorizontal = '\xC4';
constexpr std::size_t separatorLength = 79;
constexpr std::string_view avatarSetAttribute = "\x16\x01";
// AVATAR/0+: the one-byte pattern C4 repeated 79 times.
constexpr std::string_view avatarSeparator = "\x16\x19\x01\xC4\x4F";
constexpr char pauseCode = '\x01';  // makes the board pause after the bulletin
constexpr std::int16_t promptLineWidth = 80;

ShortString<255> padLeft(std::string_view text, int blanks) {
  ShortString<255> placed;
  if (blanks >= 1) placed = std::string(static_cast<std::size_t>(blanks), ' ');
  placed.append(text);
  return placed;
}

std::string joined(std::initializer_list<std::string_view> pieces) {
  std::string bytes;
  for (std::string_view piece : pieces) bytes.append(piece);
  return bytes;
}

std::string avatarAttribute(ColourNumber colour) {
  return std::string(avatarSetAttribute) + static_cast<char>(colour);
}

// Writes one line into the three bulletins: ANSI, then Avatar, then ASCII.
struct BulletinLine {
  std::string ansi;
  std::string avatar;
  std::string ascii;
};

void writeToBulletins(GeneratorRun& run, const BulletinLine& line) {
  run.ansiBulletin->write(line.ansi);
  run.avatarBulletin->write(line.avatar);
  run.asciiBulletin->write(line.ascii);
}

// The quote lines up to the next separator line or the end of the text; each starts with a blank
// in the ANSI and Avatar bulletins.
void writeQuoteLines(GeneratorRun& run) {
  const std::string_view colourEscape = ansiColourEscape(run.config.quoteColour);
  const std::string avatarColour = avatarAttribute(run.config.quoteColour);
  readQuoteBody(*run.quoteFile, [&](const QuoteLine& line) {
    writeToBulletins(run,
                     {joined({" ", colourEscape, line.view(), lineEnd}),
                      joined({" ", avatarColour, line.view(), lineEnd}), joined({line.view(), lineEnd})});
  });
}

void writeSeparatorLine(GeneratorRun& run) {
  const std::string rule(separatorLength, singleHorizontal);
  writeToBulletins(run, {joined({ansiColourEscape(run.config.separatorColour), rule, lineEnd}),
                         joined({avatarAttribute(run.config.separatorColour), avatarSeparator, lineEnd}),
                         joined({rule, lineEnd})});
}

// A placement other than left, centred or right writes no prompt line.
void writePromptLine(GeneratorRun& run) {
  const ConfigRecord& config = run.config;
  ShortString<45> prompt = config.promptText.view();
  prompt.append(static_cast<bool>(config.pausePrompt) ? pauseCode : ' ');  // cut at 45 characters
  ShortString<255> placed;
  switch (config.promptPlacement) {
    case placeLeft: placed = prompt.view(); break;
    case placeCentred: placed = centreText(prompt.view(), promptLineWidth); break;
    case placeRight: placed = rightAlignText(prompt.view(), promptLineWidth); break;
    default: return;
  }
  writeToBulletins(run, {joined({ansiColourEscape(config.promptColour), placed.view(), lineEnd}),
                         joined({avatarAttribute(config.promptColour), placed.view(), lineEnd}),
                         joined({placed.view(), lineEnd})});
}

}  // namespace

std::string_view ansiColourEscape(ColourNumber colour) { return ansiColourTable[colour & 0x0F]; }

ShortString<255> centreText(std::string_view text, std::int16_t width) {
  const ShortString<255> cut = text;
  return padLeft(cut.view(), (width - static_cast<int>(cut.length())) / 2);
}

ShortString<255> rightAlignText(std::string_view text, std::int16_t width) {
  const ShortString<255> cut = text;
  return padLeft(cut.view(), width - static_cast<int>(cut.length()));
}

void writeBulletinBody(GeneratorRun& run) {
  run.console.writeLine("Writing Quote to Output Files.");
  writeQuoteLines(run);
  writeSeparatorLine(run);
  writePromptLine(run);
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

// SPDX-License-Identifier: MIT
#include "common/bulletin_bytes.h"

#include <initializer_list>

namespace pithy {

// Entries stand in the order of PC colour numbers, where 1 is blue and 4 is red, while ANSI
// numbers them the other way round: entry 1 holds 34 and entry 4 holds 31. Entries 8 to 15 repeat
// the eight hues with intensity 1. ansiColourEscape indexes the table directly, so the order must
// stay.
const std::array<std::string_view, 16> ansiColourTable = {
    "\x1B[0;30;40m", "\x1B[0;34;40m", "\x1B[0;32;40m", "\x1B[0;36;40m",  //
    "\x1B[0;31;40m", "\x1B[0;35;40m", "\x1B[0;33;40m", "\x1B[0;37;40m",  //
    "\x1B[1;30;40m", "\x1B[1;34;40m", "\x1B[1;32;40m", "\x1B[1;36;40m",  //
    "\x1B[1;31;40m", "\x1B[1;35;40m", "\x1B[1;33;40m", "\x1B[1;37;40m",
};

namespace {

// Code page 437 box characters.
constexpr char verticalLine = '\xB3';
constexpr char topRightCorner = '\xB8';
constexpr char bottomRightCorner = '\xBE';
constexpr char doubleHorizontal = '\xCD';
constexpr char bottomLeftCorner = '\xD4';
constexpr char topLeftCorner = '\xD5';
constexpr char leftHalfBlock = '\xDD';
constexpr char rightHalfBlock = '\xDE';
constexpr char blank = ' ';

constexpr std::string_view lineEnd = "\r\n";
// The last row of every header ends with a line feed and a carriage return before its line end,
// which leaves an empty line under the box.
constexpr std::string_view boxFooterEnd = "\n\r\r\n";

// ANSI: the half blocks blue on black, the frame cyan on blue, the text bright white on blue.
constexpr std::string_view ansiClearScreen = "\x1B[2J";
constexpr std::string_view ansiHalfBlockColour = "\x1B[0;34;40m";
constexpr std::string_view ansiFrameColour = "\x1B[44;36m";
// The 0 switches off the bright intensity that the text colour set; without it the closing frame
// line would come out bright cyan.
constexpr std::string_view ansiClosingFrameColour = "\x1B[0;44;36m";
// Names no background, so the blue set by the frame colour before it stays in force.
constexpr std::string_view ansiTextColour = "\x1B[1;37m";
// 75 and two corners make the frame's 77 columns; the two half blocks bring the row to 79.
constexpr std::size_t ansiEdgeLength = 75;

constexpr std::size_t asciiEdgeLength = 77;
// A line, a blank, 76 columns of text and a line make 79, the same as 77 and two corners.
constexpr std::size_t asciiTextRoom = 76;

// Avatar: clear screen, set attribute, repeat a one-byte pattern.
constexpr char avatarClearScreen = '\x0C';
constexpr std::string_view avatarSetAttribute = "\x16\x01";
constexpr std::string_view avatarRepeatOneByte = "\x16\x19\x01";
constexpr char avatarHalfBlockAttribute = '\x01';
// In a PC attribute the high four bits are the background and the low four the foreground: 1 and 3
// give cyan on blue.
constexpr char avatarFrameAttribute = '\x13';
constexpr char avatarTextAttribute = '\x1F';
constexpr char avatarEdgeCount = 75;

std::string avatarAttribute(char attribute) { return std::string(avatarSetAttribute) + attribute; }

// The count goes out as one raw byte, not as digits: 75 is the single byte 4B.
std::string avatarRepeat(char pattern, char count) {
  return std::string(avatarRepeatOneByte) + pattern + count;
}

// The body's lines.
constexpr char singleHorizontal = '\xC4';
// Must agree with the last byte of avatarSeparator, 4F, which is 79.
constexpr std::size_t separatorLength = 79;
// AVATAR/0+: the one-byte pattern C4 repeated 79 times.
constexpr std::string_view avatarSeparator = "\x16\x19\x01\xC4\x4F";
constexpr char pauseCode = '\x01';  // makes the board pause after the bulletin
constexpr std::int16_t promptLineWidth = 80;

ShortString<255> padLeft(std::string_view text, int blanks) {
  ShortString<255> placed;
  // The test comes before the cast, since a negative count would turn into a huge unsigned one.
  if (blanks >= 1) placed = std::string(static_cast<std::size_t>(blanks), ' ');
  placed.append(text);
  return placed;
}

// The pieces are views, so a temporary string passed as one must last until the call returns; one
// made inside the braces of the call does.
std::string joined(std::initializer_list<std::string_view> pieces) {
  std::string bytes;
  for (std::string_view piece : pieces) bytes.append(piece);
  return bytes;
}

// The colour number is itself the attribute byte: 14 gives 16 01 0E, whose zero high bits mean a
// black background.
std::string avatarColour(ColourNumber colour) {
  return std::string(avatarSetAttribute) + static_cast<char>(colour);
}

std::string ansiEdgeRow(char leftCorner, char rightCorner, std::string_view rowEnd) {
  std::string row;
  row.append(ansiHalfBlockColour).push_back(rightHalfBlock);
  row.append(ansiFrameColour).push_back(leftCorner);
  row.append(ansiEdgeLength, doubleHorizontal).push_back(rightCorner);
  row.append(ansiHalfBlockColour).push_back(leftHalfBlock);
  return row.append(rowEnd);
}

// The text may have at most 74 bytes: the filler length is an unsigned difference and would wrap
// round for a longer one. The 26 bytes of the product title get 48 blanks.
std::string ansiTextRow(std::string_view text) {
  std::string row;
  row.append(ansiHalfBlockColour).push_back(rightHalfBlock);
  row.append(ansiFrameColour).append({verticalLine, blank});
  row.append(ansiTextColour).append(text).append(longestHeaderText - text.size(), blank);
  row.append(ansiClosingFrameColour).push_back(verticalLine);
  row.append(ansiHalfBlockColour).push_back(leftHalfBlock);
  return row.append(lineEnd);
}

std::string asciiEdgeRow(char leftCorner, char rightCorner, std::string_view rowEnd) {
  std::string row(1, leftCorner);
  row.append(asciiEdgeLength, doubleHorizontal).push_back(rightCorner);
  return row.append(rowEnd);
}

std::string asciiTextRow(std::string_view text) {
  // The braces make a string of these two characters; parentheses would take the first as a repeat
  // count.
  std::string row{verticalLine, blank};
  row.append(text).append(asciiTextRoom - text.size(), blank).push_back(verticalLine);
  return row.append(lineEnd);
}

std::string avatarEdgeRow(char leftCorner, char rightCorner, std::string_view rowEnd) {
  std::string row = avatarAttribute(avatarHalfBlockAttribute) + rightHalfBlock;
  row.append(avatarAttribute(avatarFrameAttribute)).push_back(leftCorner);
  row.append(avatarRepeat(doubleHorizontal, avatarEdgeCount)).push_back(rightCorner);
  row.append(avatarAttribute(avatarHalfBlockAttribute)).push_back(leftHalfBlock);
  return row.append(rowEnd);
}

// The filler is a repeat command even when it repeats nothing.
std::string avatarTextRow(std::string_view text) {
  std::string row = avatarAttribute(avatarHalfBlockAttribute) + rightHalfBlock;
  row.append(avatarAttribute(avatarFrameAttribute)).append({verticalLine, blank});
  row.append(avatarAttribute(avatarTextAttribute)).append(text);
  // A title of 26 bytes leaves a count of 48. The command takes five bytes whatever the count, so
  // the row's size varies with the text alone.
  row.append(avatarRepeat(blank, static_cast<char>(longestHeaderText - text.size())));
  row.append(avatarAttribute(avatarFrameAttribute)).push_back(verticalLine);
  row.append(avatarAttribute(avatarHalfBlockAttribute)).push_back(leftHalfBlock);
  return row.append(lineEnd);
}

}  // namespace

// 6 bytes to clear the screen and end the line, 109 for the top edge, 126 for each text row and
// 111 for the bottom edge make the 478.
std::string ansiBulletinHeader(std::string_view title, std::string_view credit) {
  return std::string(ansiClearScreen) + std::string(lineEnd) +
         ansiEdgeRow(topLeftCorner, topRightCorner, lineEnd) + ansiTextRow(title) + ansiTextRow(credit) +
         ansiEdgeRow(bottomLeftCorner, bottomRightCorner, boxFooterEnd);
}

std::string asciiBulletinHeader(std::string_view title, std::string_view credit) {
  return asciiEdgeRow(topLeftCorner, topRightCorner, lineEnd) + asciiTextRow(title) + asciiTextRow(credit) +
         asciiEdgeRow(bottomLeftCorner, bottomRightCorner, boxFooterEnd);
}

std::string avatarBulletinHeader(std::string_view title, std::string_view credit) {
  return avatarClearScreen + std::string(lineEnd) + avatarEdgeRow(topLeftCorner, topRightCorner, lineEnd) +
         avatarTextRow(title) + avatarTextRow(credit) +
         avatarEdgeRow(bottomLeftCorner, bottomRightCorner, boxFooterEnd);
}

// Stops the build if either text outgrows a header row, which the row builders rely on and do not
// test themselves.
static_assert(productTitle.size() <= longestHeaderText && creditLine.size() <= longestHeaderText);

std::string_view ansiColourEscape(ColourNumber colour) { return ansiColourTable[colour & 0x0F]; }

// The text is cut to 255 before it is measured, so the blanks are counted from the length that is
// placed. The subtraction is signed: a text wider than the line gives a negative count, and
// padLeft then adds no blanks.
ShortString<255> centreText(std::string_view text, std::int16_t width) {
  const ShortString<255> cut = text;
  return padLeft(cut.view(), (width - static_cast<int>(cut.length())) / 2);
}

ShortString<255> rightAlignText(std::string_view text, std::int16_t width) {
  const ShortString<255> cut = text;
  return padLeft(cut.view(), width - static_cast<int>(cut.length()));
}

BulletinLine quoteLineBytes(const ConfigRecord& config, std::string_view line) {
  // The pieces follow BulletinLine's order: ANSI, Avatar, ASCII. BulletinFiles has ASCII second,
  // and as every member is a string, a swap would still compile.
  return {joined({" ", ansiColourEscape(config.quoteColour), line, lineEnd}),
          joined({" ", avatarColour(config.quoteColour), line, lineEnd}), joined({line, lineEnd})};
}

BulletinLine separatorLineBytes(const ConfigRecord& config) {
  const std::string rule(separatorLength, singleHorizontal);
  return {joined({ansiColourEscape(config.separatorColour), rule, lineEnd}),
          joined({avatarColour(config.separatorColour), avatarSeparator, lineEnd}), joined({rule, lineEnd})};
}

std::optional<BulletinLine> promptLineBytes(const ConfigRecord& config) {
  ShortString<45> prompt = config.promptText.view();
  // The added character counts in the placement: a prompt of 20 characters becomes 21, so centring
  // puts (80 - 21) / 2 = 29 blanks before it and right alignment 59. A prompt that already fills
  // the 45 characters has no room for it, and no pause code is written.
  prompt.append(static_cast<bool>(config.pausePrompt) ? pauseCode : ' ');  // cut at 45 characters
  ShortString<255> placed;
  switch (config.promptPlacement) {
    case placeLeft: placed = prompt.view(); break;
    case placeCentred: placed = centreText(prompt.view(), promptLineWidth); break;
    case placeRight: placed = rightAlignText(prompt.view(), promptLineWidth); break;
    default: return std::nullopt;
  }
  return BulletinLine{joined({ansiColourEscape(config.promptColour), placed.view(), lineEnd}),
                      joined({avatarColour(config.promptColour), placed.view(), lineEnd}),
                      joined({placed.view(), lineEnd})};
}

BulletinFiles composeBulletins(const ConfigRecord& config, const std::vector<std::string>& quoteLines) {
  // The order here is ANSI, ASCII, Avatar, unlike that of BulletinLine.
  BulletinFiles files{ansiBulletinHeader(productTitle, creditLine),
                      asciiBulletinHeader(productTitle, creditLine),
                      avatarBulletinHeader(productTitle, creditLine)};
  // Appends by member name, so the differing orders of the two structs do not matter here.
  const auto add = [&files](const BulletinLine& line) {
    files.ansi += line.ansi;
    files.ascii += line.ascii;
    files.avatar += line.avatar;
  };
  for (const std::string& line : quoteLines) add(quoteLineBytes(config, line));
  // Written even when there are no quote lines; it then follows the header directly.
  add(separatorLineBytes(config));
  // With an unknown placement the bulletins end at the separator line.
  if (const auto prompt = promptLineBytes(config)) add(*prompt);
  return files;
}

}  // namespace pithy

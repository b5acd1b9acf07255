// SPDX-License-Identifier: MIT
// writeBulletinHeaders: prepares the three bulletins (each beside its target, or in memory for
// one written over in place, until commitRun) and writes the framed header into each, in its own
// code set.
//
// A header row is 79 screen columns. In the ANSI and Avatar bulletins it is a right half block,
// a frame of 77 columns and a left half block; in the ASCII bulletin the frame is all 79 columns.
// No screen coordinates are used here; counts below are bytes.
#include "generator/bulletin_headers.h"

#include "generator/generator_run.h"

namespace pithy {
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
constexpr std::string_view ansiClosingFrameColour = "\x1B[0;44;36m";
constexpr std::string_view ansiTextColour = "\x1B[1;37m";
constexpr std::size_t ansiEdgeLength = 75;

constexpr std::size_t asciiEdgeLength = 77;
constexpr std::size_t asciiTextRoom = 76;

// Avatar: clear screen, set attribute, repeat a one-byte pattern.
constexpr char avatarClearScreen = '\x0C';
constexpr std::string_view avatarSetAttribute = "\x16\x01";
constexpr std::string_view avatarRepeatOneByte = "\x16\x19\x01";
constexpr char avatarHalfBlockAttribute = '\x01';
constexpr char avatarFrameAttribute = '\x13';
constexpr char avatarTextAttribute = '\x1F';
constexpr char avatarEdgeCount = 75;

std::string avatarAttribute(char attribute) { return std::string(avatarSetAttribute) + attribute; }

std::string avatarRepeat(char pattern, char count) {
  return std::string(avatarRepeatOneByte) + pattern + count;
}

std::string ansiEdgeRow(char leftCorner, char rightCorner, std::string_view rowEnd) {
  std::string row;
  row.append(ansiHalfBlockColour).push_back(rightHalfBlock);
  row.append(ansiFrameColour).push_back(leftCorner);
  row.append(ansiEdgeLength, doubleHorizontal).push_back(rightCorner);
  row.append(ansiHalfBlockColour).push_back(leftHalfBlock);
  return row.append(rowEnd);
}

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
  row.append(avatarRepeat(blank, static_cast<char>(longestHeaderText - text.size())));
  row.append(avatarAttribute(avatarFrameAttribute)).push_back(verticalLine);
  row.append(avatarAttribute(avatarHalfBlockAttribute)).push_back(leftHalfBlock);
  return row.append(lineEnd);
}

}  // namespace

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

static_assert(productTitle.size() <= longestHeaderText && creditLine.size() <= longestHeaderText);

void writeBulletinHeaders(GeneratorRun& run) {
  run.console.writeLine("Opening and Creating Output File Headers.");
  // All three are created before anything is written into any of them.
  run.ansiBulletin = std::make_unique<ReplacementFile>(run.config.ansiPath.view());
  run.asciiBulletin = std::make_unique<ReplacementFile>(run.config.asciiPath.view());
  run.avatarBulletin = std::make_unique<ReplacementFile>(run.config.avatarPath.view());
  // Each header goes out whole before the next, so a full disk ends the run here.
  run.ansiBulletin->write(ansiBulletinHeader(productTitle, creditLine));
  run.ansiBulletin->flush();
  run.asciiBulletin->write(asciiBulletinHeader(productTitle, creditLine));
  run.asciiBulletin->flush();
  run.avatarBulletin->write(avatarBulletinHeader(productTitle, creditLine));
  run.avatarBulletin->flush();
}

}  // namespace pithy

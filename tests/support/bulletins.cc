// SPDX-License-Identifier: MIT
#include "tests/support/bulletins.h"

#include <gtest/gtest.h>

#include <map>

#include "fuzz/quote_model.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace pithy::testing {
namespace {

// Works out the bytes a finished bulletin must hold and checks a real one against them. The tail
// is built from the configuration and the plain model; the header is learned by running the
// program once on a one-quote board and cutting the computed tail off its output. A change to
// bulletinTail() therefore also moves where the learned headers end. Colour numbers swap bits 0
// and 2 on the way to ANSI: 12 gives hue 1 and the bright flag, ESC[1;31;40m.
std::string ansiEscape(std::uint8_t colour) {
  const int hue = ((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2);
  std::string escape = "\x1b[0;30;40m";
  escape[2] = colour >= 8 ? '1' : '0';
  escape[5] = static_cast<char>('0' + hue);
  return escape;
}

std::string colourCode(BulletinKind kind, std::uint8_t colour) {
  switch (kind) {
    case BulletinKind::ansi: return ansiEscape(colour);
    case BulletinKind::avatar: return std::string("\x16\x01") + static_cast<char>(colour);
    case BulletinKind::ascii: return "";
  }
  return "";
}

const char* bulletinName(BulletinKind kind) {
  switch (kind) {
    case BulletinKind::ansi: return "PITHY.ANS";
    case BulletinKind::ascii: return "PITHY.ASC";
    case BulletinKind::avatar: return "PITHY.AVT";
  }
  return "";
}

// The header of each bulletin, from one run on a board whose quote is known.
std::string headerOf(const std::string& program, BulletinKind kind) {
  // Filled by the first call and kept for the whole test process: later calls get these headers
  // whatever `program` they name.
  static std::map<BulletinKind, std::string> headers;
  if (headers.empty()) {
    TempDir dir;
    ConfigRecord config;
    config.ansiPath = "PITHY.ANS";
    config.asciiPath = "PITHY.ASC";
    config.avatarPath = "PITHY.AVT";
    config.quoteDir = ".\\";
    config.promptText = "P";
    config.quoteColour = 1;
    config.quoteCount = 3;
    const ConfigBytes bytes = encodeConfigRecord(config);
    dir.write("PITHY.CFG", std::string(bytes.begin(), bytes.end()));
    dir.write("PITHY.BBS", "*\r\nQ\r\n*\r\n");
    runProgram(program, dir.path());
    for (BulletinKind k : bulletinKinds) {
      const std::string content = dir.read(bulletinName(k));
      const std::string tail = bulletinTail(k, config, {"Q"});
      // Output shorter than the tail stores no header; the lookup below then yields an empty
      // string, which expectCompleteBulletin() rejects.
      if (content.size() >= tail.size()) headers[k] = content.substr(0, content.size() - tail.size());
    }
  }
  return headers[kind];
}

}  // namespace

std::string bulletinTail(BulletinKind kind, const ConfigRecord& config,
                         const std::vector<std::string>& quoteLines) {
  std::string quoteStart;
  if (kind != BulletinKind::ascii) quoteStart = ' ' + colourCode(kind, config.quoteColour);
  std::string tail;
  for (const std::string& line : quoteLines) tail += quoteStart + line + "\r\n";
  tail += colourCode(kind, config.separatorColour);
  // Avatar repeats 0xC4 by a run code whose last byte, 0x4F, is the count 79; the other kinds hold
  // all 79 bytes.
  tail += kind == BulletinKind::avatar ? std::string("\x16\x19\x01\xC4\x4F") : std::string(79, '\xC4');
  tail += "\r\n";
  std::string placed;
  if (model::modelPrompt(config.promptText.view(), static_cast<bool>(config.pausePrompt),
                         config.promptPlacement, placed)) {
    tail += colourCode(kind, config.promptColour) + placed + "\r\n";
  }
  return tail;
}

SequentialOutcome sequentialOutcome(const std::string& quoteFile, std::int16_t indexValue,
                                    std::uint16_t quoteCount) {
  const auto lines = model::modelLines(quoteFile);
  const model::ModelSelection selection = model::modelSelect(lines, static_cast<std::uint16_t>(indexValue));
  SequentialOutcome outcome;
  outcome.quoteLines = model::modelBody(quoteFile, lines, selection.firstBodyLine);
  std::int16_t next = selection.fellBack ? 1 : indexValue;
  next = static_cast<std::int16_t>(static_cast<std::uint16_t>(next) + 1);
  // Index 3 with a count of 4 becomes 4 and so wraps to 1. Index 32767 goes on to -32768, which
  // the sign test keeps from matching a count of 32768.
  if (next >= 0 && static_cast<std::uint16_t>(next) == quoteCount) next = 1;
  outcome.nextIndex = next;
  return outcome;
}

void expectCompleteBulletin(const std::string& program, BulletinKind kind, const std::filesystem::path& path,
                            const ConfigRecord& config,
                            const std::optional<std::vector<std::string>>& quoteLines) {
  const std::string content = readFile(path);
  const std::string header = headerOf(program, kind);
  ASSERT_FALSE(header.empty());
  ASSERT_GE(content.size(), header.size()) << path;
  EXPECT_EQ(content.substr(0, header.size()), header) << path << ": the header";
  const bool colourKnown = config.quoteColour < 16 && config.separatorColour < 16 && config.promptColour < 16;
  // The ANSI escape is known only for colours below 16, so beyond them the check ends with the
  // header.
  if (kind == BulletinKind::ansi && !colourKnown) return;
  const std::string tail = bulletinTail(kind, config, quoteLines.value_or(std::vector<std::string>{}));
  if (quoteLines) {
    EXPECT_EQ(content.substr(header.size()), tail) << path;
  } else {
    // Without known quote lines the tail is just separator and prompt, matched at the end; this
    // size check keeps it from overlapping the header.
    ASSERT_GE(content.size(), header.size() + tail.size()) << path;
    EXPECT_EQ(content.substr(content.size() - tail.size()), tail) << path << ": the separator and prompt";
  }
}

ConfigRecord readConfig(const std::filesystem::path& path) {
  std::string bytes = readFile(path);
  // Decoding takes exactly configRecordSize bytes: a short file is padded with zeros, a longer one
  // cut.
  bytes.resize(configRecordSize, '\0');
  return decodeConfigRecord(std::span<const std::uint8_t, configRecordSize>(
      reinterpret_cast<const std::uint8_t*>(bytes.data()), configRecordSize));
}

std::string indexBytes(std::int16_t value) {
  // Unsigned first, so that the shift brings down no sign bits. The low byte leads: 2 gives 02 00.
  const auto bits = static_cast<std::uint16_t>(value);
  return std::string{static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
}

}  // namespace pithy::testing

// SPDX-License-Identifier: MIT
// Fuzz target: one whole run of PITHY on a test console in a scratch folder, with an arbitrary
// configuration record, PITHY.IDX and quote file. The bulletin paths and the quote folder are
// fixed to names in the scratch folder; every other field comes from the input.
//
// What must hold after every run: it ends with exit code 0 or a run-time error number; no file
// other than the board's own is left in the folder; a failed run leaves no bulletin and
// PITHY.IDX as it was; a finished run leaves the three bulletins complete, holding the quote that
// the plain model of the quote file picks (in random mode for the number the search line shows),
// and in sequential mode the next number in PITHY.IDX.
//
// Input: byte 0 bits 0-2 give PITHY.IDX (0 none; 1, 2, 3 a file of 0, 1 or 3 bytes; else 2
// bytes), bits 3-5 of 001 repeat the quote file past 70 000 bytes, bit 6 leaves the quote file out;
// bytes 1-2 the PITHY.IDX value; bytes 3-221 the configuration record; the rest the quote file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "common/config_record.h"
#include "common/host_console.h"
#include "common/test_console.h"
#include "fuzz/fuzzed_file.h"
#include "fuzz/quote_model.h"
#include "fuzz/scratch_folder.h"
#include "generator/generator_run.h"

using pithy::fuzzing::longFileBytes;
using pithy::fuzzing::require;
namespace model = pithy::model;

namespace {

constexpr std::size_t headerBytes = 3;
const std::set<std::string> boardFiles = {"PITHY.CFG", "PITHY.BBS", "PITHY.IDX",
                                          "PITHY.ANS", "PITHY.ASC", "PITHY.AVT"};

struct Board {
  std::string config;
  std::string index;
  bool hasIndex = false;
  std::string quotes;
  bool hasQuotes = true;
};

Board boardFrom(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  if (input.size() < headerBytes + pithy::configRecordSize)
    input.resize(headerBytes + pithy::configRecordSize, '\0');
  Board b;
  const unsigned indexForm = input[0] & 7;
  const std::string index = input.substr(1, 2);
  b.hasIndex = indexForm != 0;
  b.index = indexForm == 1   ? ""
            : indexForm == 2 ? index.substr(0, 1)
            : indexForm == 3 ? index + "\x5A"
                             : index;
  pithy::ConfigBytes raw{};
  std::copy_n(input.begin() + headerBytes, raw.size(), raw.begin());
  pithy::ConfigRecord config = pithy::decodeConfigRecord(raw);
  config.ansiPath = "PITHY.ANS";
  config.asciiPath = "PITHY.ASC";
  config.avatarPath = "PITHY.AVT";
  config.quoteDir = ".\\";
  const pithy::ConfigBytes bytes = pithy::encodeConfigRecord(config);
  b.config.assign(bytes.begin(), bytes.end());
  b.quotes = input.substr(headerBytes + pithy::configRecordSize);
  if ((input[0] & 0x38) == 0x08 && !b.quotes.empty()) {
    const std::string once = b.quotes;
    while (b.quotes.size() < longFileBytes) b.quotes += once;
  }
  b.hasQuotes = (input[0] & 0x40) == 0;
  return b;
}

std::string ansiEscape(std::uint8_t colour) {
  const int hue = ((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2);
  std::string escape = "\x1b[0;30;40m";
  escape[2] = colour >= 8 ? '1' : '0';
  escape[5] = static_cast<char>('0' + hue);
  return escape;
}

struct Tails {
  std::string ansi, ascii, avatar;
};

// The bytes after the header of each bulletin.
Tails expectedTails(const pithy::ConfigRecord& c, const std::vector<std::string>* body) {
  Tails t;
  const char q = static_cast<char>(c.quoteColour), s = static_cast<char>(c.separatorColour),
             p = static_cast<char>(c.promptColour);
  if (body != nullptr) {
    for (const std::string& line : *body) {
      t.ansi += " " + ansiEscape(c.quoteColour) + line + "\r\n";
      t.avatar += std::string(" \x16\x01") + q + line + "\r\n";
      t.ascii += line + "\r\n";
    }
  }
  const std::string rule(79, '\xC4');
  t.ansi += ansiEscape(c.separatorColour) + rule + "\r\n";
  t.avatar += std::string("\x16\x01") + s + "\x16\x19\x01\xC4\x4F\r\n";
  t.ascii += rule + "\r\n";
  std::string placed;
  if (model::modelPrompt(c.promptText.view(), static_cast<bool>(c.pausePrompt), c.promptPlacement, placed)) {
    t.ansi += ansiEscape(c.promptColour) + placed + "\r\n";
    t.avatar += std::string("\x16\x01") + p + placed + "\r\n";
    t.ascii += placed + "\r\n";
  }
  return t;
}

// The header of a bulletin is the same on every run; the first finished run shows what it is.
void checkBulletin(const std::string& content, const std::string& tail, bool tailKnownWhole,
                   std::string& header) {
  require(
      content.size() >= tail.size() && content.compare(content.size() - tail.size(), tail.size(), tail) == 0,
      "a bulletin does not end with the expected quote, separator and prompt");
  if (!tailKnownWhole) return;
  const std::string start = content.substr(0, content.size() - tail.size());
  if (header.empty()) header = start;
  require(start == header, "a bulletin holds other bytes before its quote");
}

std::string indexBytes(std::int16_t value) {
  const auto bits = static_cast<std::uint16_t>(value);
  return std::string{static_cast<char>(bits & 0xFF), static_cast<char>(bits >> 8)};
}

// The next PITHY.IDX of a sequential run that read `value`, or nothing when the model leaves the
// choice to the implementation (a negative value).
bool expectedIndex(std::int16_t value, bool fellBack, std::uint16_t quoteCount, std::string& out) {
  if (value < 0) return false;
  std::int16_t next = fellBack ? 1 : value;
  next = static_cast<std::int16_t>(static_cast<std::uint16_t>(next) + 1);
  if (next >= 0 && static_cast<std::uint16_t>(next) == quoteCount) next = 1;
  out = indexBytes(next);
  return true;
}

constexpr std::string_view searchLineStart = "Searching Quote file for Quote #";

// The quote number of the search line, 0 when there is none.
std::uint16_t searchedNumber(const std::vector<std::string>& transcript) {
  for (const std::string& line : transcript) {
    if (!line.starts_with(searchLineStart)) continue;
    unsigned number = 0;
    for (std::size_t i = searchLineStart.size(); i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
      number = number * 10 + static_cast<unsigned>(line[i] - '0');
    return static_cast<std::uint16_t>(number);
  }
  return 0;
}

bool hasLine(const std::vector<std::string>& transcript, std::string_view wanted) {
  return std::find(transcript.begin(), transcript.end(), wanted) != transcript.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static pithy::fuzzing::ScratchFolder folder;
  static std::string ansiHeader, asciiHeader, avatarHeader;
  folder.empty();
  const Board b = boardFrom(data, size);
  folder.write("PITHY.CFG", b.config);
  if (b.hasIndex) folder.write("PITHY.IDX", b.index);
  if (b.hasQuotes) folder.write("PITHY.BBS", b.quotes);

  pithy::TestConsole t;
  const pithy::fuzzing::Inside inside(folder);
  const int code = pithy::runGuarded(t.console(), "PITHY", [&] { pithy::runPithy(t.console()); });

  require(code == 0 || code == 2 || code == 3 || code == 5 || code == 100 || code == 101,
          "PITHY ended with an exit code that is no run-time error");
  for (const std::string& name : folder.names())
    require(boardFiles.count(name) == 1, "a temporary file was left");
  require(folder.read("PITHY.CFG") == b.config, "PITHY changed PITHY.CFG");
  require(folder.read("PITHY.BBS") == (b.hasQuotes ? b.quotes : ""), "PITHY changed PITHY.BBS");

  pithy::ConfigBytes raw{};
  std::copy(b.config.begin(), b.config.end(), raw.begin());
  const pithy::ConfigRecord config = pithy::decodeConfigRecord(raw);
  const bool sequential = !static_cast<bool>(config.randomPick);
  const bool finished = code == 0 && b.hasQuotes;

  if (!finished) {
    require(!folder.exists("PITHY.ANS") && !folder.exists("PITHY.ASC") && !folder.exists("PITHY.AVT"),
            "a run that did not finish left a bulletin");
  }
  if (!sequential) {
    require(folder.exists("PITHY.IDX") == b.hasIndex && (!b.hasIndex || folder.read("PITHY.IDX") == b.index),
            "random mode touched PITHY.IDX");
  } else if (!finished) {
    const std::string index = folder.read("PITHY.IDX");
    require(b.hasIndex ? index == b.index : (index.empty() || index == indexBytes(1)),
            "a run that did not finish changed PITHY.IDX");
  }
  if (!finished) return 0;

  const auto lines = model::modelLines(b.quotes);
  std::vector<std::string> body;
  bool bodyKnown = false;
  if (!sequential) {
    // The number drawn stands in the search line; the model then knows the quote.
    const std::uint16_t drawn = searchedNumber(t.transcriptLines());
    require(drawn >= 1 && (drawn == 1 || drawn < config.quoteCount),
            "random mode drew a number out of range");
    const model::ModelSelection selection = model::modelSelect(lines, drawn);
    require(hasLine(t.transcriptLines(), "Defaulting to Quote #1.") == selection.fellBack,
            "random mode fell back where the model does not, or the other way round");
    body = model::modelBody(b.quotes, lines, selection.firstBodyLine);
    bodyKnown = true;
  } else {
    const std::int16_t value = b.hasIndex
                                   ? static_cast<std::int16_t>(static_cast<std::uint8_t>(b.index[0]) |
                                                               (static_cast<std::uint8_t>(b.index[1]) << 8))
                                   : 1;
    std::string next;
    const model::ModelSelection selection =
        model::modelSelect(lines, static_cast<std::uint16_t>(value < 0 ? 1 : value));
    if (expectedIndex(value, selection.fellBack, config.quoteCount, next)) {
      require(folder.read("PITHY.IDX") == next, "PITHY.IDX does not hold the next number");
      body = model::modelBody(b.quotes, lines, selection.firstBodyLine);
      bodyKnown = true;
    }
  }
  const Tails tails = expectedTails(config, bodyKnown ? &body : nullptr);
  const bool ansiKnown = config.quoteColour < 16 && config.separatorColour < 16 && config.promptColour < 16;
  if (ansiKnown) checkBulletin(folder.read("PITHY.ANS"), tails.ansi, bodyKnown, ansiHeader);
  checkBulletin(folder.read("PITHY.ASC"), tails.ascii, bodyKnown, asciiHeader);
  checkBulletin(folder.read("PITHY.AVT"), tails.avatar, bodyKnown, avatarHeader);
  return 0;
}

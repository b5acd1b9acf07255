// SPDX-License-Identifier: MIT
// Fuzz target: the quote file reader against the plain model of its rules. Every line and every
// end-of-text answer of readQuoteLine, the quote count, the bulk skip to a separator line, the
// reopen and the survey of the line ends must agree with reading the file byte by byte.
//
// Input: byte 0 with its low four bits 0001 asks for the rest to be repeated past 70 000 bytes, so that lines
// cross the reader's buffer refills at every alignment; bytes 1-2 are the number of separator lines to skip
// (low byte first); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/quote_file.h"
#include "fuzz/fuzzed_file.h"
#include "fuzz/quote_model.h"
#include "fuzz/scratch_folder.h"

using pithy::fuzzing::fileFrom;
using pithy::fuzzing::require;

namespace {

void checkLineByLine(const std::vector<pithy::model::ModelLine>& lines) {
  pithy::QuoteFile file("PITHY.BBS");
  for (const auto& expected : lines) {
    require(pithy::readQuoteLine(file).view() == expected.text, "readQuoteLine gave another line");
    require(file.endOfText() == expected.endOfText, "endOfText disagrees after a line");
  }
  require(pithy::readQuoteLine(file).empty(), "a line after the end of the text");
  file.reopen();
  require(pithy::readQuoteLine(file).view() == lines[0].text, "reopen did not go back to the first line");
}

void checkCount(const std::vector<pithy::model::ModelLine>& lines) {
  std::uint16_t separators = 0;
  for (const auto& line : lines)
    separators = static_cast<std::uint16_t>(separators + pithy::model::modelIsSeparator(line.text));
  require(pithy::countQuotes(std::string_view("PITHY.BBS")) == separators, "countQuotes disagrees");
}

void checkSkip(const std::vector<pithy::model::ModelLine>& lines, std::uint64_t wanted) {
  std::uint64_t separators = 0;
  std::size_t next = 0;
  bool lastWasSeparator = false;
  while (next < lines.size() && separators < wanted) {
    lastWasSeparator = pithy::model::modelIsSeparator(lines[next].text);
    separators += lastWasSeparator;
    ++next;
    if (lines[next - 1].endOfText) break;
  }
  pithy::QuoteFile file("PITHY.BBS");
  const pithy::SeparatorSkip skip = pithy::skipSeparatorLines(file, wanted);
  require(skip.separatorsRead == separators, "the skip counted another number of separator lines");
  require(skip.found == (separators == wanted), "the skip reports found wrongly");
  require(skip.lastLineWasSeparator == lastWasSeparator, "the skip reports the last line wrongly");
  const bool endOfText = lines[next - 1].endOfText;
  require(file.endOfText() == endOfText, "endOfText disagrees after the skip");
  const std::string after = endOfText ? std::string() : lines[next].text;
  require(pithy::readQuoteLine(file).view() == after, "the skip left the file at another line");
}

// The line ends of the text by kind, byte by byte, against the survey.
void checkSurvey(const std::string& file) {
  const std::string_view text = pithy::model::modelText(file);
  pithy::QuoteFileLayout expected;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == pithy::model::lineFeed) {
      ++expected.lfLineEnds;
    } else if (text[i] == pithy::model::carriageReturn) {
      const bool pair = i + 1 < text.size() && text[i + 1] == pithy::model::lineFeed;
      ++(pair ? expected.crLfLineEnds : expected.crLineEnds);
      i += pair ? 1 : 0;
    }
  }
  pithy::QuoteFile reader("PITHY.BBS");
  const pithy::QuoteFileLayout layout = pithy::surveyQuoteFile(reader);
  require(layout.crLfLineEnds == expected.crLfLineEnds && layout.crLineEnds == expected.crLineEnds &&
              layout.lfLineEnds == expected.lfLineEnds,
          "the survey counted other line ends");
  require(layout.byteOrderMark == file.starts_with(pithy::model::byteOrderMark),
          "the survey missed the mark");
  require(layout.endedAtCtrlZ == (file.find(pithy::model::ctrlZ) != std::string::npos),
          "the survey missed the Ctrl-Z");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static pithy::fuzzing::ScratchFolder folder;
  if (size < 3) return 0;
  const bool repeated = (data[0] & 0x0F) == 1;
  const std::uint64_t wanted = 1 + (data[1] | (data[2] << 8));
  const std::string file = fileFrom(data + 3, size - 3, repeated);
  folder.write("PITHY.BBS", file);
  const pithy::fuzzing::Inside inside(folder);
  const auto lines = pithy::model::modelLines(file);
  checkLineByLine(lines);
  checkCount(lines);
  checkSkip(lines, wanted);
  checkSurvey(file);
  return 0;
}

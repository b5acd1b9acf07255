// SPDX-License-Identifier: MIT
// A plain model of the quote file rules and of the generator's choice of a quote, byte by byte
// and with no buffering or fast paths, for the fuzz targets to hold the real reader against.
//
// Positions are byte offsets from 0 in the file; quote numbers count from 1.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pithy::model {

constexpr char carriageReturn = 13;
constexpr char lineFeed = 10;
constexpr char ctrlZ = 26;
constexpr std::size_t lineCapacity = 80;
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

struct ModelLine {
  std::string text;  // at most 80 characters
  bool endOfText;    // end of text right after this line
};

// The text that the readers see: the file after a UTF-8 byte-order mark at its very start, up
// to the first Ctrl-Z.
inline std::string_view modelText(std::string_view file) {
  if (file.starts_with(byteOrderMark)) file.remove_prefix(byteOrderMark.size());
  return file.substr(0, file.find(ctrlZ));
}

// The lines that readQuoteLine gives from the start, each with the end test after it; at least
// one line, as the first read of an empty file gives an empty line. A line ends at a carriage
// return with the line feed right after it, a carriage return alone, or a line feed alone.
inline std::vector<ModelLine> modelLines(std::string_view file) {
  const std::string_view text = modelText(file);
  std::vector<ModelLine> lines;
  std::size_t pos = 0;
  do {
    const std::size_t start = pos;
    while (pos < text.size() && text[pos] != carriageReturn && text[pos] != lineFeed) ++pos;
    ModelLine line{std::string(text.substr(start, std::min(pos - start, lineCapacity))), false};
    if (pos < text.size()) {
      const char lineEnd = text[pos++];
      if (lineEnd == carriageReturn && pos < text.size() && text[pos] == lineFeed) ++pos;
    }
    line.endOfText = pos >= text.size();
    lines.push_back(std::move(line));
  } while (pos < text.size());
  return lines;
}

inline bool modelIsSeparator(const std::string& line) { return !line.empty() && line[0] == '*'; }

// Where the quote body starts (an index into the lines) after the search for `quoteNumber`, and
// whether the end-of-file fallback ran.
struct ModelSelection {
  std::size_t firstBodyLine = 0;
  bool fellBack = false;
};

// The fallback starts again at the first line of the file, after it when it is a separator line,
// so that the bulletins get quote 1.
inline ModelSelection modelSelect(const std::vector<ModelLine>& lines, std::uint16_t quoteNumber) {
  std::uint16_t separatorsRead = 0;
  std::size_t next = 0;
  bool endOfText = false;
  do {
    const ModelLine& line = lines[next++];
    endOfText = line.endOfText;
    if (modelIsSeparator(line.text)) ++separatorsRead;
  } while (!endOfText && separatorsRead != quoteNumber);
  if (endOfText) return ModelSelection{modelIsSeparator(lines[0].text) ? 1u : 0u, true};
  return ModelSelection{next, false};
}

// The quote lines that writeBulletinBody copies from line `first` on.
inline std::vector<std::string> modelBody(std::string_view file, const std::vector<ModelLine>& lines,
                                          std::size_t first) {
  std::vector<std::string> body;
  // At the start of the file the text has ended only when it is empty.
  bool endOfText = first == 0 ? modelText(file).empty() : lines[first - 1].endOfText;
  for (std::size_t i = first; !endOfText && i < lines.size(); ++i) {
    if (modelIsSeparator(lines[i].text)) break;
    body.push_back(lines[i].text);
    endOfText = lines[i].endOfText;
  }
  return body;
}

// The placed prompt text, or nothing for a placement above 2.
inline bool modelPrompt(std::string_view promptText, bool pausePrompt, std::uint8_t placement,
                        std::string& out) {
  std::string p(promptText);
  p.push_back(pausePrompt ? '\x01' : ' ');
  if (p.size() > 45) p.resize(45);
  const int length = static_cast<int>(p.size());
  int blanks = 0;
  if (placement == 1) blanks = (80 - length) / 2;
  else if (placement == 2) blanks = 80 - length;
  else if (placement != 0) return false;
  out = std::string(static_cast<std::size_t>(blanks < 1 ? 0 : blanks), ' ') + p;
  return true;
}

}  // namespace pithy::model

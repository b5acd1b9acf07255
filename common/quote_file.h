// PITHY.BBS, the sysop's quote file, read by the same rules wherever it is read.
//
// A line is the run of characters up to a carriage return; a line feed right after it belongs to
// the line end. The text ends at the physical end of the file or at the first Ctrl-Z. Every line
// is read into 80 characters and the rest of it is skipped. A separator line starts with "*";
// quote n is the lines after the n-th separator line, up to the next one.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "common/host_files.h"
#include "common/short_string.h"

namespace pithy {

using QuoteLine = ShortString<80>;

class QuoteFile {
 public:
  // Opens the file for reading; a failure is a RuntimeError.
  explicit QuoteFile(std::string_view dosName);
  ~QuoteFile();
  QuoteFile(const QuoteFile&) = delete;
  QuoteFile& operator=(const QuoteFile&) = delete;

  // True when no character remains before the physical end or a Ctrl-Z.
  bool endOfText();
  // Back to the first line.
  void reopen();
  void close();

 private:
  friend QuoteLine readQuoteLine(QuoteFile& file);
  struct Reader;
  std::unique_ptr<Reader> reader_;
};

// The next line; an empty line when none is left (not an error).
QuoteLine readQuoteLine(QuoteFile& file);
bool isSeparatorLine(const QuoteLine& line);

}  // namespace pithy

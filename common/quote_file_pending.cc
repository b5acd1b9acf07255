// The quote reader, until it is written: opening is all it does.
#include "common/quote_file.h"

namespace pithy {

struct QuoteFile::Reader {};
QuoteFile::QuoteFile(std::string_view) {}
QuoteFile::~QuoteFile() = default;

}  // namespace pithy

// SPDX-License-Identifier: MIT
#include "common/document_output.h"

#include "common/cp437.h"
#include "common/host_files.h"

namespace pithy {

DocumentOutput::DocumentOutput(std::string_view dosName) : name_(dosName), lineEnd_(hostTextLineEnd()) {
  if (name_.empty()) {
    prepareStandardOutputForDocument();
    return;
  }
  try {
    file_ = std::make_unique<ReplacementFile>(dosName);
  } catch (const RuntimeError& error) {
    // file_ is still null here, so failed knows a file from standard output by name_; its throw
    // ends the construction.
    failed(error.what(), false);
  }
}

// Defined here because the header only declares ReplacementFile, and unique_ptr needs the complete
// type to delete it.
DocumentOutput::~DocumentOutput() = default;

void DocumentOutput::write(std::string_view text) {
  std::string_view bytes = text;
  // Each "\n" is replaced whatever precedes it: with CR LF line ends "a\n" goes out as 61 0D 0A,
  // and "\r\n" as 0D 0D 0A.
  if (lineEnd_ != "\n") {
    converted_.clear();
    for (const char c : text) {
      if (c == '\n') converted_ += lineEnd_;
      else converted_.push_back(c);
    }
    bytes = converted_;
  }
  if (file_) {
    try {
      file_->write(bytes);
    } catch (const RuntimeError& error) {
      failed(error.what(), false);
    }
    return;
  }
  const StandardOutputWrite result = writeDocumentToStandardOutput(bytes);
  if (!result.done) failed(result.reason, result.readerGone);
}

void DocumentOutput::finish() {
  // Standard output has nothing to commit: write has already sent its bytes.
  if (!file_) return;
  try {
    file_->commit();
  } catch (const RuntimeError& error) {
    failed(error.what(), false);
  }
}

// The file's own report names it already; standard output is named here.
void DocumentOutput::failed(const std::string& why, bool readerGone) const {
  if (file_ || !name_.empty()) throw OutputFailed(why, false);
  // With standard error not interactive, a reader that has gone is reported as an ordinary
  // failure.
  throw OutputFailed("standard output cannot be written: " + why, readerGone && standardErrorIsInteractive());
}

}  // namespace pithy

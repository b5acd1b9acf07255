// SPDX-License-Identifier: MIT
// A caller's page as text for standard output: plain UTF-8, UTF-8 with 16-colour SGR, or one
// self-contained HTML page. Each holds the page's rows up to the last one in use; lines end in
// "\n" (the host's writer gives them the host's line end).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/caller_page.h"
#include "viewer/viewed_file.h"

namespace pithy {

// Where a form goes, piece by piece as it is made: standard output, or a string.
using TextSink = std::function<void(std::string_view)>;

// Each row as the glyphs of its characters, trailing blanks trimmed.
void writePageAsText(const CallerPage& page, const TextSink& sink);

// Each row as glyphs in the SGR of each cell's attribute: ESC [ 0 ; 30-37 or 90-97 (bright) ;
// 40-47 (; 5 for blink) m. A row ends in ESC [ 0 m after its last cell that shows something, so
// every line stands alone (less -R, a mail) and the whole ends in a reset.
void writePageAsAnsi(const CallerPage& page, const TextSink& sink);

// The headings of the HTML page.
struct HtmlHeadings {
  std::optional<std::string> title;  // UTF-8: the page's title and its one heading (--title)
  bool none = false;                 // no heading at all (--no-heading)
};

// One HTML5 page showing the files in turn, each under a heading of its own name (and its SAUCE
// title and author, when it has them) in a <pre> of 80 columns in the VGA palette, blink by CSS;
// every character escaped, nothing loaded from outside. The page's title is the heading's text
// for one file, the files' names for several; the headings may give way to one title of the
// sysop's, or to none. No heading or title holds a folder of the host.
void writeFilesAsHtml(std::span<const ViewedFile> files, const HtmlHeadings& headings, const TextSink& sink);

// The text and ANSI forms made as a page hands its rows on (CallerPage::handRowsTo), so that a
// long file goes out as it is read: then, after the file's last piece, the rows the page still
// holds. The same bytes as writePageAsText and writePageAsAnsi of the whole page.
enum class PageForm { text, ansi };

class PageTextWriter : public FinishedRows {
 public:
  PageTextWriter(PageForm form, const TextSink& sink);
  void rowFinished(std::span<const PageCell> row) override;
  void finish(const CallerPage& page);

 private:
  static constexpr std::size_t pieceBytes = std::size_t{64} * 1024;
  static std::size_t textCapacity();
  char* room(std::size_t bytes);
  void putLineEnds(int count);
  void flush();

  PageForm form_;
  const TextSink& sink_;
  std::unique_ptr<char[]> text_;  // made and not yet handed to the sink: its first used_ bytes
  std::size_t used_ = 0;
  int blankRowsHeld_ = 0;  // rows that showed nothing, not yet written
  int rowsWritten_ = 0;
};

// The same forms whole.
std::string pageAsText(const CallerPage& page);
std::string pageAsAnsi(const CallerPage& page);
std::string filesAsHtml(std::span<const ViewedFile> files, const HtmlHeadings& headings = {});

// The sixteen colours of the VGA palette, in PC attribute order, as #rrggbb.
extern const std::array<std::string_view, 16> vgaPalette;

}  // namespace pithy

// SPDX-License-Identifier: MIT
// checkQuoteFile: PITHY.BBS read twice. The quote reader, the very code PITHY and PITHYCFG read it
// with, gives the count; the checker's own scan gives what the reader passes over (line ends, the
// byte-order mark, the character set, long lines, control bytes, empty quotes). The two count the
// separator lines alike; should they ever differ, the check says so rather than name wrong quotes.
#include <cstdio>

#include "checker/board_check.h"
#include "common/host_files.h"
#include "common/quote_file.h"
#include "common/utf16_text.h"

namespace pithy {
namespace {

// The two control bytes that byteName spells by name; the rest go in caret form.
constexpr std::uint8_t escape = 0x1B;
constexpr std::uint8_t deleteCode = 0x7F;

// Every finding of these checks starts with this prefix, so a sentence built after it begins in
// lower case.
std::string quoteSubject() { return std::string(quoteFileBaseName) + ": "; }

// The line number is that of the file, counted through all quotes. Quote 0 stands for text ahead
// of the first separator line, which belongs to no quote and so gets words instead of a number.
std::string placeText(const LinePlace& place) {
  const std::string line = "line " + std::to_string(place.fileLine);
  if (place.quote == 0) return line + ", before the first separator line";
  return line + ", quote " + std::to_string(place.quote);
}

// Meant for control bytes only: adding 40 hex gives the right caret letter for 00 to 1F, so 07
// becomes "^G (07)", while DEL has to be caught before that line. The buffer holds two hex digits
// and the closing NUL, so a value above FF would be cut short.
std::string byteName(std::uint64_t byte) {
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(byte));
  if (byte == escape) return std::string("ESC (") + hex + ")";
  if (byte == deleteCode) return std::string("DEL (") + hex + ")";
  return std::string("^") + static_cast<char>(byte + 0x40) + " (" + hex + ")";
}

// checkForm gets here only when it found at most one kind of line end, as mixed kinds add a
// warning and end it earlier. The order of the tests therefore hides nothing, and the last return
// is left for a file where all three counts are zero.
std::string lineEndsText(const QuoteScan& scan) {
  if (scan.crLf > 0) return "CR LF line ends";
  if (scan.lfAlone > 0) return "line feeds alone as line ends (PITHY reads each as one)";
  if (scan.crAlone > 0) return "carriage returns alone as line ends";
  return "one line with no line end";
}

// Quote lines of UTF-8 that a PC cannot show, in any file: what the callers see, and that --fix,
// which would have to choose what stands in their place, leaves their bytes.
void checkUnshowable(Findings& findings, const QuoteScan& scan) {
  const std::uint64_t lines = scan.unshowableLines.count;
  const std::uint64_t characters = scan.unshowableCharacters;
  if (lines == 0) return;
  // The character is spelt out as UTF-8 again because the message needs its bytes twice: in hex,
  // and raw, to show what callers see in its place.
  std::string bytes;
  appendUtf8(scan.firstUnshowable, bytes);
  // Room enough for the longest code point, "U+10FFFF" and its NUL; %04X pads short ones to four
  // digits and lets longer ones grow.
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(scan.firstUnshowable));
  const std::string first =
      std::string(characters == 1 ? "" : "the first is ") + code + ", bytes " +
      hexText(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) +
      (lines == 1 ? "" : ", on line " + std::to_string(scan.firstUnshowableLine));
  // An error that does not set quoteFileNeedsRewrite: a rewrite would leave these bytes alone, so
  // they are no reason for one.
  findings.error(quoteSubject() + lineList(scan.unshowableLines.first, lines) +
                 (lines == 1 ? " is" : " are") + " UTF-8 with " +
                 plural(characters, "character", "characters") + " a PC cannot show (" + first +
                 "); callers see " + bytes + (characters == 1 ? " in its place" : " for that one") +
                 ", and --fix leaves the bytes of " + (lines == 1 ? "the line" : "those lines") +
                 " as they are, as only you can choose what a PC should show instead. Write " +
                 (characters == 1 ? "it" : "those characters") + " in a form a PC has, or remove " +
                 (characters == 1 ? "it" : "them") + ", in an editor.");
}

// The lines of UTF-8 beyond doubt in a file that is not UTF-8 as a whole, and those in doubt.
void checkConvertedLines(BoardCheck& check, const QuoteScan& scan) {
  Findings& findings = check.findings;
  const std::string subject = quoteSubject();
  // Lines in doubt are reported only beside lines that are surely UTF-8. Without any of those the
  // file passes as code page 437, and a doubtful line gets no warning.
  if (scan.utf8Lines.count == 0) return;
  const std::string lines = lineList(scan.utf8Lines.first, scan.utf8Lines.count) +
                            (scan.utf8Lines.count == 1 ? " is" : " are") + " UTF-8";
  const std::string characters =
      plural(scan.utf8LineCharacters, "character", "characters") + " outside ASCII";
  // No byte outside a UTF-8 sequence: the file is UTF-8 throughout, but not every line of it can
  // be converted beyond doubt.
  findings.error(
      subject +
      (scan.malformedBytes == 0 ? "UTF-8 text that --fix converts line by line, as not every line can be: " +
                                      lines + " beyond doubt, " + characters
                                : "PC characters (code page 437), but " + lines + ", " + characters +
                                      ", as an editor that saves UTF-8 adds them") +
      "; callers see two or three PC characters for each. Run PITHYCHK --fix to turn those lines into "
      "PC characters.");
  // This flag goes with the findings that tell the user to run --fix. A new finding that names
  // --fix as its remedy has to set it too.
  check.quoteFileNeedsRewrite = true;
  if (scan.linesInDoubt.count == 0) return;
  findings.warning(
      subject + lineList(scan.linesInDoubt.first, scan.linesInDoubt.count) +
      (scan.linesInDoubt.count == 1 ? " reads" : " read") +
      " as UTF-8 too, but may as well be code page 437 (box and block characters spell such bytes); "
      "--fix leaves " +
      (scan.linesInDoubt.count == 1 ? "it as it is. Check it" : "them as they are. Check them") +
      " in an editor.");
}

// The character set, by the rules of quote_encoding.h: UTF-8 as a whole, or UTF-8 lines in a file
// that is not, which --fix converts, lines that may be UTF-8 or code page 437, which it leaves,
// and lines of UTF-8 that a PC cannot show, which it leaves too.
void checkCharacters(BoardCheck& check, const QuoteScan& scan) {
  Findings& findings = check.findings;
  const std::string subject = quoteSubject();
  // A file that is UTF-8 as a whole gets one error with totals for the file. The return keeps the
  // line by line findings below from reporting the same characters a second time.
  if (scan.isUtf8()) {
    findings.error(subject + "UTF-8 text, " + plural(scan.utf8Characters, "character", "characters") +
                   " outside ASCII (the first on " + placeText(scan.firstUtf8) +
                   "); callers see two or three PC characters for each. Run PITHYCHK --fix to turn them into "
                   "PC characters (code page 437).");
    check.quoteFileNeedsRewrite = true;
    return;
  }
  checkConvertedLines(check, scan);
  checkUnshowable(findings, scan);
}

// A quote file in UTF-16: PITHY reads its bytes, so the checks of bytes say nothing useful; what
// counts is whether its text can be read, and what --fix makes of it.
void checkUtf16(BoardCheck& check, const QuoteScan& scan) {
  const Utf16Form form = scan.utf16;
  std::string what = std::string("UTF-16, as Notepad saves 'Unicode' (") +
                     (form.order == Utf16Order::littleEndian ? "little-endian" : "big-endian") +
                     (form.byteOrderMark ? ", with a byte-order mark)" : ", without a byte-order mark)");
  // The file is read again, this time decoded by the form the first scan detected, so the counts
  // that follow are of text and not of raw bytes.
  QuoteRewriteRules rules;
  rules.utf16 = form;
  try {
    check.utf16Text = scanRewrittenQuoteFile(check.quoteFileName, rules);
  } catch (const RuntimeError& error) {
    check.findings.error(quoteSubject() + "reading it failed, " + error.what() +
                         "; PITHY ends the same way.");
    return;
  }
  const RewrittenScan& text = *check.utf16Text;
  if (text.malformedUtf16Units > 0) {
    check.findings.error(
        quoteSubject() + "reads as " + what + ", but " +
        plural(text.malformedUtf16Units, "unit of it is", "units of it are") +
        " no character; PITHYCHK cannot read it as text, and --fix leaves it. PITHY publishes its "
        "bytes, NUL bytes among them. Save it as UTF-8 or in PC characters in an editor.");
    // Half-readable text must not stay behind as a result. The reference text points into this
    // optional, so it is dead from here on, and the message above has to be built first.
    check.utf16Text.reset();
    return;
  }
  std::string lost;
  // Loss is announced but does not stop the conversion: the flag below is set either way.
  if (text.charactersWithoutForm > 0) {
    lost = " (" + plural(text.charactersWithoutForm, "character", "characters") +
           " that code page 437 lacks will be \"?\")";
  }
  check.findings.error(
      quoteSubject() + what +
      "; PITHY reads its bytes, so callers get a NUL byte with every character and its separator "
      "lines are not seen. Run PITHYCHK --fix to turn it into PC characters (code page 437)" +
      lost + ".");
  check.quoteFileNeedsRewrite = true;
}

// Line ends, the byte-order mark, the character set and a Ctrl-Z: how the file is written.
void checkForm(BoardCheck& check, const QuoteScan& scan) {
  Findings& findings = check.findings;
  const std::string subject = quoteSubject();
  // The count of findings on entry. If it is unchanged further down, no step in between
  // complained, checkCharacters included, and the ok line may be written.
  const std::size_t before = findings.all().size();
  // Each comparison adds 0 or 1, so 10 CR LF, 3 line feeds alone and no carriage return alone make
  // 2 kinds, which is mixed.
  const int kinds = (scan.crLf > 0) + (scan.lfAlone > 0) + (scan.crAlone > 0);
  if (kinds > 1) {
    findings.warning(subject + "mixed line ends (" + std::to_string(scan.crLf) + " CR LF, " +
                     std::to_string(scan.lfAlone) + " line feed alone, " + std::to_string(scan.crAlone) +
                     " carriage return alone); PITHY reads each as a line end" +
                     (scan.crCrLf == 0   ? std::string()
                      : scan.crCrLf == 1 ? std::string(", so its CR CR LF gives an empty line more")
                                         : ", so each of its " + std::to_string(scan.crCrLf) +
                                               " CR CR LF gives an empty line more") +
                     ". Run PITHYCHK --fix to make them all CR LF.");
    check.quoteFileNeedsRewrite = true;
  }
  // Only a mark that can go without harm counts here. In EF BB BF EF BB BF 41, dropping the first
  // three bytes would turn the next three, which are text, into the mark that PITHY passes over.
  if (scan.byteOrderMarkDroppable()) {
    findings.warning(
        subject +
        "starts with a UTF-8 byte-order mark; PITHY passes over it, but it marks a file saved as "
        "UTF-8. Run PITHYCHK --fix to drop it.");
    check.quoteFileNeedsRewrite = true;
  }
  checkCharacters(check, scan);
  // A Ctrl-Z with nothing behind it is harmless and is only mentioned in the ok line. Text behind
  // it is left to the user, so no rewrite is asked for.
  if (scan.ctrlZ && scan.textBytesAfterCtrlZ > 0) {
    findings.warning(subject + "a Ctrl-Z on " + placeText(scan.ctrlZPlace) + " ends the text; the " +
                     plural(scan.textBytesAfterCtrlZ, "character", "characters") + " behind it (" +
                     plural(scan.separatorsAfterCtrlZ, "separator line", "separator lines") +
                     ") are never read. Remove the Ctrl-Z in an editor if they should be.");
  }
  if (findings.all().size() != before) return;
  std::string form = lineEndsText(scan);
  form += scan.highBytes > 0 ? ", PC characters (code page 437)" : ", plain ASCII";
  // A mark seen here is one that cannot be dropped, since a droppable one has added its warning
  // and ended the function above.
  if (scan.byteOrderMark) {
    form +=
        ", and a byte-order mark that stays: PITHY passes over it, and the text after it begins with the "
        "same three bytes";
  }
  if (scan.ctrlZ) form += ", a Ctrl-Z at the end";
  findings.ok(subject + form + ".");
}

// Separator lines: one before each quote and one after the last; no quote without text.
void checkLayout(BoardCheck& check, const QuoteScan& scan) {
  Findings& findings = check.findings;
  const std::string subject = quoteSubject();
  if (scan.separators == 0) {
    findings.error(
        subject +
        "no separator line (a line that starts with \"*\"); no quote has a number, so every run "
        "runs off the end and publishes the file from its first line. Put a line \"*\" before each "
        "quote and one after the last.");
    return;
  }
  // With text after that one separator line, the file does hold a quote that merely lacks its
  // closing line; that case goes on to the test of textAfterLastSeparator.
  if (scan.separators == 1 && !scan.textAfterLastSeparator) {
    findings.error(
        subject +
        "one separator line and no quote after it; every run runs off the end of the file. Write the "
        "quotes after it, each followed by a line \"*\".");
    return;
  }
  const std::size_t before = findings.all().size();
  if (scan.emptyQuotes > 0) {
    findings.error(
        subject + quoteList(scan.firstEmptyQuotes, scan.emptyQuotes) + " " +
        (scan.emptyQuotes == 1 ? "is" : "are") +
        " empty (nothing but blank lines between two separator lines); a run that takes one publishes "
        "no quote. Write the quote, or remove one of the two separator lines.");
  }
  // The unclosed quote has the number of the last separator line: with 3 separator lines, quotes 1
  // and 2 lie between them and the text after the third is quote 3.
  if (scan.textAfterLastSeparator) {
    findings.warning(subject + "no separator line after the last quote, quote " +
                     std::to_string(scan.separators) +
                     "; it is never shown once quoteCount is right. Run PITHYCHK --fix to add one.");
    check.quoteFileNeedsRewrite = true;
  }
  if (findings.all().size() != before) return;
  // Cannot wrap below zero: no separator line returned at the top, and a single one returned
  // either there or through the warning for an unclosed quote. At least 2 are left, so 4 separator
  // lines give 3 quotes.
  const std::uint64_t quotes = scan.separators - 1;
  findings.ok(subject + plural(quotes, "quote", "quotes") +
              (quotes == 1 ? ", after its separator line, and a separator line after it."
                           : ", each after its separator line, and a separator line after the last."));
}

// Quote lines that a caller does not see as written.
void checkLines(BoardCheck& check, const QuoteScan& scan) {
  Findings& findings = check.findings;
  const std::string subject = quoteSubject();
  // Where --fix would convert the file, lines are measured as they will be afterwards. A line of
  // 79 characters with two é in it is 81 bytes in UTF-8, and counting bytes would call it too
  // long.
  const bool converted = scan.convertsUtf8();
  const LineTally& cut = converted ? scan.cutConverted : scan.cut;
  const LineTally& wraps = converted ? scan.wrapsConverted : scan.wraps;
  const std::string counted = converted ? " as PC characters" : "";
  const std::size_t before = findings.all().size();
  if (cut.lines > 0) {
    findings.error(
        subject + plural(cut.lines, "quote line is", "quote lines are") + " longer than 80 characters" +
        counted + " (the first on " + placeText(cut.first) + ", is " + std::to_string(cut.firstValue) +
        " characters long); the bulletins show only the first 80. Break them into lines of at most 79.");
  }
  // The wraps tally is for exactly 80 characters: the blank in front makes 81, one more than the
  // screen has columns. Longer lines are in the cut tally.
  if (wraps.lines > 0) {
    findings.warning(subject + plural(wraps.lines, "quote line is", "quote lines are") +
                     " 80 characters long" + counted + " (the first on " + placeText(wraps.first) +
                     "); the ANSI and Avatar bulletins put a blank before each, so they wrap on a caller's "
                     "80-column screen. Keep quote lines to 79 characters.");
  }
  // Control bytes have no converted tally, as they are ASCII and conversion concerns the bytes
  // above 7F. Here firstValue is the byte itself, where in the cut tally it is a length.
  if (scan.controls.lines > 0) {
    findings.warning(subject + plural(scan.controls.lines, "quote line holds", "quote lines hold") +
                     " control bytes (the first on " + placeText(scan.controls.first) + ", holds " +
                     byteName(scan.controls.firstValue) +
                     "); the bulletins pass them on and a caller's terminal acts on them. Remove them unless "
                     "they are meant as terminal codes.");
  }
  if (findings.all().size() == before) {
    findings.ok(subject + "every quote line fits in 79 characters, with no control byte.");
  }
}

}  // namespace

// Besides its findings this leaves results in check: the scan, the reader's separator count,
// whether the last line is a separator, the decoded UTF-16 text and the rewrite flag. An
// unreadable file returns at once with no finding from here.
void checkQuoteFile(BoardCheck& check) {
  if (!check.quoteFileReadable) return;
  try {
    check.scan = scanQuoteFile(check.quoteFileName);
    QuoteFile file(check.quoteFileName);
    // Asking to skip more separator lines than a file can hold drives the reader to the end, so
    // separatorsRead becomes the total for the file.
    const SeparatorSkip all = skipSeparatorLines(file, UINT64_MAX);
    check.separators = all.separatorsRead;
    check.lastLineIsSeparator = all.lastLineWasSeparator;
  } catch (const RuntimeError& error) {
    // The scan may have succeeded before the quote reader failed. It is dropped so that a scan is
    // never kept without the reader's count to go with it.
    check.scan.reset();
    check.findings.error(quoteSubject() + "reading it failed, " + error.what() +
                         "; PITHY ends the same way.");
    return;
  }
  const QuoteScan& scan = *check.scan;
  // A difference is reported first but does not stop the checks, whose findings still come from
  // the scan.
  if (check.separators != scan.separators) {
    check.findings.error(quoteSubject() + "PITHYCHK's own reading counts " + std::to_string(scan.separators) +
                         " separator lines where PITHY's reader counts " + std::to_string(check.separators) +
                         "; the findings below may name the wrong quotes. Please report this with the file.");
  }
  // One line that is neither a separator nor text. It is caught before the other checks, which
  // would otherwise report a missing separator line for a file with nothing to separate.
  if (scan.lines == 1 && scan.separators == 0 && !scan.textBeforeFirstSeparator) {
    check.findings.error(
        quoteSubject() +
        "holds no text; every run publishes an empty quote. Write the quotes into it, a line "
        "\"*\" before each and one after the last.");
    return;
  }
  // This has to come before the byte checks: in little-endian UTF-16 a "*" is 2A 00, so they would
  // take half of plain text for control bytes.
  if (scan.utf16.isUtf16()) {
    checkUtf16(check, scan);
    return;
  }
  // Each of these three compares the findings with its own starting count, so one can report ok
  // although another found something.
  checkForm(check, scan);
  checkLayout(check, scan);
  checkLines(check, scan);
}

}  // namespace pithy

// SPDX-License-Identifier: MIT
#include "tests/support/foretold_run.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/bulletin_bytes.h"
#include "common/index_file.h"
#include "generator/generator_run.h"

namespace pithy::testing {
namespace {

// Compares what a run of the generator did with what a test case foretold. The small builders fill
// in a PithyOutcome, where an unset field means "not compared" or "unchanged"; filesARunWrites()
// takes the files' contents before and after the run, and expectForetold() judges the checker's
// finding, the console, the bulletins and the index in turn. The order of this list matters:
// expectForetold() takes the first three entries as bulletins and the last as the index.
const char* const writtenByARun[] = {"PITHY.ANS", "PITHY.ASC", "PITHY.AVT", "PITHY.IDX"};

// The first quote line of an ASCII bulletin, trimmed; empty when the quote is.
std::string firstQuoteLine(const std::string& bulletin) {
  // The search starts behind the header; a bulletin no longer than that gives an empty result.
  std::size_t pos = asciiBulletinHeader(productTitle, creditLine).size();
  while (pos < bulletin.size()) {
    const std::size_t end = bulletin.find("\r\n", pos);
    const std::string line = bulletin.substr(pos, end - pos);
    // Reaching this rule before any text means that the quote is blank.
    if (line == std::string(79, '\xC4')) return std::string();
    const std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos) return line.substr(first, line.find_last_not_of(" \t") - first + 1);
    if (end == std::string::npos) break;
    pos = end + 2;
  }
  return std::string();
}

}  // namespace

// The exit code stays 0, and the unset quote and index demand that the files be left alone.
PithyOutcome stopsAtStartUp(std::string_view message) {
  PithyOutcome outcome;
  outcome.lastLine = std::string(message);
  outcome.tone = true;
  return outcome;
}

// The tone is left unset, so expectForetold() does not compare it.
PithyOutcome endsWith(int number, std::string lastLine, bool madeIndex) {
  PithyOutcome outcome;
  outcome.exitCode = number;
  outcome.lastLine = std::move(lastLine);
  if (madeIndex) outcome.indexAfter = 1;
  return outcome;
}

// Unlike endsWith(), this always sets the tone, so a run that sounds one unexpectedly fails the
// case.
PithyOutcome publishes(std::string quote, std::optional<std::int16_t> indexAfter, std::string printed,
                       bool tone) {
  PithyOutcome outcome;
  outcome.published = std::move(quote);
  outcome.indexAfter = indexAfter;
  outcome.printed = std::move(printed);
  outcome.tone = tone;
  outcome.lastLine = "PITHY is Complete!";
  return outcome;
}

std::vector<std::string> filesARunWrites(const CheckerBoard& board) {
  std::vector<std::string> contents;
  for (const char* name : writtenByARun) {
    // Only a regular file is read: a named pipe would wait for a writer.
    std::error_code error;
    contents.push_back(std::filesystem::is_regular_file(board.dir / name, error) ? board.dir.read(name)
                                                                                 : std::string("(none)"));
  }
  return contents;
}

// Takes the text before the first "{*}" literally, then tries the rest of the pattern at each
// later position. With "Quote {*} of 4" and "Quote 2 of 4", the rest " of 4" fails at position 6
// and matches at 7.
bool matchesPattern(const std::string& text, const std::string& pattern) {
  const std::size_t star = pattern.find("{*}");
  if (star == std::string::npos) return text == pattern;
  const std::string head = pattern.substr(0, star);
  const std::string rest = pattern.substr(star + 3);
  if (!text.starts_with(head)) return false;
  // The end of the text is tried too, so a closing "{*}" can match nothing at all.
  for (std::size_t at = head.size(); at <= text.size(); ++at) {
    if (matchesPattern(text.substr(at), rest)) return true;
  }
  return false;
}

// `before` has to be taken ahead of the run, or a change to the files would go unnoticed.
void expectForetold(const CheckerBoard& board, const ForetoldCase& c, const CheckerRun& check,
                    const std::vector<std::string>& before, const PithyRun& run) {
  const std::string expected = std::string(markText(c.mark)) + inBoard(board, c.finding);
  const bool found = std::any_of(check.lines.begin(), check.lines.end(),
                                 [&](const std::string& line) { return matchesPattern(line, expected); });
  EXPECT_TRUE(found) << "the finding: " << expected;
  if (!found) {
    for (const std::string& line : check.lines) ADD_FAILURE() << line;
  }
  const PithyOutcome& outcome = c.pithy;
  EXPECT_EQ(run.exitCode, outcome.exitCode);
  if (!outcome.lastLine.empty()) {
    // A run that printed nothing is compared as an empty line, since back() needs at least one.
    const std::string last = run.lines.empty() ? std::string() : run.lines.back();
    EXPECT_TRUE(matchesPattern(last, inBoard(board, outcome.lastLine)))
        << "PITHY's last line: " << last << "\nforetold: " << inBoard(board, outcome.lastLine);
  }
  if (!outcome.printed.empty()) {
    const std::string printed = inBoard(board, outcome.printed);
    EXPECT_TRUE(std::any_of(run.lines.begin(), run.lines.end(),
                            [&](const std::string& line) { return matchesPattern(line, printed); }))
        << "PITHY prints: " << printed;
  }
  // Compared only when the case names a tone and the run could observe one.
  if (outcome.tone && run.tone) {
    EXPECT_EQ(*run.tone, *outcome.tone) << "the error tone";
  }
  const std::vector<std::string> after = filesARunWrites(board);
  if (outcome.published) {
    EXPECT_EQ(firstQuoteLine(board.dir.read("PITHY.ASC")), *outcome.published) << "the quote published";
  } else {
    // The index is left out here because a run may create it and still end before touching a
    // bulletin, as endsWith() with `madeIndex` foretells.
    EXPECT_EQ(std::vector(after.begin(), after.begin() + 3), std::vector(before.begin(), before.begin() + 3))
        << "the run changes no bulletin";
  }
  if (!outcome.indexAfter) {
    EXPECT_EQ(after.back(), before.back()) << "the run leaves PITHY.IDX as it was";
  } else {
    const std::string bytes = board.dir.read("PITHY.IDX");
    // A wrong size leaves the function at once, before the bytes are indexed.
    ASSERT_EQ(bytes.size(), indexRecordSize);
    EXPECT_EQ(decodeIndexValue(static_cast<std::uint8_t>(bytes[0]), static_cast<std::uint8_t>(bytes[1])),
              *outcome.indexAfter);
  }
  // True for any failure in the current test so far, including one raised before this call.
  if (::testing::Test::HasFailure()) {
    for (const std::string& line : run.lines) ADD_FAILURE() << "PITHY: " << line;
  }
}

PithyRun runPithyOnTestConsole(const CheckerBoard& board) {
  TestConsole console;
  const RunResult result =
      runInBoard(console, board.dir, "PITHY", [](Console& c) { runPithy(c, std::chrono::milliseconds{0}); });
  PithyRun run;
  run.exitCode = result.exitCode;
  run.lines = result.transcript;
  // Always set here, since the test console records tones; false means that none was started.
  run.tone = std::any_of(console.events().begin(), console.events().end(),
                         [](const ConsoleEvent& e) { return e.kind == ConsoleEvent::Kind::toneOn; });
  return run;
}

}  // namespace pithy::testing

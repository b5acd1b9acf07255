// SPDX-License-Identifier: MIT
// PITHYVIEW's piped forms of a page (text, ANSI, HTML), its arguments, and the files it reads:
// named ones, the bulletins of PITHY.CFG, and files too long to read whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/config_record.h"
#include "common/host_files.h"
#include "tests/support/board.h"
#include "tests/support/temp_dir.h"
#include "viewer/page_output.h"
#include "viewer/viewer_run.h"

namespace pithy {
namespace {

using namespace std::string_literals;
using testing::CurrentDirectory;
using testing::TempDir;

// Builds a file from bytes in memory, titled by its SAUCE record if it has one and by its name if
// not. The title is copied out before name and display are moved. The author stays empty, so a
// test that needs one has to set it.
ViewedFile viewed(std::string name, std::string_view bytes) {
  RenderedDisplay display = renderDisplayFile(bytes);
  std::string title = display.sauce ? display.sauce->title : name;
  return ViewedFile{std::move(name), std::move(title), "", std::move(display)};
}

// The search goes on one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
std::size_t occurrences(const std::string& text, std::string_view piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

// Text carries no colour, so the blanks on blue after the box characters are trimmed like any
// others. The empty row in the middle is kept because a later row is in use, while the ones at the
// end are dropped.
TEST(ViewerText, RowsAsGlyphsWithTrailingBlanksTrimmedUpToTheLastRowInUse) {
  const CallerPage page =
      renderDisplayFile("\x1b[44m\xc9\xcd\xbb  \x1b[0m\r\n\r\n  \x01 x \r\n\r\n\r\n").page;
  EXPECT_EQ(pageAsText(page), "╔═╗\n\n  ☺ x\n");
  EXPECT_EQ(pageAsText(renderDisplayFile("\r\n\r\n").page), "");
}

TEST(ViewerAnsi, EachRowInItsColoursEndingInAReset) {
  // Bright red on black, blanks on blue (the foreground of a blank does not matter), a blinking
  // gray cell, then trailing blanks on black that are left out.
  const CallerPage page =
      renderDisplayFile("\x1b[1;31mAB\x1b[0;32;44m  \x1b[33m \x1b[0;5mC\x1b[0m   \r\n\r\nD").page;
  // The third blank on blue was written with foreground 33, yet it joins the run begun with 32, as
  // a blank shows no foreground. Bright red comes out as 91 instead of 1;31, and the empty row
  // gets no escape at all.
  EXPECT_EQ(pageAsAnsi(page),
            "\x1b[0;91;40mAB\x1b[0;32;44m   \x1b[0;37;40;5mC\x1b[0m\n"
            "\n"
            "\x1b[0;37;40mD\x1b[0m\n");
  // A page with no rows still gives the reset, without a line end.
  EXPECT_EQ(pageAsAnsi(CallerPage{}), "\x1b[0m");
}

TEST(ViewerHtml, OneSelfContainedPageWithEveryCellInItsColours) {
  // 1;33;44 is foreground 14 on background 1, hence the classes f14 and b1 below. The name and the
  // text both hold characters that HTML has to escape.
  const ViewedFile file = viewed("A<&>.ANS", "\x1b[1;33;44m<b>&\x1b[0;5mX\x1b[0m\r\n\xdb");
  const std::string html = filesAsHtml(std::span(&file, 1));
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(html.find("<title>A&lt;&amp;&gt;.ANS</title>"), std::string::npos);
  // The blanks that fill the row after X do not blink, yet they share its span: a blank shows only
  // its background, so a change of blink alone starts no new span.
  EXPECT_NE(html.find("<span class=\"f14 b1\">&lt;b&gt;&amp;</span><span class=\"f7 b0 k\">X "),
            std::string::npos);
  EXPECT_NE(html.find("<span class=\"f7 b0\">█"), std::string::npos);
  EXPECT_NE(html.find(".f14 { color: #ffff55; }"), std::string::npos);
  EXPECT_NE(html.find(".b1 { background: #0000aa; }"), std::string::npos);
  EXPECT_NE(html.find("@keyframes blink"), std::string::npos);
  // Any of these would mean that the page loads something from elsewhere or runs a script.
  for (const std::string_view outside : {"http", "src=", "url(", "@import", "<script", "<link"}) {
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  }
  // Both rows are whole: 80 cells each, so their backgrounds meet at the right edge.
  const std::size_t pre = html.find("<pre class=\"page\">");
  ASSERT_NE(pre, std::string::npos);
  EXPECT_EQ(occurrences(html.substr(pre), "\n"), 2u + 3u);  // two rows, then </pre> </body> </html>
  EXPECT_EQ(html.substr(html.size() - 8), "</html>\n");
}

TEST(ViewerHtml, TitleAndAuthorFromSauce) {
  // The fields have fixed widths: 7 characters of mark and version, 35 of title (20 of text and 15
  // blanks) and 20 of author (5 and 15). The padding must be exact, or the author would be read
  // from the wrong place.
  std::string sauce =
      "SAUCE00" + std::string("Tonight's <Bulletin>").append(15, ' ') + std::string("Sysop").append(15, ' ');
  // A SAUCE record is 128 bytes long and is found from the end of the file, so the rest has to be
  // filled.
  sauce.resize(128, ' ');
  ViewedFile file = viewed("PITHY.ANS", "Hello\x1a" + sauce);
  // viewed leaves the author empty, and the heading gets its second part from this field.
  file.author = file.display.sauce->author;
  const std::string html = filesAsHtml(std::span(&file, 1));
  EXPECT_NE(html.find("<title>Tonight's &lt;Bulletin&gt;</title>"), std::string::npos);
  EXPECT_NE(html.find("<h1>Tonight's &lt;Bulletin&gt; &middot; Sysop</h1>"), std::string::npos);
}

// The name lines appear only when there is more than one file: the same list cut to its first file
// gives bare text. A blank line parts one file from the next.
TEST(ViewerOutput, SeveralFilesComeInTurnUnderTheirNames) {
  const std::vector<ViewedFile> files = {viewed("ONE.ANS", "1"), viewed("TWO.AVT", "2")};
  EXPECT_EQ(pagesForOutput(OutputForm::text, files), "==> ONE.ANS <==\n1\n\n==> TWO.AVT <==\n2\n");
  EXPECT_EQ(pagesForOutput(OutputForm::text, std::span(files).first(1)), "1\n");
  const std::string html = pagesForOutput(OutputForm::html, files);
  EXPECT_EQ(occurrences(html, "<pre class=\"page\">"), 2u);
  EXPECT_NE(html.find("<title>ONE.ANS, TWO.AVT</title>"), std::string::npos);
}

// With bad set, the arguments must be refused, and form and files are not looked at.
struct ArgumentsCase {
  const char* name;
  std::vector<std::string> arguments;
  std::optional<OutputForm> form;
  std::vector<std::string> files;
  bool bad = false;
};

std::ostream& operator<<(std::ostream& out, const ArgumentsCase& c) { return out << c.name; }

class ViewerArgumentsTable : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(ViewerArgumentsTable, Parse) {
  const ArgumentsCase& c = GetParam();
  std::vector<char*> argv;
  // The parser takes writable char pointers, so it gets a copy of the constant case. The pointers
  // lead into these strings, which therefore must stay in place until the last check.
  std::vector<std::string> storage = c.arguments;
  for (std::string& argument : storage) argv.push_back(argument.data());
  if (c.bad) {
    EXPECT_THROW(parseViewerArguments(argv), ArgumentError);
    return;
  }
  const ViewerArguments parsed = parseViewerArguments(argv);
  EXPECT_EQ(parsed.form, c.form);
  EXPECT_EQ(parsed.files, c.files);
}

// The same form given twice is accepted, two different ones are not. A single dash is a file name,
// and after a double dash even "--text" is one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerArgumentsTable,
    ::testing::Values(ArgumentsCase{"None", {}, std::nullopt, {}},
                      ArgumentsCase{"Files",
                                    {"PITHY.ANS", "c:\\bbs\\x.avt"},
                                    std::nullopt,
                                    {"PITHY.ANS", "c:\\bbs\\x.avt"}},
                      ArgumentsCase{"Text", {"--text", "A"}, OutputForm::text, {"A"}},
                      ArgumentsCase{"AnsiAfterTheFile", {"A", "--ansi"}, OutputForm::ansi, {"A"}},
                      ArgumentsCase{"HtmlTwice", {"--html", "--html"}, OutputForm::html, {}},
                      ArgumentsCase{"DashIsAFile", {"-"}, std::nullopt, {"-"}},
                      ArgumentsCase{"DoubleDashEndsTheOptions", {"--", "--text"}, std::nullopt, {"--text"}},
                      ArgumentsCase{"UnknownOption", {"--colour"}, std::nullopt, {}, true},
                      ArgumentsCase{"UnknownShortOption", {"-t"}, std::nullopt, {}, true},
                      ArgumentsCase{"TwoForms", {"--text", "--html"}, std::nullopt, {}, true}));

TEST(ViewerFiles, ATitleFromSauceOrTheName) {
  TempDir dir;
  // Three letters and 32 blanks fill the 35 characters of the title, so "Me" falls at the start of
  // the author.
  std::string sauce = "SAUCE00Art" + std::string(32, ' ') + "Me";
  sauce.resize(128, ' ');
  dir.write("ART.ANS", "x\x1a" + sauce);
  dir.write("PLAIN.ASC", "y");
  CurrentDirectory here(dir.path());
  // The file was written as ART.ANS, so this also checks that a name is found whatever its case.
  EXPECT_EQ(loadViewedFile("art.ans").title, "Art");
  EXPECT_EQ(loadViewedFile("art.ans").author, "Me");
  EXPECT_EQ(loadViewedFile("PLAIN.ASC").title, "PLAIN.ASC");
  EXPECT_THROW(loadViewedFile("MISSING.ANS"), RuntimeError);
}

TEST(ViewerFiles, AFileLongerThanIsReadShowsWhereItWasCut) {
  TempDir dir;
  dir.write("LONG.ANS", "start\r\n");
  // One byte over the limit is the smallest size at which the file is cut.
  std::filesystem::resize_file(dir / "LONG.ANS", maxDisplayFileBytes + 1);  // NULs after the text
  // The 1A ends the text, so although this file is over the limit too, nothing that would have
  // been shown is lost and no notice is due.
  dir.write("SHORT.ANS", "start\x1a");
  std::filesystem::resize_file(dir / "SHORT.ANS", maxDisplayFileBytes + 1);
  CurrentDirectory here(dir.path());
  const ViewedFile cut = loadViewedFile("LONG.ANS");
  // One row is the text and the other the notice. The NULs in between must not add rows of their
  // own.
  ASSERT_EQ(cut.display.page.rowsInUse(), 2);
  EXPECT_EQ(pageAsText(cut.display.page), "start\n" + std::string(fileLimitNotice) + "\n");
  EXPECT_EQ(loadViewedFile("SHORT.ANS").display.page.rowsInUse(), 1) << "its text ended before the cut";
}

// The steps share one folder, and each writes over the PITHY.CFG of the step before, so their
// order matters. The first needs the folder still empty.
TEST(ViewerFiles, TheBulletinsOfPithyCfgInOrder) {
  TempDir dir;
  CurrentDirectory here(dir.path());
  EXPECT_THROW(bulletinNamesFromConfig(), ViewerError);

  ConfigRecord config = testing::defaultBoardConfig();
  // An empty path means no bulletin of that kind, and it is left out of the list instead of giving
  // an empty name.
  config.asciiPath = "";
  config.avatarPath = "..\\DISPLAY\\PITHY.AVT";
  testing::writeConfig(dir, config);
  EXPECT_EQ(bulletinNamesFromConfig(), (std::vector<std::string>{"PITHY.ANS", "..\\DISPLAY\\PITHY.AVT"}));

  // A 4.60 record has the paths at the same places.
  const ConfigBytes bytes = encodeConfigRecord(testing::defaultBoardConfig());
  // A shorter record is made by keeping only the first bytes of a full one. It is encoded from a
  // fresh default configuration, since config has been changed above, so all three names are
  // expected.
  dir.write("PITHY.CFG", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + legacyConfigRecordSize));
  EXPECT_EQ(bulletinNamesFromConfig(), (std::vector<std::string>{"PITHY.ANS", "PITHY.ASC", "PITHY.AVT"}));

  // Too few bytes for a record of either size.
  dir.write("PITHY.CFG", "short");
  EXPECT_THROW(bulletinNamesFromConfig(), ViewerError);
  // A valid record that names no bulletin is an error as well, not an empty list.
  config.ansiPath = config.asciiPath = config.avatarPath = "";
  testing::writeConfig(dir, config);
  EXPECT_THROW(bulletinNamesFromConfig(), ViewerError);
}

}  // namespace
}  // namespace pithy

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

#include <cstdio>

namespace pithy {
namespace {

using namespace std::string_literals;
using testing::CurrentDirectory;
using testing::TempDir;

// The setup most tests here use. The false is pauseCode: byte 01 is then an ordinary glyph and not
// the board's pause.
constexpr CallerTerminalSetup ansiBbs{CallerTerminalKind::ansiBbs, false};

ViewedFile viewed(std::string_view name, std::string_view bytes) { return viewedBytes(name, bytes, ansiBbs); }

// Moves on by one character after each match, so overlapping matches count too: "aa" is found
// twice in "aaa".
std::size_t occurrences(const std::string& text, std::string_view piece) {
  std::size_t count = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

// The two blanks on blue after the box are trimmed like any others, since plain text has no colour
// to lose. The empty second row stays because a row below it is in use, while the empty rows at
// the end are dropped. A page of nothing but line breaks gives an empty string.
TEST(ViewerText, RowsAsGlyphsWithTrailingBlanksTrimmedUpToTheLastRowInUse) {
  const CallerPage page =
      renderDisplayFile("\x1b[44m\xc9\xcd\xbb  \x1b[0m\r\n\r\n  \x01 x \r\n\r\n\r\n", ansiBbs).page;
  EXPECT_EQ(pageAsText(page), "╔═╗\n\n  ☺ x\n");
  EXPECT_EQ(pageAsText(renderDisplayFile("\r\n\r\n", ansiBbs).page), "");
}

// Each run of cells starts with a full sequence of reset, foreground and background, so it does
// not depend on what came before. The bright red sent as 1;31 comes out as 91. The blank sent
// under 33 joins the two green ones before it, as its foreground cannot be seen.
TEST(ViewerAnsi, EachRowInItsColoursEndingInAReset) {
  // Bright red on black, blanks on blue (the foreground of a blank does not matter), a blinking
  // gray cell, then trailing blanks on black that are left out.
  const CallerPage page =
      renderDisplayFile("\x1b[1;31mAB\x1b[0;32;44m  \x1b[33m \x1b[0;5mC\x1b[0m   \r\n\r\nD", ansiBbs).page;
  EXPECT_EQ(pageAsAnsi(page),
            "\x1b[0;91;40mAB\x1b[0;32;44m   \x1b[0;37;40;5mC\x1b[0m\n"
            "\n"
            "\x1b[0;37;40mD\x1b[0m\n");
  // Even a page without rows gives the reset.
  EXPECT_EQ(pageAsAnsi(CallerPage{}), "\x1b[0m");
}

// The text and ANSI forms made row by row as a long page hands its rows on are those of the whole
// page: more rows than a piece of output holds, runs of blank rows across the page's blocks,
// coloured blank rows, rows of every length, and the row limit's notice after the last.
TEST(ViewerStreamed, RowByRowFormsAreThoseOfTheWholePage) {
  std::string file;
  // Two hundred rows over the limit, so that the row limit is sure to cut the page.
  for (int row = 0; row < maxPageRows + 200; ++row) {
    // Besides each seventh row, 300 rows in succession are blank, to make one run of blank rows
    // far longer than the others.
    if (row % 7 == 3 || (row >= 500 && row < 800)) {
      file += "\r\n";
    } else if (row % 11 == 5) {
      file += "\x1b[44m   \x1b[0m\r\n";
    } else {
      // The row number sets the colour and the length. Up to 89 letters follow the label, so some
      // lines run past the 80 columns.
      file += "\x1b[" + std::to_string(31 + row % 7) + "m\xdb\xb1 row " + std::to_string(row) +
              std::string(static_cast<std::size_t>(row % 90), 'x') + "  \r\n";
    }
  }
  // The reference is rendered without a writer, so the page keeps its rows and can be turned into
  // either form in one go.
  const CallerPage whole = renderDisplayFile(file, ansiBbs).page;
  for (const PageForm form : {PageForm::text, PageForm::ansi}) {
    std::string streamed;
    int pieces = 0;
    const TextSink sink = [&](std::string_view piece) {
      streamed += piece;
      ++pieces;
    };
    PageTextWriter writer(form, sink);
    // The writer receives rows while the file is still being rendered; finish then takes the
    // returned page and writes what is left. Without that last call the end of the output would be
    // missing.
    writer.finish(renderDisplayFile(file, ansiBbs, &writer).page);
    // Shows that the output came in several pieces and was not gathered into one at the end.
    EXPECT_GT(pieces, 2);
    EXPECT_EQ(streamed, form == PageForm::text ? pageAsText(whole) : pageAsAnsi(whole));
    // One line for each row up to the limit and one for the notice.
    EXPECT_EQ(occurrences(streamed, "\n"), static_cast<std::size_t>(maxPageRows + 1));
    // Row 3 is blank (3 % 7 == 3), which gives the two line breaks in front. Row 4 has colour 31 +
    // 4 = 35 and four letters after its label.
    EXPECT_NE(streamed.find(form == PageForm::text ? "\n\n█▒ row 4xxxx\n"
                                                   : "\n\n\x1b[0;35;40m█▒ row 4xxxx\x1b[0m\n"),
              std::string::npos);
  }
}

TEST(ViewerHtml, OneSelfContainedPageWithEveryCellInItsColours) {
  const ViewedFile file = viewed("A<&>.ANS", "\x1b[1;33;44m<b>&\x1b[0;5mX\x1b[0m\r\n\xdb");
  const std::string html = filesAsHtml(std::span(&file, 1));
  // Searching backwards from position 0 can match only at the very start, so this is a test of the
  // prefix.
  EXPECT_EQ(html.rfind("<!DOCTYPE html>\n", 0), 0u);
  EXPECT_NE(html.find("<title>A&lt;&amp;&gt;.ANS</title>"), std::string::npos);
  // ANSI yellow is colour 6 of the VGA palette and bold adds 8, hence f14; ANSI blue is VGA colour
  // 1, hence b1. The k marks the blink. The blanks after the X stay in its span although they were
  // not sent as blinking, since a blank shows no blink.
  EXPECT_NE(html.find("<span class=\"f14 b1\">&lt;b&gt;&amp;</span><span class=\"f7 b0 k\">X "),
            std::string::npos);
  EXPECT_NE(html.find("<span class=\"f7 b0\">█"), std::string::npos);
  EXPECT_NE(html.find(".f14 { color: #ffff55; }"), std::string::npos);
  EXPECT_NE(html.find(".b1 { background: #0000aa; }"), std::string::npos);
  EXPECT_NE(html.find("@keyframes blink"), std::string::npos);
  // The page has to work when copied alone to any place, so it may neither refer to another
  // resource nor hold a script.
  for (const std::string_view outside : {"http", "src=", "url(", "@import", "<script", "<link"}) {
    EXPECT_EQ(html.find(outside), std::string::npos) << outside;
  }
  // Both rows are whole: 80 cells each, so their backgrounds meet at the right edge.
  const std::size_t pre = html.find("<pre class=\"page\">");
  ASSERT_NE(pre, std::string::npos);
  EXPECT_EQ(occurrences(html.substr(pre), "\n"), 2u + 3u);  // two rows, then </pre> </body> </html>
  EXPECT_EQ(html.substr(html.size() - 8), "</html>\n");
}

TEST(ViewerHtml, TheHeadingIsTheFilesOwnNameWithTitleAndAuthorFromSauce) {
  // A SAUCE record has its title in 35 bytes from offset 7 and its author in 20 bytes from offset
  // 42. The title here is 20 characters long and the author 5, so 15 blanks fill up each field.
  // The resize makes up the 128 bytes of the whole record.
  std::string sauce =
      "SAUCE00" + std::string("Tonight's <Bulletin>").append(15, ' ') + std::string("Sysop").append(15, ' ');
  sauce.resize(128, ' ');
  const ViewedFile file = viewed("/srv/bbs/text/PITHY.ANS", "Hello\x1a" + sauce);
  const std::string html = filesAsHtml(std::span(&file, 1));
  EXPECT_NE(html.find("<title>PITHY.ANS · Tonight's &lt;Bulletin&gt; · Sysop</title>"), std::string::npos);
  EXPECT_NE(html.find("<h1>PITHY.ANS · Tonight's &lt;Bulletin&gt; · Sysop</h1>"), std::string::npos);
  EXPECT_EQ(html.find("srv"), std::string::npos) << "no folder of the host is published";
}

TEST(ViewerHtml, AHeadingOfTheSysopsOrNone) {
  // The first name has a DOS folder, which must be dropped from the title on any host.
  const std::vector<ViewedFile> files = {viewed("C:\\BBS\\ONE.ANS", "1"), viewed("TWO.AVT", "2")};
  // A title of the sysop's replaces the files' names and gives one heading for the whole page, not
  // one for each file.
  const std::string titled = filesAsHtml(files, HtmlHeadings{"Tonight & <always>", false});
  EXPECT_NE(titled.find("<title>Tonight &amp; &lt;always&gt;</title>"), std::string::npos);
  EXPECT_EQ(occurrences(titled, "<h1>"), 1u);
  EXPECT_NE(titled.find("<h1>Tonight &amp; &lt;always&gt;</h1>"), std::string::npos);
  // Without headings the document still needs a title, so the files' own names are listed there.
  const std::string bare = filesAsHtml(files, HtmlHeadings{std::nullopt, true});
  EXPECT_EQ(occurrences(bare, "<h1>"), 0u);
  EXPECT_NE(bare.find("<title>ONE.ANS, TWO.AVT</title>"), std::string::npos);
  EXPECT_EQ(occurrences(bare, "<pre class=\"page\">"), 2u);
}

// One command line and what it must parse to. For a bad one the test ends at the exception, so its
// form and files are not looked at.
struct ArgumentsCase {
  const char* name;
  std::vector<std::string> arguments;
  std::optional<OutputForm> form;
  std::vector<std::string> files;
  bool bad = false;
  ViewerArguments expected = {};  // the options besides the form and the files
};

// Starts from the default arguments and lets the case change some of them, so each case spells out
// just the options it is about. A lambda passed here must not capture, as it has to convert to a
// plain function pointer.
ViewerArguments with(void (*set)(ViewerArguments&)) {
  ViewerArguments arguments;
  set(arguments);
  return arguments;
}

// Lets GoogleTest print a failing case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const ArgumentsCase& c) { return out << c.name; }

class ViewerArgumentsTable : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(ViewerArgumentsTable, Parse) {
  const ArgumentsCase& c = GetParam();
  if (c.bad) {
    EXPECT_THROW(parseViewerArguments(c.arguments), ArgumentError);
    return;
  }
  const ViewerArguments parsed = parseViewerArguments(c.arguments);
  EXPECT_EQ(parsed.form, c.form);
  EXPECT_EQ(parsed.files, c.files);
  EXPECT_EQ(parsed.terminal.kind, c.expected.terminal.kind);
  EXPECT_EQ(parsed.terminal.pauseCode, c.expected.terminal.pauseCode);
  EXPECT_EQ(parsed.output, c.expected.output);
  EXPECT_EQ(parsed.headings.title, c.expected.headings.title);
  EXPECT_EQ(parsed.headings.none, c.expected.headings.none);
  EXPECT_EQ(parsed.tonight, c.expected.tonight);
}

// The same form given twice is accepted, but two different forms are an error. An option's value
// may follow after "=" or as the next argument. A title excludes --no-heading, and --tonight
// excludes named files. After "--" even "--text" is a file, and a single dash is a file as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, ViewerArgumentsTable,
    ::testing::Values(
        ArgumentsCase{"None", {}, std::nullopt, {}},
        ArgumentsCase{
            "Files", {"PITHY.ANS", "c:\\bbs\\x.avt"}, std::nullopt, {"PITHY.ANS", "c:\\bbs\\x.avt"}},
        ArgumentsCase{"Text", {"--text", "A"}, OutputForm::text, {"A"}},
        ArgumentsCase{"AnsiAfterTheFile", {"A", "--ansi"}, OutputForm::ansi, {"A"}},
        ArgumentsCase{"HtmlTwice", {"--html", "--html"}, OutputForm::html, {}},
        ArgumentsCase{"DashIsAFile", {"-"}, std::nullopt, {"-"}},
        ArgumentsCase{"DoubleDashEndsTheOptions", {"--", "--text"}, std::nullopt, {"--text"}},
        ArgumentsCase{"UnknownOption", {"--colour"}, std::nullopt, {}, true},
        ArgumentsCase{"UnknownShortOption", {"-t"}, std::nullopt, {}, true},
        ArgumentsCase{"TwoForms", {"--text", "--html"}, std::nullopt, {}, true},
        ArgumentsCase{"TerminalAvatar",
                      {"--terminal=avatar", "A.ANS"},
                      std::nullopt,
                      {"A.ANS"},
                      false,
                      with([](ViewerArguments& a) { a.terminal.kind = CallerTerminalKind::avatar; })},
        ArgumentsCase{"TerminalAnsiApart",
                      {"--terminal", "ansi"},
                      std::nullopt,
                      {},
                      false,
                      with([](ViewerArguments& a) { a.terminal.kind = CallerTerminalKind::ansiBbs; })},
        ArgumentsCase{"TerminalOfNoKind", {"--terminal=vt100"}, std::nullopt, {}, true},
        ArgumentsCase{"PauseCode", {"--pause-code"}, std::nullopt, {}, false, with([](ViewerArguments& a) {
                        a.terminal.pauseCode = true;
                      })},
        ArgumentsCase{"OutputAndTitle",
                      {"--html", "--output", "/var/www/bbs/today.html", "--title=Today's"},
                      OutputForm::html,
                      {},
                      false,
                      with([](ViewerArguments& a) {
                        a.output = "/var/www/bbs/today.html";
                        a.headings.title = "Today's";
                      })},
        ArgumentsCase{"OutputWithoutItsFile", {"--output"}, std::nullopt, {}, true},
        ArgumentsCase{"NoHeading", {"--no-heading"}, std::nullopt, {}, false, with([](ViewerArguments& a) {
                        a.headings.none = true;
                      })},
        ArgumentsCase{"TitleAndNoHeading", {"--title=T", "--no-heading"}, std::nullopt, {}, true},
        ArgumentsCase{
            "Tonight", {"--tonight", "--text"}, OutputForm::text, {}, false, with([](ViewerArguments& a) {
              a.tonight = true;
            })},
        ArgumentsCase{"TonightWithAFile", {"--tonight", "PITHY.ANS"}, std::nullopt, {}, true}));

// Names are given relative to the current directory, so a test has to hold a CurrentDirectory on
// its files while it calls this.
ViewedFile load(std::string_view name, CallerTerminalSetup setup = ansiBbs) {
  return loadViewedFile(FileToView{std::string(name), setup});
}

// Builds a 128-byte record with the author at offset 42: "Art" gets 32 blanks to fill the title's
// 35 bytes. The title must not be longer than 35 characters, or the unsigned subtraction wraps
// round to a huge count.
std::string sauceOf(std::string_view title, std::string_view author) {
  std::string sauce = "SAUCE00" + std::string(title).append(35 - title.size(), ' ') + std::string(author);
  sauce.resize(128, ' ');
  return sauce;
}

TEST(ViewerFiles, TitleAndAuthorFromSauceAndTheFilesOwnName) {
  TempDir dir;
  dir.write("ART.ANS", "x\x1a" + sauceOf("Art", "Me"));
  dir.write("PLAIN.ASC", "y");
  CurrentDirectory here(dir.path());
  // On disk the name is in capitals: a file is found whatever the case of the name given, and a
  // backslash separates folders as it does under DOS.
  EXPECT_EQ(load("art.ans").title, "Art");
  EXPECT_EQ(load("art.ans").author, "Me");
  EXPECT_EQ(load("ART.ANS").ownName, "ART.ANS");
  EXPECT_EQ(load(".\\ART.ANS").ownName, "ART.ANS") << "without its folder";
  EXPECT_EQ(load(".\\ART.ANS").shownName, ".\\ART.ANS") << "the name the sysop gave";
  EXPECT_EQ(load("PLAIN.ASC").title, "");
  EXPECT_THROW(load("MISSING.ANS"), RuntimeError);
}

// The page stops after its last row, long before the end of the file, and the work of a file
// that asks for too much is cut; the record at the file's end gives the title all the same.
TEST(ViewerFiles, SauceFromTheEndOfTheFileWhereverThePageStops) {
  TempDir dir;
  std::string lines;
  for (int line = 0; line < 30000; ++line) lines += "line " + std::to_string(line) + "\r\n";
  // A comment block of 5 + 64 bytes stands between the end of the text and the record. Byte 104 of
  // the record is the number of comment lines, set to 1 to match.
  dir.write("LONG.ANS", lines + "\x1a" + "COMNT" + std::string(64, 'c') +
                            sauceOf("Long", "Writer").replace(104, 1, 1, '\x01'));
  // Avatar's repeat of a pattern: 0xfe announces 254 bytes, the 127 pairs of a letter and a
  // backspace, and 0xff repeats them 255 times. The 258 bytes of one block thus ask for 64770. The
  // cursor keeps going back, so hardly any rows are filled and it is the work limit that cuts the
  // file, not the row limit.
  std::string heavy = "\x16\x19\xfe";
  for (int i = 0; i < 127; ++i) heavy += "A\b";
  heavy += "\xff";
  std::string crafted;
  while (crafted.size() < 200000) crafted += heavy;
  dir.write("HEAVY.AVT", crafted + "\x1a" + sauceOf("Heavy", ""));
  dir.write("BIG.ANS", "start\r\n");
  // Growing the file fills it with NULs to 5000 bytes past the most that is read of a display
  // file. The record appended next therefore lies beyond that part and has to be read from the end
  // of the file.
  std::filesystem::resize_file(dir / "BIG.ANS", maxDisplayFileBytes + 5000);
  {
    std::FILE* big = std::fopen((dir / "BIG.ANS").string().c_str(), "ab");
    const std::string end = "\x1a" + sauceOf("Big", "");
    std::fwrite(end.data(), 1, end.size(), big);
    std::fclose(big);
  }
  CurrentDirectory here(dir.path());
  const ViewedFile longFile = load("LONG.ANS");
  EXPECT_TRUE(longFile.display.cutAtRowLimit);
  EXPECT_EQ(longFile.title, "Long");
  EXPECT_EQ(longFile.author, "Writer");
  const ViewedFile heavyFile = load("HEAVY.AVT", {CallerTerminalKind::avatar, false});
  EXPECT_TRUE(heavyFile.display.cutAtWorkLimit);
  EXPECT_EQ(heavyFile.title, "Heavy");
  EXPECT_EQ(load("BIG.ANS").title, "Big");
}

TEST(ViewerFiles, AFileLongerThanIsReadShowsWhereItWasCut) {
  TempDir dir;
  dir.write("LONG.ANS", "start\r\n");
  std::filesystem::resize_file(dir / "LONG.ANS", maxDisplayFileBytes + 1);  // NULs after the text
  dir.write("SHORT.ANS", "start\x1a");
  std::filesystem::resize_file(dir / "SHORT.ANS", maxDisplayFileBytes + 1);
  CurrentDirectory here(dir.path());
  const ViewedFile cut = load("LONG.ANS");
  // One row of text and one for the notice: the NULs add no rows of their own. The second file's
  // 1A ends its text well before the limit, so nothing was lost there and no notice is due.
  ASSERT_EQ(cut.display.page.rowsInUse(), 2);
  EXPECT_EQ(pageAsText(cut.display.page), "start\n" + std::string(fileLimitNotice) + "\n");
  EXPECT_EQ(load("SHORT.ANS").display.page.rowsInUse(), 1) << "its text ended before the cut";
}

std::vector<std::string> namesOf(const std::vector<FileToView>& files) {
  std::vector<std::string> names;
  for (const FileToView& file : files) names.push_back(file.name);
  return names;
}

TEST(ViewerFiles, TheBulletinsOfPithyCfgInOrder) {
  TempDir dir;
  CurrentDirectory here(dir.path());
  // Has to come before a configuration is written: no file is named and there is no PITHY.CFG to
  // take the bulletins from.
  EXPECT_THROW(filesToView({}, {}), ViewerError);

  ConfigRecord config = testing::defaultBoardConfig();
  // An empty path means the board has no such bulletin; it is left out and the others keep their
  // order of ANSI, ASCII, Avatar.
  config.asciiPath = "";
  config.avatarPath = "..\\DISPLAY\\PITHY.AVT";
  testing::writeConfig(dir, config);
  EXPECT_EQ(namesOf(filesToView({}, {})), (std::vector<std::string>{"PITHY.ANS", "..\\DISPLAY\\PITHY.AVT"}));

  // A 4.60 record has the paths at the same places.
  const ConfigBytes bytes = encodeConfigRecord(testing::defaultBoardConfig());
  dir.write("PITHY.CFG", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + legacyConfigRecordSize));
  EXPECT_EQ(namesOf(filesToView({}, {})), (std::vector<std::string>{"PITHY.ANS", "PITHY.ASC", "PITHY.AVT"}));

  // Too short to be a record. That is an error when the bulletins are asked for, but not when a
  // file is named.
  dir.write("PITHY.CFG", "short");
  EXPECT_THROW(filesToView({}, {}), ViewerError);
  EXPECT_EQ(namesOf(filesToView({"A.ANS"}, {})), (std::vector<std::string>{"A.ANS"}))
      << "a file named needs no PITHY.CFG";
  // A valid record with no bulletin at all leaves nothing to view, which is an error and not an
  // empty list.
  config.ansiPath = config.asciiPath = config.avatarPath = "";
  testing::writeConfig(dir, config);
  EXPECT_THROW(filesToView({}, {}), ViewerError);
}

// Which terminal each file is read on, and whether 01 is the board's pause: by its name, by
// PITHY.CFG for the board's bulletins (named or not), and by the sysop's word over both.
struct TerminalOfFileCase {
  const char* name;
  std::vector<std::string> named;
  TerminalChoice choice;
  bool pausePrompt;  // "SBBS/QBBS Pause" in PITHY.CFG
  // One setup for each file, in the order in which filesToView returns them.
  std::vector<CallerTerminalSetup> expected;
};

std::ostream& operator<<(std::ostream& out, const TerminalOfFileCase& c) { return out << c.name; }

class TerminalOfFile : public ::testing::TestWithParam<TerminalOfFileCase> {};

TEST_P(TerminalOfFile, IsChosen) {
  const TerminalOfFileCase& c = GetParam();
  TempDir dir;
  ConfigRecord config = testing::defaultBoardConfig();
  config.avatarPath = "DISPLAY\\BULLETIN.GR";  // an Avatar bulletin not named .AVT
  config.pausePrompt = c.pausePrompt;
  testing::writeConfig(dir, config);
  std::filesystem::create_directory(dir / "DISPLAY");
  // Each file holds nothing but an "x", so the terminal cannot have been told from the contents.
  for (const char* name :
       {"PITHY.ANS", "PITHY.ASC", "DISPLAY/BULLETIN.GR", "ART.ANS", "ART.AVT", "menu.avt"}) {
    dir.write(name, "x");
  }
  CurrentDirectory here(dir.path());
  const std::vector<FileToView> files = filesToView(c.named, c.choice);
  // Stops here on a wrong count, as the loop uses the same index for both lists.
  ASSERT_EQ(files.size(), c.expected.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(files[i].setup.kind, c.expected[i].kind) << files[i].name;
    EXPECT_EQ(files[i].setup.pauseCode, c.expected[i].pauseCode) << files[i].name;
  }
}

constexpr CallerTerminalSetup ansiPause{CallerTerminalKind::ansiBbs, true};
constexpr CallerTerminalSetup avatarPlain{CallerTerminalKind::avatar, false};
constexpr CallerTerminalSetup avatarPause{CallerTerminalKind::avatar, true};

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalOfFile,
    ::testing::Values(
        TerminalOfFileCase{"BulletinsOfPithyCfg", {}, {}, false, {ansiBbs, ansiBbs, avatarPlain}},
        TerminalOfFileCase{"BulletinsWithTheBoardsPause", {}, {}, true, {ansiPause, ansiPause, avatarPause}},
        TerminalOfFileCase{"ByTheirNames",
                           {"ART.ANS", "ART.AVT", "menu.avt"},
                           {},
                           true,
                           {ansiBbs, avatarPlain, avatarPlain}},
        TerminalOfFileCase{"ABulletinNamedIsTheBoards",
                           {"display/bulletin.gr", "./PITHY.ANS"},
                           {},
                           true,
                           {avatarPause, ansiPause}},
        TerminalOfFileCase{"TheSysopsTerminal",
                           {"ART.AVT", "ART.ANS"},
                           {CallerTerminalKind::ansiBbs, false},
                           false,
                           {ansiBbs, ansiBbs}},
        TerminalOfFileCase{
            "TheSysopsPauseCode", {"ART.ANS"}, {CallerTerminalKind::avatar, true}, false, {avatarPause}}));

}  // namespace
}  // namespace pithy

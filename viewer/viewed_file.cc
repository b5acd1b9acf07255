// SPDX-License-Identifier: MIT
#include "viewer/viewed_file.h"

#include <array>
#include <cctype>
#include <optional>
#include <span>

#include "common/board_files.h"
#include "common/config_record.h"
#include "common/dos_path.h"
#include "common/file_facts.h"
#include "common/host_files.h"
#include "common/screen.h"

namespace pithy {
namespace {

// Turns file names or bytes in memory into rendered pages ready to show. filesToView comes first:
// it pairs each name with a terminal setup, drawn from the command line, the board's configuration
// and the name's ending. loadViewedFile then takes one such pair and renders the file in chunks,
// handing the receiver on to the renderer. Bytes already in memory skip both steps, and the two
// routes meet in viewedFile, which fills in the names and the SAUCE fields.
constexpr std::size_t readChunkBytes = std::size_t{64} * 1024;

// The file rendered as it is read, at most maxDisplayFileBytes of it; `cut` tells whether more
// was there. A file read only in part has its SAUCE record looked for at its very end.
RenderedDisplay readAndRender(std::string_view dosName, CallerTerminalSetup setup, FinishedRows* receiver,
                              bool& cut) {
  InputFile file(dosName);
  DisplayRenderer renderer(setup, receiver);
  std::array<std::uint8_t, readChunkBytes> chunk;  // as much as each read fills is used
  std::size_t total = 0;
  bool readToTheEnd = false;
  cut = false;
  // The loop ends when the renderer wants no more, the file runs out or the byte limit is passed.
  // Only an empty read sets readToTheEnd, as only then has the renderer been given the whole file.
  while (renderer.takesMore()) {
    const std::size_t n = file.read(std::span<char>(reinterpret_cast<char*>(chunk.data()), chunk.size()));
    if (n == 0) {
      readToTheEnd = true;
      break;
    }
    // Only the part up to the limit is fed: were it 100000, a first chunk of 65536 would leave
    // 34464 to take from the second. A file of exactly the limit is not cut, since the next read
    // finds nothing.
    if (total + n > maxDisplayFileBytes) {
      renderer.feed(std::span<const std::uint8_t>(chunk).first(maxDisplayFileBytes - total));
      cut = true;
      break;
    }
    total += n;
    renderer.feed(std::span<const std::uint8_t>(chunk).first(n));
  }
  RenderedDisplay rendered = renderer.finish();
  // The renderer has not seen the file's tail, so its SAUCE result is replaced, even when none is
  // found there. This needs the file still open, hence the close comes after.
  if (!readToTheEnd) {
    std::vector<std::uint8_t> end(maxSauceSpan);
    const std::size_t n = file.readLast(std::span<char>(reinterpret_cast<char*>(end.data()), end.size()));
    rendered.sauce = splitSauce(std::span<const std::uint8_t>(end).first(n)).sauce;
  }
  file.close();
  return rendered;
}

std::optional<LegacyConfigRecord> readConfig() {
  // The current record size is tried before the older one. Both decode to one type, so callers
  // need not know which was on disk.
  if (const auto record = readFirstRecord(configFileName, configRecordSize, OpenMode::readOnly)) {
    return decodeConfigRecord(
        std::span<const std::uint8_t, configRecordSize>(record->data(), configRecordSize));
  }
  // A release 4.60 record holds the same fields at the same places.
  if (const auto record = readFirstRecord(configFileName, legacyConfigRecordSize, OpenMode::readOnly)) {
    return decodeLegacyConfigRecord(
        std::span<const std::uint8_t, legacyConfigRecordSize>(record->data(), legacyConfigRecordSize));
  }
  return std::nullopt;
}

// The board's bulletins, in the order ANSI, ASCII, Avatar, each with the terminal it is for.
struct BoardBulletin {
  std::string name;
  CallerTerminalKind kind;
};
struct BoardBulletins {
  std::vector<BoardBulletin> bulletins;
  bool pauseCode = false;
};

// Empty paths are left out, so the list holds none to three bulletins and a position in it does
// not tell the kind. The one pause setting covers them all.
BoardBulletins boardBulletins(const LegacyConfigRecord& config) {
  BoardBulletins board;
  board.pauseCode = static_cast<bool>(config.pausePrompt);
  if (!config.ansiPath.empty())
    board.bulletins.push_back({config.ansiPath.str(), CallerTerminalKind::ansiBbs});
  if (!config.asciiPath.empty())
    board.bulletins.push_back({config.asciiPath.str(), CallerTerminalKind::ansiBbs});
  if (!config.avatarPath.empty())
    board.bulletins.push_back({config.avatarPath.str(), CallerTerminalKind::avatar});
  return board;
}

// The bulletins of PITHY.CFG of the current folder, when it can be read.
std::optional<BoardBulletins> boardBulletinsIfAny() {
  if (!canOpenForReading(configFileName)) return std::nullopt;
  // The configuration is only a help when files were named, so a failure to read it counts as
  // having none and does not stop the viewing.
  try {
    if (const auto config = readConfig()) return boardBulletins(*config);
  } catch (const RuntimeError&) {
  }
  return std::nullopt;
}

FileIdentity identityOf(std::string_view dosName) { return fileFacts(hostPath(dosName)).identity; }

bool endsWithIgnoringCase(std::string_view text, std::string_view end) {
  if (text.size() < end.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i) {
    // The casts matter because toupper is undefined for negative char values. For news.avt against
    // .AVT the comparison starts at index 8 - 4 = 4; the length check above keeps that subtraction
    // from wrapping.
    if (std::toupper(static_cast<unsigned char>(text[text.size() - end.size() + i])) !=
        std::toupper(static_cast<unsigned char>(end[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

CallerTerminalKind terminalKindOfName(std::string_view name) {
  return endsWithIgnoringCase(name, ".AVT") ? CallerTerminalKind::avatar : CallerTerminalKind::ansiBbs;
}

std::vector<FileToView> filesToView(const std::vector<std::string>& named, const TerminalChoice& choice) {
  std::vector<FileToView> files;
  // A terminal chosen on the command line wins over the kind passed in. The pause code is on if
  // either side asks for it, so the command line can add it but not remove it.
  const auto setupOf = [&](CallerTerminalKind kind, bool boardPause) {
    return CallerTerminalSetup{choice.kind.value_or(kind), choice.pauseCode || boardPause};
  };
  if (named.empty()) {
    if (!fileExists(configFileName)) {
      throw ViewerError("no FILE was named, and there is no PITHY.CFG in this folder to name the bulletins");
    }
    // An exception from reading the configuration is not caught here, unlike in
    // boardBulletinsIfAny: without it there is nothing to show.
    const auto config = readConfig();
    if (!config)
      throw ViewerError("PITHY.CFG is too short to hold a configuration; PITHYCFG makes a new one");
    const BoardBulletins board = boardBulletins(*config);
    if (board.bulletins.empty())
      throw ViewerError("PITHY.CFG names no bulletin; set their paths with PITHYCFG");
    for (const BoardBulletin& bulletin : board.bulletins) {
      files.push_back({bulletin.name, setupOf(bulletin.kind, board.pauseCode)});
    }
    return files;
  }
  // A file named that is one of the board's bulletins is read as the board's callers get it.
  const std::optional<BoardBulletins> board = boardBulletinsIfAny();
  for (const std::string& name : named) {
    // The name's ending is only the first guess. A file NEWS.AVT that the board lists as its ANSI
    // bulletin is read as ANSI-BBS.
    CallerTerminalKind kind = terminalKindOfName(name);
    bool boardPause = false;
    if (board) {
      const FileIdentity identity = identityOf(name);
      for (const BoardBulletin& bulletin : board->bulletins) {
        // Files are matched by identity, not by spelling. Unknown identities are ruled out first,
        // so that two of them cannot pass for the same file. If two bulletins share a file, the
        // first listed decides.
        if (identity.known && identityOf(bulletin.name) == identity) {
          kind = bulletin.kind;
          boardPause = board->pauseCode;
          break;
        }
      }
    }
    files.push_back({name, setupOf(kind, boardPause)});
  }
  return files;
}

std::string ownNameOf(std::string_view name) {
  const std::size_t slash = name.find_last_of("\\/");
  std::string_view own = slash == std::string_view::npos ? name : name.substr(slash + 1);
  // A drive can stand without a slash: C:PITHY.ANS becomes PITHY.ANS. With a slash, as in
  // C:\BBS\PITHY.ANS, the cut above has already removed it.
  if (slash == std::string_view::npos && own.size() >= 2 && own[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(own[0]))) {
    own.remove_prefix(2);
  }
  return std::string(own);
}

namespace {

ViewedFile viewedFile(std::string_view name, CallerTerminalSetup setup, RenderedDisplay display) {
  ViewedFile file;
  file.name = std::string(name);
  file.shownName = hostNameAsUtf8(name);
  file.ownName = hostNameAsUtf8(ownNameOf(hostPath(name)));
  file.setup = setup;
  file.display = std::move(display);
  // Read from file.display, because the parameter was moved from just above.
  if (const auto& sauce = file.display.sauce) {
    file.title = sauce->title;
    file.author = sauce->author;
  }
  return file;
}

}  // namespace

ViewedFile loadViewedFile(const FileToView& file, FinishedRows* receiver) {
  bool cut = false;
  RenderedDisplay display = readAndRender(file.name, file.setup, receiver, cut);
  // The notice is added only when the byte limit is what ended the page. A row limit, work limit
  // or Ctrl-Z met in the last piece fed had ended it already.
  if (cut && !display.cutAtRowLimit && !display.cutAtWorkLimit && !display.endedAtControlZ) {
    display.page.appendLine(fileLimitNotice, noticeAttribute, display.endRow);
  }
  return viewedFile(file.name, file.setup, std::move(display));
}

// The setup is used as given and the name's ending is not consulted; the name only labels the
// result.
ViewedFile viewedBytes(std::string_view name, std::string_view bytes, CallerTerminalSetup setup) {
  return viewedFile(name, setup, renderDisplayFile(bytes, setup));
}

}  // namespace pithy

// SPDX-License-Identifier: MIT
#include "common/display_parser_impl.h"

namespace pithy {
namespace parsing {
namespace {

// True for the bytes that are text outside a sequence on a terminal so set up: everything but
// the controls named in the header. One table lookup a byte keeps the text loop tight.
constexpr std::array<bool, 256> textBytesFor(CallerTerminalKind kind, bool pause) {
  std::array<bool, 256> table{};
  table.fill(true);
  for (const std::uint8_t byte :
       {nul, bel, backspace, tab, lineFeed, carriageReturn, formFeed, endOfText, escape}) {
    table[byte] = false;
  }
  if (kind == CallerTerminalKind::avatar) {
    table[controlV] = false;
    table[AvatarCommand::repeatCharacter] = false;
  }
  if (pause) table[pauseCode] = false;
  return table;
}

constexpr std::array<std::array<bool, 256>, 4> textByteTables = {
    textBytesFor(CallerTerminalKind::ansiBbs, false), textBytesFor(CallerTerminalKind::ansiBbs, true),
    textBytesFor(CallerTerminalKind::avatar, false), textBytesFor(CallerTerminalKind::avatar, true)};

}  // namespace

const std::array<bool, 256>& textBytesOf(CallerTerminalSetup setup) {
  return textByteTables[(setup.kind == CallerTerminalKind::avatar ? 2 : 0) + (setup.pauseCode ? 1 : 0)];
}

}  // namespace parsing

template class BasicDisplayParser<ParserActions>;

}  // namespace pithy

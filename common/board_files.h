// SPDX-License-Identifier: MIT
// The fixed names of a board's own files, as every program names them: PITHY.CFG and PITHY.IDX in
// the current folder, PITHY.BBS in the quote folder of the configuration.
#pragma once

#include <string_view>

namespace pithy {

inline constexpr std::string_view configFileName = "PITHY.CFG";
inline constexpr std::string_view quoteFileBaseName = "PITHY.BBS";
inline constexpr std::string_view indexFileName = "PITHY.IDX";

}  // namespace pithy

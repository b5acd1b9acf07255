// SPDX-License-Identifier: MIT
// What three finished bulletins hold, for the tests that run the built PITHY: the header of each
// (the same on every run), then the quote lines, the separator line and the prompt line, worked
// out from the configuration and the plain model of the quote file (fuzz/quote_model.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/config_record.h"

namespace pithy::testing {

enum class BulletinKind { ansi, ascii, avatar };
inline constexpr BulletinKind bulletinKinds[] = {BulletinKind::ansi, BulletinKind::ascii,
                                                 BulletinKind::avatar};

// The bytes after the header: the quote lines (when known), the separator and the prompt line.
// The ANSI tail is known only for colours 0-15.
std::string bulletinTail(BulletinKind kind, const ConfigRecord& config,
                         const std::vector<std::string>& quoteLines);

// The quote that a sequential run starting from PITHY.IDX `indexValue` (0 to 32767) copies, and
// the PITHY.IDX it leaves, by the plain model.
struct SequentialOutcome {
  std::vector<std::string> quoteLines;
  std::int16_t nextIndex = 0;
};
SequentialOutcome sequentialOutcome(const std::string& quoteFile, std::int16_t indexValue,
                                    std::uint16_t quoteCount);

// Checks (with gtest expectations) that the bulletin of `kind` at `path` is complete: the header
// of every run followed by exactly the tail. `path` must be one of the three bulletins of a run
// of the built PITHY made with `program`; the header is learned from a run on a sample board.
void expectCompleteBulletin(const std::string& program, BulletinKind kind, const std::filesystem::path& path,
                            const ConfigRecord& config,
                            const std::optional<std::vector<std::string>>& quoteLines);

ConfigRecord readConfig(const std::filesystem::path& path);
std::string indexBytes(std::int16_t value);

}  // namespace pithy::testing

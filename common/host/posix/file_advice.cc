// SPDX-License-Identifier: MIT
#include "common/file_advice.h"

namespace pithy {

// A name with anything the shell would take apart goes in single quotes.
std::string makeWritableCommand(const std::string& shownName) {
  const bool plain = shownName.find_first_not_of(
                         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                         "0123456789/._-+,:@%") == std::string::npos;
  if (plain) return "chmod u+w " + shownName;
  std::string quoted = "'";
  for (const char c : shownName) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return "chmod u+w " + quoted + "'";
}

}  // namespace pithy

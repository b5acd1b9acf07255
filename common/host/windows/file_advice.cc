// SPDX-License-Identifier: MIT
#include "common/file_advice.h"

namespace pithy {

// A name with a blank goes in double quotes, as the Command Prompt wants it.
std::string makeWritableCommand(const std::string& shownName) {
  if (shownName.find(' ') == std::string::npos) return "attrib -r " + shownName;
  return "attrib -r \"" + shownName + "\"";
}

}  // namespace pithy

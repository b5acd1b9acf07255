// SPDX-License-Identifier: MIT
// On Windows a DOS name is a native name: the drive letter is real, `\` and `/` both separate
// folders, and the file system itself matches names without regard to case. The name is used as
// written, with `/` turned into `\` so that the folder of a name is found by one separator.
#include "common/dos_path.h"

#include <algorithm>

namespace pithy {

std::string hostPath(std::string_view dosName) {
  std::string result(dosName);
  std::replace(result.begin(), result.end(), '/', '\\');
  return result;
}

}  // namespace pithy

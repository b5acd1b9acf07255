// SPDX-License-Identifier: MIT
#include "viewer/tonight.h"

namespace pithy {

std::vector<ViewedFile> tonightsBulletins(const TerminalChoice&) {
  throw ViewerError("--tonight is not there yet");
}

}  // namespace pithy

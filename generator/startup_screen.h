// SPDX-License-Identifier: MIT
// The framed start-up screen of the generator: 25 rows of 80 cells, character then attribute,
// in the layout of the text screen buffer so that it is copied in as one block.
#pragma once

#include "common/console.h"

namespace pithy {

const Console::ScreenBuffer& startupScreenImage();

}  // namespace pithy

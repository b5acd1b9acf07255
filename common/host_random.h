// SPDX-License-Identifier: MIT
// The seed material of a real run: the host's clock and its random source. Each host says how in
// host/<platform>/host_random.cc.
#pragma once

#include "common/console.h"

namespace pithy {

// The date and time now, at the clock's finest resolution, and bits from the host's random
// source (on Linux getrandom, on Windows BCryptGenRandom). Where the random source gives
// nothing, the bits come from what tells one run from another (the process number, the time
// since the machine started). Never waits and never fails.
SeedMaterial hostSeedMaterial();

}  // namespace pithy

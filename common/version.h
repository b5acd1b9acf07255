// SPDX-License-Identifier: MIT
// The suite's release, as the programs' banners and --version give it. CMake checks that it is the
// project's version, so the two cannot drift apart.
#pragma once

#include <string_view>

namespace pithy {

inline constexpr std::string_view suiteVersion = "4.65";

}  // namespace pithy

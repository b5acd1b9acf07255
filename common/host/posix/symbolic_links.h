// SPDX-License-Identifier: MIT
// The file a name stands for once its symbolic links are followed, as a replacement of the file
// must write it (and as the checker names it).
#pragma once

#include <string>

namespace pithy {

// Follows symbolic links one by one, relative targets from the link's folder, for at most the
// hops the host allows itself; a name that is no link, or a link that cannot be read, is kept.
std::string resolveLinks(std::string path);

}  // namespace pithy

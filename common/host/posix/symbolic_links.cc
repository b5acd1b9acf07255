// SPDX-License-Identifier: MIT
#include "common/host/posix/symbolic_links.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>

namespace pithy {
namespace {

// Follows a chain of symbolic links from a path, one link per hop, until a name is no link or
// cannot be read; links among its folders stay as written.
constexpr int maxLinkHops = 40;

std::string folderOfLink(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::string resolveLinks(std::string path) {
  for (int hops = 0; hops < maxLinkHops; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::array<char, PATH_MAX> target{};
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size() - 1);
    if (n <= 0) return path;
    std::string next(target.data(), static_cast<std::size_t>(n));
    // For /a/b, a target c gives /a/c and ../c gives /a/../c, not shortened.
    path = next.front() == '/' ? next : folderOfLink(path).append("/").append(next);
  }
  // A loop of links ends here, with the name reached at the last hop.
  return path;
}

}  // namespace pithy

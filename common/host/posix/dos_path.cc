// SPDX-License-Identifier: MIT
#include "common/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <vector>

namespace pithy {
namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values, which bytes above 127 can be where char is signed,
    // hence the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool exists(const std::string& path) {
  struct stat st;
  // lstat does not follow a link, so a symbolic link whose target is missing still counts as
  // existing.
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `directory` that matches `component` ignoring case: the component itself when it
// exists as written, else the first match in name order, else the component unchanged.
std::string matchComponent(const std::string& directory, std::string_view component) {
  std::string written(component);
  // `directory` is empty or ends in a slash, so the two join without adding one.
  if (component == "." || component == ".." || exists(directory + written)) return written;
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return written;
  std::string best;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    // readdir gives no fixed order; keeping the smallest name by byte value makes the choice
    // repeatable: of Data and DATA, DATA wins.
    if (sameIgnoringCase(name, component) && (best.empty() || name < best)) best = name;
  }
  ::closedir(dir);
  return best.empty() ? written : best;
}

}  // namespace

// Resolves left to right: `C:\GAMES\\x.dat` loses its drive, starts at `/`, then GAMES is matched
// there and x.dat inside the folder found. `C:x.dat` has no leading separator and so stays
// relative to the current folder.
std::string hostPath(std::string_view dosName) {
  if (dosName.size() >= 2 && dosName[1] == ':' && std::isalpha(static_cast<unsigned char>(dosName[0]))) {
    dosName.remove_prefix(2);
  }
  std::string result;
  std::size_t pos = 0;
  if (!dosName.empty() && isSeparator(dosName[0])) {
    result.push_back('/');
    while (pos < dosName.size() && isSeparator(dosName[pos])) ++pos;
  }
  while (pos < dosName.size()) {
    std::size_t end = pos;
    while (end < dosName.size() && !isSeparator(dosName[end])) ++end;
    // `result` already holds the folders' real spelling, so each component is looked up in the
    // folder that exists on the host.
    result += matchComponent(result, dosName.substr(pos, end - pos));
    if (end < dosName.size()) result += '/';
    pos = end;
    while (pos < dosName.size() && isSeparator(dosName[pos])) ++pos;
  }
  return result;
}

// Works on the text alone: `/a/b/../c` becomes `/a/c` even where b is a symbolic link, and nothing
// need exist.
std::string hostFullPath(const std::string& hostName) {
  std::string joined = hostName;
  if (joined.empty() || joined.front() != '/') {
    std::vector<char> folder(4096);
    // A current folder that is gone or longer than the buffer leaves the name as given, still
    // relative.
    if (::getcwd(folder.data(), folder.size()) == nullptr) return hostName;
    joined = std::string(folder.data()) + "/" + joined;
  }
  std::vector<std::string_view> parts;
  const std::string_view path(joined);
  std::size_t pos = 0;
  while (pos < path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(pos, end - pos);
    if (part == "..") {
      // At the root there is nothing to drop, so `/../a` gives `/a`.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      // The parts are views into `joined`, which must stay unchanged until `full` is built.
      parts.push_back(part);
    }
    pos = end + 1;
  }
  std::string full;
  for (const std::string_view part : parts) full.append("/").append(part);
  return full.empty() ? std::string("/") : full;
}

std::vector<std::string> programArguments(std::span<char* const> arguments) {
  std::vector<std::string> result;
  for (const char* argument : arguments) {
    if (argument != nullptr) result.emplace_back(argument);
  }
  return result;
}

// Names on a POSIX host are UTF-8 already.
std::string hostNameAsUtf8(std::string_view name) { return std::string(name); }

}  // namespace pithy

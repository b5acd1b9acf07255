// SPDX-License-Identifier: MIT
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace pithy::testing {

// A new folder only its owner may enter, as mkdtemp makes it, on every host.
TempDir::TempDir() {
  // Shared by all scratch folders of the process, so successive folders draw different names from
  // one seed.
  static std::mt19937_64 names{std::random_device{}()};
  static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "pithy-test-";
    // The size less one leaves out the closing zero byte, so the index runs over the 36 letters
    // and digits.
    for (int i = 0; i < 6; ++i) name += letters[names() % (sizeof letters - 1)];
    const std::filesystem::path candidate = std::filesystem::temp_directory_path() / name;
    std::error_code error;
    // False without an error means that the name is already taken, and another is tried. A real
    // error ends the attempts, as a new name would not help.
    if (std::filesystem::create_directory(candidate, error)) {
      std::filesystem::permissions(candidate, std::filesystem::perms::owner_all, error);
      path_ = candidate;
      return;
    }
    if (error) break;
  }
  throw std::runtime_error("cannot make a scratch folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken away rights on the folder; the owner needs them back to list and empty
  // it. Errors are ignored because a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(std::string_view name, std::string_view bytes) const { writeFile(path_ / name, bytes); }

void TempDir::write(std::string_view name, const std::vector<std::uint8_t>& bytes) const {
  writeFile(path_ / name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::string TempDir::read(std::string_view name) const { return readFile(path_ / name); }

bool TempDir::exists(std::string_view name) const { return std::filesystem::exists(path_ / name); }

std::vector<std::string> TempDir::names() const {
  std::vector<std::string> out;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    out.push_back(entry.path().filename().string());
  // The directory iterator gives entries in no set order; sorting lets tests compare whole lists.
  std::sort(out.begin(), out.end());
  return out;
}

// The old folder is noted before the change. The current directory belongs to the whole process,
// so this affects every thread, and nested objects must end in reverse order.
CurrentDirectory::CurrentDirectory(const std::filesystem::path& path)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(path);
}

CurrentDirectory::~CurrentDirectory() { std::filesystem::current_path(previous_); }

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, std::string_view bytes) {
  // Binary mode keeps line feeds from becoming CR LF on Windows. An existing file is emptied
  // first.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace pithy::testing

// SPDX-License-Identifier: MIT
// A scratch folder for the fuzz targets that run the programs on files: made once in /dev/shm or
// under the system's temporary folder, and emptied before every input. The programs work in the current
// directory, so an Inside guard makes the folder current for one input and then goes back (the
// fuzzer's own corpus and artifact paths may be relative).
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace pithy::fuzzing {

class ScratchFolder {
 public:
  // On tmpfs where there is one: every run flushes its new files to the disk, which on a disk
  // makes a run some twenty times slower.
  ScratchFolder() {
    std::error_code error;
    const std::filesystem::path memory = "/dev/shm";
    const bool inMemory =
        std::filesystem::is_directory(memory, error) && ::access(memory.c_str(), W_OK | X_OK) == 0;
    std::string pattern =
        ((inMemory ? memory : std::filesystem::temp_directory_path()) / "pithy-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  void empty() const {
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      std::filesystem::remove_all(entry.path());
  }
  void write(std::string_view name, std::string_view bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string read(std::string_view name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool exists(std::string_view name) const { return std::filesystem::exists(path_ / name); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      out.push_back(entry.path().filename());
    return out;
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class Inside {
 public:
  explicit Inside(const ScratchFolder& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder.path());
  }
  ~Inside() { std::filesystem::current_path(previous_); }

 private:
  std::filesystem::path previous_;
};

// Stops the fuzzer with a message: a property of the programs does not hold for this input.
[[noreturn]] inline void propertyFailed(const char* what) {
  std::fprintf(stderr, "property failed: %s\n", what);
  std::abort();
}

inline void require(bool holds, const char* what) {
  if (!holds) propertyFailed(what);
}

}  // namespace pithy::fuzzing

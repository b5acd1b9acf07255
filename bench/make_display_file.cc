// SPDX-License-Identifier: MIT
// Writes a display file for bench/viewer_bench.sh (bench/display_art.h):
//   make_display_file FILE BYTES ansi|avatar typical|dense
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "bench/display_art.h"

// Makes the art in memory from the size, codes and density given, then writes it to the named file
// in one go.
int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: make_display_file FILE BYTES ansi|avatar typical|dense\n", stderr);
    return 64;
  }
  using pithy::bench::ArtCodes;
  using pithy::bench::ArtDensity;
  const ArtCodes codes = std::string_view(argv[3]) == "avatar" ? ArtCodes::avatar : ArtCodes::ansi;
  const ArtDensity density = std::string_view(argv[4]) == "dense" ? ArtDensity::dense : ArtDensity::typical;
  const std::string art = pithy::bench::makeDisplayArt(std::strtoull(argv[2], nullptr, 10), codes, density);
  std::FILE* out = std::fopen(argv[1], "wb");
  // The tests run left to right: nothing is written without an open file, and fclose is checked
  // too, since buffered bytes may fail only when they are flushed there.
  if (out == nullptr || std::fwrite(art.data(), 1, art.size(), out) != art.size() || std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}

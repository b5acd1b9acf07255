// SPDX-License-Identifier: MIT
// Writes a display file for bench/viewer_bench.sh (bench/display_art.h):
//   make_display_file FILE BYTES ansi|avatar typical|dense
//   make_display_file FILE BYTES heavy CASE       one of the terminal's worst cases
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/display_art.h"

namespace {

// The match is exact, including case, against the names heavyArtName gives; `art` is left
// untouched when none fits.
bool heavyArtNamed(std::string_view name, pithy::bench::HeavyArt& art) {
  for (const pithy::bench::HeavyArt each : pithy::bench::heavyArts) {
    if (name == pithy::bench::heavyArtName(each)) {
      art = each;
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs(
        "usage: make_display_file FILE BYTES ansi|avatar typical|dense\n"
        "       make_display_file FILE BYTES heavy CASE\n",
        stderr);
    // Bad arguments end with status 64 and a failed write with 1, so a calling script can tell
    // them apart.
    return 64;
  }
  using pithy::bench::ArtCodes;
  using pithy::bench::ArtDensity;
  const std::size_t bytes = std::strtoull(argv[2], nullptr, 10);
  std::string art;
  if (std::string_view(argv[3]) == "heavy") {
    pithy::bench::HeavyArt heavy{};
    if (!heavyArtNamed(argv[4], heavy)) {
      std::fprintf(stderr, "make_display_file: no case %s\n", argv[4]);
      return 64;
    }
    art = pithy::bench::makeHeavyArt(bytes, heavy);
  } else {
    // Only the exact words avatar and dense select those forms; other words give ansi and typical.
    const ArtCodes codes = std::string_view(argv[3]) == "avatar" ? ArtCodes::avatar : ArtCodes::ansi;
    const ArtDensity density = std::string_view(argv[4]) == "dense" ? ArtDensity::dense : ArtDensity::typical;
    art = pithy::bench::makeDisplayArt(bytes, codes, density);
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  // The order matters: a null `out` stops the test before fwrite uses it, and fclose comes last
  // because buffered bytes may be written only then, so its result also decides whether the file
  // is complete.
  if (out == nullptr || std::fwrite(art.data(), 1, art.size(), out) != art.size() || std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Release checks: lintian accepts the Debian packages (no error, no warning): the PC's and the
# Raspberry Pi's (arm64 and armhf, from the presets' folders, which .ci/arm.sh shares), and each
# Pi package, unpacked, runs its PITHY under qemu-user on its sample board and writes the bytes
# the PC package's PITHY writes. The source tarball holds exactly the files git tracks and,
# unpacked in an empty folder, builds and passes its tests with the README's two commands as a
# newcomer runs them on a fresh machine (.ci/fresh_machine.sh: a folder only root may enter, the
# installed GoogleTest hidden).
#   bash .ci/release.sh [BUILD_DIR]      default build
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
fail() { echo "release: $*" >&2; exit 1; }

need=()
command -v lintian >/dev/null || need+=(lintian)
command -v git >/dev/null || need+=(git)
command -v cmake >/dev/null || need+=(cmake)
command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
command -v aarch64-linux-gnu-g++ >/dev/null || need+=(g++-aarch64-linux-gnu)
command -v arm-linux-gnueabihf-g++ >/dev/null || need+=(g++-arm-linux-gnueabihf)
{ command -v qemu-aarch64-static && command -v qemu-arm-static; } >/dev/null || need+=(qemu-user-static)
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "== the Debian package under lintian"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j8 >/dev/null
rm -f "$build"/pithy_*.deb "$build"/pithy-*.tar.gz
(cd "$build" && cpack -G DEB >/dev/null) || fail "cpack could not build the Debian package"
deb=$(ls "$build"/pithy_*.deb)
if ! report=$(lintian --fail-on error,warning "$deb" 2>&1); then
  fail "lintian on $deb: $(grep -v 'running with root privileges' <<<"$report")"
fi
echo "lintian: $(basename "$deb") has no error and no warning"

echo "== the Raspberry Pi packages: lintian, and their PITHY on the sample board under qemu-user"
declare -A emulator=([arm64]=qemu-aarch64-static [armhf]=qemu-arm-static)
declare -A machine=([arm64]=AArch64 [armhf]=ARM)
declare -A readelf=([arm64]=aarch64-linux-gnu-readelf [armhf]=arm-linux-gnueabihf-readelf)
# Three runs of an unpacked package's PITHY on a copy of that package's sample board, each in the
# same folder (a run-time error names the path it tried); the board and the console output are
# left in $scratch/NAME-board and $scratch/NAME.out.
runPackagedPithy() {  # UNPACKED NAME [EMULATOR]
  local board=$scratch/board run
  rm -rf "$board"
  cp -r "$1/usr/share/doc/pithy/examples" "$board"
  for run in 1 2 3; do
    (cd "$board" && ${3:+"$3"} "$1/usr/bin/PITHY") >>"$scratch/$2.out" 2>&1 || fail "$2: the packaged PITHY failed (run $run)"
  done
  grep -q "PITHY is Complete!" "$scratch/$2.out" || fail "$2: the packaged PITHY did not complete"
  mv "$board" "$scratch/$2-board"
}
dpkg-deb -x "$deb" "$scratch/amd64"
runPackagedPithy "$scratch/amd64" amd64
for preset in arm64 armhf; do
  # The programs are built once, in the preset's folder: a no-op when .ci/arm.sh has built them.
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j8 >/dev/null
  rm -f "build-$preset"/pithy_*.deb
  (cd "build-$preset" && cpack -G DEB >/dev/null) || fail "cpack could not build the $preset package"
  pideb=$(ls "build-$preset"/pithy_*.deb)
  [ "$(basename "$pideb")" = "$(basename "$deb" _amd64.deb)_$preset.deb" ] || fail "$pideb is not named for $preset"
  [ "$(dpkg-deb -f "$pideb" Architecture)" = "$preset" ] || fail "$pideb: Architecture is not $preset"
  if ! report=$(lintian --fail-on error,warning "$pideb" 2>&1); then
    fail "lintian on $pideb: $(grep -v 'running with root privileges' <<<"$report")"
  fi
  dpkg-deb -x "$pideb" "$scratch/$preset"
  for program in "$scratch/$preset"/usr/bin/*; do
    "${readelf[$preset]}" -h "$program" | grep -q "Machine: *${machine[$preset]}\$" || fail "$pideb: $(basename "$program") is not an ${machine[$preset]} program"
    if "${readelf[$preset]}" -l "$program" | grep -q INTERP; then fail "$pideb: $(basename "$program") is not linked statically"; fi
  done
  diff -r "$scratch/amd64/usr/share/doc" "$scratch/$preset/usr/share/doc" ||
    fail "$pideb: its documents and sample board are not the PC package's"
  diff -r "$scratch/amd64/usr/share/man" "$scratch/$preset/usr/share/man" || fail "$pideb: its manual pages are not the PC package's"
  runPackagedPithy "$scratch/$preset" "$preset" "${emulator[$preset]}"
  diff -r "$scratch/amd64-board" "$scratch/$preset-board" && cmp "$scratch/amd64.out" "$scratch/$preset.out" ||
    fail "$pideb: its PITHY wrote other bytes than the PC package's on the sample board"
  echo "lintian: $(basename "$pideb") has no error and no warning; its PITHY writes the PC package's bytes"
done

echo "== the source tarball"
cpack --config "$build/CPackSourceConfig.cmake" -B "$build" >/dev/null || fail "cpack could not build the source tarball"
tarball=$(ls "$build"/pithy-*.tar.gz)
top=$(basename "$tarball" .tar.gz)
tar tzf "$tarball" | grep -v '/$' | sed "s|^$top/||" | sort > "$scratch/packed"
git ls-files | while IFS= read -r path; do [ -e "$path" ] && echo "$path"; done | sort > "$scratch/tracked"
if ! diff -u "$scratch/tracked" "$scratch/packed" > "$scratch/difference"; then
  cat "$scratch/difference" >&2
  fail "$tarball does not hold exactly the tracked files (- tracked only, + packed only)"
fi
echo "$(basename "$tarball"): exactly the $(wc -l < "$scratch/packed") tracked files"

echo "== the source tarball unpacked in an empty folder: the README's two commands as on a fresh machine"
mkdir -m 700 "$scratch/empty"
tar xzf "$tarball" -C "$scratch/empty"
[ "$(ls -A "$scratch/empty")" = "$top" ] || fail "the tarball does not unpack into one folder $top"
# The release's own tree is the fresh machine's checkout: a folder only root may enter, the
# installed GoogleTest hidden (the checkout's build uses it), GoogleTest from its sources.
bash .ci/fresh_machine.sh "$scratch/empty/$top" || fail "the README's commands failed in the unpacked tarball"

echo "== the unpacked release makes the same source tarball (no git there)"
(cd "$scratch/empty/$top" && cpack --config build/CPackSourceConfig.cmake -B build >/dev/null) ||
  fail "the unpacked release could not make its own source tarball"
tar tzf "$scratch/empty/$top/build/$top.tar.gz" | grep -v '/$' | sed "s|^$top/||" | sort > "$scratch/repacked"
diff -u "$scratch/packed" "$scratch/repacked" || fail "the unpacked release packs other files than the release"
echo "release: package and source tarball as expected"

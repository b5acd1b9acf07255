#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Release checks: lintian accepts the Debian package (no error, no warning), and the source
# tarball holds exactly the files git tracks and, unpacked in an empty folder, builds and passes
# its tests with the README's two commands as a newcomer runs them on a fresh machine
# (.ci/fresh_machine.sh: a folder only root may enter, the installed GoogleTest hidden).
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

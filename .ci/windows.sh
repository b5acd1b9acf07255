#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows build, tested where it runs: the three programs cross-compiled with mingw-w64, the
# test suite cross-compiled (GoogleTest from its Debian sources) and run under Wine by ctest, then
# the Windows programs against the Linux build on the same boards (tests/windows_e2e.sh). The
# console side (PITHYCFG.exe in tmux, the ZIP) is .ci/windows_console.sh. The preset's folder
# builds the test suite too, after the preset's own build, so the programs' objects are compiled
# once for both.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix)
command -v wine >/dev/null || need+=(wine wine64)
command -v tmux >/dev/null || need+=(tmux)
command -v cmake >/dev/null || need+=(cmake)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}"
fi

# A scratch Wine prefix for this run only, set up once before anything is timed.
WINEPREFIX=$(mktemp -d /tmp/pithy-ci-wine.XXXXXX)
export WINEPREFIX WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
# The prefix's wineserver is started to stay until the exit trap ends it: one left to quit when
# idle may be quitting just as the next program connects, which then fails ("Connection reset
# by peer"). A server already running for an inherited prefix is kept as it is.
mkdir -p "$WINEPREFIX" && { wineserver -p 2>/dev/null || true; }
timeout 300 wine wineboot --init >/dev/null 2>&1 || { echo "FAIL: wine cannot set up its prefix" >&2; exit 1; }

echo "== Windows: the programs (the windows preset)"
cmake --preset windows && cmake --build --preset windows -j8

echo "== Windows: the test suite under Wine"
cmake --preset windows -DPITHY_TESTS=ON
cmake --build --preset windows -j8
ctest --test-dir build-windows --output-on-failure -j8 --timeout 300

echo "== Windows: the programs under Wine against the Linux build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release && cmake --build build -j8
bash tests/windows_e2e.sh build build-windows

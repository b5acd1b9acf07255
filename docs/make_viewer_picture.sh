#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes docs/viewer.png, the README's picture of PITHYVIEW: the sample board's Avatar bulletin after
# a run of PITHY, as PITHYVIEW --html writes it, in headless Chromium.
#   bash docs/make_viewer_picture.sh        (needs: chromium; apt-get install chromium)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "make_viewer_picture: chromium is missing (apt-get install chromium)" >&2; exit 1; }
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null && cmake --build build -j4 >/dev/null

board=$(mktemp -d)
trap 'rm -rf "$board"' EXIT
cp examples/PITHY.CFG examples/PITHY.BBS "$board"/
(cd "$board" && "$top/build/generator/PITHY" >/dev/null && "$top/build/viewer/PITHYVIEW" --html PITHY.AVT >bulletin.html)
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
"$browser" --headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update \
  --disable-sync "${sandbox[@]}" --user-data-dir="$board/profile" --hide-scrollbars --window-size=800,262 \
  --screenshot="$top/docs/viewer.png" "file://$board/bulletin.html" 2>/dev/null
echo "make_viewer_picture: docs/viewer.png"

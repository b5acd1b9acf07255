#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Regenerates the pictures of the README from the sample board, with renderers nobody here wrote:
# the ANSI and ASCII bulletins rendered by ansilove, and the editor's menu captured from a real
# terminal (tmux at 80x25) and rendered by ansilove from the captured screen.
#   bash docs/make_pictures.sh        (needs: ansilove tmux python3; apt-get install ansilove tmux)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
for tool in ansilove tmux python3; do
  command -v "$tool" >/dev/null || { echo "make_pictures: $tool is missing (apt-get install $tool)" >&2; exit 1; }
done
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null && cmake --build build -j >/dev/null

board=$(mktemp -d)
session="pithy-pictures-$$"
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$board"' EXIT
cp -r examples/PITHY.CFG examples/PITHY.BBS "$board"/

# The bulletins of the sample board's first run.
(cd "$board" && "$top/build/generator/PITHY" >/dev/null)
ansilove -q -o docs/bulletin-ansi.png "$board/PITHY.ANS"
ansilove -q -t ans -o docs/bulletin-ascii.png "$board/PITHY.ASC"

# The editor's menu, as a sysop's 80x25 terminal shows it.
tmux new-session -d -s "$session" -x 80 -y 25 -c "$board" "$top/build/editor/PITHYCFG"
tmux set-option -t "$session" status off
for _ in $(seq 50); do
  tmux capture-pane -p -t "$session" | grep -q 'Exit without Saving' && break
  sleep 0.1
done
tmux capture-pane -p -e -N -t "$session" > "$board/menu.txt"
tmux send-keys -t "$session" X y
python3 docs/screen_to_bin.py < "$board/menu.txt" > "$board/menu.bin"
ansilove -q -t bin -c 80 -o docs/editor-menu.png "$board/menu.bin"
echo "make_pictures: docs/bulletin-ansi.png docs/bulletin-ascii.png docs/editor-menu.png"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Regenerates the pictures of the README from the sample board, every one drawn by our own
# PITHYVIEW --html in headless Chromium:
#   docs/bulletin-ansi.png, docs/bulletin-ascii.png   the ANSI and ASCII bulletins of the first run
#   docs/viewer.png                                   the Avatar bulletin, as PITHYVIEW --html draws it
#   docs/editor-menu.png                              PITHYCFG's menu on an 80x25 terminal
#   docs/checker.png                                  PITHYCHK on the board of docs/sample_board.sh,
#                                                     the session of the README's sample
# The two screens are captured from tmux at 80x25 (SGR and UTF-8) and turned into CP437 ANSI
# files by docs/screen_to_ans.py. Each picture is cut to its page: the window is as tall as the
# rows PITHYVIEW shows.
#   bash docs/make_pictures.sh        (needs: chromium tmux python3; apt-get install chromium tmux python3)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "make_pictures: chromium is missing (apt-get install chromium)" >&2; exit 1; }
for tool in tmux python3; do
  command -v "$tool" >/dev/null || { echo "make_pictures: $tool is missing (apt-get install $tool)" >&2; exit 1; }
done
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null && cmake --build build -j4 >/dev/null
viewer=$top/build/viewer/PITHYVIEW

work=$(mktemp -d)
server="pithy-pictures-$$"
trap 'tmux -L "$server" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

# The page's geometry in PITHYVIEW --html: 80 cells of 16px DejaVu Sans Mono, rows of 19px, under
# the body's padding and the file's title.
page_width=800
above_rows=39 below_rows=16 row_height=19

# picture DISPLAY-FILE PNG: the file as PITHYVIEW --html draws it, in a window cut to its rows.
picture() {
  local file=$1 png=$2 rows sandbox=()
  rows=$("$viewer" --text "$file" | wc -l)
  (cd "$(dirname "$file")" && "$viewer" --html "$(basename "$file")") >"$work/page.html"  # titled by its name
  [ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
  "$browser" --headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update \
    --disable-sync "${sandbox[@]}" --user-data-dir="$work/profile" --hide-scrollbars \
    --window-size="$page_width,$((above_rows + rows * row_height + below_rows))" \
    --screenshot="$top/$png" "file://$work/page.html" 2>/dev/null
  echo "make_pictures: $png ($rows rows)"
}

# capture_screen NAME FOLDER TEXT FROM COMMAND...: COMMAND on an 80x25 terminal in FOLDER,
# captured once TEXT shows, as the display file $work/NAME.ANS: the screen, and with FROM "-" the
# lines that scrolled above it too (tmux capture-pane -S). The capture passes through the command
# in $capture_filter (none when it is empty) on its way.
capture_filter=
capture_screen() {
  local name=$1 folder=$2 text=$3 from=$4
  shift 4
  tmux -L "$server" -f /dev/null new-session -d -s "$name" -x 80 -y 25 -c "$folder" "$@"
  tmux -L "$server" set-option -t "$name" status off
  for _ in $(seq 50); do
    tmux -L "$server" capture-pane -p -t "$name" | grep -q "$text" && break
    sleep 0.1
  done
  tmux -L "$server" capture-pane -p -e -N -S "$from" -t "$name" | ${capture_filter:-cat} |
    python3 docs/screen_to_ans.py >"$work/$name.ANS"
}

# The bulletins of the sample board's first run.
board=$work/board
mkdir "$board"
cp examples/PITHY.CFG examples/PITHY.BBS "$board"/
(cd "$board" && "$top/build/generator/PITHY" >/dev/null)
picture "$board/PITHY.ANS" docs/bulletin-ansi.png
picture "$board/PITHY.ASC" docs/bulletin-ascii.png
picture "$board/PITHY.AVT" docs/viewer.png

# The editor's menu, as a sysop's 80x25 terminal shows it.
capture_screen PITHYCFG "$board" 'Exit without Saving' 0 "$top/build/editor/PITHYCFG"
tmux -L "$server" send-keys -t PITHYCFG X y
picture "$work/PITHYCFG.ANS" docs/editor-menu.png

# PITHYCHK, the whole session, on the board of the README's sample (docs/sample_board.sh), its
# folder named /srv/bbs as there.
source docs/sample_board.sh
wrong=$(new_board_folder)
trap 'tmux -L "$server" kill-server 2>/dev/null || true; rm -rf "$work" "$wrong"' EXIT
edited_board "$wrong" "$top/build/generator/PITHY"
capture_filter="as_srv_bbs $wrong"
capture_screen PITHYCHK "$wrong" 'PITHYCHK: ' - bash --norc --noprofile -c \
  "printf '\$ PITHYCHK\n'; '$top/build/checker/PITHYCHK'; printf '\$ '; sleep 30"
capture_filter=
picture "$work/PITHYCHK.ANS" docs/checker.png

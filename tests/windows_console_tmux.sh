#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# PITHY.exe and PITHYCFG.exe under Wine in tmux at 80x25, beside the Linux builds: Wine draws
# a console program into the terminal and reads keys from it, so the menu must show cell for cell
# as the Linux build shows it. Then each build sets an entry and saves with Q y (the two PITHY.CFG
# files must hold the same bytes), and a second run shows the saved menu and leaves with X y,
# changing nothing; after each way out the two panes must match again (the last screen kept,
# the shell's next line below its last row in use). Ctrl-C must end PITHYCFG.exe with exit code
# 130, saving nothing and leaving no temporary file, and the terminal's modes as they were. In
# 80x24 (PITHYCFG draws on rows 1 to 24) both builds must show the whole menu with its second
# message row, cell for cell alike, and leave the prompt below it. In 60x20 the small-window
# notice must show, naming the 80x24 that PITHYCFG needs, and the keys typed meanwhile must be
# dropped.
#
# Usage: tests/windows_console_tmux.sh [LINUX_BUILD_DIR] [WINDOWS_BUILD_DIR]   (build, build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
linux_cfg=$(realpath "${1:-build}")/editor/PITHYCFG
windows_cfg=$(realpath "${2:-build-windows}")/editor/PITHYCFG.exe
for program in "$linux_cfg" "$windows_cfg"; do
  [ -x "$program" ] || [ -f "$program" ] || { echo "FAIL: $program is not built" >&2; exit 1; }
done

work=$(mktemp -d /tmp/pithy-wine-tmux.XXXXXX)
own_prefix=${WINEPREFIX:+no}
export WINEPREFIX="${WINEPREFIX:-$work/wineprefix}" WINEDEBUG=-all
tmux=(tmux -S "$work/tmux.sock" -f "$work/tmux.conf")
cleanup() {
  "${tmux[@]}" kill-server 2>/dev/null || true
  [ -n "$own_prefix" ] || wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
printf 'set -g status off\n' > "$work/tmux.conf"

fail() {
  echo "FAIL: $*" >&2
  for pane in $("${tmux[@]}" list-sessions -F '#{session_name}' 2>/dev/null); do
    echo "--- $pane" >&2
    "${tmux[@]}" capture-pane -p -t "$pane" >&2 || true
  done
  exit 1
}

# A fresh Wine prefix takes a while the first time; done once, before any timing counts.
# The prefix's wineserver is started to stay until the exit trap ends it: one left to quit when
# idle may be quitting just as the next program connects, which then fails ("Connection reset
# by peer"). A server already running for an inherited prefix is kept as it is.
mkdir -p "$WINEPREFIX" && { wineserver -p 2>/dev/null || true; }
timeout 120 wine wineboot --init >"$work/wineboot.log" 2>&1 || { cat "$work/wineboot.log" >&2; fail "wine cannot set up its prefix"; }

# start NAME BOARD PROGRAM...: runs the program in the board folder in an 80x25 pane; its exit
# code lands in NAME.rc and the shell's next line is "next line". Wine's console host, a process of
# its own, gives the terminal its modes back as it ends, which can be a moment after the program:
# the modes after are read until they are the modes before, for 2 s at most.
start() {
  local name=$1 board=$2
  shift 2
  "${tmux[@]}" new-session -d -s "$name" -x "${columns:-80}" -y "${rows:-25}" -c "$board" \
    "stty -g > '$work/$name.stty-before'; $* ; echo \$? > '$work/$name.rc';
     for i in 1 2 3 4 5 6 7 8 9 10; do stty -g > '$work/$name.stty-after';
       cmp -s '$work/$name.stty-before' '$work/$name.stty-after' && break; sleep 0.2; done;
     echo next line; exec sleep 600"
}

# wait_for NAME TEXT: until the pane shows the text (20 s at most).
wait_for() {
  local end=$((SECONDS + 20))
  until "${tmux[@]}" capture-pane -p -t "$1" | grep -qF -- "$2"; do
    [ $SECONDS -lt $end ] || fail "$1 never showed '$2'"
    sleep 0.2
  done
}

# wait_for_exit NAME [CODE]: until the program has ended with the code (0) and the shell goes on.
wait_for_exit() {
  local end=$((SECONDS + 20))
  until [ -s "$work/$1.rc" ]; do
    [ $SECONDS -lt $end ] || fail "$1 did not end"
    sleep 0.2
  done
  [ "$(cat "$work/$1.rc")" = "${2:-0}" ] || fail "$1 ended with exit code $(cat "$work/$1.rc")"
  wait_for "$1" "next line"
  cmp -s "$work/$1.stty-before" "$work/$1.stty-after" || fail "$1 left the terminal's modes changed"
}

# keys NAME KEY...: one key at a time, each after the program has had time to take the last.
keys() {
  local name=$1
  shift
  for key in "$@"; do
    "${tmux[@]}" send-keys -t "$name" "$key"
    sleep 0.5
  done
}

capture() { "${tmux[@]}" capture-pane -p -N -t "$1" > "$work/$1.screen"; }

same_screens() {
  cmp -s "$work/$1.screen" "$work/$2.screen" || {
    diff "$work/$1.screen" "$work/$2.screen" >&2 || true
    fail "$1 and $2 differ"
  }
}

# PITHY's framed screens in the same board under both builds, kept on the way out.
linux_pithy=$(dirname "$(dirname "$linux_cfg")")/generator/PITHY
windows_pithy=$(dirname "$(dirname "$windows_cfg")")/generator/PITHY.exe
for build in linux windows; do
  cp -r examples "$work/pithy-$build"
done
start linux-pithy "$work/pithy-linux" "'$linux_pithy'"
start windows-pithy "$work/pithy-windows" wine "'$windows_pithy'"
for name in linux-pithy windows-pithy; do
  wait_for_exit "$name"
  capture "$name"
done
same_screens linux-pithy windows-pithy
echo "ok: PITHY.exe's last screen under Wine is the Linux build's, cell for cell"

for build in linux windows; do
  cp -r examples "$work/board-$build"
done
start linux-save "$work/board-linux" "'$linux_cfg'"
start windows-save "$work/board-windows" wine "'$windows_cfg'"
for name in linux-save windows-save; do
  wait_for "$name" "Exit without Saving"
  sleep 0.5
  capture "$name"
done
same_screens linux-save windows-save
echo "ok: the menu under Wine is the Linux build's, cell for cell"

for name in linux-save windows-save; do
  keys "$name" E y
  wait_for "$name" "Random Quote Picking : YES"
  keys "$name" Q y
  wait_for_exit "$name"
  capture "$name"
done
same_screens linux-save windows-save
cmp "$work/board-linux/PITHY.CFG" "$work/board-windows/PITHY.CFG" || fail "the saved PITHY.CFG files differ"
cmp -s examples/PITHY.CFG "$work/board-windows/PITHY.CFG" && fail "Q y saved nothing"
echo "ok: Q y saves the same PITHY.CFG under Wine as on Linux"

start linux-leave "$work/board-linux" "'$linux_cfg'"
start windows-leave "$work/board-windows" wine "'$windows_cfg'"
for name in linux-leave windows-leave; do
  wait_for "$name" "Random Quote Picking : YES"
  sleep 0.5
  capture "$name"
done
same_screens linux-leave windows-leave
cp "$work/board-windows/PITHY.CFG" "$work/saved.CFG"
for name in linux-leave windows-leave; do
  keys "$name" X y
  wait_for_exit "$name"
  capture "$name"
done
same_screens linux-leave windows-leave
cmp -s "$work/saved.CFG" "$work/board-windows/PITHY.CFG" || fail "X y changed PITHY.CFG"
echo "ok: X y leaves PITHYCFG.exe with exit code 0 and PITHY.CFG as it was, the prompt below the screen"

start windows-interrupt "$work/board-windows" wine "'$windows_cfg'"
wait_for windows-interrupt "Exit without Saving"
keys windows-interrupt G x C-c
wait_for_exit windows-interrupt 130
cmp -s "$work/saved.CFG" "$work/board-windows/PITHY.CFG" || fail "Ctrl-C changed PITHY.CFG"
leftover=$(find "$work/board-windows" -newer "$work/saved.CFG" -type f)
[ -z "$leftover" ] || fail "Ctrl-C left files behind: $leftover"
echo "ok: Ctrl-C ends PITHYCFG.exe with exit code 130, saving nothing, the terminal as it was"

for build in linux windows; do
  cp -r examples "$work/rows24-$build"
done
rows=24 start linux-24 "$work/rows24-linux" "'$linux_cfg'"
rows=24 start windows-24 "$work/rows24-windows" wine "'$windows_cfg'"
for name in linux-24 windows-24; do
  wait_for "$name" "Exit without Saving"
  keys "$name" D N O W H E R E Enter
  wait_for "$name" "Press any key to continue..."
  sleep 0.5
  capture "$name"
done
same_screens linux-24 windows-24
sed -n 24p "$work/windows-24.screen" | grep -q '^ Press any key to continue\.\.\. *$' ||
  fail "row 24 of an 80x24 window does not show the second message row"
for name in linux-24 windows-24; do
  keys "$name" Space X y
  wait_for_exit "$name"
  capture "$name"
done
same_screens linux-24 windows-24
echo "ok: in 80x24 PITHYCFG.exe shows the whole menu, row 24 included, and leaves as the Linux build does"

columns=60 rows=20 start windows-small "$work/board-windows" wine "'$windows_cfg'"
wait_for windows-small "This window is 60x20; it needs 80x24."
keys windows-small X y
sleep 1
[ ! -s "$work/windows-small.rc" ] || fail "a key typed under the notice was taken"
"${tmux[@]}" send-keys -t windows-small C-c
wait_for_exit windows-small 130
echo "ok: in 60x20 PITHYCFG.exe shows the small-window notice and drops the keys"

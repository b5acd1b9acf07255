#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows programs under Wine against the Linux build, on the same boards: every bulletin,
# PITHY.IDX and PITHY.CFG must hold the same bytes, the exit codes must be the same, and the log
# lines the same text (Windows ends them in CR LF). PITHY runs on the sample board until its index
# wraps and on a table of boards of odd configurations; a random board is only checked for a
# complete run (the picks depend on the clock). CFGUPDAT converts a 4.60 file and PITHYCFG saves
# from a script of keys. Each program runs again while a second program holds one of its files
# open as a reader does (tests/hold_file_windows.cc, built here with the same compiler): the files
# must still be the Linux build's; where the holder lets nobody write, nothing may change.
#
# Usage: tests/windows_e2e.sh [LINUX_BUILD_DIR] [WINDOWS_BUILD_DIR]   (build, build-windows)
set -euo pipefail
cd "$(dirname "$0")/.."
examples=$PWD/examples
linux=$(realpath "${1:-build}")
windows=$(realpath "${2:-build-windows}")
for program in generator/PITHY upgrade/CFGUPDAT editor/PITHYCFG; do
  [ -x "$linux/$program" ] || { echo "FAIL: $linux/$program is not built" >&2; exit 1; }
  [ -f "$windows/$program.exe" ] || { echo "FAIL: $windows/$program.exe is not built" >&2; exit 1; }
done

work=$(mktemp -d /tmp/pithy-wine-e2e.XXXXXX)
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all
lockedFolder="$work/windows/lockedFolder/DISPLAY"
trap 'wineserver -k 2>/dev/null || true; chattr -i "$lockedFolder" 2>/dev/null; rm -rf "$work"' EXIT
# The prefix's wineserver is started to stay until the exit trap ends it: one left to quit when
# idle may be quitting just as the next program connects, which then fails ("Connection reset
# by peer"). A server already running for an inherited prefix is kept as it is.
mkdir -p "$WINEPREFIX" && { wineserver -p 2>/dev/null || true; }
timeout 120 wine wineboot --init >/dev/null 2>&1 || { echo "FAIL: wine cannot set up its prefix" >&2; exit 1; }

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# put BOARD OFFSET BYTES: bytes (printf escapes) into the board's PITHY.CFG at OFFSET.
put() { printf "$3" | dd of="$work/linux/$1/PITHY.CFG" bs=1 seek="$2" conv=notrunc status=none; }
# text BOARD OFFSET TEXT: a text field, its length byte and its characters (the bytes behind them
# stay as they were).
text() {
  put "$1" "$2" "$(printf '\\%03o' "${#3}")"
  printf '%s' "$3" | dd of="$work/linux/$1/PITHY.CFG" bs=1 seek=$(($2 + 1)) conv=notrunc status=none
}
# board NAME: a new board from the sample's PITHY.CFG and PITHY.BBS, set up further by the caller.
board() {
  mkdir -p "$work/linux/$1"
  cp "$examples/PITHY.CFG" "$examples/PITHY.BBS" "$work/linux/$1/"
}

# The second program: holds a file open while it runs a Windows program.
holder="$work/hold_file.exe"
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -static -Wall -Wextra -Werror -o "$holder" tests/hold_file_windows.cc ||
  { echo "FAIL: tests/hold_file_windows.cc does not build" >&2; exit 1; }

# windows PROGRAM: the command that runs a Windows program; with `held=FILE:SHARING` set, under
# the holder, which keeps FILE of the current folder open with that sharing (read-write, read).
windows() {
  if [ -n "${held:-}" ]; then
    wine "$holder" "${held%%:*}" "${held#*:}" "$(winepath -w "$windows/$1.exe")"
  else
    wine "$windows/$1.exe"
  fi
}

# run NAME LINUX_PROGRAM KEYS: one run in the board's Linux and Windows copies, keys on standard
# input; the exit codes and the log lines (CR LF or LF) must agree.
run() {
  local name=$1 program=$2 keys=$3 linuxCode=0 windowsCode=0
  (cd "$work/linux/$name" && printf "$keys" | "$linux/$program" > "$work/linux.log" 2>&1) || linuxCode=$?
  (cd "$work/windows/$name" && printf "$keys" | windows "$program" > "$work/windows.log" 2>&1) ||
    windowsCode=$?
  [ "$linuxCode" = "$windowsCode" ] ||
    fail "$name: $program exits with $linuxCode on Linux, $windowsCode on Windows: $(tail -3 "$work/windows.log")"
  if ! grep -q $'\r$' "$work/windows.log" && [ -s "$work/windows.log" ]; then
    fail "$name: $program's lines on Windows do not end in CR LF"
  fi
  tr -d '\r' < "$work/windows.log" > "$work/windows-lf.log"
  lastCode=$linuxCode
  [ -n "${skipLog:-}" ] || cmp -s <(hostless < "$work/linux.log") <(hostless < "$work/windows-lf.log") ||
    fail "$name: $program's output differs: $(diff "$work/linux.log" "$work/windows-lf.log" | head -5)"
}

# A run-time error line names the host file that the DOS name landed on ("PITHY.ASC =
# /srv/bbs/PITHY.ASC", "PITHY.ASC = Z:\srv\bbs\PITHY.ASC"), which is each host's own; the rest of the
# line must agree.
hostless() { sed -E 's/^(Runtime error [0-9]+ \(.*) = [^;)]*/\1 = (host name)/'; }

# same NAME: both copies of the board hold the same files, byte for byte.
same() { diff -r "$work/linux/$1" "$work/windows/$1" > "$work/diff" || fail "$1: $(head -3 "$work/diff")"; }

# pithy NAME RUNS: PITHY that many times in a row on both copies, compared after each run.
pithy() {
  mkdir -p "$work/windows"
  rm -rf "$work/windows/$1" && cp -a "$work/linux/$1" "$work/windows/$1"
  for ((i = 1; i <= $2; i++)); do
    run "$1" generator/PITHY ""
    same "$1"
  done
  echo "  $1: $2 run(s), the last ending with $lastCode"
}

echo "== PITHY: the sample board, until its index wraps past the last of its 24 quotes"
board sample
pithy sample 26

echo "== PITHY: a table of boards"
board indexPastTheEnd && printf 'c\000' > "$work/linux/indexPastTheEnd/PITHY.IDX" && pithy indexPastTheEnd 2
board negativeIndex && printf '\377\377' > "$work/linux/negativeIndex/PITHY.IDX" && pithy negativeIndex 2
board emptyIndex && : > "$work/linux/emptyIndex/PITHY.IDX" && pithy emptyIndex 1
board coloursAboveFifteen && put coloursAboveFifteen 212 '\002\037\216\377' && pithy coloursAboveFifteen 2
board centredWithoutPause && put centredWithoutPause 165 '\000' && put centredWithoutPause 212 '\001' &&
  pithy centredWithoutPause 2
board noPromptPlainScreens && put noPromptPlainScreens 212 '\003' && put noPromptPlainScreens 218 '\000' &&
  pithy noPromptPlainScreens 1
board oddFlagBytes && put oddFlagBytes 165 '\007' && put oddFlagBytes 218 '\002' && pithy oddFlagBytes 1
board countZero && put countZero 216 '\000\000' && pithy countZero 2
board countTooLarge && put countTooLarge 216 '\377\377' && pithy countTooLarge 2
board longPrompt && text longPrompt 166 "$(printf '%045d' 7)" && put longPrompt 212 '\002' && pithy longPrompt 1
board junkBehindTexts && text junkBehindTexts 0 "P.ANS" && text junkBehindTexts 166 "Go on" && pithy junkBehindTexts 1
# Folders in other case and both separators: the Linux build matches names in any case, Windows
# by itself.
board folders && mkdir "$work/linux/folders/OUT" "$work/linux/folders/Quotes" &&
  mv "$work/linux/folders/PITHY.BBS" "$work/linux/folders/Quotes/Pithy.Bbs" &&
  text folders 0 'out\pithy.ans' && text folders 41 'OUT/Pithy.Asc' && text folders 82 '.\out\PITHY.AVT' &&
  text folders 123 'quotes' && pithy folders 2
board oddQuoteFile && printf '*\nOne line ending in LF\n*\r\nTwo\032after\r\n*\r\n\r\n*\r\n' > "$work/linux/oddQuoteFile/PITHY.BBS" &&
  put oddQuoteFile 216 '\003\000' && pithy oddQuoteFile 4
board shortConfig && head -c 100 "$examples/PITHY.CFG" > "$work/linux/shortConfig/PITHY.CFG" && pithy shortConfig 1
board noQuoteFile && rm "$work/linux/noQuoteFile/PITHY.BBS" && pithy noQuoteFile 1
board missingFolder && text missingFolder 82 'NOWHERE\PITHY.AVT' && pithy missingFolder 1
board readOnlyBulletin && printf 'old\r\n' > "$work/linux/readOnlyBulletin/PITHY.ASC" &&
  chmod 444 "$work/linux/readOnlyBulletin/PITHY.ASC" && pithy readOnlyBulletin 1

echo "== PITHY: three runs started at once wait for each other's board lock and leave what three in a row leave"
board atOnce
rm -rf "$work/windows/atOnce" && cp -a "$work/linux/atOnce" "$work/windows/atOnce"
for i in 1 2 3; do (cd "$work/linux/atOnce" && "$linux/generator/PITHY" > /dev/null 2>&1) || fail "atOnce: a Linux run failed"; done
pids=()
for i in 1 2 3; do
  (cd "$work/windows/atOnce" && wine "$windows/generator/PITHY.exe" < /dev/null > "$work/atOnce-$i.log" 2>&1) &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || fail "atOnce: a Windows run failed: $(cat "$work"/atOnce-*.log | tail -3)"; done
same atOnce

echo "== PITHY: a random board (complete runs; the picks differ)"
board random && put random 164 '\001'
rm -rf "$work/windows/random" && cp -a "$work/linux/random" "$work/windows/random"
skipLog=1 run random generator/PITHY ""
for log in "$work/linux.log" "$work/windows-lf.log"; do
  grep -q '^PITHY is Complete!' "$log" || fail "random: no complete run: $(tail -2 "$log")"
done
cmp -s "$work/linux/random/PITHY.CFG" "$work/windows/random/PITHY.CFG" || fail "random: PITHY.CFG differs"
# The header of each bulletin, before the quote: the same on every run.
for header in PITHY.ANS:478 PITHY.ASC:326 PITHY.AVT:160; do
  bulletin=${header%:*}
  cmp -s -n "${header#*:}" "$work/linux/random/$bulletin" "$work/windows/random/$bulletin" ||
    fail "random: $bulletin header differs"
done

echo "== CFGUPDAT: a 4.60 file, one with odd bytes, a 4.65 file, no file"
mkdir -p "$work/linux/upgrade460" "$work/linux/upgrade460Odd" "$work/linux/upgrade465" "$work/linux/upgradeNone"
head -c 218 "$examples/PITHY.CFG" > "$work/linux/upgrade460/PITHY.CFG"
head -c 218 "$examples/PITHY.CFG" > "$work/linux/upgrade460Odd/PITHY.CFG"
put upgrade460Odd 164 '\007\377' && put upgrade460Odd 212 '\377\020\200\377\377\377' && text upgrade460Odd 0 'x'
cp "$examples/PITHY.CFG" "$work/linux/upgrade465/PITHY.CFG"
for name in upgrade460 upgrade460Odd upgrade465 upgradeNone; do
  rm -rf "$work/windows/$name" && cp -a "$work/linux/$name" "$work/windows/$name"
  run "$name" upgrade/CFGUPDAT y
  same "$name"
  echo "  $name: exit $lastCode"
done
for name in upgrade460 upgrade460Odd; do
  [ "$(stat -c %s "$work/windows/$name/PITHY.CFG")" = 219 ] || fail "$name: not converted"
done

echo "== PITHYCFG: saves from a script of keys"
mkdir -p "$work/linux/editorNew"
board editorRescan
board editorEntry
for keys_case in "editorNew:Qy" 'editorRescan:R\nQy' 'editorEntry:Anew.ans\nQy'; do
  name=${keys_case%%:*}
  rm -rf "$work/windows/$name" && cp -a "$work/linux/$name" "$work/windows/$name"
  run "$name" editor/PITHYCFG "${keys_case#*:}"
  same "$name"
  echo "  $name: exit $lastCode"
done

echo "== while a reader holds a file open (sharing read and write, as fopen's \"rb\"): every file written"
for file in PITHY.ANS PITHY.ASC PITHY.AVT PITHY.IDX; do
  name=held${file#PITHY.}
  board "$name" && (cd "$work/linux/$name" && "$linux/generator/PITHY" > /dev/null 2>&1)
  held=$file:read-write pithy "$name" 2
done
board heldEditor
rm -rf "$work/windows/heldEditor" && cp -a "$work/linux/heldEditor" "$work/windows/heldEditor"
held=PITHY.CFG:read-write run heldEditor editor/PITHYCFG 'Anew.ans\nQy'
same heldEditor
echo "  heldEditor: exit $lastCode"
mkdir -p "$work/linux/heldUpgrade" && head -c 218 "$examples/PITHY.CFG" > "$work/linux/heldUpgrade/PITHY.CFG"
rm -rf "$work/windows/heldUpgrade" && cp -a "$work/linux/heldUpgrade" "$work/windows/heldUpgrade"
held=PITHY.CFG:read-write run heldUpgrade upgrade/CFGUPDAT y
same heldUpgrade
echo "  heldUpgrade: exit $lastCode"

echo "== while a program holds a file that nobody else may write: nothing changes, the line says why"
board heldNoWriter && (cd "$work/linux/heldNoWriter" && "$linux/generator/PITHY" > /dev/null 2>&1)
for file in PITHY.ANS PITHY.ASC PITHY.AVT PITHY.IDX; do
  rm -rf "$work/windows/heldNoWriter" && cp -a "$work/linux/heldNoWriter" "$work/windows/heldNoWriter"
  code=0
  (cd "$work/windows/heldNoWriter" && held=$file:read windows generator/PITHY < /dev/null > "$work/windows.log" 2>&1) ||
    code=$?
  line=$(tr -d '\r' < "$work/windows.log" | tail -1)
  [ "$code" = 5 ] || fail "heldNoWriter $file: exit $code, not 5: $line"
  case $line in
    "Runtime error 5 (access denied: $file = "*"\\$file; another program has it open)") ;;
    *) fail "heldNoWriter $file: the last line does not name the file in use: $line" ;;
  esac
  same heldNoWriter
  echo "  $file held: exit $code"
done

echo "== PITHY: a display folder that accepts no new file (immutable): the bulletins are written in place"
board lockedFolder && mkdir "$work/linux/lockedFolder/DISPLAY" &&
  text lockedFolder 0 'DISPLAY\PITHY.ANS' && text lockedFolder 41 'DISPLAY\PITHY.ASC' &&
  text lockedFolder 82 'DISPLAY\PITHY.AVT' && (cd "$work/linux/lockedFolder" && "$linux/generator/PITHY" > /dev/null 2>&1)
rm -rf "$work/windows/lockedFolder" && cp -a "$work/linux/lockedFolder" "$work/windows/lockedFolder"
# Only the Windows copy's folder is locked: the Linux copy shows what the run must write.
if chattr +i "$lockedFolder" 2>/dev/null; then
  run lockedFolder generator/PITHY ""
  chattr -i "$lockedFolder"
  same lockedFolder
  echo "  lockedFolder: exit $lastCode"
else
  echo "  skipped: chattr +i is not allowed here (it needs root and a file system that keeps the flag)"
fi

if [ "$failures" -gt 0 ]; then
  echo "$failures comparison(s) failed" >&2
  exit 1
fi
echo "OK: the Windows build wrote the Linux build's bytes on every board"

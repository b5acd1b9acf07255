#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows console side, checked under Wine: the console presenter on real console screen
# buffers (a Wine console exists only for a program started on a terminal, so that test group runs
# under script(1)); PITHYCFG.exe in tmux against the Linux build (tests/windows_console_tmux.sh);
# PITHY.exe's log into a file (the Linux log's lines, ending in CR LF) and PITHYCFG.exe's keys from
# a pipe or a file (a path pasted in quote marks too); the ZIP that cpack makes (its one folder
# PITHY, its texts in CR LF without Markdown or a Linux host's words, no Linux file) and its layout
# as README.TXT uses it: extracted to C:\ and to C:\Program Files, pithy-schtasks.cmd's checks and
# its tasks for boards in C:\BBS and C:\My BBS, and their lines and pithy-task.xml's action started
# as Task Scheduler starts them (tests/run_task_windows.cc), on good nights and failed ones;
# README.TXT's steps typed in a Wine console (tests/windows_readme_tmux.sh); the Task Scheduler
# examples.
set -euo pipefail
cd "$(dirname "$0")/.."
source .ci/programs.sh

need=()
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64-posix)
command -v wine >/dev/null || need+=(wine wine64)
command -v tmux >/dev/null || need+=(tmux)
command -v script >/dev/null || need+=(bsdutils)
command -v iconv >/dev/null || need+=(libc-bin)
command -v mandoc >/dev/null || need+=(mandoc)
[ -d /usr/src/googletest ] || need+=(googletest)
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${need[@]}"
fi

jobs=$(( $(nproc) < 8 ? $(nproc) : 8 ))
work=$(mktemp -d /tmp/pithy-windows-console.XXXXXX)
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs" --target PITHY PITHYCFG
# The preset's folder with the test suite in it, as .ci/windows.sh leaves it.
cmake --preset windows -DPITHY_TESTS=ON >/dev/null
cmake --build --preset windows -j"$jobs"
# The prefix's wineserver is started to stay until the exit trap ends it: one left to quit when
# idle may be quitting just as the next program connects, which then fails ("Connection reset
# by peer"). A server already running for an inherited prefix is kept as it is.
mkdir -p "$WINEPREFIX" && { wineserver -p 2>/dev/null || true; }
timeout 120 wine wineboot --init >/dev/null 2>&1 || fail "wine cannot set up its prefix"

echo "== the Windows console: the presenter on console screen buffers, under Wine on a terminal"
log="$work/presenter.log"
timeout 120 script -qec "wine build-windows/tests/pithy_tests.exe --gtest_filter='ConsolePresenterOnABuffer.*' > '$log' 2>&1" /dev/null < /dev/null > /dev/null || true
grep -v '^\[ *\(RUN\|OK\) ' "$log" || true
grep -q '^\[  PASSED  \] [1-9][0-9]* tests\?\.' "$log" || fail "the presenter tests did not pass"
! grep -q '^\[  \(FAILED\|SKIPPED\) \]' "$log" || fail "a presenter test failed or was skipped"

echo "== PITHYCFG.exe under Wine in tmux"
bash tests/windows_console_tmux.sh build build-windows

echo "== PITHY.exe's log into a file, PITHYCFG.exe's keys from a pipe"
for build in linux windows; do cp -r examples "$work/board-$build"; done
(cd "$work/board-linux" && "$OLDPWD/build/generator/PITHY" > "$work/linux.log")
(cd "$work/board-windows" && wine "$OLDPWD/build-windows/generator/PITHY.exe" > "$work/windows.log")
sed 's/$/\r/' "$work/linux.log" > "$work/linux-crlf.log"
cmp "$work/linux-crlf.log" "$work/windows.log" || fail "the log under Wine is not the Linux log with CR LF line ends"
printf 'EyQy' | (cd "$work/board-linux" && "$OLDPWD/build/editor/PITHYCFG" > "$work/linux.screen")
printf 'EyQy' | (cd "$work/board-windows" && wine "$OLDPWD/build-windows/editor/PITHYCFG.exe" > "$work/windows.screen")
sed 's/$/\r/' "$work/linux.screen" | cmp - "$work/windows.screen" || fail "PITHYCFG.exe's last screen differs"
cmp "$work/board-linux/PITHY.CFG" "$work/board-windows/PITHY.CFG" || fail "keys from a pipe saved another PITHY.CFG"
echo "ok: the same log lines in CR LF, the same keys from a pipe"

echo "== PITHYCFG.exe < keys.txt with the lines of a Notepad file (CR LF), PITHY.exe | head -1"
printf 'AC:\\BBS\\TEXT\\NEW.ANS\nDNOWHERE\nX\nEyQy\n' > "$work/keys-lf.txt"
sed 's/$/\r/' "$work/keys-lf.txt" > "$work/keys-crlf.txt"
for build in linux windows; do rm -rf "$work/keys-$build" && cp -r examples "$work/keys-$build"; done
(cd "$work/keys-linux" && "$OLDPWD/build/editor/PITHYCFG" < "$work/keys-lf.txt" > /dev/null)
(cd "$work/keys-windows" && wine "$OLDPWD/build-windows/editor/PITHYCFG.exe" < "$work/keys-crlf.txt" > /dev/null)
cmp "$work/keys-linux/PITHY.CFG" "$work/keys-windows/PITHY.CFG" || fail "CR LF keys saved another PITHY.CFG than LF keys"
grep -qa 'C:\\BBS\\TEXT\\NEW.ANS' "$work/keys-windows/PITHY.CFG" || fail "the typed path was not saved"
# A path pasted with its quote marks, as Explorer's "Copy as path" gives it: saved without them,
# as the Linux build saves the path typed without them.
printf 'A"C:\\BBS\\TEXT\\NEW.ANS"\r\nQy\r\n' > "$work/keys-quoted.txt"
printf 'AC:\\BBS\\TEXT\\NEW.ANS\nQy\n' > "$work/keys-plain.txt"
for build in linux windows; do rm -rf "$work/quoted-$build" && cp -r examples "$work/quoted-$build"; done
(cd "$work/quoted-linux" && "$OLDPWD/build/editor/PITHYCFG" < "$work/keys-plain.txt" > /dev/null)
(cd "$work/quoted-windows" && wine "$OLDPWD/build-windows/editor/PITHYCFG.exe" < "$work/keys-quoted.txt" > /dev/null)
cmp "$work/quoted-linux/PITHY.CFG" "$work/quoted-windows/PITHY.CFG" ||
  fail "the path pasted in quote marks was not saved without them"
code=0
cp -r examples "$work/head-windows"
(cd "$work/head-windows" && wine "$OLDPWD/build-windows/generator/PITHY.exe" | head -1 > /dev/null; exit "${PIPESTATUS[0]}") || code=$?
[ "$code" = 0 ] || fail "PITHY.exe | head -1 ended with exit code $code"
echo "ok: a Notepad keys file types what its LF twin types; a log reader that goes away ends nothing"

echo "== the Windows ZIP"
(cd build-windows && cpack >/dev/null)
zip=build-windows/pithy-4.65-windows-x64.zip
listing=$(cmake -E tar tf "$zip")
! grep -v '^PITHY/' <<< "$listing" || fail "the ZIP holds more than its folder PITHY"
programs=("${pithy_programs[@]##*/}")
for program in "${pithy_programs[@]}"; do
  [ -f "build-windows/$program.exe" ] || fail "the Windows build did not make $program.exe"
done
expected=(README.TXT LICENSE.TXT CHANGES.TXT examples/PITHY.BBS examples/PITHY.CFG
          examples/schedule/pithy-task.xml examples/schedule/pithy-schtasks.cmd)
for program in "${programs[@]}"; do
  expected+=("$program.exe")
  [ -f "docs/man/$program.1" ] && expected+=("manual/$program.TXT")
done
for entry in "${expected[@]}"; do
  grep -qx "PITHY/$entry" <<< "$listing" || fail "the ZIP lacks $entry"
done
! grep -Ei '\.(cron|service|timer|logrotate|md)$' <<< "$listing" || fail "the ZIP holds a Linux file"
mkdir "$work/zip" && (cd "$work/zip" && cmake -E tar xf "$OLDPWD/$zip")
top="$work/zip/PITHY"
for text in "$top"/*.TXT "$top"/manual/*.TXT "$top"/examples/schedule/pithy-schtasks.cmd; do
  [ -s "$text" ] || fail "${text#"$top"/} is empty"
  [ "$(grep -c $'\r$' "$text")" = "$(wc -l < "$text")" ] || fail "${text#"$top"/} does not end its lines in CR LF"
  ! grep -q $'\b' "$text" || fail "${text#"$top"/} holds overstrikes"
done
for program in "${programs[@]}"; do
  grep -q "^  $program\.exe " "$top/README.TXT" || fail "README.TXT does not say what $program does"
done
# The texts as a Windows sysop reads them: no Markdown (code marks, headings, links, emphasis),
# none of a Linux host's words (lines joined, as a phrase may be broken across two), and the
# manual pages in their Windows wording: one way of naming another manual (PITHYCFG.TXT, never
# PITHYCFG(1)), glyphs that survived the conversion to ASCII, the editor's 80x24.
linux_words='letter (such as C: )?is dropped|/srv/|/usr/|/var/|cron|systemd|journalctl|logrotate|nohup|chmod|printf|less -R|symbolic link|permission bits|signal N|Debian|\$ PITHY'
for text in "$top"/README.TXT "$top"/CHANGES.TXT "$top"/manual/*.TXT; do
  name=${text#"$top"/}
  ! grep -nE '`|^#|^ *```|\]\(|\*\*|<!--' "$text" || fail "$name holds Markdown marks"
  joined=$(tr -s ' \r\n' '   ' < "$text")
  ! grep -Eo "$linux_words" <<< "$joined" || fail "$name speaks of Linux"
done
for page in "$top"/manual/*.TXT; do
  name=${page#"$top"/}
  grep -q 'C:\\BBS' "$page" || fail "$name has no Windows example"
  ! grep -nE '\b(PITHY|PITHYCFG|CFGUPDAT|PITHYVIEW|PITHYCHK)\([0-9]\)' "$page" | grep -v 'Bulletin board tools\|2026-' ||
    fail "$name names a manual as on Linux, not as PITHYCFG.TXT"
  ! grep -n '<?>' "$page" || fail "$name holds a glyph that the conversion to ASCII lost"
done
grep -q "at least 80 columns and 24 rows" "$top/manual/PITHYCFG.TXT" || fail "PITHYCFG.TXT does not say 80x24"
# CHANGES.TXT holds each release of CHANGELOG.md, the next one too.
while IFS= read -r release; do
  case $release in
    Unreleased]) heading='NEXT RELEASE' ;;
    *) heading=$(sed -E 's/^([^]]+)\] - (.*)$/\1 (\2)/' <<< "$release") ;;
  esac
  grep -q "^$heading" "$top/CHANGES.TXT" || fail "CHANGES.TXT has no section $heading for CHANGELOG.md's [$release"
done < <(sed -n 's/^## \[\(.*\)$/\1/p' CHANGELOG.md)
for page in docs/man/*.1; do
  lint=$( (printf '.nr WN 1\n'; cat "$page") | mandoc -Tlint -W warning 2>&1 || true)
  [ -z "$lint" ] || fail "the Windows text of $page: $lint"
done
echo "ok: one folder PITHY with the programs, README.TXT, the licence, the change log, the manual in its Windows text and the sample board, all in CR LF; no Linux file, no Linux word, no Markdown"

echo "== the ZIP as README.TXT uses it: extracted to C:\\ and to C:\\Program Files, boards in C:\\BBS and C:\\My BBS, the task's checks and its line"
drive_c="$WINEPREFIX/drive_c"
(cd "$drive_c" && cmake -E tar xf "$OLDPWD/$zip")
mkdir -p "$drive_c/Program Files" && (cd "$drive_c/Program Files" && cmake -E tar xf "$OLDPWD/$zip")
# The stand-in for schtasks, which also starts a task's line as Task Scheduler does.
mkdir -p "$drive_c/TOOLS"
x86_64-w64-mingw32-g++-posix -std=c++20 -O2 -static -Wall -Wextra -Werror -o "$drive_c/TOOLS/run_task.exe" \
  tests/run_task_windows.cc || fail "tests/run_task_windows.cc does not build"
export SCHTASKS='C:\TOOLS\run_task.exe'
tasks="$drive_c/TOOLS/tasks"
new_board() {  # FOLDER (Linux path under drive_c): a board from the sample
  mkdir -p "$1" && cp "$top/examples/PITHY.CFG" "$top/examples/PITHY.BBS" "$1/"
}
new_board "$drive_c/BBS"
new_board "$drive_c/My BBS"
new_board "$drive_c/NOQUOTES" && rm "$drive_c/NOQUOTES/PITHY.BBS"
new_board "$drive_c/NODISPLAY"
mkdir -p "$drive_c/EMPTY"
# A board whose ANSI bulletin goes into a folder that does not exist, set with PITHYCFG's keys.
printf 'AC:\\NODISPLAY\\TEXT\\PITHY.ANS\r\nQy' > "$drive_c/nodisplay-keys.txt"
(cd "$drive_c/NODISPLAY" && wine 'C:\PITHY\PITHYCFG.exe' < "$drive_c/nodisplay-keys.txt" > /dev/null)
grep -qa 'C:\\NODISPLAY\\TEXT\\PITHY.ANS' "$drive_c/NODISPLAY/PITHY.CFG" || fail "PITHYCFG did not save the path"
# A line as the sysop types it in a Command Prompt: in a batch file, which cmd reads as it reads
# typed lines (cmd /c would strip the outer quote marks of a first word with blanks).
typed() {  # LINE...: runs the lines, prints their output without CR, ends with the last one's code
  printf '%s\r\n' "$@" > "$drive_c/typed.cmd"
  wine cmd /c 'C:\typed.cmd' < /dev/null | tr -d '\r'
  return "${PIPESTATUS[0]}"
}
schtasks_check() {  # expected-exit-code text-of-its-answer line-as-typed
  local code=$1 answer=$2 output status=0
  output=$(typed "$3") || status=$?
  [ "$status" = "$code" ] || fail "$3: exit code $status, not $code: $output"
  grep -qF -- "$answer" <<< "$output" || fail "$3: no '$answer' in: $output"
  if [ "$code" != 0 ] && grep -q '/Create' <<< "$output"; then fail "$3: made a task: $output"; fi
  echo "$output"
}
script='C:\PITHY\examples\schedule\pithy-schtasks.cmd'
spaced='"C:\Program Files\PITHY\examples\schedule\pithy-schtasks.cmd"'
schtasks_check 1 'C:\NOPE does not exist' "$script C:\\NOPE" >/dev/null
schtasks_check 1 'C:\EMPTY holds no PITHY.CFG' "$script C:\\EMPTY" >/dev/null
schtasks_check 1 'C:\PITHY\NOPE.exe does not exist' "$script C:\\BBS C:\\PITHY\\NOPE.exe" >/dev/null
schtasks_check 1 'PITHYCHK found errors in C:\NOQUOTES' "$script C:\\NOQUOTES" >/dev/null
schtasks_check 1 'PITHYCHK found errors in C:\NODISPLAY' "$script C:\\NODISPLAY" >/dev/null
[ ! -e "$tasks" ] || fail "a board with an error got a task: $(ls "$tasks")"
# From C:\Program Files\PITHY for a board in C:\My BBS, and from C:\PITHY for C:\BBS: two tasks.
schtasks_check 0 '/TN "PITHY nightly (C-My BBS)"' "$spaced \"C:\\My BBS\"" >/dev/null
schtasks_check 0 '/TN "PITHY nightly (C-BBS)"' "$script C:\\BBS" >/dev/null
[ "$(ls "$tasks" | sort | tr '\n' '|')" = 'PITHY nightly (C-BBS)|PITHY nightly (C-My BBS)|' ] ||
  fail "two boards did not get two tasks: $(ls "$tasks")"
grep -qF '\"C:\Program Files\PITHY\PITHY.exe\"' "$tasks/PITHY nightly (C-My BBS)" ||
  fail "the task of C:\\My BBS does not run the PITHY.exe of C:\\Program Files: $(cat "$tasks/PITHY nightly (C-My BBS)")"
schtasks_check 1 'The task "PITHY nightly (C-BBS)" exists already' "$script C:\\BBS" >/dev/null
replaced=$(schtasks_check 0 '/TN "PITHY nightly (C-BBS)"' "$script C:\\BBS /replace")
grep -q ' /F ' <<< "$replaced" || fail "/replace did not replace the task: $replaced"
# Started by a double click (no arguments): it waits for a key before its window closes.
clicked=$(printf 'x' | wine cmd /c "$script" | tr -d '\r') || true
grep -q 'Press any key' <<< "$clicked" || fail "started without arguments, it did not wait for a key: $clicked"
echo "ok: the checks say what is wrong and make no task; one task per board, from a folder with blanks too; /replace; a key before the window closes"

# night TASK [--hold FILE]: the task's line started as Task Scheduler starts it; its exit code.
night() {
  local task=$1 status=0
  shift
  wine "$drive_c/TOOLS/run_task.exe" "$@" --schtasks "C:\\TOOLS\\tasks\\$task" > /dev/null 2>&1 || status=$?
  echo "$status"
}
# make_it_yesterday FOLDER: every file of the board written a day ago.
make_it_yesterday() { find "$1" -maxdepth 1 -type f -exec touch -d '26 hours ago' {} +; }
my_board="$drive_c/My BBS"
for n in 1 2; do
  [ "$(night 'PITHY nightly (C-My BBS)')" = 0 ] || fail "night $n of C:\\My BBS failed: $(cat "$my_board/PITHY.LOG")"
done
log="$my_board/PITHY.LOG"
[ "$(grep -c '^PITHY is Complete!' "$log")" = 2 ] || fail "two nights of the task did not leave two logs: $(cat "$log")"
[ "$(grep -c '^ok      Last run: ' "$log")" = 2 ] || fail "the log has no after-run line for each night: $(cat "$log")"
head -1 "$log" | grep -qE '[0-9]+:[0-9]+' || fail "the log does not start with a date: $(cat "$log")"
for bulletin in PITHY.ANS PITHY.ASC PITHY.AVT; do
  [ -s "$my_board/$bulletin" ] || fail "the task's night left no $bulletin"
done
# Failed nights, each after a good one a day before: no quote file, a display folder that does
# not exist, a bulletin that another program holds open and lets nobody write.
make_it_yesterday "$my_board" && mv "$my_board/PITHY.BBS" "$my_board/PITHY.BB_"
[ "$(night 'PITHY nightly (C-My BBS)')" = 2 ] || fail "a night without PITHY.BBS did not fail the task: $(tail -3 "$log")"
tail -1 "$log" | grep -q '^error   Last run: .*ends with "Unable to locate PITHY.BBS!' || fail "the log does not say why: $(tail -3 "$log")"
mv "$my_board/PITHY.BB_" "$my_board/PITHY.BBS"
cp "$my_board/PITHY.CFG" "$my_board/PITHY.CF_" && cp "$drive_c/NODISPLAY/PITHY.CFG" "$my_board/PITHY.CFG"
[ "$(night 'PITHY nightly (C-My BBS)')" = 2 ] || fail "a night with a missing display folder did not fail the task: $(tail -3 "$log")"
tail -1 "$log" | grep -q 'ends with "Runtime error 3 (path not found: ' || fail "the log does not say why: $(tail -3 "$log")"
mv "$my_board/PITHY.CF_" "$my_board/PITHY.CFG"
[ "$(night 'PITHY nightly (C-My BBS)' --hold 'C:\My BBS\PITHY.ASC')" = 2 ] ||
  fail "a night with a bulletin held open did not fail the task: $(tail -3 "$log")"
tail -1 "$log" | grep -q 'another program has it open' || fail "the log does not say why: $(tail -3 "$log")"
[ "$(night 'PITHY nightly (C-My BBS)')" = 0 ] || fail "a good night after them failed: $(tail -3 "$log")"
echo "ok: the task's line writes the bulletins and a dated log that ends with the night's verdict; a failed night is the task's 0x2"

# The task file as it would be imported: from C:\Program Files\PITHY for the board in C:\My BBS,
# its action started as Task Scheduler starts it.
iconv -f UTF-16 -t UTF-8 "$top/examples/schedule/pithy-task.xml" |
  sed 's|C:\\PITHY\\|C:\\Program Files\\PITHY\\|g; s|<WorkingDirectory>C:\\BBS<|<WorkingDirectory>C:\\My BBS<|' |
  iconv -f UTF-8 -t UTF-16LE | { printf '\xff\xfe'; cat; } > "$drive_c/task.xml"
xml_night() { local status=0; wine "$drive_c/TOOLS/run_task.exe" --xml 'C:\task.xml' > /dev/null 2>&1 || status=$?; echo "$status"; }
[ "$(xml_night)" = 0 ] || fail "the task file's night failed: $(tail -3 "$log")"
tail -1 "$log" | grep -q '^ok      Last run: ' || fail "the task file's night has no after-run line: $(tail -3 "$log")"
make_it_yesterday "$my_board" && mv "$my_board/PITHY.BBS" "$my_board/PITHY.BB_"
[ "$(xml_night)" = 2 ] || fail "the task file's failed night was not 0x2: $(tail -3 "$log")"
mv "$my_board/PITHY.BB_" "$my_board/PITHY.BBS"
echo "ok: pithy-task.xml runs from C:\\Program Files\\PITHY for a board in C:\\My BBS, and a failed night is its 0x2"

echo "== README.TXT's steps, typed as written in a Wine console"
bash tests/windows_readme_tmux.sh "$top/README.TXT"

echo "== the Task Scheduler examples"
task=examples/schedule/pithy-task.xml
[ "$(head -c 2 "$task" | od -An -tx1 | tr -d ' ')" = fffe ] || fail "$task is not UTF-16 with its byte order mark"
xml=$(iconv -f UTF-16 -t UTF-8 "$task")
grep -q '<Command>cmd.exe</Command>' <<< "$xml" || fail "$task has no command"
grep -q 'UserId below, to the account' <<< "$xml" || fail "$task does not say that UserId must be changed"
grep -q 'no network access' <<< "$xml" || fail "$task does not say what S4U cannot reach"
grep -q 'only while its user is logged on' <<< "$xml" || fail "$task does not say what the schtasks line makes"
grep -q '^%SCHTASKS% /Create ' examples/schedule/pithy-schtasks.cmd || fail "no schtasks line"
echo "ok: the task XML reads as UTF-16 and says what to change and what the task can reach"

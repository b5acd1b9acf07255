#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows console side, checked under Wine: the console presenter on real console screen
# buffers (a Wine console exists only for a program started on a terminal, so that test group runs
# under script(1)); PITHYCFG.exe in tmux against the Linux build (tests/windows_console_tmux.sh);
# PITHY.exe's log into a file (the Linux log's lines, ending in CR LF) and PITHYCFG.exe's keys from
# a pipe; the ZIP that cpack makes (its one folder PITHY, its texts in CR LF, no Linux file) and
# its layout as README.TXT uses it, with pithy-schtasks.cmd's checks and its task's line under Wine;
# the Task Scheduler examples.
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
for page in "$top"/manual/*.TXT; do
  # The Linux wording: drive letters dropped, Linux folders, cron, signal numbers (lines joined,
  # as a phrase may be broken across two).
  ! tr -s ' \r\n' '   ' < "$page" | grep -Eq 'letter (such as C: )?is dropped|/srv/|cron|/var/log|signal N' ||
    fail "${page#"$top"/} gives the Linux text"
  grep -q 'C:\\BBS' "$page" || fail "${page#"$top"/} has no Windows example"
done
for page in docs/man/*.1; do
  lint=$( (printf '.nr WN 1\n'; cat "$page") | mandoc -Tlint -W warning 2>&1 || true)
  [ -z "$lint" ] || fail "the Windows text of $page: $lint"
done
echo "ok: one folder PITHY with the programs, README.TXT, the licence, the change log, the manual in its Windows text and the sample board, all in CR LF; no Linux file"

echo "== the ZIP as README.TXT uses it: extracted to C:\\, a board in C:\\BBS, the task's checks and its line"
drive_c="$WINEPREFIX/drive_c"
(cd "$drive_c" && cmake -E tar xf "$OLDPWD/$zip")
wine cmd /c 'mkdir C:\BBS && copy C:\PITHY\examples\PITHY.CFG C:\BBS && copy C:\PITHY\examples\PITHY.BBS C:\BBS && mkdir C:\EMPTY' >/dev/null
schtasks_check() {  # expected-exit-code text-of-its-answer arguments...
  local code=$1 answer=$2 output status=0
  shift 2
  output=$(SCHTASKS=echo wine cmd /c 'C:\PITHY\examples\schedule\pithy-schtasks.cmd' "$@" | tr -d '\r') || status=$?
  [ "$status" = "$code" ] || fail "pithy-schtasks.cmd $*: exit code $status, not $code: $output"
  grep -qF -- "$answer" <<< "$output" || fail "pithy-schtasks.cmd $*: no '$answer' in: $output"
  if [ "$code" != 0 ] && grep -q '/Create' <<< "$output"; then fail "pithy-schtasks.cmd $*: made a task: $output"; fi
  echo "$output"
}
schtasks_check 1 'C:\NOPE does not exist' 'C:\NOPE' >/dev/null
schtasks_check 1 'C:\EMPTY holds no PITHY.CFG' 'C:\EMPTY' >/dev/null
schtasks_check 1 'C:\PITHY\NOPE.exe does not exist' 'C:\BBS' 'C:\PITHY\NOPE.exe' >/dev/null
task=$(schtasks_check 0 '/TN "PITHY nightly"' 'C:\BBS')
# The task's line as Task Scheduler starts it, one cmd.exe that reads it whole: here through a batch
# file, which needs cmd's special characters outside quotes escaped and each % doubled.
line=$(sed -n 's|.*/TR "\(.*\)"$|\1|p' <<< "$task" | sed 's|\\"|"|g')
[ -n "$line" ] || fail "no /TR line in: $task"
awk -v line="$line" 'BEGIN {
  quoted = 0; out = "@"
  for (i = 1; i <= length(line); i++) {
    c = substr(line, i, 1)
    if (c == "\"") quoted = !quoted
    if (c == "%") { out = out "%%"; continue }
    if (!quoted && index("&<>()|^", c)) out = out "^"
    out = out c
  }
  printf "%s\r\n", out
}' > "$drive_c/night.cmd"
wine cmd /c 'C:\night.cmd' >/dev/null
wine cmd /c 'C:\night.cmd' >/dev/null
log="$drive_c/BBS/PITHY.LOG"
[ "$(grep -c 'PITHY is Complete!' "$log")" = 2 ] || fail "two nights of the task did not leave two logs: $(cat "$log")"
[ "$(grep -cE '^[^ ].*[0-9]+:[0-9]+' "$log")" -ge 2 ] || fail "the log has no line with the date before each night: $(cat "$log")"
head -1 "$log" | grep -qE '[0-9]+:[0-9]+' || fail "the log does not start with a date: $(cat "$log")"
for bulletin in PITHY.ANS PITHY.ASC PITHY.AVT; do
  [ -s "$drive_c/BBS/$bulletin" ] || fail "the task's night left no $bulletin"
done
echo "ok: the checks say what is wrong and make no task; the task's line writes the bulletins and a dated log"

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

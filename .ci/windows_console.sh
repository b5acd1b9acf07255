#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows console side, checked under Wine: the console presenter on real console screen
# buffers (a Wine console exists only for a program started on a terminal, so that test group runs
# under script(1)); PITHYCFG.exe in tmux against the Linux build (tests/windows_console_tmux.sh);
# PITHY.exe's log into a file (the Linux log's lines, ending in CR LF) and PITHYCFG.exe's keys from
# a pipe; the ZIP that cpack makes; the Task Scheduler examples.
set -euo pipefail
cd "$(dirname "$0")/.."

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
cmake --preset windows >/dev/null
cmake --build --preset windows -j"$jobs"
cmake --preset windows -B build-windows-tests -DPITHY_TESTS=ON >/dev/null
cmake --build build-windows-tests -j"$jobs" --target pithy_tests
timeout 120 wine wineboot --init >/dev/null 2>&1 || fail "wine cannot set up its prefix"

echo "== the Windows console: the presenter on console screen buffers, under Wine on a terminal"
log="$work/presenter.log"
timeout 120 script -qec "wine build-windows-tests/tests/pithy_tests.exe --gtest_filter='ConsolePresenterOnABuffer.*' > '$log' 2>&1" /dev/null < /dev/null > /dev/null || true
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
for entry in PITHY.exe PITHYCFG.exe CFGUPDAT.exe README.md manual/PITHY.TXT manual/PITHYCFG.TXT \
    manual/CFGUPDAT.TXT examples/PITHY.BBS examples/PITHY.CFG examples/schedule/pithy-task.xml \
    examples/schedule/pithy-schtasks.cmd; do
  grep -qx "pithy-4.65-windows-x64/$entry" <<< "$listing" || fail "the ZIP lacks $entry"
done
mkdir "$work/zip" && (cd "$work/zip" && cmake -E tar xf "$OLDPWD/$zip")
page="$work/zip/pithy-4.65-windows-x64/manual/PITHYCFG.TXT"
grep -q 'PITHYCFG' "$page" || fail "the manual page text is empty"
[ "$(grep -c $'\r$' "$page")" = "$(wc -l < "$page")" ] || fail "the manual page text does not end its lines in CR LF"
! grep -q $'\b' "$page" || fail "the manual page text holds overstrikes"
echo "ok: the ZIP holds the programs, the README, the manual pages as text and the sample board"

echo "== the Task Scheduler examples"
task=examples/schedule/pithy-task.xml
[ "$(head -c 2 "$task" | od -An -tx1 | tr -d ' ')" = fffe ] || fail "$task is not UTF-16 with its byte order mark"
iconv -f UTF-16 -t UTF-8 "$task" | grep -q '<Command>cmd.exe</Command>' || fail "$task has no command"
grep -q '^schtasks /Create ' examples/schedule/pithy-schtasks.cmd || fail "no schtasks line"
echo "ok: the task XML reads as UTF-16, the schtasks line is there"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# README.TXT's steps, typed as a sysop types them: in a Command Prompt (Wine's cmd in an 80x25
# tmux pane), each command line of the text as it stands there, one after the other, from making
# C:\BBS to scheduling it and reading what its task did. PITHYCFG and PITHYVIEW, which wait for
# keys, get theirs from the keyboard too (Q y saves, Q leaves). Between the scheduling and the
# reading, the task's night runs as Task Scheduler starts it. Every command must end with exit
# code 0, and the board must end with its bulletins, a log whose last line is PITHYCHK's "ok", and
# a task for each of the two boards the text schedules.
#
# Run by .ci/windows_console.sh, with its Wine prefix: the ZIP extracted to C:\ as README.TXT says,
# a second board in C:\My BBS, and SCHTASKS set to the stand-in of tests/run_task_windows.cc in
# C:\TOOLS, which keeps each task as a file in C:\TOOLS\tasks.
#   tests/windows_readme_tmux.sh README.TXT
set -euo pipefail
readme=$1
[ -n "${WINEPREFIX:-}" ] && [ -n "${SCHTASKS:-}" ] || { echo "FAIL: WINEPREFIX and SCHTASKS must be set" >&2; exit 1; }
drive_c=$WINEPREFIX/drive_c
work=$(mktemp -d /tmp/pithy-readme-tmux.XXXXXX)
tmux=(tmux -S "$work/tmux.sock" -f "$work/tmux.conf")
trap '"${tmux[@]}" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
printf 'set -g status off\n' > "$work/tmux.conf"
fail() {
  echo "FAIL: $*" >&2
  "${tmux[@]}" capture-pane -p -t readme >&2 2>/dev/null || true
  exit 1
}

# The command lines of the text: indented, starting as a command does, with no run of blanks
# inside (those are the lines of a table). The XML import (real Task Scheduler) is left out.
mapfile -t lines < <(tr -d '\r' < "$readme" |
  grep -E '^ {2,}(mkdir |copy |cd /d |C:\\PITHY\\|findstr )' | grep -Ev '[^ ]  +[^ ]' |
  grep -v 'examples\\schedule$' | sed 's/^ *//')
[ ${#lines[@]} -ge 10 ] || fail "README.TXT has only ${#lines[@]} command lines: ${lines[*]}"

# A board of its own for the steps, and no task yet.
rm -rf "$drive_c/BBS" "$drive_c/TOOLS/tasks"

"${tmux[@]}" new-session -d -s readme -x 80 -y 25 -c "$work" "wine cmd"
screen() { "${tmux[@]}" capture-pane -p -t readme; }
wait_for() {  # PATTERN (extended regular expression on a line of the screen)
  local end=$((SECONDS + 60))
  until screen | grep -qE -- "$1"; do
    [ $SECONDS -lt $end ] || fail "the console never showed /$1/"
    sleep 0.3
  done
}
type_line() { "${tmux[@]}" send-keys -t readme -l -- "$1" && "${tmux[@]}" send-keys -t readme Enter; }
# cmd's exit code and words when it cannot start a program.
cannot_start=9009
cant_start_words="Can't recognize"
# run_line LINE STEP: types the line, gives a program that waits for keys its keys, and prints the
# line's exit code, which "echo STEP rc" shows.
run_line() {
  type_line "$1"
  case $1 in
    *PITHYCFG.exe)
      wait_for "PITHY Configuration Editor|$cant_start_words"
      if ! screen | grep -qF "$cant_start_words '$1'"; then
        "${tmux[@]}" send-keys -t readme Q
        wait_for 'Are you sure'
        "${tmux[@]}" send-keys -t readme y
      fi
      ;;
    *PITHYVIEW.exe)
      wait_for "Pithy Words Bulletin|$cant_start_words"
      screen | grep -q 'Pithy Words Bulletin' && "${tmux[@]}" send-keys -t readme q
      ;;
  esac
  type_line "echo step $2 rc %ERRORLEVEL%"
  wait_for "^step $2 rc [0-9]+"
  screen | sed -n "s/^step $2 rc \\([0-9]*\\).*/\\1/p" | tail -1
}
wait_for '>$'

step=0
for line in "${lines[@]}"; do
  step=$((step + 1))
  if [[ $line == findstr* ]] && [ ! -e "$drive_c/BBS/PITHY.LOG" ]; then
    # The night of the task the steps made, as Task Scheduler starts it.
    wine "$drive_c/TOOLS/run_task.exe" --schtasks 'C:\TOOLS\tasks\PITHY nightly (C-BBS)' > /dev/null 2>&1 ||
      fail "the night of the task of C:\\BBS failed: $(cat "$drive_c/BBS/PITHY.LOG" 2>/dev/null)"
  fi
  rc=$(run_line "$line" "$step")
  if [ "$rc" = "$cannot_start" ] && screen | grep -qF "$cant_start_words '$line'"; then
    # Wine's cmd says this when CreateProcess fails for a program that is there; now and then Wine
    # fails to start one on a loaded machine. The program never ran, so the step is typed again.
    echo "note: Wine could not start '$line' (exit code $rc); typed again"
    type_line cls
    until [ "$(screen | grep -c .)" = 1 ]; do sleep 0.3; done  # the prompt alone
    rc=$(run_line "$line" "$step again")
  fi
  [ "$rc" = 0 ] || fail "step $step, '$line', ended with exit code $rc"
  echo "ok: $line"
done

for bulletin in PITHY.ANS PITHY.ASC PITHY.AVT PITHY.IDX; do
  [ -s "$drive_c/BBS/$bulletin" ] || fail "the steps left no $bulletin in C:\\BBS"
done
tr -d '\r' < "$drive_c/BBS/PITHY.LOG" | tail -1 | grep -q '^ok      Last run: ' ||
  fail "the log of C:\\BBS does not end with PITHYCHK's ok: $(cat "$drive_c/BBS/PITHY.LOG")"
for task in 'PITHY nightly (C-BBS)' 'PITHY nightly (C-My BBS)'; do
  [ -f "$drive_c/TOOLS/tasks/$task" ] || fail "the steps made no task $task"
done
echo "ok: README.TXT's ${#lines[@]} command lines, typed as written, each ended with 0"

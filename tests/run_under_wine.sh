#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows test program under Wine, as ctest starts it:  tests/run_under_wine.sh PROGRAM ARGS...
#
# Now and then, on a loaded machine, Wine fails to start a program at all: it ends at once with a
# non-zero code and not a byte of output. The test program always prints something (its list of
# tests, or the test it runs and its result), so only such a run is started once more; what the
# program printed, and the code it ended with, are passed on as they were.
set -u
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2; do
  wine "$@" >"$out" 2>"$err"
  status=$?
  if [ "$status" = 0 ] || [ -s "$out" ] || [ -s "$err" ]; then break; fi
  [ "$attempt" = 2 ] || echo "run_under_wine: Wine started nothing (exit code $status, no output); starting it again" >&2
done
cat "$out"
cat "$err" >&2
exit "$status"

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the suite into a scratch prefix and runs the installed PITHY on the installed sample
# board; builds the Debian package, checks what it holds and runs lintian on it (any error or
# warning fails); checks the manual pages for warnings and that each names the others.
#   bash tests/install_check.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
source "$(dirname "$0")/../.ci/programs.sh"
programs=("${pithy_programs[@]##*/}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "install_check: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
for program in "${programs[@]}"; do
  [ -x "$scratch/prefix/bin/$program" ] || fail "bin/$program is not installed"
  [ -f "$scratch/prefix/share/man/man1/$program.1.gz" ] || fail "the manual page of $program is not installed"
done
cp -r "$scratch/prefix/share/doc/pithy/examples" "$scratch/board"
(cd "$scratch/board" && "$scratch/prefix/bin/PITHY" > run.log) || fail "the installed PITHY failed"
grep -q 'PITHY is Complete!' "$scratch/board/run.log" || fail "the installed PITHY did not complete"
for bulletin in PITHY.ANS PITHY.ASC PITHY.AVT; do
  [ -s "$scratch/board/$bulletin" ] || fail "$bulletin was not written"
done

(cd "$build" && cpack -G DEB >/dev/null) || fail "cpack could not build the package"
deb=$(ls "$build"/pithy_*.deb | head -n 1)
dpkg -x "$deb" "$scratch/root"
packaged=()
for program in "${programs[@]}"; do packaged+=("usr/bin/$program" "usr/share/man/man1/$program.1.gz"); done
for path in "${packaged[@]}" usr/share/doc/pithy/copyright usr/share/doc/pithy/changelog.gz \
            usr/share/doc/pithy/examples/PITHY.CFG usr/share/doc/pithy/examples/PITHY.BBS; do
  [ -e "$scratch/root/$path" ] || fail "the package lacks $path"
done
# Debian's own checker: a tag may be overruled only in usr/share/lintian/overrides/pithy, with the
# reason written beside it.
command -v lintian >/dev/null || fail "lintian is missing (apt-get install lintian)"
if ! report=$(lintian --fail-on error,warning "$deb" 2>&1); then
  fail "lintian: $(grep -v 'running with root privileges' <<<"$report")"
fi

# The programs carry the C++ runtime in them: a run loads neither libstdc++ nor libgcc_s, and the
# package depends on neither.
for program in "${programs[@]}"; do
  needed=$(readelf -d "$scratch/prefix/bin/$program" | awk '/NEEDED/ { print $NF }')
  case "$needed" in *libstdc++*|*libgcc_s*) fail "$program loads the shared C++ runtime: $needed" ;; esac
done
depends=$(dpkg-deb -f "$deb" Depends)
case "$depends" in *libstdc++*|*libgcc*) fail "the package depends on the shared C++ runtime: $depends" ;; esac

for page in docs/man/*.1; do
  warnings=$(groff -ww -man -Tutf8 -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "$page: $warnings"
  if command -v mandoc >/dev/null; then
    lint=$(mandoc -Tlint -W warning "$page" 2>&1 || true)
    [ -z "$lint" ] || fail "$page: $lint"
  fi
done
# Each page's SEE ALSO names the other programs: by their manual pages in the Linux text, by the
# ZIP's texts of them (NAME.TXT) in the Windows text (the register WN set to 1).
for page in docs/man/*.1; do
  name=$(basename "$page" .1)
  for wn in 0 1; do
    see_also=$({ printf '.nr WN %s\n' "$wn"; cat "$page"; } | groff -man -Tascii -P -c 2>/dev/null |
               sed 's/.\x08//g' | awk '/^SEE ALSO/ { on = 1; next } on && /^[^ ]/ { exit } on')
    for other in "${programs[@]}"; do
      [ "$other" != "$name" ] || continue
      if [ "$wn" = 0 ]; then named="$other(1)"; else named="$other.TXT"; fi
      grep -qF "$named" <<<"$see_also" || fail "$page: SEE ALSO does not name $named (WN=$wn)"
    done
  done
done
echo "install_check: installed, packaged and documented as expected"

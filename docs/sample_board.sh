# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# The board the README shows PITHYCHK on, for docs/make_samples.sh (the README's sample) and
# docs/make_pictures.sh (docs/checker.png), so that the two show one session. Sourced, not run:
#   source docs/sample_board.sh; folder=$(new_board_folder); edited_board "$folder" PATH/TO/PITHY
#   ... | as_srv_bbs "$folder"

# A new empty folder for a board, /tmp/ and three letters: as long a path as /srv/bbs, the folder
# the README names, so that PITHYCHK breaks its lines on a terminal where it would break them
# there, and as_srv_bbs can put that name in its place.
new_board_folder() {
  local folder
  folder=$(mktemp -d /tmp/XXX)
  folder=$(cd "$folder" && pwd -P)
  [ ${#folder} -eq ${#srv_bbs} ] || { echo "sample_board: $folder is not as long as $srv_bbs" >&2; return 1; }
  echo "$folder"
}
srv_bbs=/srv/bbs

# The program output on standard input with the board folder's name turned into /srv/bbs.
as_srv_bbs() {
  sed "s|$1|$srv_bbs|g"
}

# edited_board FOLDER PITHY: in FOLDER, the sample board (examples/) after four nights of PITHY
# (PITHY.IDX holds 5), whose quote file the sysop then edited in an editor that saved it as UTF-8
# with a byte-order mark and LF line ends, adding one quote at the end (with an em dash and an e
# acute, two characters outside ASCII) and no separator line after it.
edited_board() {
  local folder=$1 pithy=$2 examples
  examples=$(cd "$(dirname "${BASH_SOURCE[0]}")/../examples" && pwd)
  cp "$examples/PITHY.CFG" "$examples/PITHY.BBS" "$folder"/
  for _ in 1 2 3 4; do
    (cd "$folder" && "$pithy" </dev/null >/dev/null 2>&1) || { echo "sample_board: PITHY failed in $folder" >&2; return 1; }
  done
  {
    printf '\357\273\277'  # the byte-order mark
    tr -d '\r' <"$examples/PITHY.BBS"
    printf '%s\n' 'It is only with the heart that one can see rightly;' \
      'what is essential is invisible to the eye.' \
      $'                              \342\200\224 Antoine de Saint-Exup\303\251ry'
  } >"$folder/PITHY.BBS"
}

# SPDX-License-Identifier: MIT
# The suite's programs, for the checks of a build: sourced by the CI steps, it sets
#   pithy_programs   each program of this tree as FOLDER/NAME, its path inside a build folder
#                    (generator/PITHY, editor/PITHYCFG, ...), in the suite's order.
# The list is CMakeLists.txt's own (PITHY_PROGRAM_DIRS and PITHY_ALL_PROGRAMS, side by side), and,
# as there, a program belongs to this tree once its folder holds a CMakeLists.txt; so a program
# that lands is checked from then on without a change here.
pithy_source=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
pithy_list() {  # VARIABLE: the words of set(VARIABLE ...) in CMakeLists.txt
  sed -n "s/^set($1 \\([^)]*\\))\$/\\1/p" "$pithy_source/CMakeLists.txt"
}
read -r -a pithy_all_dirs <<<"$(pithy_list PITHY_PROGRAM_DIRS)"
read -r -a pithy_all_names <<<"$(pithy_list PITHY_ALL_PROGRAMS)"
if [ ${#pithy_all_dirs[@]} -eq 0 ] || [ ${#pithy_all_dirs[@]} -ne ${#pithy_all_names[@]} ]; then
  echo "programs.sh: CMakeLists.txt's PITHY_PROGRAM_DIRS and PITHY_ALL_PROGRAMS do not pair up" >&2
  exit 1
fi
pithy_programs=()
for ((pithy_i = 0; pithy_i < ${#pithy_all_dirs[@]}; pithy_i++)); do
  if [ -f "$pithy_source/${pithy_all_dirs[pithy_i]}/CMakeLists.txt" ]; then
    pithy_programs+=("${pithy_all_dirs[pithy_i]}/${pithy_all_names[pithy_i]}")
  fi
done
unset pithy_i

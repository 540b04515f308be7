#!/usr/bin/env bash
# A whole check of a problem by cubecases against Kattis' own package
# checker (problemtools' verifyproblem) on the same packages and programs,
# in alternating rounds, each a whole run under /usr/bin/time -v:
#   checker:    verifyproblem PROBLEM (it compiles the programs itself)
#   cubecases:  --plan, --verify, then --judge of every program, with its
#               defaults (the time limit found, each folder stopped where
#               its on_reject is break)
# and the programs' compilation (g++ -O2) on its own, which the checker's
# run holds and cubecases' does not.  Prints, for each package, the
# median wall time and peak memory of each, the ratio cubecases/checker
# (without and with the compilation), and whether each program meets its
# folder's expectation under --judge exactly when the checker finds it as
# expected (as tests/kattis_expectations_check.sh compares them).
#
#   bench/whole_check_against_verifyproblem.sh ROUNDS CUBECASES JUDGED_PROGRAM VERIFYPROBLEM
#
# The packages and programs are those of tests/kattis_expectations_check.sh,
# from tests/support/kattis_programs.sh: the README's plan, and a scoring
# plan of four groups.
set -euo pipefail
rounds=$1
cubecases=$(realpath "$2")
judged=$(realpath "$3")
verifyproblem=$(realpath "$4")
# shellcheck source=tests/support/kattis_programs.sh
source "$(dirname "$0")/../tests/support/kattis_programs.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

for problem in cubewalk quads; do
  cp "$(kattis_plan "$problem")" "$problem.toml"
  kattis_submissions "$problem" "$problem.sources"
done

# timed LOG COMMAND...: runs COMMAND under /usr/bin/time -v, its output in
# LOG; prints "WALL_SECONDS PEAK_KB".
timed() {
  local log=$1
  shift
  /usr/bin/time -v -o "$log.time" "$@" >"$log" 2>&1 || true
  awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0
                                          for (i = 1; i <= n; i++) s = s * 60 + p[i]; wall = s }
              /Maximum resident set size/ { peak = $2 }
              END { print wall, peak }' "$log.time"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The checker's package: the one --plan writes, with the sources in submissions/.
for problem in cubewalk quads; do
  "$cubecases" --plan "$problem.toml" -C "$problem.checked" >/dev/null
  cp -r "$problem.sources" "$problem.checked/submissions"
done

echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $(uname -sr)"
for problem in cubewalk quads; do
  : >"$problem.checker.times"
  : >"$problem.cubecases.times"
  : >"$problem.compile.times"
  for ((round = 1; round <= rounds; round++)); do
    timed "$problem.checker.log" "$verifyproblem" "$problem.checked" >>"$problem.checker.times"
    rm -rf "$problem.programs"
    timed "$problem.compile.log" bash -c 'source "$1" && kattis_compile "$2.sources" "$2.programs"' \
      compile "$kattis_support/kattis_programs.sh" "$problem" >>"$problem.compile.times"
    rm -rf "$problem.whole"
    timed "$problem.cubecases.log" bash -c '
      "$1" --plan "$2.toml" -C "$2.whole" && "$1" -C "$2.whole" --verify &&
        cd "$2.whole" && "$1" --judge ../"$2".programs/*/*' whole "$cubecases" "$problem" \
      >>"$problem.cubecases.times"
  done
  # The findings of the last round, program by program.
  same=yes
  for source in "$problem".sources/*/*.cpp; do
    folder=$(basename "$(dirname "$source")")
    name=$(basename "$source")
    checker=$(checker_finding "$problem.checker.log" "$folder" "$name")
    judge=$(judge_finding "$problem.cubecases.log" "../$problem.programs/$folder/${name%.cpp}")
    [[ $checker == "$judge" ]] || { same=no; echo "  $problem $folder/${name%.cpp}: checker $checker, --judge $judge"; }
  done
  checker=$(cut -d' ' -f1 "$problem.checker.times" | median)
  whole=$(cut -d' ' -f1 "$problem.cubecases.times" | median)
  compile=$(cut -d' ' -f1 "$problem.compile.times" | median)
  echo "$problem: checker $checker s (peak $(cut -d' ' -f2 "$problem.checker.times" | median) KB)," \
       "cubecases $whole s (peak $(cut -d' ' -f2 "$problem.cubecases.times" | median) KB)," \
       "compilation $compile s; medians of $rounds"
  awk -v c="$checker" -v w="$whole" -v g="$compile" -v s="$same" 'BEGIN {
    printf "  cubecases/checker %.2fx, with the compilation %.2fx; same findings: %s\n",
           w / c, (w + g) / c, s }'
done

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
# The packages and programs are those of tests/kattis_expectations_check.sh:
# the README's plan, and a scoring plan of four groups.
set -euo pipefail
rounds=$1
cubecases=$(realpath "$2")
judged=$(realpath "$3")
verifyproblem=$(realpath "$4")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat >cubewalk.toml <<'PLAN'
name = "cubewalk"
title = "Cube walk"
seed = 2026

[[group]]
name = "sample"
cases = [[3, 0], [20, 5]]

[[group]]
name = "small"
points = 30
n = [1, 10]
cases = [[5, 2], [10, -1]]
random = { count = 20, m = [-1, 11] }

[[group]]
name = "full"
points = 70
cases = [[1009, 505], [1009, 0]]
PLAN

cat >quads.toml <<'PLAN'
name = "quads"
title = "Four groups"
seed = 7
memory_limit_mb = 256

[[group]]
name = "sample"
cases = [[2, 0], [3, 1]]

[[group]]
name = "one"
points = 10
n = [1, 2]
cases = [[1, 0], [2, 1], [2, 2]]

[[group]]
name = "three"
points = 20
n = [3, 3]
cases = [[3, 0], [3, 2]]

[[group]]
name = "four"
points = 30
n = [4, 6]
cases = [[4, 0], [5, 1]]

[[group]]
name = "big"
points = 40
cases = [[6, 3], [8, -1]]
PLAN

# submission PROBLEM FOLDER NAME MODE [MOST_CUBES [zero|spin]]: as in
# tests/kattis_expectations_check.sh, a program that runs the judged
# program in MODE; on a case of more than MOST_CUBES cubes it answers 0
# (zero) or spins (spin) instead.
submission() {
  local problem=$1 folder=$2 name=$3 mode=$4 most_cubes=${5:-0} above=${6:-zero}
  local spin=0
  [[ $above == spin ]] && spin=1
  mkdir -p "$problem.sources/$folder"
  cat >"$problem.sources/$folder/$name.cpp" <<SOURCE
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <sys/wait.h>
int main() {
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  if ($most_cubes > 0 && std::stoi(input) > $most_cubes) {
    if ($spin) for (volatile unsigned long spun = 0;; spun = spun + 1) {}
    std::puts("0");
    return 0;
  }
  int ends[2];
  if (pipe(ends) != 0) return 1;
  const pid_t child = fork();
  if (child == 0) {
    dup2(ends[0], 0);
    close(ends[0]);
    close(ends[1]);
    execl("$judged", "$judged", "$mode", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[0]);
  if (write(ends[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) return 1;
  close(ends[1]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) raise(WTERMSIG(status));
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
SOURCE
}

submission cubewalk accepted right right
submission cubewalk accepted wrong wrong
submission cubewalk partially_accepted small_only right 10
submission cubewalk partially_accepted wrong wrong
submission cubewalk wrong_answer wrong wrong
submission cubewalk wrong_answer small_only right 10
submission cubewalk time_limit_exceeded spin spin
submission cubewalk time_limit_exceeded spin_full right 10 spin
submission cubewalk run_time_error crash crash
submission cubewalk run_time_error wrong wrong

submission quads accepted right right
submission quads partially_accepted slow_from_four slow-from-four
submission quads partially_accepted wrong_from_three wrong-from-three
submission quads wrong_answer wrong wrong
submission quads wrong_answer wrong_from_three wrong-from-three
submission quads wrong_answer crash crash
submission quads time_limit_exceeded spin spin
submission quads time_limit_exceeded slow_from_four slow-from-four
submission quads run_time_error crash crash
submission quads run_time_error memory memory
submission quads run_time_error spin spin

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
    timed "$problem.compile.log" bash -c '
      for source in "$1".sources/*/*.cpp; do
        folder=$(basename "$(dirname "$source")")
        mkdir -p "$1.programs/$folder"
        g++ -O2 -o "$1.programs/$folder/$(basename "$source" .cpp)" "$source"
      done' compile "$problem" >>"$problem.compile.times"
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
    case $folder in
      accepted) acronym=AC ;;
      partially_accepted) acronym=PAC ;;
      wrong_answer) acronym=WA ;;
      time_limit_exceeded) acronym=TLE ;;
      run_time_error) acronym=RTE ;;
    esac
    checker=ERROR
    if grep -qE "(^| )$acronym submission $name .*OK" "$problem.checker.log" &&
        ! grep -qE "(^| )$acronym submission $name .* got " "$problem.checker.log"; then
      checker=OK
    fi
    judge=OK
    if grep -qF "../$problem.programs/$folder/${name%.cpp}: does not meet its expectation" \
        "$problem.cubecases.log"; then
      judge=ERROR
    fi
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

#!/usr/bin/env bash
# Kattis' own package checker (problemtools' verifyproblem) and --judge on
# the same packages, with programs in every folder of submissions/, some
# where they belong and some misplaced: each program must meet its
# folder's expectation under --judge exactly when the checker finds it as
# expected.  Two packages: the README's plan, and a scoring plan of four
# groups whose folder names do not sort in the plan's order.
#
#   tests/kattis_expectations_check.sh CUBECASES JUDGED_PROGRAM VERIFYPROBLEM
#
# JUDGED_PROGRAM is the tests' judged program (its first argument is its
# mode); each submission is a small C++ program that runs it, and on a
# case of more than a given number of cubes answers 0 or spins instead.
# Prints, for each program, the checker's finding and whether --judge
# agrees; the expectations tests/cli/judge_package_linux_test.cpp holds are the
# checker's, as this prints them.
set -euo pipefail
cubecases=$(realpath "$1")
judged=$(realpath "$2")
verifyproblem=$(realpath "$3")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# With KEEP_WORK set, the packages and logs stay, and their folder is named.
if [[ -n ${KEEP_WORK:-} ]]; then trap - EXIT; echo "work in $work"; fi
cd "$work"

cat >cubewalk.toml <<'EOF'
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
EOF

cat >quads.toml <<'EOF'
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
EOF

# submission PROBLEM FOLDER NAME MODE [MOST_CUBES [zero|spin]]: a program
# that runs the judged program in MODE; on a case of more than MOST_CUBES
# cubes it answers 0 (zero) or spins (spin) instead.
submission() {
  local problem=$1 folder=$2 name=$3 mode=$4 most_cubes=${5:-0} above=${6:-zero}
  local spin=0
  [[ $above == spin ]] && spin=1
  mkdir -p "$problem/submissions/$folder"
  cat >"$problem/submissions/$folder/$name.cpp" <<EOF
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
EOF
}

"$cubecases" --plan cubewalk.toml -C cubewalk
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

"$cubecases" --plan quads.toml -C quads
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

status=0
for problem in cubewalk quads; do
  echo "== $problem: Kattis' package checker"
  "$verifyproblem" "$problem" >"$problem.checker.log" 2>&1 || true
  grep -E "submission|tested:" "$problem.checker.log" || true
  # FOLDER/NAME OK or FOLDER/NAME ERROR, by the checker's own lines
  # ("WA submission small_only.cpp (C++) OK: ...", "... got AC (30)").
  : >"$problem.checker"
  for source in "$problem"/submissions/*/*.cpp; do
    folder=$(basename "$(dirname "$source")")
    name=$(basename "$source")
    case $folder in
      accepted) acronym=AC ;;
      partially_accepted) acronym=PAC ;;
      wrong_answer) acronym=WA ;;
      time_limit_exceeded) acronym=TLE ;;
      run_time_error) acronym=RTE ;;
    esac
    if grep -qE "(^| )$acronym submission $name .*OK" "$problem.checker.log" &&
        ! grep -qE "(^| )$acronym submission $name .* got " "$problem.checker.log"; then
      echo "$folder/${name%.cpp} OK" >>"$problem.checker"
    else
      echo "$folder/${name%.cpp} ERROR" >>"$problem.checker"
    fi
  done

  echo "== $problem: --judge"
  mkdir -p "$problem.programs"
  for source in "$problem"/submissions/*/*.cpp; do
    folder=$(basename "$(dirname "$source")")
    mkdir -p "$problem.programs/$folder"
    g++ -O2 -o "$problem.programs/$folder/$(basename "$source" .cpp)" "$source"
  done
  (cd "$problem" && "$cubecases" --judge "../$problem.programs"/*/* >"../$problem.judge.log") || true
  grep -E "does not meet|graded" "$problem.judge.log" || true
  : >"$problem.judge"
  for program in "$problem.programs"/*/*; do
    short=${program#"$problem.programs/"}
    if grep -qF "../$program: does not meet its expectation" "$problem.judge.log"; then
      echo "$short ERROR" >>"$problem.judge"
    else
      echo "$short OK" >>"$problem.judge"
    fi
  done
  echo "== $problem: the checker's finding and --judge's, program by program"
  paste -d' ' "$problem.checker" <(cut -d' ' -f2 "$problem.judge") |
    awk '{ print $1, "checker " $2, "--judge " $3, ($2 == $3 ? "agree" : "DISAGREE") }'
  if ! diff -q "$problem.checker" "$problem.judge" >/dev/null; then status=1; fi
done
exit $status

#!/usr/bin/env bash
# Kattis' own package checker (problemtools' verifyproblem) and --judge on
# the same packages, with programs in every folder of submissions/, some
# where they belong and some misplaced: each program must meet its
# folder's expectation under --judge exactly when the checker finds it as
# expected.  Two packages: the README's plan, and a scoring plan of four
# groups whose folder names do not sort in the plan's order; the plans
# and the programs are those of tests/support/kattis_programs.sh.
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
# shellcheck source=tests/support/kattis_programs.sh
source "$(dirname "$0")/support/kattis_programs.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# With KEEP_WORK set, the packages and logs stay, and their folder is named.
if [[ -n ${KEEP_WORK:-} ]]; then trap - EXIT; echo "work in $work"; fi
cd "$work"

for problem in cubewalk quads; do
  cp "$(kattis_plan "$problem")" "$problem.toml"
  "$cubecases" --plan "$problem.toml" -C "$problem"
  kattis_submissions "$problem" "$problem/submissions"
done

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
    echo "$folder/${name%.cpp} $(checker_finding "$problem.checker.log" "$folder" "$name")" \
      >>"$problem.checker"
  done

  echo "== $problem: --judge"
  kattis_compile "$problem/submissions" "$problem.programs"
  (cd "$problem" && "$cubecases" --judge "../$problem.programs"/*/* >"../$problem.judge.log") || true
  grep -E "does not meet|graded" "$problem.judge.log" || true
  : >"$problem.judge"
  for program in "$problem.programs"/*/*; do
    short=${program#"$problem.programs/"}
    echo "$short $(judge_finding "$problem.judge.log" "../$program")" >>"$problem.judge"
  done
  echo "== $problem: the checker's finding and --judge's, program by program"
  paste -d' ' "$problem.checker" <(cut -d' ' -f2 "$problem.judge") |
    awk '{ print $1, "checker " $2, "--judge " $3, ($2 == $3 ? "agree" : "DISAGREE") }'
  if ! diff -q "$problem.checker" "$problem.judge" >/dev/null; then status=1; fi
done
exit $status

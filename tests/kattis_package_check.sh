#!/usr/bin/env bash
# Writes the example problem of the README as a Kattis package, adds
# submissions of each kind, and has Kattis' own package checker
# (problemtools' verifyproblem) check the package: configuration, data,
# input validator and submissions.  Then --judge judges the same programs
# on the same package, and must give each the verdict the checker gave.
#
#   tests/kattis_package_check.sh CUBECASES JUDGED_PROGRAM VERIFYPROBLEM
#
# JUDGED_PROGRAM is the tests' judged program (its first argument is its
# mode); each submission is a small C++ program that runs it, written by
# tests/support/kattis_programs.sh, which holds the README's plan too.
set -euo pipefail
cubecases=$(realpath "$1")
judged=$(realpath "$2")
verifyproblem=$(realpath "$3")
# shellcheck source=tests/support/kattis_programs.sh
source "$(dirname "$0")/support/kattis_programs.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cp "$(kattis_plan cubewalk)" problem.toml
# The package's directory is named for the problem, as the checker wants.
"$cubecases" --plan problem.toml -C cubewalk

submission cubewalk/submissions accepted right right
submission cubewalk/submissions wrong_answer wrong wrong
submission cubewalk/submissions time_limit_exceeded spin slow-from-four
submission cubewalk/submissions partially_accepted small_only right 10

echo "== Kattis' package checker"
if ! "$verifyproblem" cubewalk >checker.log 2>&1; then
  cat checker.log
  echo "the checker found errors in the package"
  exit 1
fi
grep -E "WARNING|ERROR" checker.log || true
tail -n 8 checker.log
grep -q "tested: 0 errors" checker.log || { echo "the checker reported errors"; exit 1; }

echo "== --judge on the same package"
kattis_compile cubewalk/submissions programs
cd cubewalk
# Every program meets the expectation of its folder, as with the checker.
"$cubecases" --judge ../programs/*/* >../judge.log || { cat ../judge.log; exit 1; }
grep -v ": case " ../judge.log

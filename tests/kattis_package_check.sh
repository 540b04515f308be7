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
# mode); each submission is a small C++ program that runs it.
set -euo pipefail
cubecases=$(realpath "$1")
judged=$(realpath "$2")
verifyproblem=$(realpath "$3")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cat >problem.toml <<'EOF'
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
# The package's directory is named for the problem, as the checker wants.
"$cubecases" --plan problem.toml -C cubewalk

# A submission that runs the judged program in MODE on its input; with a
# size, it answers 0 on cases of more cubes instead.
submission() {
  local folder=$1 name=$2 mode=$3 most_cubes=${4:-0}
  mkdir -p "cubewalk/submissions/$folder"
  cat >"cubewalk/submissions/$folder/$name.cpp" <<EOF
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <sys/wait.h>
int main() {
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  if ($most_cubes > 0 && std::stoi(input) > $most_cubes) { std::puts("0"); return 0; }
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
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
EOF
}
submission accepted right right
submission wrong_answer wrong wrong
submission time_limit_exceeded spin slow-from-four
submission partially_accepted small_only right 10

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
mkdir programs
for source in cubewalk/submissions/*/*.cpp; do
  folder=$(basename "$(dirname "$source")")
  mkdir -p "programs/$folder"
  g++ -O2 -o "programs/$folder/$(basename "$source" .cpp)" "$source"
done
cd cubewalk
# Every program meets the expectation of its folder, as with the checker.
"$cubecases" --judge ../programs/*/* >../judge.log || { cat ../judge.log; exit 1; }
grep -v ": case " ../judge.log

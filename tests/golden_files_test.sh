#!/usr/bin/env bash
# Writes the worked plan of the README in every layout, and a set of 100
# cases from standard input in every layout, and compares every file with
# the copy committed in tests/golden/ beside this script: a change of the
# tool's structure must not change a byte it writes.  The manifest's
# "version" line is left out of the comparison (it moves with releases).
# A change that means to change what is written updates tests/golden/ in
# the same commit (tests/golden_files_test.sh CUBECASES --update) and says why.
#
# Usage: golden_files_test.sh CUBECASES [--update]
set -euo pipefail
if (($# < 1 || $# > 2)); then
  echo "usage: golden_files_test.sh CUBECASES [--update]" >&2
  exit 2
fi
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
golden=$(cd "$(dirname "$0")" && pwd)/golden
update=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
layouts=(dot kattis kattis-2025-09 polygon cms)

# The README's worked plan, from the fixture the tests share.
cp "$(dirname "$0")/support/readme_plan.toml" "$work/problem.toml"

# A pass-fail plan: one secret group, no points, fixed limits.
cat >"$work/pass_fail.toml" <<'PLAN'
name = "cubes007"
title = "Cubes, pass or fail"
time_limit_seconds = 1.5
memory_limit_mb = 512
seed = 7

[[group]]
name = "sample"
cases = [[2, 0]]

[[group]]
name = "all"
m = [-3, 40]
cases = [[30, 30], [1, -3]]
random = { count = 4, n = [1, 30] }
PLAN

# 100 cases: n from 1 to 100, m walking from below 0 to above n.
{
  echo 100
  for ((i = 1; i <= 100; i++)); do echo "$i $(( (i * 37) % (i + 3) - 1 ))"; done
} >"$work/parameters"

for layout in "${layouts[@]}"; do
  (cd "$work" && "$program" --plan problem.toml --layout "$layout" -C "plan-$layout")
  (cd "$work" && "$program" --plan pass_fail.toml --layout "$layout" -C "pass-fail-$layout")
  (cd "$work" && "$program" --seed 2027 --layout "$layout" -C "set-$layout" <parameters)
done

# Every file with its manifest's version line dropped.
normalise() {
  local tree=$1
  find "$tree" -name cubecases.json -exec sed -i '/^  "version": /d' {} +
}

if [[ $update == --update ]]; then
  rm -rf "$golden"
  mkdir -p "$golden"
  for layout in "${layouts[@]}"; do
    cp -a "$work/plan-$layout" "$work/pass-fail-$layout" "$work/set-$layout" "$golden/"
  done
  normalise "$golden"
  echo "golden_files_test: $golden written again"
  exit 0
fi

status=0
for layout in "${layouts[@]}"; do
  for tree in "plan-$layout" "pass-fail-$layout" "set-$layout"; do
    normalise "$work/$tree"
    if ! diff -r "$golden/$tree" "$work/$tree" >"$work/diff" 2>&1; then
      echo "golden_files_test: $tree differs from tests/golden/$tree:"
      head -n 40 "$work/diff"
      status=1
    fi
  done
done
((status == 0)) && echo "golden_files_test: ${#layouts[@]} layouts, two plans and a set: every byte as committed"
exit "$status"

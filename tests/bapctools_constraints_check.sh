#!/usr/bin/env bash
# Has BAPCtools' `bt constraints` read the bounds the package's input
# validator checks and the values its cases reach (the validator's
# --constraints_file), and checks that it sees n and m with their bounds.
#
#   tests/bapctools_constraints_check.sh CUBECASES BT [PACKAGE_DIR]
#
# BT is BAPCtools' `bt`.  With no PACKAGE_DIR, cubecases --plan writes a
# pass-fail Kattis package of one secret group, n from 1 to 1009, and
# `bt upgrade` makes it a 2025-09 package, the only format BAPCtools reads;
# with PACKAGE_DIR, a 2025-09 package, a copy of that one is checked.
# Exits 77 (skipped) when BT is not a program.
set -euo pipefail
if (($# < 2 || $# > 3)); then
  echo "usage: bapctools_constraints_check.sh CUBECASES BT [PACKAGE_DIR]" >&2
  exit 2
fi
cubecases=$(realpath "$1")
if ! command -v "$2" >/dev/null; then
  echo "bapctools_constraints_check: skipped: no BAPCtools at $2" >&2
  exit 77
fi
bt=$(command -v "$2")
given=${3:+$(realpath "$3")}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
if [[ -n $given ]]; then
  cp -r "$given" cubewalk
else
  cat >problem.toml <<'PLAN'
name = "cubewalk"
title = "Cube walk"
seed = 2026

[[group]]
name = "sample"
cases = [[3, 0], [20, 5]]

[[group]]
name = "secret"
n = [1, 1009]
cases = [[1, 0], [1009, 505], [12, -1]]
random = { count = 5, m = [-1, 1009] }
PLAN
  "$cubecases" --plan problem.toml -C cubewalk 2>/dev/null
  (cd cubewalk && "$bt" upgrade --no-bar >upgrade.log 2>&1) || {
    cat cubewalk/upgrade.log >&2
    exit 1
  }
fi

# bt's own status also fails on the statement's missing values; what
# matters here is the validators' side of its table.
(cd cubewalk && "$bt" constraints --no-bar >../constraints.log 2>&1) || true
failed=0
expect() {  # a pattern of the output, and what it means
  if ! grep -Eq "$1" constraints.log; then
    echo "bapctools_constraints_check: bt constraints does not show $2" >&2
    failed=1
  fi
}
refuse() {
  if grep -Eq "$1" constraints.log; then
    echo "bapctools_constraints_check: bt constraints says $2" >&2
    failed=1
  fi
}
refuse 'No constraint validation of input values found' "the validator checks no bounds"
if [[ -n $given ]]; then
  expect '^ *-?[0-9_]+ <= +n +<= -?[0-9_]+' "a bound on n"
  expect '^ *-?[0-9_]+ <= +m +<= -?[0-9_]+' "a bound on m"
else
  expect '^ *1 <= +n +<= 1_009 ' "n from 1 to 1009"
  # The samples are held to no bounds of m, and BAPCtools takes the widest
  # over all cases.
  expect '^ *-2_147_483_648 <= +m +<= 2_147_483_647' "m over the range of int"
fi
if ((failed)); then
  cat constraints.log >&2
  exit 1
fi
echo "bapctools_constraints_check: bt constraints sees n and m with their bounds"

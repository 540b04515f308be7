#!/usr/bin/env bash
# Writes the README's plan in every layout a judge's own client reads, and
# has each client read its package as the judge would:
#   kattis          Kattis' checker, verifyproblem (configuration, data and
#                   validators: the package carries no submissions), on
#                   the package unpacked from its --zip archive
#   kattis-2025-09  BAPCtools' bt validate, on a pass-fail plan (BAPCtools
#                   has no scoring problems)
#   cms             CMS's own task loader, cms-load, with a placeholder
#                   statement/statement.pdf (the loader refuses a task
#                   without one; CMS's import skips it with -S)
# Each must read its package with no error.  Skipped when the clients are
# not beside the project (SHARED, default ../shared).
#
#   tests/judge_clients_check.sh CUBECASES [SHARED]
set -euo pipefail
cubecases=$(realpath "$1")
support=$(cd "$(dirname "$0")/support" && pwd)
shared=${2:-$(dirname "$0")/../../shared}
if [[ ! -d $shared ]]; then
  echo "judge_clients_check: no $shared: skipped"
  exit 0
fi
shared=$(realpath "$shared")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

cp "$support/readme_plan.toml" problem.toml
cat >pass_fail.toml <<'EOF'
name = "cubewalk"
title = "Cube walk"
time_limit_seconds = 1.5
memory_limit_mb = 512
seed = 2026

[[group]]
name = "sample"
cases = [[3, 0], [20, 5]]

[[group]]
name = "all"
cases = [[5, 2], [10, -1], [1009, 505]]
random = { count = 20, n = [1, 30] }
EOF
status=0

echo "== kattis: Kattis' checker, on the package unpacked from its --zip archive"
"$cubecases" --plan problem.toml --layout kattis -C written --zip cubewalk.zip >/dev/null
mkdir -p kattis/cubewalk && python3 -m zipfile -e cubewalk.zip kattis/cubewalk
# The archive holds the package at its root, all but the manifest.
rm written/cubecases.json
diff -r written kattis/cubewalk || { echo "judge_clients_check: the archive is not the package"; exit 1; }
if "$shared/verifyproblem/verifyproblem" kattis/cubewalk -p config data validators >kattis.log 2>&1; then
  grep -E "WARNING|ERROR" kattis.log || true
  tail -n 1 kattis.log
else
  cat kattis.log
  echo "judge_clients_check: the checker found errors in the kattis package"
  status=1
fi

echo "== kattis-2025-09: BAPCtools"
mkdir 2025-09 && "$cubecases" --plan pass_fail.toml --layout kattis-2025-09 -C 2025-09/cubewalk >/dev/null
# Its uuid cache lives with this run: the same plan gives the same uuid.
(cd 2025-09/cubewalk && XDG_CONFIG_HOME="$work/config" "$shared/bapctools/bt" validate --no-bar) \
  >bt.raw 2>&1 || true
# BAPCtools colours its words where CI is set, terminal or not.
sed -E 's/\x1b\[[0-9;]*m//g' bt.raw >bt.log
grep -E "ERROR|WARNING|Done" bt.log || true
if grep -q -E "ERROR|Traceback|[1-9][0-9]* errors?" bt.log || ! grep -q "Input validation: Done" bt.log; then
  cat bt.log
  echo "judge_clients_check: bt validate found errors in the kattis-2025-09 package"
  status=1
fi

echo "== cms: CMS's loader"
"$cubecases" --plan problem.toml --layout cms -C cms >/dev/null
mkdir cms/statement && printf '%%PDF-1.4\n' >cms/statement/statement.pdf
if "$shared/cms-loader/cms-load" cms >cms.log 2>&1; then
  grep -v "^cms INFO" cms.log
else
  cat cms.log
  echo "judge_clients_check: CMS's loader did not read the cms task as cubecases means it"
  status=1
fi
exit "$status"

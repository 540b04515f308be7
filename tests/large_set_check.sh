#!/usr/bin/env bash
# A set of a million cases, as a run writes it, read back: --verify checks
# it against its manifest (some 140 MB) and --from makes it again, file for
# file. Too long for the default test run (minutes, on a disk); .ci/run runs
# it. Prints each run's wall time and peak memory (GNU time).
#
#   tests/large_set_check.sh BUILD/cubecases [CASES]
set -euo pipefail
cubecases=$(realpath "$1")
cases=${2:-1000000}
work=$(mktemp -d "${TMPDIR:-/tmp}/large-set.XXXXXX")
trap 'rm -rf "$work"' EXIT

awk -v n="$cases" 'BEGIN { print n; for (i = 1; i <= n; i++) print "1 0" }' >"$work/parameters"
mkdir "$work/set" "$work/again"
timed() {
  local what=$1
  shift
  /usr/bin/time -f "$what: %e s, %M KB" -o "$work/time" "$@"
  cat "$work/time"
}
(cd "$work/set" && timed "generate $cases cases" "$cubecases" --seed 11 <"$work/parameters")
bytes=$(stat -c %s "$work/set/cubecases.json")
echo "manifest: $bytes bytes"
(cd "$work/set" && timed "--verify" "$cubecases" --verify >"$work/verify.out")
tail -n 1 "$work/verify.out"
grep -q "^$cases cases checked, all sound" "$work/verify.out"
# One set of a million cases on the disk at a time (some 8 GB of blocks and
# 2 million inodes on ext4): a few of its files and the manifest are kept.
mkdir "$work/kept"
samples=(1 2 $((cases / 2)) "$cases")
for i in "${samples[@]}"; do cp "$work/set/.$i.in" "$work/set/.$i.out" "$work/kept/"; done
if ls -A "$work/set" | grep -q '^\.cubecases-staging\.'; then
  echo "a staging folder was left behind"
  exit 1
fi
mv "$work/set/cubecases.json" "$work/kept/"
rm -rf "$work/set"
(cd "$work/again" && timed "--from" "$cubecases" --from ../kept/cubecases.json </dev/null)
cmp "$work/kept/cubecases.json" "$work/again/cubecases.json"
for i in "${samples[@]}"; do
  cmp "$work/kept/.$i.in" "$work/again/.$i.in"
  cmp "$work/kept/.$i.out" "$work/again/.$i.out"
done
if ls -A "$work/again" | grep -q '^\.cubecases-staging\.'; then
  echo "a staging folder was left behind"
  exit 1
fi
echo "a set of $cases cases read back by --verify and --from"

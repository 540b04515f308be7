#!/usr/bin/env bash
# Whole generating runs of many small cases, each into a fresh directory on
# the file system of DIR, in interleaved rounds: wall time and peak memory
# (GNU time), the median of each over the rounds, and the ratio of each
# median to the first program's.
#
#   bench/many_small_cases.sh CASES ROUNDS DIR PROGRAM...
#
# A PROGRAM is a command line run with the parameters on standard input
# ("build/bench/cubecases_plain_generator --seed 7", "build/cubecases --seed 7").
# Every case is "1 0": one cube, the smallest case there is.
set -euo pipefail
cases=$1 rounds=$2 dir=$3
shift 3
work=$(mktemp -d "$dir/many-small.XXXXXX")
trap 'rm -rf "$work"' EXIT
awk -v n="$cases" 'BEGIN { print n; for (i = 0; i < n; i++) print "1 0" }' >"$work/parameters"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for ((round = 1; round <= rounds; round++)); do
  for ((p = 1; p <= $#; p++)); do
    rm -rf "$work/set" && mkdir "$work/set"
    (cd "$work/set" && /usr/bin/time -f '%e %M' -o "$work/time" ${!p} <"$work/parameters" >/dev/null)
    read -r wall kb <"$work/time"
    echo "$wall" >>"$work/wall.$p"
    echo "$kb" >>"$work/kb.$p"
  done
done
base=$(median <"$work/wall.1")
for ((p = 1; p <= $#; p++)); do
  wall=$(median <"$work/wall.$p")
  kb=$(median <"$work/kb.$p")
  awk -v w="$wall" -v b="$base" -v k="$kb" -v c="${!p}" \
    'BEGIN { printf "%8.2f s  %5.2fx  %7.1f MB  %s\n", w, w / b, k / 1024, c }'
done

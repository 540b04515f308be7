#!/usr/bin/env bash
# Whole runs of --strength beside --verify on one set of CASES cases of
# random n from 1 to 1009 and m from -1 to n + 1 (drawn by awk from SEED,
# generated with --seed SEED), in interleaved rounds: wall time, CPU time
# and peak memory (GNU time), the median of each over the rounds, and the
# ratio of each median wall time to the first command's.
#
#   bench/strength_against_verify.sh CASES ROUNDS SEED DIR COMMAND...
#
# A COMMAND is a command line run in the set's directory
# ("build/cubecases --verify -j4", "build/cubecases --strength -j4"); a
# --verify of a build before the strength came into its summary checks
# soundness alone.  The status of each run is not looked at: --strength
# fails a set that catches some idea fewer than twice.
set -euo pipefail
cases=$1 rounds=$2 seed=$3 dir=$4
shift 4
generator=$(realpath "${CUBECASES:-build/cubecases}")  # before the cd below
work=$(mktemp -d "$dir/strength-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
awk -v c="$cases" -v s="$seed" 'BEGIN {
  srand(s); print c
  for (i = 0; i < c; i++) { n = 1 + int(rand() * 1009); print n, int(rand() * (n + 3)) - 1 }
}' >"$work/parameters"
mkdir "$work/set"
(cd "$work/set" && "$generator" --seed "$seed" <"$work/parameters")
echo "set: $cases cases, $(du -sh "$work/set" | cut -f1); $(nproc) processors"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for ((round = 1; round <= rounds; round++)); do
  for ((p = 1; p <= $#; p++)); do
    (cd "$work/set" && /usr/bin/time -f '%e %U %S %M' -o "$work/time" ${!p} >"$work/out.$p" || true)
    # The last line: a failing status adds one before it.
    read -r wall user system kb < <(tail -n 1 "$work/time")
    echo "$wall" >>"$work/wall.$p"
    awk -v u="$user" -v s="$system" 'BEGIN { print u + s }' >>"$work/cpu.$p"
    echo "$kb" >>"$work/kb.$p"
  done
done
base=$(median <"$work/wall.1")
for ((p = 1; p <= $#; p++)); do
  wall=$(median <"$work/wall.$p")
  cpu=$(median <"$work/cpu.$p")
  kb=$(median <"$work/kb.$p")
  awk -v w="$wall" -v b="$base" -v u="$cpu" -v k="$kb" -v c="${!p}" \
    'BEGIN { printf "%8.2f s wall  %5.2fx  %8.2f s CPU  %7.1f MB  %s\n", w, w / b, u, k / 1024, c }'
  tail -n 1 "$work/out.$p"
done

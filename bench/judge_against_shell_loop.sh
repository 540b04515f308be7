#!/usr/bin/env bash
# --judge -j 1 against a plain shell loop that runs the same program on the
# same cases, in alternating rounds: each round runs the loop, then each
# cubecases in turn.  Prints the median wall time of each, and the median
# over the rounds of each cubecases' time divided by that round's loop.
#
#   bench/judge_against_shell_loop.sh ROUNDS PROGRAM CUBECASES...
#
# PROGRAM is a right solution that takes no argument (the tests' judged
# program copied as "right": build/tests/cubecases_judged_program reads its
# mode from its name).  The set is 200 kattis cases of n = 10, m = 3, made
# by the first CUBECASES with --seed 5.  The loop is
#   for f in *.in; do PROGRAM < $f > out.txt; done
set -euo pipefail
rounds=$1 program=$(realpath "$2")
shift 2
judges=()
for judge in "$@"; do judges+=("$(realpath "$judge")"); done
set -- "${judges[@]}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/set"
awk 'BEGIN { print 200; for (i = 0; i < 200; i++) print "10 3" }' |
  (cd "$work/set" && "$1" --layout kattis --seed 5)

now() { date +%s%N; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

cd "$work/set"
for ((round = 1; round <= rounds; round++)); do
  start=$(now)
  PROGRAM=$program OUT=$work/out.txt bash -c 'for f in *.in; do "$PROGRAM" < $f > "$OUT"; done'
  loop=$(($(now) - start))
  echo "$loop" >>"$work/time.loop"
  for ((c = 1; c <= $#; c++)); do
    start=$(now)
    "${!c}" --judge -j 1 "$program" >/dev/null
    took=$(($(now) - start))
    echo "$took" >>"$work/time.$c"
    awk -v t="$took" -v l="$loop" 'BEGIN { print t / l }' >>"$work/ratio.$c"
  done
done
awk -v t="$(median <"$work/time.loop")" 'BEGIN { printf "%8.3f s          shell loop\n", t / 1e9 }'
for ((c = 1; c <= $#; c++)); do
  awk -v t="$(median <"$work/time.$c")" -v r="$(median <"$work/ratio.$c")" -v name="${!c}" \
    'BEGIN { printf "%8.3f s  %5.3fx  %s --judge -j 1\n", t / 1e9, r, name }'
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) processors"

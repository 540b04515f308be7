#!/usr/bin/env bash
# Peak memory (GNU time) of generating runs and of --from, and the disk
# flushes of a small run (strace), for each PROGRAM given, side by side:
#
#   bench/memory_and_flushes.sh DIR PROGRAM...
#
# Each run works in a fresh directory under DIR. PROGRAMs are absolute
# paths of cubecases binaries.
set -euo pipefail
dir=$1
shift
work=$(mktemp -d "$dir/memory.XXXXXX")
trap 'rm -rf "$work"' EXIT
cases() { awk -v n="$1" -v line="$2" 'BEGIN { print n; for (i = 0; i < n; i++) print line }'; }
cases 20000 "1009 505" >"$work/large"
cases 100000 "1 0" >"$work/small100k"
cases 400000 "1 0" >"$work/small400k"
cases 20 "1009 505" >"$work/twenty"

peak() {  # peak KB of: program args... < input, in a fresh directory
  local input=$1
  shift
  rm -rf "$work/set" && mkdir "$work/set"
  (cd "$work/set" && /usr/bin/time -f '%M' -o "$work/kb" "$@" <"$input" >/dev/null)
  echo "$(($(cat "$work/kb") / 1024)).$(($(cat "$work/kb") % 1024 * 10 / 1024)) MB"
}
for program in "$@"; do
  echo "== $program"
  for jobs in 1 4 16; do
    echo "20,000 cases of 1009 505, -j $jobs: $(peak "$work/large" "$program" --seed 3 -j "$jobs")"
  done
  for set in small100k small400k; do
    rm -rf "$work/from" && mkdir "$work/from"
    (cd "$work/from" && "$program" --seed 3 <"$work/$set")
    echo "--from a manifest of $set: $(peak /dev/null "$program" --from ../from/cubecases.json)"
  done
  rm -rf "$work/set" && mkdir "$work/set"
  (cd "$work/set" && strace -f -c -e trace=syncfs,fsync,fdatasync -o "$work/trace" "$program" --seed 3 <"$work/twenty")
  echo "20 cases of 1009 505, flushes: $(awk '$NF ~ /^(syncfs|fsync|fdatasync)$/ { printf "%s %s  ", $NF, $4 }' "$work/trace")"
done

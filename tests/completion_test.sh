#!/usr/bin/env bash
# The bash completion the build made offers every option --help lists (long
# and short) and no other, the layouts after --layout (also as
# --layout=NAME, split at "=" as bash does by default or not), directories
# after -C, file names after every option whose value --help names FILE or
# MANIFEST and nothing after one that takes a number, and file names
# relative to -C DIR when the line gives one, but for the plan of --plan,
# which cubecases reads where it starts.
# Usage: completion_test.sh CUBECASES COMPLETION_SCRIPT
set -u
program=$1
# shellcheck disable=SC1090
source "$2"
failures=0

complete_words() {  # the words offered for the command line "$@" (last word being typed)
  COMP_WORDS=(cubecases "$@")
  COMP_CWORD=$#
  COMPREPLY=()
  _cubecases
  printf '%s\n' "${COMPREPLY[@]}"
}
expect() {  # expect WHAT OFFERED WANTED
  if ! grep -qxF -- "$3" <<<"$2"; then
    echo "not offered for $1: $3 (offered: $(tr '\n' ' ' <<<"$2"))"
    failures=$((failures + 1))
  fi
}
refuse() {  # refuse WHAT OFFERED UNWANTED
  if grep -qxF -- "$3" <<<"$2"; then
    echo "offered for $1, and should not be: $3"
    failures=$((failures + 1))
  fi
}

if grep -nE '@[A-Z_]+@' "$2"; then
  echo "placeholders left in $2"
  exit 1
fi
help=$("$program" --help)
options=$( (grep -oE -- '--[a-z][a-z-]*' <<<"$help"; grep -oE -- '^  -[A-Za-z],' <<<"$help" |
  tr -d ' ,') | sort -u)
for short in -C -j -h; do
  grep -qxF -- "$short" <<<"$options" || { echo "--help lists no $short"; exit 1; }
done
offered=$(complete_words -)
for option in $options; do expect "-" "$offered" "$option"; done
for option in $(grep -v -xF -f <(printf '%s\n' $options) <<<"$offered"); do
  echo "offered but not in --help: $option"
  failures=$((failures + 1))
done
refuse "--" "$(complete_words --)" -C

expect "--lay" "$(complete_words --lay)" --layout
offered=$(complete_words --layout '')
for layout in dot kattis kattis-2025-09 polygon cms; do expect "--layout" "$offered" "$layout"; done
offered=$(complete_words --layout =)
for layout in dot kattis kattis-2025-09 polygon cms; do expect "--layout =" "$offered" "$layout"; done
expect "--layout k" "$(complete_words --layout k)" kattis
expect "--layout = k" "$(complete_words --layout = k)" kattis
expect "--layout=k" "$(complete_words --layout=k)" --layout=kattis
refuse "--layout=k" "$(complete_words --layout=k)" kattis

# tests/ holds cases.in and a folder sub/; the current directory params.txt.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/tests/sub"
touch "$scratch/params.txt" "$scratch/tests/cases.in"
cd "$scratch" || exit 1
offered=$(complete_words -C '')
expect "-C" "$offered" tests
refuse "-C" "$offered" params.txt
expect "--solve" "$(complete_words --solve p)" params.txt
for line in "-C tests --solve c" "--directory tests --judge c" "--directory = tests --from c" \
  "--directory=tests --report c"; do
  # shellcheck disable=SC2086
  offered=$(complete_words $line)
  expect "$line" "$offered" cases.in
done
# The plan: from where cubecases starts, whatever -C says.
for line in "-C tests --plan p" "--directory=tests --plan=p" "-C tests -j 2 --plan p"; do
  # shellcheck disable=SC2086
  offered=$(complete_words $line)
  wanted=params.txt
  [[ $line == *--plan=p ]] && wanted=--plan=params.txt
  expect "$line" "$offered" "$wanted"
done
offered=$(complete_words -C tests --plan c)
refuse "-C tests --plan c" "$offered" cases.in
refuse "-C tests --plan c" "$offered" --plan=cases.in
# Each option's value as --help names it: files, or numbers, which get nothing.
values=$(grep -oE -- '^  (-[A-Za-z],|   ) --[a-z-]+ [A-Z]+' <<<"$help" | awk '{print $(NF-1), $NF}')
for kind in FILE MANIFEST N K SECONDS MB; do
  grep -q " $kind\$" <<<"$values" || { echo "--help names no value $kind"; exit 1; }
done
while read -r option value; do
  offered=$(complete_words "$option" p)
  case $value in
    FILE | MANIFEST) expect "$option p" "$offered" params.txt ;;
    N | K | SECONDS | MB)
      [[ -z $offered ]] || { echo "offered for $option p: $offered"; failures=$((failures + 1)); } ;;
  esac
done <<<"$values"
expect "-C tests --judge s" "$(complete_words -C tests --judge s)" sub/
refuse "-C tests --solve p" "$(complete_words -C tests --solve p)" params.txt
expect "-C tests --solve $scratch/p" "$(complete_words -C tests --solve "$scratch/p")" \
  "$scratch/params.txt"

((failures == 0)) && echo "completion: every option, layout and name offered"
exit $((failures > 0))

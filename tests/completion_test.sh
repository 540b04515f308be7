#!/usr/bin/env bash
# The bash completion offers every long option --help lists, the layouts
# after --layout, and directories after -C.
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

options=$("$program" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u)
[[ -n "$options" ]] || { echo "no option found in --help"; exit 1; }
offered=$(complete_words --)
for option in $options; do expect "--" "$offered" "$option"; done
for option in $(complete_words -- | grep -v -xF -f <(printf '%s\n' $options)); do
  echo "offered but not in --help: $option"
  failures=$((failures + 1))
done

expect "--lay" "$(complete_words --lay)" --layout
offered=$(complete_words --layout '')
for layout in dot kattis polygon cms; do expect "--layout" "$offered" "$layout"; done
expect "--layout k" "$(complete_words --layout k)" kattis

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/tests"
touch "$scratch/params.txt"
cd "$scratch" || exit 1
offered=$(complete_words -C '')
expect "-C" "$offered" tests
grep -qxF params.txt <<<"$offered" && { echo "-C offers a file"; failures=$((failures + 1)); }
expect "--solve" "$(complete_words --solve p)" params.txt

((failures == 0)) && echo "completion: every option, layout and name offered"
exit $((failures > 0))

#!/usr/bin/env bash
# The README's worked plan, byte for byte as tests/support/readme_plan.toml,
# the one copy the tests read: so the plan the README shows is the plan
# they test.  The README's plan is found by its first line, the fixture's
# first line, wherever the README shows it and whatever lies around it:
#   - as a heredoc in a ```console block, each line after the shell's
#     continuation prompt "> " (">" alone for an empty line), up to the
#     heredoc's end word;
#   - as the body of a ```toml block, or of a heredoc without prompts, up
#     to the closing fence or the heredoc's end word.
# Every copy the README shows must be the fixture; it must show one.
#
# Usage: readme_plan_test.sh README FIXTURE
set -euo pipefail
if (($# != 2)); then
  echo "usage: readme_plan_test.sh README FIXTURE" >&2
  exit 2
fi
readme=$1
fixture=$2
[[ -f $readme ]] || { echo "readme_plan_test: no $readme"; exit 1; }
[[ -s $fixture ]] || { echo "readme_plan_test: no $fixture"; exit 1; }
first=$(head -n 1 "$fixture")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Writes each copy of the plan in the README to $work/plan.N, N from 1.
awk -v first="$first" -v out="$work/plan." '
  function end_word(line) {  # the end word of a heredoc the line starts, or ""
    if (match(line, /<<-?[ \t]*["\047]?[A-Za-z_][A-Za-z_0-9]*/) == 0) return ""
    word = substr(line, RSTART, RLENGTH)
    sub(/^<<-?[ \t]*["\047]?/, "", word)
    return word
  }
  inside == 0 && ($0 == first || $0 == "> " first) {
    inside = 1
    prompt = ($0 != first)
    word = end_word(previous)
    file = out (++copies)
    print (prompt ? substr($0, 3) : $0) > file
    next
  }
  inside == 1 {
    line = $0
    if (prompt) {
      # A line that is no continuation ends the block, as does the end word.
      if (line !~ /^>( |$)/ || line == "> " word) { inside = 0; close(file) }
      else print substr(line, 3) > file
    } else if ((word != "" && line == word) || line ~ /^[ \t]*(```|~~~)/) {
      inside = 0
      close(file)
    } else {
      print line > file
    }
  }
  { previous = $0 }
' "$readme"

shopt -s nullglob
copies=("$work"/plan.*)
if ((${#copies[@]} == 0)); then
  echo "readme_plan_test: $readme shows no plan whose first line is: $first"
  exit 1
fi
status=0
for copy in "${copies[@]}"; do
  if ! cmp -s "$copy" "$fixture"; then
    echo "readme_plan_test: the plan of $readme (copy ${copy##*.}) differs from $fixture:"
    diff "$fixture" "$copy" || true
    status=1
  fi
done
((status == 0)) && echo "readme_plan_test: the plan $readme shows (${#copies[@]} in all) is byte for byte $fixture"
exit "$status"

#!/usr/bin/env bash
# The page of --judge --html, opened in headless Chromium: a small problem
# made by --plan, judged with a right, a wrong, a slow, a crashing and a
# partly right program, each where the package's grader files it; the
# page must load with no console message (a request the page's
# Content-Security-Policy refuses shows as one), run its script,
# hold every program and case, show in each cell the verdict the JSON
# report gives and a row for each wrong idea of its strength, and make a
# screenshot.  Skipped (status 77) where chromium
# is not installed.
# Usage: judge_page_browser_test.sh CUBECASES
set -u
if (($# != 1)); then
  echo "usage: judge_page_browser_test.sh CUBECASES" >&2
  exit 2
fi
browser=$(command -v chromium || command -v chromium-browser) || {
  echo "skipped: no chromium on PATH (Debian: apt-get install chromium)"
  exit 77
}
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/home"
ln -s "$program" "$work/bin/cubecases"
export PATH="$work/bin:$PATH" HOME="$work/home"
cd "$work" || exit 1
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# ---- The problem, its programs and the judging -------------------------------
cat > problem.toml <<'EOF'
name = "cubewalk"
title = "Cube walk"
seed = 2026
[[group]]
name = "sample"
cases = [[3, 0], [20, 5]]
[[group]]
name = "small"
points = 30
n = [1, 10]
cases = [[5, 2], [10, -1], [7, 3]]
[[group]]
name = "full"
points = 70
cases = [[1009, 505], [1009, 0]]
EOF
cubecases --plan problem.toml -C cubewalk || exit 1
cd cubewalk || exit 1
mkdir -p submissions/accepted submissions/wrong_answer submissions/time_limit_exceeded \
  submissions/run_time_error submissions/partially_accepted
printf '#!/bin/sh\nexec cubecases --solve /dev/stdin\n' > submissions/accepted/right
# Leaves out the flip sets of exactly m flips.
printf '#!/bin/sh\nread -r n m\n{ echo "$n $((m + 1))"; cat; } | cubecases --solve /dev/stdin\n' \
  > submissions/wrong_answer/off_by_one
# Spins on the cases of more than 8 cubes: TLE in both groups, so TLE as
# the package grades it.
printf '#!/bin/sh\nread -r n m\nif [ "$n" -gt 8 ]; then while :; do :; done; fi\n%s\n' \
  '{ echo "$n $m"; cat; } | cubecases --solve /dev/stdin' > submissions/time_limit_exceeded/spin
# Crashes on the case of 7 cubes and on the full ones: RE in both groups.
printf '#!/bin/sh\nread -r n m\nif [ "$n" = 7 ] || [ "$n" = 1009 ]; then kill -SEGV $$; fi\n%s\n' \
  '{ echo "$n $m"; cat; } | cubecases --solve /dev/stdin' > submissions/run_time_error/crash
# Wrong on the case of 5 cubes alone, which only that case catches: 70 of 100.
printf '#!/bin/sh\nread -r n m\nif [ "$n" = 5 ]; then echo 0; exit; fi\n%s\n' \
  '{ echo "$n $m"; cat; } | cubecases --solve /dev/stdin' > submissions/partially_accepted/slip
chmod +x submissions/*/*
# A limit of 1 s (3 s of wall time): the programs that answer start a shell
# and cubecases, which on a loaded machine can take far longer than usual.
# A sanitized build's cubecases, the programs judged here, reserves more
# address space than any memory limit: it is held to what it keeps resident.
cubecases --judge ${CUBECASES_TEST_RESIDENT_MEMORY:+--resident-memory} --time-limit 1 \
  --all-cases --report ../r.json --html ../page.html submissions/*/* \
  > ../judge.log || { cat ../judge.log; fail "cubecases --judge: status $?"; }
cd "$work" || exit 1
[[ -s page.html ]] || { echo "FAIL: no page written"; exit 1; }
if grep -qE 'https?:' page.html; then fail "the page names a URL with a scheme"; fi

# ---- The page in the browser ---------------------------------------------------
url="file://$work/page.html"
chromium_run() {  # chromium_run LOG ARGUMENT...: headless, logging to LOG
  local log=$1
  shift
  timeout 120 "$browser" --headless --no-sandbox --disable-gpu --no-first-run \
    --user-data-dir="$work/home/profile" --enable-logging=stderr --v=0 "$@" 2> "$log"
}
chromium_run dom.log --dump-dom "$url" > dom.html || fail "chromium --dump-dom: status $?"
chromium_run shot.log --screenshot="$work/shot.png" --window-size=1280,900 "$url" > /dev/null ||
  fail "chromium --screenshot: status $?"
for log in dom.log shot.log; do
  if grep -E ':CONSOLE|Content Security Policy|Refused to' "$log"; then
    fail "chromium's console shows a message ($log)"
  fi
done
grep -qE '<html[^>]* data-ready="[0-9.]+"' dom.html ||
  fail "the page's script did not run to its end"
[[ $(head -c 8 shot.png 2> /dev/null | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] ||
  fail "no PNG screenshot"

# ---- The page against the report ------------------------------------------------
# The report: two-space indented, keys sorted; a program's keys at six
# spaces, its cases' at ten (its groups' too, but outside "cases").
report_cases() {  # lines "PROGRAM-INDEX VERDICT INPUT", in case order
  awk '/^    \{/ { ++program }
       /^      "cases": \[/ { inside = 1; next }
       /^      []"]/ { inside = 0 }
       inside && /^          "input"/ { split($0, q, "\""); input = q[4] }
       inside && /^          "verdict"/ { split($0, q, "\""); verdict = q[4] }
       inside && /^        \}/ { print program, verdict, input }' r.json
}
report_cases > cases.txt
programs=$(grep -c '^      "program": ' r.json)
((programs == 5)) || fail "the report holds $programs programs, not 5"
while IFS= read -r line; do
  name=${line#*\"program\": \"}
  name=${name%\",}
  grep -qF "<code>$name</code>" dom.html || fail "program $name not on the page"
done < <(grep '^      "program": ' r.json)
(($(grep -c '^1 ' cases.txt) == 7)) || fail "the report does not hold 7 cases of program 1"
while read -r _ _ input; do
  grep -qF ">$input</a>" dom.html || fail "case $input not on the page"
done < <(grep '^1 ' cases.txt)
# The matrix's rows, one a line, each program's verdict letters in turn.
sed -n '/<table class="m"/,/<\/table>/p' dom.html | grep '^<tr' |
  sed -E 's/<td class="(ac|wa|tle|mle|re|nr)[^"]*">([A-Z-]+)[^<]*<\/td>/\n\2\n/g' |
  grep -xE 'AC|WA|TLE|MLE|RE|-' > cells.txt
for ((at = 1; at <= programs; ++at)); do
  shown=$(awk -v p="$programs" -v k="$at" '(NR - 1) % p == k - 1' cells.txt | tr '\n' ' ')
  reported=$(awk -v k="$at" '$1 == k { print $2 }' cases.txt | tr '\n' ' ')
  [[ $shown == "$reported" ]] ||
    fail "program $at: the page shows \"$shown\", the report \"$reported\""
done
grep -qF 'only one case catches it' dom.html ||
  fail "no warning for the programs one case alone catches"
grep -q '"smallest_catching_set"' r.json || fail "the report has no smallest_catching_set"
# The wrong ideas the set catches, after what catches what: a row for each
# idea of the report's strength (its ideas' keys at eight spaces), and its
# count of those caught twice.
[[ $(grep -o '<section id="[a-z]*"' dom.html | tail -2 | tr '\n' ' ') == \
  '<section id="catching" <section id="strength" ' ]] ||
  fail "the block of wrong ideas does not follow what catches what"
rows=$(sed -n '/<table id="ideas"/,/<\/table>/p' dom.html | grep -c '<td><code>')
ideas=$(grep -c '^        "kind": ' r.json)
((rows == ideas && ideas > 0)) || fail "the page shows $rows wrong ideas, the report $ideas"
twice=$(sed -n 's/^    "caught_at_least_twice": \([0-9]*\),$/\1/p' r.json)
catchable=$(sed -n 's/^    "catchable": \([0-9]*\),$/\1/p' r.json)
grep -qF "The set catches $twice of $catchable wrong ideas at least twice" dom.html ||
  fail "the page does not say the set catches $twice of $catchable wrong ideas twice"

if ((failures > 0)); then
  echo "$failures failures"
  exit 1
fi
echo "the page loads cleanly in $("$browser" --version 2> /dev/null | head -1)," \
  "and matches the report"

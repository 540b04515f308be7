#!/usr/bin/env bash
# Runs every ```console block of the README and of the guides in docs/
# beside it, and compares what it prints with what the block shows, so
# that the documentation cannot drift from the tool.
#
# A ```console block (indented or not) is a shell session:
#   $ COMMAND          a command, run with bash
#   > MORE             the command goes on (a heredoc's lines, or the line
#                      after a trailing backslash), as the shell's prompt
#                      shows it
#   anything else      what the command before prints, standard output and
#                      standard error together
# The commands of a block run one after the other in one bash (a cd or a
# variable holds for the rest of the block), in a fresh temporary directory
# of the block's own, with standard input from /dev/null and, first on
# PATH, a directory where `cubecases` is the program under test (its
# standard output line-buffered, as on a terminal; held to resident memory
# in a sanitized build, see below).  A block makes the files it needs
# itself (a heredoc does), or goes on where the console block before it in
# the same file left off: a block fenced ```console continued first runs
# the commands of that block (and of those it went on from), what they
# print left out, so that each step of one workflow is checked in the
# directory and with the files the steps before it leave.  A command's
# exit status shows only where the block prints it (echo $?).  A block whose output holds
# timings or depends on the machine is written as ```text, and setup
# commands (apt-get, cmake builds) as ```sh: those are not run, and a
# ```console block that holds a setup command is a fault.
#
# On a mismatch it prints the block's file and line and a diff of what the
# block shows against what the commands printed, and exits 1 after the
# other blocks ran.
#
# Usage: readme_test.sh CUBECASES README
set -u
if (($# != 2)); then
  echo "usage: readme_test.sh CUBECASES README" >&2
  exit 2
fi
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
[[ -x $program ]] || { echo "readme_test: $1 is not a program"; exit 1; }
readme=$2
documents=("$readme")
for guide in "$(dirname "$readme")"/docs/*.md; do
  [[ -f $guide ]] && documents+=("${guide#./}")
done

work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
# `cubecases` on PATH: the program, its standard output line-buffered as
# on a terminal (through stdbuf where there is one), so that what it prints
# there and on standard error comes in the order a user sees.  stdbuf
# preloads a library, which the AddressSanitizer runtime of a sanitized
# build refuses to follow unless told not to check.
# In a sanitized build (CUBECASES_TEST_RESIDENT_MEMORY set), the programs
# that --judge and --stress run are often that build of cubecases, whose
# sanitizer reserves far more address space than any memory limit: they are
# held to the memory they keep resident (--resident-memory), which the
# blocks do not show.
mkdir "$work/bin"
{
  echo '#!/usr/bin/env bash'
  echo 'export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0'
  if [[ -n ${CUBECASES_TEST_RESIDENT_MEMORY:-} ]]; then
    echo 'for word in "$@"; do'
    echo '  [[ $word == --judge || $word == --stress ]] && set -- --resident-memory "$@" && break'
    echo 'done'
  fi
  if command -v stdbuf > /dev/null; then
    printf 'exec stdbuf -oL %q "$@"\n' "$program"
  else
    printf 'exec %q "$@"\n' "$program"
  fi
} > "$work/bin/cubecases"
chmod +x "$work/bin/cubecases"

passed=0
failed=0
marker=$'\036'  # starts each command's place in the output

# Runs the block that ends here: `commands` holds its commands (each with
# its "> " lines, prompts stripped), `shown` its lines as written,
# `displayed` each command's lines as written, and `before` the commands
# of the blocks it goes on from, run first with their output left out.
# The transcript of the run is each command as written, then what it
# printed.
run_block() {
  local document=$1 line_number=$2
  local block="$work/block" index
  rm -rf "$block"
  mkdir -p "$block/home" "$block/run"
  if ((${#commands[@]} == 0)); then
    echo "$document:$line_number: a console block with no \$ command"
    failed=$((failed + 1))
    return
  fi
  {
    # The marker keeps $? for a command that shows it (echo $?).
    printf '%s\n' "readme_mark() {" "  local status=\$?" "  printf '\\036%s\\n' \"\$1\"" \
      "  return \$status" "}"
    if ((${#before[@]} > 0)); then
      printf '%s\n' "{"
      printf '%s\n' "${before[@]}"
      printf '%s\n' "} > /dev/null 2>&1"
    fi
    for index in "${!commands[@]}"; do
      printf 'readme_mark %s\n' "$index"
      printf '%s\n' "${commands[index]}"
    done
  } > "$block/script.sh"
  (cd "$block/run" && env HOME="$block/home" PATH="$work/bin:$PATH" LC_ALL=C TZ=UTC \
    timeout 300 bash --noprofile --norc "$block/script.sh" < /dev/null > "$block/output" 2>&1)
  # The transcript: a marker and the index after it, at the end of a line
  # (alone, or after output that had no final line feed), stand for the
  # command of that index.
  local output
  {
    while IFS= read -r output || [[ -n $output ]]; do
      if [[ $output =~ ^(.*)$marker([0-9]+)$ ]]; then
        [[ -n ${BASH_REMATCH[1]} ]] && printf '%s\n' "${BASH_REMATCH[1]}"
        printf '%s\n' "${displayed[BASH_REMATCH[2]]}"
      else
        printf '%s\n' "$output"
      fi
    done < "$block/output"
  } > "$block/transcript"
  printf '%s\n' "${shown[@]}" > "$block/shown"
  if diff -u --label "$document:$line_number (as shown)" --label "(as run)" \
    "$block/shown" "$block/transcript" > "$block/diff"; then
    passed=$((passed + 1))
  else
    echo "$document:$line_number: the console block does not give the output it shows:"
    cat "$block/diff"
    failed=$((failed + 1))
  fi
}

setup_command='^(sudo |apt-get |apt |cmake |scripts/install-dependencies|\(cd build)'
for document in "${documents[@]}"; do
  in_block=no
  line_number=0
  chain=()  # the commands of the console blocks a continued block goes on from
  while IFS= read -r line || [[ -n $line ]]; do
    line_number=$((line_number + 1))
    if [[ $in_block == no ]]; then
      # A block may be indented (in a list): its lines lose the fence's indent.
      if [[ $line =~ ^( *)'```console'( continued)?$ ]]; then
        in_block=yes
        indent=${BASH_REMATCH[1]}
        start=$line_number
        commands=() shown=() displayed=() setup=no before=()
        if [[ -n ${BASH_REMATCH[2]} ]]; then
          if ((${#chain[@]} == 0)); then
            echo "$document:$line_number: a continued console block with no console block before it"
            failed=$((failed + 1))
          fi
          before=("${chain[@]}")
        fi
      fi
      continue
    fi
    line=${line#"$indent"}
    if [[ $line == '```' ]]; then
      # A block with a setup command is never run: it would change the machine.
      [[ $setup == no ]] && run_block "$document" "$start"
      chain=("${before[@]}" "${commands[@]}")
      in_block=no
      continue
    fi
    shown+=("$line")
    if [[ $line == '$ '* ]]; then
      if [[ ${line#'$ '} =~ $setup_command ]]; then
        echo "$document:$line_number: a setup command in a console block (write it in a sh block)"
        failed=$((failed + 1))
        setup=yes
      fi
      commands+=("${line#'$ '}")
      displayed+=("$line")
    elif [[ $line == '> '* || $line == '>' ]] && ((${#commands[@]} > 0)); then
      last=$((${#commands[@]} - 1))
      more=${line#>}
      commands[last]+=$'\n'"${more# }"
      displayed[last]+=$'\n'"$line"
    fi
  done < "$document"
  if [[ $in_block == yes ]]; then
    echo "$document:$start: a console block that is never closed"
    failed=$((failed + 1))
  fi
done

if ((passed + failed == 0)); then
  echo "readme_test: no console block in ${documents[*]}"
  exit 1
fi
echo "console blocks of ${documents[*]}:"
echo "$passed passed, $failed failed"
((failed == 0))

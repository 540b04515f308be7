# shellcheck shell=bash
# The problems and programs that Kattis' checker (problemtools'
# verifyproblem) and --judge are run on side by side, sourced by
# tests/kattis_expectations_check.sh, tests/kattis_package_check.sh and
# bench/whole_check_against_verifyproblem.sh.  Two problems, each a plan
# beside this file:
#   cubewalk  the README's plan (readme_plan.toml)
#   quads     a scoring plan of four groups whose folder names do not sort
#             in the plan's order (four_group_plan.toml)
# and their programs, in every folder of submissions/: some where they
# belong, some misplaced.  Each program is a small C++ program that runs the
# tests' judged program, whose first argument is its mode.
#
# The sourcing script sets `judged` to the judged program's absolute path
# before it writes any program.
# shellcheck disable=SC2154  # judged: set by the script that sources this

kattis_support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# kattis_plan PROBLEM: prints the path of PROBLEM's plan.
kattis_plan() {
  case $1 in
    cubewalk) echo "$kattis_support/readme_plan.toml" ;;
    quads) echo "$kattis_support/four_group_plan.toml" ;;
    *)
      echo "kattis_programs: no problem $1" >&2
      return 1
      ;;
  esac
}

# submission DIR FOLDER NAME MODE [MOST_CUBES [zero|spin]]: writes
# DIR/FOLDER/NAME.cpp, a program that runs the judged program in MODE on
# its input; on a case of more than MOST_CUBES cubes it answers 0 (zero)
# or spins (spin) instead.  A signal that ends the judged program ends it.
submission() {
  local dir=$1 folder=$2 name=$3 mode=$4 most_cubes=${5:-0} above=${6:-zero}
  local spin=0
  [[ $above == spin ]] && spin=1
  mkdir -p "$dir/$folder"
  cat >"$dir/$folder/$name.cpp" <<EOF
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <sys/wait.h>
int main() {
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  if ($most_cubes > 0 && std::stoi(input) > $most_cubes) {
    if ($spin) for (volatile unsigned long spun = 0;; spun = spun + 1) {}
    std::puts("0");
    return 0;
  }
  int ends[2];
  if (pipe(ends) != 0) return 1;
  const pid_t child = fork();
  if (child == 0) {
    dup2(ends[0], 0);
    close(ends[0]);
    close(ends[1]);
    execl("$judged", "$judged", "$mode", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ends[0]);
  if (write(ends[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) return 1;
  close(ends[1]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status)) raise(WTERMSIG(status));
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
EOF
}

# kattis_submissions PROBLEM DIR: writes every program of PROBLEM under
# DIR, a folder of submissions/ each.
kattis_submissions() {
  local problem=$1 dir=$2
  case $problem in
    cubewalk)
      submission "$dir" accepted right right
      submission "$dir" accepted wrong wrong
      submission "$dir" partially_accepted small_only right 10
      submission "$dir" partially_accepted wrong wrong
      submission "$dir" wrong_answer wrong wrong
      submission "$dir" wrong_answer small_only right 10
      submission "$dir" time_limit_exceeded spin spin
      submission "$dir" time_limit_exceeded spin_full right 10 spin
      submission "$dir" run_time_error crash crash
      submission "$dir" run_time_error wrong wrong
      ;;
    quads)
      submission "$dir" accepted right right
      submission "$dir" partially_accepted slow_from_four slow-from-four
      submission "$dir" partially_accepted wrong_from_three wrong-from-three
      submission "$dir" wrong_answer wrong wrong
      submission "$dir" wrong_answer wrong_from_three wrong-from-three
      submission "$dir" wrong_answer crash crash
      submission "$dir" time_limit_exceeded spin spin
      submission "$dir" time_limit_exceeded slow_from_four slow-from-four
      submission "$dir" run_time_error crash crash
      submission "$dir" run_time_error memory memory
      submission "$dir" run_time_error spin spin
      ;;
    *)
      echo "kattis_programs: no problem $problem" >&2
      return 1
      ;;
  esac
}

# kattis_compile SOURCES PROGRAMS: compiles each SOURCES/FOLDER/NAME.cpp
# (g++ -O2) into PROGRAMS/FOLDER/NAME.
kattis_compile() {
  local sources=$1 programs=$2 source folder
  for source in "$sources"/*/*.cpp; do
    folder=$(basename "$(dirname "$source")")
    mkdir -p "$programs/$folder"
    g++ -O2 -o "$programs/$folder/$(basename "$source" .cpp)" "$source"
  done
}

# checker_finding LOG FOLDER NAME.cpp: prints OK where the checker's log
# finds the program as its folder expects ("WA submission small_only.cpp
# (C++) OK: ..." and no "... got AC (30)"), else ERROR.
checker_finding() {
  local log=$1 folder=$2 name=$3 acronym
  case $folder in
    accepted) acronym=AC ;;
    partially_accepted) acronym=PAC ;;
    wrong_answer) acronym=WA ;;
    time_limit_exceeded) acronym=TLE ;;
    run_time_error) acronym=RTE ;;
  esac
  if grep -qE "(^| )$acronym submission $name .*OK" "$log" &&
    ! grep -qE "(^| )$acronym submission $name .* got " "$log"; then
    echo OK
  else
    echo ERROR
  fi
}

# judge_finding LOG PROGRAM: prints ERROR where --judge's output in LOG
# finds PROGRAM (as --judge was given it) short of its expectation, else OK.
judge_finding() {
  if grep -qF "$2: does not meet its expectation" "$1"; then
    echo ERROR
  else
    echo OK
  fi
}

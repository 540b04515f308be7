#!/bin/sh
# scripts/install-dependencies against fake dpkg-query, apt-get, id and
# sudo, on a PATH that holds only them (and env), and a fake os-release:
# it installs what is missing and nothing else, counts a package removed
# with its configuration files left as missing, installs the extra
# packages given as arguments, without root or sudo names the command
# and exits 1, and for --help prints its usage and installs nothing.
# Usage: install_dependencies_test.sh INSTALL_DEPENDENCIES_SCRIPT
set -u
script=$1
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failures=0

# What the build needs, by Debian's names, as README.md lists them.
needed="g++ cmake make pkg-config libgtest-dev nlohmann-json3-dev libtomlplusplus-dev libyaml-cpp-dev
  libminizip-dev zlib1g-dev libbenchmark-dev help2man"

# dpkg-query -W -f='${Status}' PACKAGE: the status in state/PACKAGE, or
# "no packages found" and status 1, as for a package dpkg never knew.
# apt-get: logs its subcommand and package names ("apt-get install cmake"),
# "sudo " before them when run through the fake sudo; an install without -y
# would ask, so it fails.  id -u: $FAKE_UID.
mkdir "$work/bin"
cat > "$work/bin/dpkg-query" <<'FAKE'
#!/bin/sh
if [ "$#" -ne 3 ] || [ "$1" != -W ] || [ "$2" != '-f=${Status}' ]; then
  echo "dpkg-query: arguments not expected here: $*" >&2
  exit 2
fi
if [ -f "$FAKE_DIR/state/$3" ]; then
  IFS= read -r status < "$FAKE_DIR/state/$3"
  printf '%s' "$status"
  exit 0
fi
echo "dpkg-query: no packages found matching $3" >&2
exit 1
FAKE
cat > "$work/bin/apt-get" <<'FAKE'
#!/bin/sh
words=
yes=no
for word in "$@"; do
  case $word in
    -y) yes=yes ;;
    -*) ;;
    *) words="$words $word" ;;
  esac
done
case $words in
  " install"*) [ "$yes" = yes ] || { echo "apt-get: would ask, and no terminal" >&2; exit 1; } ;;
esac
[ "${DEBIAN_FRONTEND:-}" = noninteractive ] || { echo "apt-get: interactive frontend" >&2; exit 1; }
printf '%sapt-get%s\n' "${FAKE_VIA_SUDO:+sudo }" "$words" >> "$FAKE_DIR/log"
FAKE
cat > "$work/bin/id" <<'FAKE'
#!/bin/sh
[ "$1" = -u ] && printf '%s\n' "$FAKE_UID"
FAKE
cat > "$work/sudo" <<'FAKE'
#!/bin/sh
FAKE_VIA_SUDO=yes exec "$@"
FAKE
chmod +x "$work/bin/dpkg-query" "$work/bin/apt-get" "$work/bin/id" "$work/sudo"
ln -s "$(command -v env)" "$work/bin/env"

# One case: NAME, then OS_ID UID SUDO (yes or no), then the statuses as
# PACKAGE=STATUS words (the others of $needed are "install ok installed",
# "-" for one dpkg does not know), then -- and the script's arguments.
# Runs the script; its exit status, standard error and the fakes' log are
# left in $work.
run_case() {
  name=$1 os_id=$2 uid=$3 sudo=$4
  shift 4
  rm -rf "$work/state" "$work/log" "$work/bin/sudo"
  mkdir "$work/state"
  : > "$work/log"
  for package in $needed; do echo "install ok installed" > "$work/state/$package"; done
  while [ "$#" -gt 0 ] && [ "$1" != -- ]; do
    package=${1%%=*} status=${1#*=}
    rm -f "$work/state/$package"
    [ "$status" = - ] || echo "$status" > "$work/state/$package"
    shift
  done
  [ "$#" -gt 0 ] && shift
  [ "$sudo" = yes ] && ln -s "$work/sudo" "$work/bin/sudo"
  printf 'ID=%s\nNAME="a test system"\n' "$os_id" > "$work/os-release"
  env -i PATH="$work/bin" FAKE_DIR="$work" FAKE_UID="$uid" \
    CUBECASES_OS_RELEASE="$work/os-release" /bin/sh "$script" "$@" > "$work/out" 2> "$work/err"
  echo $? > "$work/status"
}

fail() {
  echo "$name: $*"
  echo "  standard error: $(cat "$work/err")"
  failures=$((failures + 1))
}
# expect STATUS LOG_LINES...: the exit status and the fakes' log, line by line.
expect() {
  status=$1
  shift
  got=$(cat "$work/status")
  [ "$got" = "$status" ] || fail "exit status $got, expected $status"
  expected=$(printf '%s\n' "$@")
  [ "$#" -gt 0 ] || expected=
  [ "$(cat "$work/log")" = "$expected" ] ||
    fail "ran: [$(cat "$work/log")], expected: [$expected]"
  [ ! -s "$work/out" ] || fail "wrote to standard output: $(cat "$work/out")"
}
expect_error() {
  grep -qF -- "$1" "$work/err" || fail "standard error lacks: $1"
}

run_case "nothing missing" debian 0 no --
expect 0
[ ! -s "$work/err" ] || fail "said something with nothing to do"

run_case "one missing, extras given" debian 0 no cmake=- strace="install ok installed" gdb=- \
  -- strace gdb
expect 0 "apt-get update" "apt-get install cmake gdb"

run_case "a package removed, its configuration files left" debian 0 no \
  help2man="deinstall ok config-files" --
expect 0 "apt-get update" "apt-get install help2man"

run_case "yaml-cpp missing" debian 0 no libyaml-cpp-dev=- --
expect 0 "apt-get update" "apt-get install libyaml-cpp-dev"

run_case "minizip missing" debian 0 no libminizip-dev=- --
expect 0 "apt-get update" "apt-get install libminizip-dev"

run_case "only extras missing" ubuntu 0 no strace=- --  strace
expect 0 "apt-get update" "apt-get install strace"

run_case "extras already there" debian 0 no strace="install ok installed" -- strace
expect 0

run_case "through sudo" debian 1000 yes make=- --
expect 0 "sudo apt-get update" "sudo apt-get install make"

run_case "not root and no sudo" debian 1000 no make=- libgtest-dev="deinstall ok config-files" --
expect 1
expect_error "as root, run: apt-get install make libgtest-dev"

# The other systems' names of every package, yaml-cpp's among them.
for os_names in "fedora:sudo dnf install gcc-c++ cmake make pkgconf-pkg-config gtest-devel json-devel tomlplusplus-devel yaml-cpp-devel minizip-compat-devel google-benchmark-devel help2man" \
  "arch:sudo pacman -S --needed gcc cmake make pkgconf gtest nlohmann-json tomlplusplus yaml-cpp minizip benchmark help2man" \
  "macos:brew install cmake pkg-config googletest nlohmann-json tomlplusplus yaml-cpp minizip google-benchmark help2man" \
  "plan9:pkg-config, GoogleTest, nlohmann/json, toml++, yaml-cpp, minizip, Google Benchmark and help2man"; do
  run_case "not a Debian system: ${os_names%%:*}" "${os_names%%:*}" 0 no cmake=- --
  expect 1
  expect_error "${os_names#*:}"
done

# --help, with a package missing and on any system: the usage on standard
# output, no apt-get run, status 0.
for os_id in debian fedora; do
  for option in --help -h; do
    run_case "$option on $os_id" "$os_id" 1000 yes cmake=- -- "$option"
    [ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status"), expected 0"
    [ ! -s "$work/log" ] || fail "ran: [$(cat "$work/log")]"
    grep -q '^Usage: scripts/install-dependencies \[PACKAGE\.\.\.\]$' "$work/out" ||
      fail "no usage line on standard output: [$(cat "$work/out")]"
    grep -qF "libtomlplusplus-dev libyaml-cpp-dev libminizip-dev zlib1g-dev libbenchmark-dev" "$work/out" ||
      fail "the usage does not list yaml-cpp: [$(cat "$work/out")]"
  done
done

[ "$failures" -eq 0 ] || { echo "$failures failures"; exit 1; }
echo "all cases passed"

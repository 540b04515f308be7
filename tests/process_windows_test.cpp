// The POSIX-only tests of the process layer, as skipped tests on Windows so
// that the gap shows in every run.

#include <gtest/gtest.h>

namespace cubecases {
namespace {

TEST(RunProcess, EndsTheWholeGroupOfAProgramThatForksAndRunsOutOfTime) {
  GTEST_SKIP() << "the program forks, which Windows has not; its job object ends what it starts";
}

TEST(RunProcess, RunsAScriptByItsInterpreterLine) {
  GTEST_SKIP() << "Windows does not run a script by its \"#!\" line";
}

}  // namespace
}  // namespace cubecases

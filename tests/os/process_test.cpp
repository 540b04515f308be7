// The process layer: a program run under limits, on the modes of
// judged_program.

#include "process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cube.h"
#include "failure.h"
#include "judged_programs.h"
#include "scratch_dir.h"

namespace cubecases {
namespace {

using testing::scratch_dir;

// Case: two cubes, m = 0.  Both cubes pair 1-6, 2-5, 3-4: no flip closes
// all six walks, and flipping both closes them again: 12 (the README's
// --solve example).
const char kCaseInput[] = "2 0\n1 2 3 5 4 6\n6 2 3 5 4 1\n";

// A wall limit that only a program that waits meets, however loaded the
// machine: starting a program there may take seconds.
constexpr double kUnmetWallSeconds = 60;

process_limits small_limits() {
  process_limits limits;
  limits.cpu_seconds = 0.5;
  limits.wall_seconds = kUnmetWallSeconds;
  limits.memory_bytes = std::int64_t{64} << 20;
  limits.output_bytes = std::size_t{1} << 20;
  return limits;
}

process_outcome run_mode(const std::string& mode, const process_limits& limits = small_limits()) {
  scratch_dir dir;
  dir.write("case.in", kCaseInput);
  return run_process(CUBECASES_TEST_PROGRAM, {mode}, dir.file("case.in"), limits);
}

TEST(RunProcess, KeepsTheOutputOfAProgramThatEndsWell) {
  const process_outcome outcome = run_mode("right");
  EXPECT_TRUE(outcome.exited);
  EXPECT_EQ(outcome.exit_code, 0);
  EXPECT_EQ(outcome.output, "12\n");
  EXPECT_FALSE(outcome.cpu_limit_hit || outcome.wall_limit_hit || outcome.memory_limit_hit ||
               outcome.output_limit_hit);
  if (!testing::running_under_wine()) {
    EXPECT_GT(outcome.peak_memory_bytes, 0);
  }
  EXPECT_LT(outcome.peak_memory_bytes, std::int64_t{64} << 20);
}

TEST(RunProcess, SaysHowEachKindOfProgramEnded) {
  struct row {
    const char* mode;
    bool exited;
    int exit_code;
    bool cpu;
    bool wall;
    bool memory;  // the limit met, or an allocation refused at it
    bool output;
    memory_rule rule;
  };
  const memory_rule address = memory_rule::address_space;
  const memory_rule resident = memory_rule::resident;
  const row rows[] = {
      {"exit3", true, 3, false, false, false, false, address},
      {"spin", false, 0, true, false, false, false, address},
      {"sleep", false, 0, false, true, false, false, address},
      {"memory", false, 0, false, false, true, false, address},
      {"memory", false, 0, false, false, true, false, resident},
      {"flood", false, 0, false, false, false, true, address},
      // Held to what it holds, a program that reserves more than the limit
      // and then fails fails by itself, and meets no limit.
      {"reserve-then-fail", true, 1, false, false, false, false, resident},
  };
  for (const row& expected : rows) {
    SCOPED_TRACE(std::string(expected.mode) +
                 (expected.rule == resident ? " (resident memory)" : " (address space)"));
    if (testing::running_under_wine() && (expected.cpu || expected.memory)) {
      std::printf("skipped under Wine, whose job objects do not limit CPU time and memory: %s\n",
                  expected.mode);
      continue;
    }
    // The wall clock is the limit a sleeping program meets, and soon.
    process_limits limits = small_limits();
    if (expected.wall) limits.wall_seconds = 2;
    limits.rule = expected.rule;
    const process_outcome outcome = run_mode(expected.mode, limits);
    EXPECT_EQ(outcome.exited, expected.exited);
    if (expected.exited) {
      EXPECT_EQ(outcome.exit_code, expected.exit_code);
    }
    EXPECT_EQ(outcome.cpu_limit_hit, expected.cpu);
    EXPECT_EQ(outcome.wall_limit_hit, expected.wall);
    EXPECT_EQ(outcome.memory_limit_hit || outcome.allocation_refused, expected.memory);
    EXPECT_EQ(outcome.output_limit_hit, expected.output);
    if (expected.output) {
      EXPECT_EQ(outcome.output.size(), std::size_t{1} << 20);
    }
  }
}

TEST(RunProcess, DoesNotCountTheCallersMemoryAgainstTheProgram) {
  // A fork of a caller that holds more than the limit would carry its
  // pages into the program's peak: the program starts from the launcher,
  // started before the caller grew (os_test_main.cpp).
  std::vector<char> held(std::size_t{160} << 20, 1);
  const process_outcome outcome = run_mode("right");
  EXPECT_FALSE(outcome.memory_limit_hit);
  EXPECT_EQ(outcome.output, "12\n");
  if (!testing::running_under_wine()) {
    EXPECT_LT(outcome.peak_memory_bytes, std::int64_t{16} << 20);
  }
  EXPECT_EQ(held[held.size() / 2], 1);
}

TEST(RunProcess, NamesTheSignalThatEndedAProgram) {
  const process_outcome outcome = run_mode("crash");
  EXPECT_FALSE(outcome.exited);
  EXPECT_TRUE(outcome.signaled);
  EXPECT_FALSE(outcome.signal_name.empty());
  EXPECT_FALSE(outcome.memory_limit_hit);
}

// One failure, one message, on every platform: the words of the POSIX
// build, which the README quotes.
TEST(RunProcess, ReportsWhatCannotBeStartedInTheSameWordsOnEveryPlatform) {
  scratch_dir dir;
  dir.write("case.in", kCaseInput);
  std::filesystem::create_directory(scratch_dir::native(dir.file("folder.in")));
  struct row {
    std::string program;
    std::string input;
    std::string message;
  };
  const row rows[] = {
      {dir.file("missing-program"), dir.file("case.in"),
       "cannot run " + dir.file("missing-program") + ": No such file or directory"},
      {CUBECASES_TEST_PROGRAM, dir.file("missing.in"),
       dir.file("missing.in") + ": No such file or directory"},
      {CUBECASES_TEST_PROGRAM, dir.file("folder.in"),
       dir.file("folder.in") + ": is a directory, not a regular file"},
  };
  for (const row& each : rows) {
    std::string error = "(no failure)";
    try {
      run_process(each.program, {"right"}, each.input, small_limits());
    } catch (const failure& thrown) {
      error = thrown.what();
    }
    EXPECT_EQ(error, each.message);
  }
}

TEST(TemporaryDirectory, IsEmptyAndGoesWithWhatItHolds) {
  std::string path;
  {
    temporary_directory directory;
    path = directory.path();
    EXPECT_TRUE(std::filesystem::is_empty(scratch_dir::native(path)));
    std::filesystem::create_directories(scratch_dir::native(path + "/a/b"));
    std::ofstream(scratch_dir::native(path + "/a/b/c")) << "x";
  }
  EXPECT_FALSE(std::filesystem::exists(scratch_dir::native(path)));
}

}  // namespace
}  // namespace cubecases

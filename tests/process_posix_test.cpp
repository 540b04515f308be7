// The process layer on POSIX: what a program leaves running is ended.

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "process.h"
#include "scratch_dir.h"

namespace cubecases {
namespace {

using testing::scratch_dir;

// Whether process `pid` has ended: gone, or a zombie waiting for its parent.
bool has_ended(int pid) {
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  for (int at = 0; at < 3 && stat >> field; ++at) {
  }
  return field == "Z" || field == "X";
}

TEST(RunProcess, EndsTheWholeGroupOfAProgramThatForksAndRunsOutOfTime) {
  scratch_dir dir;
  dir.write("case.in", "1 0\n1 2 3 4 5 6\n");
  process_limits limits;
  limits.cpu_seconds = 0.5;
  limits.wall_seconds = 2;
  const process_outcome outcome = run_process(CUBECASES_TEST_PROGRAM,
                                              {"fork-spin", dir.file("child")},
                                              dir.file("case.in"), limits);
  EXPECT_TRUE(outcome.cpu_limit_hit);
  const int child = std::stoi(dir.read("child"));
  ASSERT_GT(child, 0);
  // Its new parent reaps it some time after the kill.
  for (int wait = 0; wait < 500 && !has_ended(child); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(has_ended(child)) << "process " << child << " still runs";
}

TEST(RunProcess, RunsAScriptByItsInterpreterLine) {
  scratch_dir dir;
  dir.write("case.in", "1 0\n1 2 3 4 5 6\n");
  dir.write("script", "#!/bin/sh\nread n m\necho \"$n:$m:$(pwd)\"\nls -A\n");
  std::filesystem::permissions(dir.file("script"), std::filesystem::perms::owner_all);
  const process_outcome outcome = run_process(dir.file("script"), {}, dir.file("case.in"), {});
  EXPECT_TRUE(outcome.exited);
  // It ran in an empty directory of its own, not the caller's.
  EXPECT_EQ(outcome.output.substr(0, 4), "1:0:");
  EXPECT_EQ(outcome.output.find(dir.path()), std::string::npos);
  EXPECT_EQ(outcome.output.back(), '\n');
  EXPECT_EQ(std::count(outcome.output.begin(), outcome.output.end(), '\n'), 1) << outcome.output;
}

}  // namespace
}  // namespace cubecases

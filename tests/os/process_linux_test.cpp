// The process layer on Linux: what a program leaves running is ended with
// its run, whatever its group, and its working directory goes whatever the
// program did to it.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "process.h"
#include "scratch_dir.h"
#include "test_platform.h"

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

LINUX_TEST(RunProcess, EndsWhatAProgramForkedWhenItRunsOutOfTime,
           "the program forks, which Windows has not; its job object ends what it starts") {
  scratch_dir dir;
  dir.write("case.in", "1 0\n1 2 3 4 5 6\n");
  process_limits limits;
  limits.cpu_seconds = 0.5;
  // Met by the CPU limit first however loaded the machine.
  limits.wall_seconds = 60;
  const process_outcome outcome = run_process(
      CUBECASES_TEST_PROGRAM, {"fork-spin", dir.file("child")}, dir.file("case.in"), limits);
  EXPECT_TRUE(outcome.cpu_limit_hit);
  const int child = std::stoi(dir.read("child"));
  ASSERT_GT(child, 0);
  // Every process of the run is reaped before the run returns.
  EXPECT_TRUE(has_ended(child)) << "process " << child << " still runs";
}

LINUX_TEST(RunProcess, RunsAScriptByItsInterpreterLine,
           "Windows does not run a script by its \"#!\" line") {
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

LINUX_TEST(TemporaryDirectory, GoesEvenWhenItsOwnerWasLockedOutOfPartOfIt,
           "takes a user's rights away from a folder with chmod, as a POSIX program may") {
  // As a user who is not root, to whom the rights matter: in a child that
  // becomes `nobody` when this runs as root.
  scratch_dir base;
  ::chmod(base.path().c_str(), 0777);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
    ::setenv("TMPDIR", base.path().c_str(), 1);
    std::string path;
    {
      temporary_directory directory;
      path = directory.path();
      const std::string sub = path + "/sub";
      if (::mkdir(sub.c_str(), 0700) != 0 || ::mkdir((sub + "/inner").c_str(), 0700) != 0 ||
          ::symlink("/", (sub + "/root").c_str()) != 0 || ::chmod(sub.c_str(), 0) != 0 ||
          ::chmod(path.c_str(), 0500) != 0) {
        std::_Exit(4);
      }
    }
    std::_Exit(::access(path.c_str(), F_OK) == 0 ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: left behind; 3, 4: could not set it up";
}

}  // namespace
}  // namespace cubecases

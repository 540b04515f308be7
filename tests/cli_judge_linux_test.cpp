// End-to-end tests of --judge that need a terminal: a pseudo-terminal on
// standard error.

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.h"
#include "judged_programs.h"

namespace cubecases {
namespace {

using testing::make_judged_program;
using testing::scratch_dir;

// Runs cubecases in `dir` with standard error on a pseudo-terminal and
// returns what it wrote there.
std::string standard_error_on_a_terminal(const std::string& dir, std::vector<std::string> words,
                                         int& exit_code) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    exit_code = -2;  // no pseudo-terminal here
    return "";
  }
  const std::string terminal = ::ptsname(master);
  words.insert(words.begin(), CUBECASES_BINARY);
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
    const int null = ::open("/dev/null", O_RDWR);
    if (slave < 0 || null < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(slave, 2);
    ::close(master);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  std::string seen;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(master, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO once the terminal's last holder is gone
    seen.append(buffer, static_cast<std::size_t>(got));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ::close(master);
  return seen;
}

TEST(Judge, ShowsAProgressLineOnATerminalAndClearsIt) {
  scratch_dir set;
  scratch_dir programs;
  set.write(".1.in", "1 0\n1 2 3 4 5 6\n");
  set.write(".1.out", "6\n");
  const std::string program = make_judged_program(programs, "accepted", "right");
  int exit_code = -1;
  const std::string seen = standard_error_on_a_terminal(set.path(), {"--judge", program}, exit_code);
  if (exit_code == -2) GTEST_SKIP() << "no pseudo-terminal can be opened here (/dev/ptmx)";
  EXPECT_EQ(exit_code, 0);
  EXPECT_NE(seen.find("judging " + program + ": case 1 of 1"), std::string::npos) << seen;
  const std::string cleared = "\r\033[K";
  ASSERT_GE(seen.size(), cleared.size());
  EXPECT_EQ(seen.substr(seen.size() - cleared.size()), cleared) << seen;
}

}  // namespace
}  // namespace cubecases

// End-to-end tests of --judge that need POSIX: a pseudo-terminal on
// standard error, and signals.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_support.h"
#include "judged_programs.h"

namespace cubecases {
namespace {

using testing::make_judged_program;
using testing::run_request;
using testing::scratch_dir;
using testing::started_run;

// Runs cubecases in `dir` with standard error on a pseudo-terminal and
// returns what it wrote there.
std::string standard_error_on_a_terminal(const std::string& dir, std::vector<std::string> words,
                                         int& exit_code) {
  // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    // -2 cannot be confused with an exit status, 0 to 255, or with the -1 set below for death by a
    // signal.
    exit_code = -2;  // no pseudo-terminal here
    return "";
  }
  // ptsname returns a static buffer, so the name is copied at once, before the fork.
  const std::string terminal = ::ptsname(master);
  words.insert(words.begin(), CUBECASES_BINARY);
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    // argv points into the strings of words, which stay unchanged until execv; the closing null
    // pointer is required by it.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int slave = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
    const int null = ::open("/dev/null", O_RDWR);
    // _exit leaves without running the test process's exit handlers or flushing its copied buffers
    // a second time.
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
  // Reading comes before waitpid: a program that filled the terminal's buffer would block on
  // writing, and waiting for it first would never end.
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
  // Only standard error is a terminal here; standard output goes to /dev/null, so the progress
  // line must depend on standard error alone.
  const std::string seen = standard_error_on_a_terminal(set.path(), {"--judge", program}, exit_code);
  if (exit_code == -2) GTEST_SKIP() << "no pseudo-terminal can be opened here (/dev/ptmx)";
  EXPECT_EQ(exit_code, 0);
  EXPECT_NE(seen.find("judging " + program + ": case 1 of 1"), std::string::npos) << seen;
  // A carriage return to the first column, then the escape sequence that erases to the end of the
  // line. It must be the last thing written, or remains of the progress line would stay on screen.
  const std::string cleared = "\r\033[K";
  // Without this the unsigned subtraction below would wrap around for a shorter text.
  ASSERT_GE(seen.size(), cleared.size());
  EXPECT_EQ(seen.substr(seen.size() - cleared.size()), cleared) << seen;
}

TEST(Judge, RefusesAnInputThatIsNotARegularFileNamingIt) {
  scratch_dir programs;
  const std::string program = make_judged_program(programs, "accepted", "right");
  struct row {
    const char* made;
    const char* message;
  };
  // A FIFO would block the open until a writer came, before any limit.
  for (const row& each : {row{"fifo", "cubecases: .1.in: not a regular file\n"},
                          row{"dangling link", "cubecases: .1.in: No such file or directory\n"}}) {
    SCOPED_TRACE(each.made);
    scratch_dir set;
    set.write(".1.out", "6\n");
    if (std::string(each.made) == "fifo") {
      // Nothing ever opens this FIFO for writing, so a judge that opened it for reading in the
      // ordinary way would hang the test.
      ASSERT_EQ(::mkfifo(set.file(".1.in").c_str(), 0600), 0);
    } else {
      // The link exists but its target does not, so the message has to name the link and give the
      // target's error.
      ASSERT_EQ(::symlink("nowhere", set.file(".1.in").c_str()), 0);
    }
    const testing::run_result run =
        testing::run_cubecases(set.path(), run_request{{"--judge", program}, "", {}});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, each.message);
  }
}

TEST(Judge, RunsProgramsWithinTheHardLimitsItWasGiven) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's run-time reserves more address space than the limit here";
#endif
  scratch_dir set;
  scratch_dir programs;
  set.write(".1.in", "1 0\n1 2 3 4 5 6\n");
  set.write(".1.out", "6\n");
  const std::string program = make_judged_program(programs, "accepted", "right");
  // As after `ulimit -t 3 -v 2000000`: hard limits below what the judge
  // would give a program of the default limits (4 s, 2.3 GB).
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Soft and hard limit are both 3 seconds. Set in the child only, they pass through exec to the
    // judge and the programs it starts, and leave the test process alone.
    const struct rlimit cpu = {3, 3};
    // ulimit -v counts units of 1024 bytes, so this is 2048000000 bytes, below the 2.3 GB default.
    const struct rlimit space = {rlim_t{2000000} * 1024, rlim_t{2000000} * 1024};
    const int null = ::open("/dev/null", O_RDWR);
    if (::setrlimit(RLIMIT_CPU, &cpu) != 0 || ::setrlimit(RLIMIT_AS, &space) != 0 || null < 0 ||
        ::chdir(set.path().c_str()) != 0) {
      ::_exit(126);
    }
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(CUBECASES_BINARY, CUBECASES_BINARY, "--judge", program.c_str(), (char*)nullptr);
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // WEXITSTATUS has a meaning only after a normal exit, so a death by signal stops the test here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Whether process `pid` is gone: no entry, or a zombie nobody has reaped.
bool process_is_gone(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string fields;
  if (!std::getline(stat, fields)) return true;
  // The line reads like "123 (sleep) Z 1 ...". The name may itself hold parentheses, so the last
  // one ends it, and the state letter stands two characters on: index 10 + 2 = 12 here.
  const std::size_t name_end = fields.rfind(')');
  return name_end != std::string::npos && fields.compare(name_end + 2, 1, "Z") == 0;
}

TEST(Judge, AnInterruptedRunEndsTheProgramAndRemovesItsDirectory) {
  scratch_dir set;
  scratch_dir programs;
  scratch_dir temporary;
  set.write(".1.in", "1 0\n1 2 3 4 5 6\n");
  set.write(".1.out", "6\n");
  // Sleeps well within the limits: only the interruption can end it.
  const std::string pid_file = programs.file("pid");
  const std::string program = programs.file("sleeper.sh");
  // exec keeps the process number, so the number the shell writes is also that of the sleeping
  // program. The temporary stream closes at the end of the statement; a script still open for
  // writing could not be executed.
  std::ofstream(program) << "#!/bin/sh\necho $$ > '" << pid_file << "'\nexec sleep 100\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  ::setenv("TMPDIR", temporary.path().c_str(), 1);
  started_run run(set.path(), run_request{{"--judge", "--time-limit", "60", program}, "", {}});
  int pid = 0;
  // Waits at most 1000 times 10 ms, 10 seconds. While the file is absent or empty, pid stays 0.
  for (int wait = 0; wait < 1000 && pid == 0; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream(pid_file) >> pid;
  }
  ASSERT_GT(pid, 0) << "the program did not start";
  // The program's working directory (the run's own streams lie there too).
  const auto working_directories = [&] {
    int count = 0;
    for (const std::string& name : testing::entries(temporary)) {
      count += name.rfind("cubecases-run-", 0) == 0;
    }
    return count;
  };
  // One directory has to exist before the signal, or finding none afterwards would prove nothing.
  ASSERT_EQ(working_directories(), 1);
  ::kill(run.pid(), SIGTERM);
  const testing::run_result ended = run.wait();
  // The run must end by the signal itself, not by an ordinary exit, so that its caller can see the
  // interruption.
  EXPECT_EQ(ended.signal, SIGTERM) << ended.err;
  bool gone = false;
  // The program may take a moment to go after the run has ended, so it gets up to 2 seconds.
  for (int wait = 0; wait < 200 && !gone; ++wait) {
    gone = process_is_gone(pid);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone) << "the judged program " << pid << " still runs";
  // Reached even after a failure, as the check above is an EXPECT, so no sleeper outlives the
  // test.
  if (!gone) ::kill(pid, SIGKILL);
  EXPECT_EQ(working_directories(), 0);
}

}  // namespace
}  // namespace cubecases

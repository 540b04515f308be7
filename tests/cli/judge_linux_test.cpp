// End-to-end tests of --judge that need Linux facilities: a
// pseudo-terminal on standard error, FIFOs, hard resource limits, signals
// and /proc.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_support.h"
#include "judged_programs.h"
#include "test_platform.h"

namespace cubecases {
namespace {

using testing::input_source;
using testing::make_judged_program;
using testing::output_target;
using testing::run_request;
using testing::scratch_dir;
using testing::started_run;

// A pseudo-terminal: the test reads what the program writes to its slave.
class pseudo_terminal {
 public:
  pseudo_terminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY)) {
    if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
      slave_ = ::ptsname(master_);
    }
  }
  ~pseudo_terminal() {
    if (master_ >= 0) ::close(master_);
  }
  pseudo_terminal(const pseudo_terminal&) = delete;
  pseudo_terminal& operator=(const pseudo_terminal&) = delete;

  // The slave's path; empty when no pseudo-terminal could be opened.
  const std::string& slave() const { return slave_; }

  // What was written to the slave until its last holder closed it.
  std::string read_all() {
    std::string seen;
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      if (got <= 0) break;  // EIO once the terminal's last holder is gone
      seen.append(buffer, static_cast<std::size_t>(got));
    }
    return seen;
  }

 private:
  int master_;
  std::string slave_;
};

LINUX_TEST(Judge, ShowsAProgressLineOnATerminalAndClearsIt,
           "puts standard error on a pseudo-terminal, which the tests have only on Linux") {
  scratch_dir set;
  scratch_dir programs;
  set.write(".1.in", "1 0\n1 2 3 4 5 6\n");
  set.write(".1.out", "6\n");
  const std::string program = make_judged_program(programs, "accepted", "right");
  pseudo_terminal terminal;
  if (terminal.slave().empty()) GTEST_SKIP() << "no pseudo-terminal can be opened here (/dev/ptmx)";
  run_request request{{"--judge", program}, input_source::file("/dev/null")};
  request.out = output_target::file("/dev/null");
  request.err = output_target::file(terminal.slave());
  started_run run(set.path(), request);
  const std::string seen = terminal.read_all();
  EXPECT_EQ(run.wait().exit_code, 0);
  EXPECT_NE(seen.find("judging " + program + ": case 1 of 1"), std::string::npos) << seen;
  const std::string cleared = "\r\033[K";
  ASSERT_GE(seen.size(), cleared.size());
  EXPECT_EQ(seen.substr(seen.size() - cleared.size()), cleared) << seen;
}

LINUX_TEST(Judge, RefusesAnInputThatIsNotARegularFileNamingIt,
           "puts a FIFO and a dangling symbolic link under a case name") {
  scratch_dir programs;
  const std::string program = make_judged_program(programs, "accepted", "right");
  struct row {
    const char* made;
    const char* message;
  };
  // A FIFO would block the open until a writer came, before any limit.
  for (const row& each : {row{"fifo", "cubecases: .1.in: is a FIFO, not a regular file\n"},
                          row{"dangling link", "cubecases: .1.in: No such file or directory\n"}}) {
    SCOPED_TRACE(each.made);
    scratch_dir set;
    set.write(".1.out", "6\n");
    if (std::string(each.made) == "fifo") {
      ASSERT_EQ(::mkfifo(set.file(".1.in").c_str(), 0600), 0);
    } else {
      ASSERT_EQ(::symlink("nowhere", set.file(".1.in").c_str()), 0);
    }
    const testing::run_result run = testing::run_cubecases(set.path(), {{"--judge", program}});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, each.message);
  }
}

LINUX_TEST(Judge, RunsProgramsWithinTheHardLimitsItWasGiven,
           "starts the judge under hard limits of CPU time and address space "
           "(ulimit -t -v), which Windows does not have") {
  if (testing::kAddressSanitizer || testing::kThreadSanitizer) {
    GTEST_SKIP() << "the sanitizer's run-time reserves more address space than the limit here";
  }
  scratch_dir set;
  scratch_dir programs;
  set.write(".1.in", "1 0\n1 2 3 4 5 6\n");
  set.write(".1.out", "6\n");
  const std::string program = make_judged_program(programs, "accepted", "right");
  // As after `ulimit -t 3 -v 2000000`: hard limits below what the judge
  // would give a program of the default limits (4 s, 2.3 GB).
  run_request request{{"--judge", program}, input_source::file("/dev/null")};
  request.out = output_target::file("/dev/null");
  request.err = output_target::file("/dev/null");
  request.cpu_limit_seconds = 3;
  request.address_space_limit_bytes = std::uint64_t{2000000} * 1024;
  const testing::run_result run = testing::run_cubecases(set.path(), request);
  ASSERT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, 0);
}

// Whether process `pid` is gone: no entry, or a zombie nobody has reaped.
bool process_is_gone(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string fields;
  if (!std::getline(stat, fields)) return true;
  const std::size_t name_end = fields.rfind(')');
  return name_end != std::string::npos && fields.compare(name_end + 2, 1, "Z") == 0;
}

LINUX_TEST(Judge, AnInterruptedRunEndsTheProgramAndRemovesItsDirectory,
           "ends the judge with SIGTERM and watches its program in /proc; Ctrl-C on Windows "
           "is a console event, which only a process sharing the run's console can send") {
  scratch_dir set;
  scratch_dir programs;
  scratch_dir temporary;
  set.write(".1.in", "1 0\n1 2 3 4 5 6\n");
  set.write(".1.out", "6\n");
  // Sleeps well within the limits: only the interruption can end it.
  const std::string pid_file = programs.file("pid");
  const std::string program = programs.file("sleeper.sh");
  std::ofstream(program) << "#!/bin/sh\necho $$ > '" << pid_file << "'\nexec sleep 100\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  // The judge makes the program's working directory in `temporary`.
  run_request request{{"--judge", "--time-limit", "60", program}};
  request.environment = {{"TMPDIR", temporary.path()}};
  started_run run(set.path(), request);
  int pid = 0;
  // Whatever fails below, neither the judge nor its program is left
  // running: the judge is killed when `run` goes, the program here.
  const struct program_killer {
    const int& pid;
    ~program_killer() {
      if (pid > 0 && !process_is_gone(pid)) ::kill(pid, SIGKILL);
    }
  } killer{pid};
  for (int wait = 0; wait < 6000 && pid == 0; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream(pid_file) >> pid;
  }
  ASSERT_GT(pid, 0) << "the program did not start";
  // The program's working directory, among whatever else lies there.
  const auto working_directories = [&] {
    int count = 0;
    for (const std::string& name : testing::entries(temporary)) {
      count += name.rfind("cubecases-run-", 0) == 0;
    }
    return count;
  };
  ASSERT_EQ(working_directories(), 1);
  ::kill(run.pid(), SIGTERM);
  const testing::run_result ended = run.wait();
  EXPECT_EQ(ended.signal, SIGTERM) << ended.err;
  bool gone = false;
  for (int wait = 0; wait < 6000 && !gone; ++wait) {
    gone = process_is_gone(pid);
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone) << "the judged program " << pid << " still runs";
  EXPECT_EQ(working_directories(), 0);
}

}  // namespace
}  // namespace cubecases

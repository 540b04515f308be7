// The program launcher: the limits apply to what a program and every
// process it starts hold and spend, the peak is the program's own, and
// nothing of a run outlives it.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "failure.h"
#include "program_launcher.h"
#include "test_platform.h"

namespace cubecases {
namespace testing {
extern int handed_down_descriptor;  // os_test_main.cpp
}  // namespace testing
namespace {

constexpr std::int64_t kMegabyte = std::int64_t{1} << 20;
// The most the peak of a program touching 1 MB may be: its own pages and
// the supervisor's, which its process shares until its exec (about 2 MB;
// 9 MB under AddressSanitizer).
constexpr std::int64_t kSmallProgramPeak = 16 * kMegabyte;
const std::string kProgram = CUBECASES_LAUNCHED_PROGRAM;

// A fresh directory, removed with what it holds.
class scratch_directory {
 public:
  scratch_directory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp");
    pattern += "/cubecases-launcher-test-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~scratch_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A run started, its output's read end kept here.
struct started_run {
  std::unique_ptr<scratch_directory> directory;
  int output = -1;
  running_program program;
  ~started_run() { ::close(output); }
};

// Starts `argv` in a fresh directory, its input /dev/null.
std::unique_ptr<started_run> start(const std::vector<std::string>& argv,
                                   const launch_limits& limits) {
  auto directory = std::make_unique<scratch_directory>();
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  launch_request request;
  request.argv = argv;
  request.directory = directory->path();
  request.input = input;
  request.output = ends[1];
  request.limits = limits;
  try {
    running_program program = program_launcher::launch(request);
    ::close(input);
    ::close(ends[1]);
    return std::unique_ptr<started_run>(
        new started_run{std::move(directory), ends[0], std::move(program)});
  } catch (...) {
    ::close(input);
    ::close(ends[0]);
    ::close(ends[1]);
    throw;
  }
}

// Reads the run's output to its end (or up to `stop_at`, when given).
std::string read_output(started_run& run, char stop_at = '\0') {
  std::string output;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(run.output, buffer, stop_at != '\0' ? 1 : sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return output;
    output.append(buffer, static_cast<std::size_t>(got));
    if (stop_at != '\0' && output.back() == stop_at) return output;
  }
}

struct finished_run {
  launch_result result;
  std::string output;
};

finished_run run(const std::vector<std::string>& argv, const launch_limits& limits) {
  std::unique_ptr<started_run> started = start(argv, limits);
  finished_run finished;
  finished.output = read_output(*started);
  finished.result = started->program.wait();
  return finished;
}

launch_limits limits_of(double cpu_seconds, double wall_seconds, std::int64_t memory_bytes) {
  launch_limits limits;
  limits.cpu_seconds = cpu_seconds;
  limits.wall_seconds = wall_seconds;
  limits.memory_bytes = memory_bytes;
  return limits;
}

// The same, the memory held alone limited, not the address space.
launch_limits resident_limits_of(double cpu_seconds, double wall_seconds,
                                 std::int64_t memory_bytes) {
  launch_limits limits = limits_of(cpu_seconds, wall_seconds, memory_bytes);
  limits.address_space_limit = false;
  return limits;
}

// Whether a process numbered `pid` exists (a zombie included).
bool exists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

std::int64_t own_resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  std::int64_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

LINUX_TEST(ProgramLauncher, CountsTheMemoryHeldNotReservedByTheProgramAndItsChildren,
           "the program launcher watches a run through /proc and a child subreaper, which only "
           "Linux has") {
  struct memory_case {
    const char* what;
    std::vector<std::string> argv;
    bool over_the_limit;
    std::int64_t most_peak;  // for a run within the limit
  };
  const std::int64_t limit = 256 * kMegabyte;
  const std::vector<memory_case> cases = {
      {"a 64 MB local array", {kProgram, "local-array"}, false, 100 * kMegabyte},
      {"a recursion 200,000 deep", {kProgram, "recurse", "200000"}, false, 100 * kMegabyte},
      {"3 GB reserved, never touched", {kProgram, "reserve", "3072"}, false, 16 * kMegabyte},
      {"150 MB shared with 2 children (a fork)", {kProgram, "share", "150", "2"}, false, limit},
      {"a 3 GB vector", {kProgram, "vector", "3072"}, true, 0},
      {"a 3 GB global array touched", {CUBECASES_LAUNCHED_GLOBAL}, true, 0},
      {"ten threads touching 400 MB", {kProgram, "threads", "10", "400"}, true, 0},
      {"a child not waited for touching 400 MB", {kProgram, "child-touch", "400"}, true, 0},
  };
  for (const memory_case& each : cases) {
    SCOPED_TRACE(each.what);
    const launch_result result = run(each.argv, resident_limits_of(10, 20, limit)).result;
    EXPECT_FALSE(result.cpu_limit_hit);
    EXPECT_FALSE(result.wall_limit_hit);
    EXPECT_EQ(result.memory_limit_hit, each.over_the_limit);
    EXPECT_FALSE(result.allocation_refused);
    if (each.over_the_limit) {
      EXPECT_TRUE(result.signaled && result.signal_number == SIGKILL);
      EXPECT_GE(result.peak_memory_bytes, limit);
      // Stopped near the limit, not at 3 GB.
      EXPECT_LT(result.peak_memory_bytes, limit + 200 * kMegabyte);
    } else {
      EXPECT_TRUE(result.exited && result.exit_code == 0)
          << "signal " << result.signal_number << ", exit " << result.exit_code;
      EXPECT_LT(result.peak_memory_bytes, each.most_peak);
    }
  }
}

LINUX_TEST(ProgramLauncher, TheAddressSpaceLimitRefusesAnAllocationPastIt,
           "the program launcher watches a run through /proc and a child subreaper, which only "
           "Linux has") {
  struct address_case {
    const char* what;
    std::vector<std::string> argv;
    bool address_space_limit;
    bool refused;  // failed, and said so on its standard error
    int status;    // its exit status, or minus the signal that ended it
  };
  const std::int64_t limit = 256 * kMegabyte;
  const std::vector<address_case> cases = {
      {"3 GB reserved: malloc fails, exit 3, nothing said",
       {kProgram, "reserve", "3072"},
       true,
       false,
       3},
      {"a 3 GB vector: std::bad_alloc", {kProgram, "vector", "3072"}, true, true, -SIGABRT},
      {"std::bad_alloc's message and an abort", {kProgram, "say-bad-alloc"}, true, true, -SIGABRT},
      {"the same held only to what it holds", {kProgram, "say-bad-alloc"}, false, false, -SIGABRT},
      {"100 MB touched", {kProgram, "touch", "100"}, true, false, 0},
      {"a 64 MB local array", {kProgram, "local-array"}, true, false, 0},
      {"150 MB shared with 2 children (a fork)", {kProgram, "share", "150", "2"}, true, false, 0},
  };
  for (const address_case& each : cases) {
    SCOPED_TRACE(each.what);
    launch_limits limits = limits_of(10, 20, limit);
    limits.address_space_limit = each.address_space_limit;
    const launch_result result = run(each.argv, limits).result;
    EXPECT_FALSE(result.cpu_limit_hit || result.wall_limit_hit || result.memory_limit_hit);
    EXPECT_EQ(result.allocation_refused, each.refused);
    const int status = result.signaled ? -result.signal_number : result.exit_code;
    EXPECT_EQ(status, each.status);
    EXPECT_LT(result.peak_memory_bytes, limit);
  }
}

LINUX_TEST(ProgramLauncher, StopsARunPastItsProcessesAndEndsAWritePastTheFileLimit,
           "the program launcher watches a run through /proc and a child subreaper, which only "
           "Linux has") {
  launch_limits limits = limits_of(10, 30, 256 * kMegabyte);
  limits.processes = 64;
  limits.file_bytes = 8 * kMegabyte;
  // 2^8 = 256 processes, each sleeping 20 s: stopped past 64.
  const launch_result bomb = run({kProgram, "fork-bomb", "8"}, limits).result;
  EXPECT_TRUE(bomb.process_limit_hit);
  EXPECT_TRUE(bomb.signaled && bomb.signal_number == SIGKILL);
  EXPECT_FALSE(bomb.wall_limit_hit || bomb.cpu_limit_hit || bomb.memory_limit_hit);
  EXPECT_LT(bomb.wall_seconds, 10);
  // 2^5 = 32 processes are within it.
  limits.wall_seconds = 0.5;
  const launch_result few = run({kProgram, "fork-bomb", "5"}, limits).result;
  EXPECT_FALSE(few.process_limit_hit);
  EXPECT_TRUE(few.wall_limit_hit);
  limits.wall_seconds = 30;

  struct file_case {
    const char* what;
    const char* megabytes;
    bool over;
  };
  for (const file_case& each :
       {file_case{"32 MB written", "32", true}, file_case{"4 MB written", "4", false}}) {
    SCOPED_TRACE(each.what);
    const launch_result result = run({kProgram, "fill-file", each.megabytes}, limits).result;
    EXPECT_EQ(result.file_limit_hit, each.over);
    if (each.over) {
      EXPECT_TRUE(result.signaled && result.signal_number == SIGXFSZ);
    } else {
      EXPECT_TRUE(result.exited && result.exit_code == 0);
    }
    EXPECT_FALSE(result.process_limit_hit);
  }
}

LINUX_TEST(ProgramLauncher, ThePeakIsTheProgramsOwnWhateverTheCallerHolds,
           "the program launcher watches a run through /proc and a child subreaper, which only "
           "Linux has") {
  std::vector<char> held(200 * kMegabyte, 1);
  ASSERT_GE(own_resident_bytes(), 200 * kMegabyte);
  const launch_result result =
      run({kProgram, "touch", "1"}, limits_of(10, 20, 256 * kMegabyte)).result;
  EXPECT_TRUE(result.exited && result.exit_code == 0);
  EXPECT_GT(result.peak_memory_bytes, 1 * kMegabyte);
  EXPECT_LT(result.peak_memory_bytes, kSmallProgramPeak);
  EXPECT_EQ(held[held.size() / 2], 1);
}

LINUX_TEST(ProgramLauncher, StopsTheRunAtEachLimit,
           "the program launcher watches a run through /proc and a child subreaper, which only "
           "Linux has") {
  struct limit_case {
    const char* what;
    std::vector<std::string> argv;
    launch_limits limits;
    bool cpu;                            // else the wall clock
    double least_seconds, most_seconds;  // of the limit's measure
  };
  const std::int64_t memory = 256 * kMegabyte;
  const std::vector<limit_case> cases = {
      {"a spin", {kProgram, "spin"}, limits_of(0.5, 60, memory), true, 0.5, 0.7},
      {"4 workers, no wait", {kProgram, "workers", "4"}, limits_of(1, 60, memory), true, 1, 1.3},
      // Stopped well before it would end by itself, however late a loaded
      // machine lets the supervisor see the clock.
      {"a sleep", {kProgram, "print", "0", "60000"}, limits_of(5, 0.5, memory), false, 0.5, 20},
  };
  for (const limit_case& each : cases) {
    SCOPED_TRACE(each.what);
    const launch_result result = run(each.argv, each.limits).result;
    EXPECT_EQ(result.cpu_limit_hit, each.cpu);
    EXPECT_EQ(result.wall_limit_hit, !each.cpu);
    EXPECT_FALSE(result.memory_limit_hit);
    EXPECT_TRUE(result.signaled && result.signal_number == SIGKILL);
    const double measured = each.cpu ? result.cpu_seconds : result.wall_seconds;
    EXPECT_GE(measured, each.least_seconds);
    EXPECT_LT(measured, each.most_seconds);
    EXPECT_LT(result.wall_seconds, 30);
  }
}

LINUX_TEST(ProgramLauncher, AStopByTheInheritedHardCpuLimitIsACpuLimitHit,
           "the program launcher watches a run through /proc and a child subreaper, which only "
           "Linux has") {
  // In a child of this process whose hard CPU limit is 1 s, as a shell's
  // `ulimit -t 1` would give cubecases, below the 3 s asked.
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const struct rlimit hard = {1, 1};
    launch_result result;
    if (::setrlimit(RLIMIT_CPU, &hard) == 0) {
      try {
        result = run({kProgram, "spin"}, limits_of(3, 10, 256 * kMegabyte)).result;
      } catch (...) {
      }
    }
    (void)!::write(ends[1], &result, sizeof result);
    ::_exit(0);
  }
  ::close(ends[1]);
  launch_result result;
  const ssize_t got = ::read(ends[0], &result, sizeof result);
  ::close(ends[0]);
  ::waitpid(child, nullptr, 0);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof result));
  EXPECT_TRUE(result.cpu_limit_hit);
  EXPECT_TRUE(result.signaled && result.signal_number == SIGKILL);
  // The kernel stops it at 1 s by its own count; rusage may read less
  // (0.97 s seen, 0.90 s on a loaded machine), within the quarter the
  // launcher allows for it.
  EXPECT_GE(result.cpu_seconds, 0.75);
  EXPECT_LT(result.cpu_seconds, 1.5);
}

LINUX_TEST(ProgramLauncher, ASetsidGrandchildEndsWithTheRun,
           "the program launcher watches a run through /proc and a child subreaper, which only "
           "Linux has") {
  scratch_directory scratch;
  const std::string file = scratch.file("written");
  const finished_run finished =
      run({kProgram, "grandchild", "300", "0", file}, limits_of(5, 10, 256 * kMegabyte));
  EXPECT_TRUE(finished.result.exited && finished.result.exit_code == 0);
  const pid_t grandchild = std::atoi(finished.output.c_str());
  ASSERT_GT(grandchild, 0) << finished.output;
  EXPECT_FALSE(exists(grandchild));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_FALSE(std::filesystem::exists(file));
}

LINUX_TEST(ProgramLauncher, StopEndsTheProgramAndEveryDescendant,
           "the program launcher watches a run through /proc and a child subreaper, which only "
           "Linux has") {
  scratch_directory scratch;
  const std::string file = scratch.file("written");
  std::unique_ptr<started_run> started =
      start({kProgram, "grandchild", "60000", "60000", file}, limits_of(5, 100, 256 * kMegabyte));
  const pid_t grandchild = std::atoi(read_output(*started, '\n').c_str());
  ASSERT_GT(grandchild, 0);
  ASSERT_TRUE(exists(grandchild));
  started->program.stop();
  const launch_result result = started->program.wait();
  EXPECT_TRUE(result.stopped);
  EXPECT_TRUE(result.signaled && result.signal_number == SIGKILL);
  EXPECT_FALSE(result.cpu_limit_hit || result.wall_limit_hit || result.memory_limit_hit);
  EXPECT_LT(result.wall_seconds, 30);  // of the 60 it would take
  EXPECT_FALSE(exists(grandchild));
  EXPECT_EQ(read_output(*started), "");  // the output ended: no process holds it
}

LINUX_TEST(ProgramLauncher, ARunEndsWhenItsCallerDies,
           "the program launcher watches a run through /proc and a child subreaper, which only "
           "Linux has") {
  // The caller, a child of this process, is killed while its run goes on.
  scratch_directory scratch;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const pid_t caller = ::fork();
  ASSERT_GE(caller, 0);
  if (caller == 0) {
    std::unique_ptr<started_run> started =
        start({kProgram, "grandchild", "60000", "60000", scratch.file("written")},
              limits_of(5, 100, 256 * kMegabyte));
    // The grandchild's number, and the run's directory, which the kill
    // leaves behind.
    const std::string told = read_output(*started, '\n') + started->directory->path();
    (void)!::write(ends[1], told.data(), told.size());
    ::pause();
  }
  ::close(ends[1]);
  char told[4096] = {};
  const ssize_t got = ::read(ends[0], told, sizeof told - 1);
  ::close(ends[0]);
  ::kill(caller, SIGKILL);
  ::waitpid(caller, nullptr, 0);
  ASSERT_GT(got, 0);
  const char* directory = std::strchr(told, '\n');
  if (directory != nullptr) std::filesystem::remove_all(directory + 1);
  const pid_t grandchild = std::atoi(told);
  ASSERT_GT(grandchild, 0);
  for (int wait = 0; wait < 6000 && exists(grandchild); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(exists(grandchild));
}

LINUX_TEST(ProgramLauncher, OnlyTheStandardDescriptorsReachTheProgram,
           "the program launcher watches a run through /proc and a child subreaper, which only "
           "Linux has") {
  ASSERT_GE(testing::handed_down_descriptor, 3);
  const int opened_since = ::dup(1);  // without close-on-exec
  ASSERT_GE(opened_since, 3);
  const finished_run finished = run({kProgram, "descriptors"}, limits_of(5, 10, 256 * kMegabyte));
  ::close(opened_since);
  EXPECT_TRUE(finished.result.exited && finished.result.exit_code == 0);
  EXPECT_EQ(finished.output, "0 1 2 \n");
}

LINUX_TEST(ProgramLauncher, NamesWhatMissesWhenAProgramCannotStart,
           "the program launcher watches a run through /proc and a child subreaper, which only "
           "Linux has") {
  struct start_case {
    const char* what;
    const char* contents;  // of the program; none: it does not exist
    std::string message;
  };
  const std::vector<start_case> cases = {
      {"a missing interpreter", "#!/usr/bin/python9\nprint(1)\n",
       "bad interpreter: /usr/bin/python9"},
      {"a #! line ending in CR LF", "#!/bin/sh\r\necho 1\r\n",
       "bad interpreter: /bin/sh^M (the #! line ends in a carriage return)"},
      {"an interpreter with an argument", "#! /usr/bin/python9 -u\n",
       "bad interpreter: /usr/bin/python9"},
      {"a missing program", nullptr, "No such file or directory"},
  };
  for (const start_case& each : cases) {
    SCOPED_TRACE(each.what);
    scratch_directory scratch;
    const std::string program = scratch.file("solution");
    if (each.contents != nullptr) {
      std::ofstream(program, std::ios::binary) << each.contents;
      std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }
    try {
      run({program}, limits_of(5, 10, 256 * kMegabyte));
      ADD_FAILURE() << "it ran";
    } catch (const failure& error) {
      EXPECT_EQ(std::string(error.what()), "cannot run " + program + ": " + each.message);
    }
  }
}

LINUX_TEST(ProgramLauncher, RunsFromSeveralThreadsAtOnce,
           "the program launcher watches a run through /proc and a child subreaper, which only "
           "Linux has") {
  // Eight runs that each wait until all eight have started, and then print:
  // run one after another, the first would wait until its wall limit.
  // Each gets its own output.
  constexpr int kRuns = 8;
  scratch_directory started;
  std::vector<finished_run> finished(kRuns);
  std::vector<std::thread> threads;
  for (int each = 0; each < kRuns; ++each) {
    const std::string script = ": > '" + started.file(std::to_string(each)) + "'\n" +
                               "while [ $(ls '" + started.path() + "' | wc -l) -lt " +
                               std::to_string(kRuns) + " ]; do sleep 0.01; done\n" + "exec '" +
                               kProgram + "' print " + std::to_string(64 * (each + 1)) + " 0\n";
    threads.emplace_back([script, each, &finished] {
      finished[each] = run({"/bin/sh", "-c", script}, limits_of(5, 60, 256 * kMegabyte));
    });
  }
  for (std::thread& each : threads) each.join();
  for (int each = 0; each < kRuns; ++each) {
    EXPECT_TRUE(finished[each].result.exited && finished[each].result.exit_code == 0);
    EXPECT_FALSE(finished[each].result.wall_limit_hit);
    EXPECT_EQ(finished[each].output.size(), static_cast<std::size_t>(64 * 1024 * (each + 1)));
  }
}

// The supervisor of a run started now from this thread: the program's
// parent, as a shell tells it.
pid_t supervisor_of_a_run() {
  const finished_run finished =
      run({"/bin/sh", "-c", "echo $PPID"}, limits_of(5, 10, 256 * kMegabyte));
  EXPECT_TRUE(finished.result.exited && finished.result.exit_code == 0);
  return std::atoi(finished.output.c_str());
}

// Waits up to a minute for `pid` to be gone (a few milliseconds on an idle
// machine); whether it is.
bool ends_soon(pid_t pid) {
  for (int wait = 0; wait < 6000 && exists(pid); ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return !exists(pid);
}

LINUX_TEST(ProgramLauncher, ARunsPeakAndCpuAreItsOwnNotThoseOfAnEarlierRunOnTheThread,
           "the program launcher watches a run through /proc and a child subreaper, which only "
           "Linux has") {
  // The three runs go to the same supervisor, one after another.  Touching
  // 300 MB costs CPU time of its own (the kernel zeroes every page), more
  // on a loaded machine: that run gets a limit it cannot meet.
  const launch_limits limits = limits_of(0.3, 10, 512 * kMegabyte);
  const launch_result big =
      run({kProgram, "touch", "300"}, limits_of(10, 30, 512 * kMegabyte)).result;
  EXPECT_TRUE(big.exited && big.exit_code == 0);
  EXPECT_GE(big.peak_memory_bytes, 300 * kMegabyte);
  const launch_result spin = run({kProgram, "spin"}, limits).result;
  EXPECT_TRUE(spin.cpu_limit_hit);
  EXPECT_GE(spin.cpu_seconds, 0.3);
  const launch_result small = run({kProgram, "touch", "1"}, limits).result;
  EXPECT_TRUE(small.exited && small.exit_code == 0);
  EXPECT_FALSE(small.cpu_limit_hit || small.memory_limit_hit);
  EXPECT_LT(small.peak_memory_bytes, kSmallProgramPeak);
  EXPECT_LT(small.cpu_seconds, 0.1);
}

LINUX_TEST(ProgramLauncher, AThreadsRunsGoToOneSupervisorOfItsOwn,
           "the program launcher watches a run through /proc and a child subreaper, which only "
           "Linux has") {
  const pid_t mine = supervisor_of_a_run();
  ASSERT_GT(mine, 1);
  EXPECT_EQ(supervisor_of_a_run(), mine);
  EXPECT_EQ(supervisor_of_a_run(), mine);

  // Another thread gets another, which ends with the thread.
  pid_t theirs = 0;
  std::thread([&theirs] { theirs = supervisor_of_a_run(); }).join();
  ASSERT_GT(theirs, 1);
  EXPECT_NE(theirs, mine);
  EXPECT_TRUE(ends_soon(theirs));

  // A run that overlaps a run of the same thread goes to another at once;
  // the thread's own serves it again afterwards.
  // The overlapping run does not wait for the first, which would end by
  // itself after 100 s: that one is still there to be stopped.
  std::unique_ptr<started_run> running =
      start({"/bin/sh", "-c", "echo $PPID; exec sleep 100"}, limits_of(5, 200, 256 * kMegabyte));
  EXPECT_EQ(std::atoi(read_output(*running, '\n').c_str()), mine);
  const pid_t meanwhile = supervisor_of_a_run();
  EXPECT_NE(meanwhile, mine);
  running->program.stop();
  EXPECT_TRUE(running->program.wait().stopped);
  EXPECT_EQ(supervisor_of_a_run(), mine);
}

LINUX_TEST(ProgramLauncher, ASupervisorKilledFromOutsideIsReplacedOnTheNextLaunch,
           "the program launcher watches a run through /proc and a child subreaper, which only "
           "Linux has") {
  // Between runs, the next launch at once (the request may reach the
  // supervisor as it ends) or once it has gone.
  for (const bool at_once : {true, false}) {
    SCOPED_TRACE(at_once ? "launched at once" : "launched once it has gone");
    const pid_t killed = supervisor_of_a_run();
    ASSERT_GT(killed, 1);
    ASSERT_EQ(::kill(killed, SIGKILL), 0);
    if (!at_once) {
      ASSERT_TRUE(ends_soon(killed));
    }
    const pid_t next = supervisor_of_a_run();
    EXPECT_GT(next, 1);
    EXPECT_NE(next, killed);
  }
  // During a run: that run has no report, and the next launch gets a new one.
  std::unique_ptr<started_run> running =
      start({"/bin/sh", "-c", "echo $PPID; exec sleep 10"}, limits_of(5, 20, 256 * kMegabyte));
  const pid_t killed = std::atoi(read_output(*running, '\n').c_str());
  ASSERT_GT(killed, 1);
  ASSERT_EQ(::kill(killed, SIGKILL), 0);
  EXPECT_THROW(running->program.wait(), failure);
  const pid_t next = supervisor_of_a_run();
  EXPECT_GT(next, 1);
  EXPECT_NE(next, killed);
}

}  // namespace
}  // namespace cubecases

// End-to-end tests of --solve and --verify that need Linux facilities:
// /dev/zero, /dev/full, FIFOs, symbolic links and flock.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "cli_support.h"

namespace cubecases {
namespace {

using testing::run_cubecases;
using testing::run_request;
using testing::run_result;
using testing::scratch_dir;
using testing::started_run;

// Runs the program, killing it if it has not ended within `limit`: a run
// that reads for ever shows as ended by SIGKILL.
run_result run_within(const std::string& dir, const run_request& request,
                      std::chrono::seconds limit) {
  started_run run(dir, request);
  std::atomic<bool> ended{false};
  std::thread watchdog([&] {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!ended) ::kill(run.pid(), SIGKILL);
  });
  // Wait without reaping, so that the watchdog never signals a reused id.
  siginfo_t info{};
  ::waitid(P_PID, static_cast<id_t>(run.pid()), &info, WEXITED | WNOWAIT);
  ended = true;
  watchdog.join();
  return run.wait();
}

// What a run started by run_directly did.
struct direct_run {
  int exit_code = -1;
  int signal = 0;
  std::string err;
  long peak_kilobytes = 0;  // the most resident memory it used
};

// Runs the program in `dir` with standard output on `out` (a device such
// as /dev/full) and standard input on `in`, each closed when nullptr;
// ended by SIGALRM should it run for more than 20 seconds.
direct_run run_directly(const scratch_dir& dir, std::vector<std::string> args, const char* out,
                        const char* in = "/dev/null") {
  scratch_dir io;
  const std::string err = io.file("stderr");
  args.insert(args.begin(), CUBECASES_BINARY);
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<char*> argv;
    for (std::string& word : args) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int in_fd = in != nullptr ? ::open(in, O_RDONLY) : -1;
    const int out_fd = out != nullptr ? ::open(out, O_WRONLY) : -1;
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::chdir(dir.path().c_str()) != 0 || (in != nullptr && in_fd < 0) ||
        (out != nullptr && out_fd < 0) || err_fd < 0) {
      ::_exit(126);
    }
    // Standard error first, so that the descriptors closed stay closed.
    ::dup2(err_fd, 2);
    if (in_fd >= 0) ::dup2(in_fd, 0); else ::close(0);
    if (out_fd >= 0) ::dup2(out_fd, 1); else ::close(1);
    for (int fd = 3; fd < 64; ++fd) ::close(fd);
    ::alarm(20);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  direct_run result;
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.err = io.read("stderr");
  result.peak_kilobytes = usage.ru_maxrss;
  return result;
}

TEST(VerifyLinux, RefusesDevicesAndFifosUnderCaseNamesAtOnce) {
  scratch_dir dir;
  std::filesystem::create_symlink("/dev/zero", dir.file(".1.in"));
  dir.write(".1.out", "6\n");
  ASSERT_EQ(::mkfifo(dir.file(".2.in").c_str(), 0644), 0);
  dir.write(".2.out", "6\n");
  ASSERT_EQ(::mkfifo(dir.file(".3.out").c_str(), 0644), 0);
  const run_result run = run_within(dir.path(), {{"--verify"}, "", {}}, std::chrono::seconds(20));
  EXPECT_EQ(run.signal, 0) << "still reading after 20 s";
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out,
            "case 1: .1.in: is a device, not a regular file\n"
            "case 2: .2.in: is a FIFO, not a regular file\n"
            "case 3: .3.out has no .3.in beside it\n"
            "3 cases checked, 3 faulty\n");
  EXPECT_EQ(run.err, "");
}

// The most memory a bounded read may take: 16 MB, and twice that under
// AddressSanitizer, whose run-time holds memory of its own.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMostResidentKilobytes = 32 * 1024;
#else
constexpr long kMostResidentKilobytes = 16 * 1024;
#endif

TEST(SolveLinux, ReadsDevicesAndPipesWithinBounds) {
  scratch_dir dir;
  const direct_run zero = run_directly(dir, {"--solve", "/dev/zero"}, "/dev/null");
  EXPECT_EQ(zero.signal, 0) << "still reading after 20 s";
  EXPECT_EQ(zero.exit_code, 1);
  EXPECT_EQ(zero.err, "cubecases: /dev/zero:1: line too long\n");
  EXPECT_LT(zero.peak_kilobytes, kMostResidentKilobytes);

  // A pipe is read as it comes, here a case written in two parts.
  const std::string fifo = dir.file("case.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    const std::string parts[] = {"1 0\n4 2 6", " 1 3 5\n"};
    for (const std::string& part : parts) {
      if (::write(fd, part.data(), part.size()) < 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::close(fd);
  });
  const run_result piped =
      run_within(dir.path(), {{"--solve", "case.fifo", "/dev/stdin"}, "1 0\n1 2 3 4 5 6\n", {}},
                 std::chrono::seconds(20));
  // Lets the writer go should the run not have opened the pipe.
  const int unblock = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  writer.join();
  if (unblock >= 0) ::close(unblock);
  EXPECT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_EQ(piped.out, "6\n6\n");
}

TEST(StandardOutputLinux, AFullDeviceFailsTheRun) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  scratch_dir dir;
  ASSERT_EQ(run_cubecases(dir.path(), {{}, "3\n1 0\n5 1\n9 2\n", {}}).exit_code, 0);
  std::vector<std::string> many = {"--solve"};
  for (int at = 0; at < 2000; ++at) many.push_back(".2.in");  // more than a stdio buffer
  const std::vector<std::string> runs[] = {
      {"--solve", ".1.in", ".2.in"}, many, {"--verify"}, {"--version"}};
  for (const std::vector<std::string>& args : runs) {
    const direct_run run = run_directly(dir, args, "/dev/full");
    EXPECT_EQ(run.exit_code, 1) << args[0] << " " << args.size();
    EXPECT_EQ(run.err, "cubecases: standard output: No space left on device\n") << args[0];
  }
}

TEST(VerifyLinux, RefusesToReadWhileAGeneratingRunHoldsTheDirectory) {
  scratch_dir dir;
  ASSERT_EQ(run_cubecases(dir.path(), {{}, "1\n1 0\n", {}}).exit_code, 0);
  const int held = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  // A generating run's lock.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const run_result busy = run_within(dir.path(), {{"--verify"}, "", {}}, std::chrono::seconds(20));
  EXPECT_EQ(busy.exit_code, 1);
  EXPECT_EQ(busy.out, "");
  EXPECT_EQ(busy.err, "cubecases: another cubecases run is using this directory\n");
  // Another --verify's lock: a second --verify reads on, a generating run
  // is told the directory is in use, not that cases are being written.
  ASSERT_EQ(::flock(held, LOCK_SH | LOCK_NB), 0);
  const run_result shared = run_cubecases(dir.path(), {{"--verify"}, "", {}});
  EXPECT_EQ(shared.exit_code, 0) << shared.err;
  EXPECT_EQ(shared.out, "1 case checked, all sound\n");
  const run_result writer = run_within(dir.path(), {{"--seed", "1"}, "1\n1 0\n", {}},
                                       std::chrono::seconds(20));
  EXPECT_EQ(writer.exit_code, 1);
  EXPECT_EQ(writer.err, "cubecases: another cubecases run is using this directory\n");
  ::close(held);
}

// No input makes the reader read on: a byte that can begin no number
// ends the token at once.
TEST(StandardInputLinux, AnEndlessStreamOfBytesThatAreNoNumberEndsAtOnce) {
  scratch_dir dir;
  const direct_run run = run_directly(dir, {"--seed", "1"}, "/dev/null", "/dev/zero");
  EXPECT_EQ(run.signal, 0) << "still reading after 20 s";
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "cubecases: expected the number of cases, found \"\\x00\"\n");
  EXPECT_TRUE(testing::entries(dir).empty());
}

// A standard stream closed at start is opened on the null device before
// anything else, so the directory's lock never takes its number; reading
// or writing it reports the closed stream.
TEST(StandardStreamsLinux, AStreamClosedAtStartIsReportedAsClosed) {
  scratch_dir dir;
  const direct_run in = run_directly(dir, {"-C", "set", "--seed", "1"}, "/dev/null", nullptr);
  EXPECT_EQ(in.exit_code, 1);
  EXPECT_EQ(in.err, "cubecases: standard input: Bad file descriptor\n");
  EXPECT_TRUE(testing::entries(dir).empty());

  ASSERT_EQ(run_cubecases(dir.path(), {{"-C", "set"}, "1\n3 0\n", {}}).exit_code, 0);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-C", "set", "--verify"}, {"-C", "set", "--solve", ".1.in"},
        {"--version"}}) {
    const direct_run out = run_directly(dir, args, nullptr);
    EXPECT_EQ(out.exit_code, 1) << args.back();
    EXPECT_EQ(out.err, "cubecases: standard output: Bad file descriptor\n") << args.back();
  }
  // With standard input closed, a run from a manifest reads no standard input.
  const direct_run from =
      run_directly(dir, {"-C", "copy", "--from", "../set/cubecases.json"}, "/dev/null", nullptr);
  EXPECT_EQ(from.exit_code, 0) << from.err;
  EXPECT_EQ(dir.read("copy/.1.in"), dir.read("set/.1.in"));
}

}  // namespace
}  // namespace cubecases

// End-to-end tests of the program's standard streams and of --solve and
// --verify on special files, which need Linux facilities: /dev/zero,
// /dev/full, FIFOs, symbolic links, flock and closed descriptors.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cli_support.h"
#include "test_platform.h"
#include "verify_output.h"

namespace cubecases {
namespace {

using testing::input_source;
using testing::output_target;
using testing::run_cubecases;
using testing::run_request;
using testing::run_result;
using testing::scratch_dir;

// Ended by SIGALRM should it run for more than 20 seconds: a run that
// reads for ever shows as ended by a signal.
run_request within_20_seconds(run_request request) {
  request.alarm_seconds = 20;
  return request;
}

// The program with standard output on `out` (a device such as /dev/full)
// and standard input on `in`, each closed when nullptr, and no other
// descriptor open; within 20 seconds.
run_request directly(std::vector<std::string> args, const char* out, const char* in = "/dev/null") {
  run_request request{std::move(args),
                      in != nullptr ? input_source::file(in) : input_source::closed()};
  request.out = out != nullptr ? output_target::file(out) : output_target::closed();
  request.close_other_descriptors = true;
  return within_20_seconds(std::move(request));
}

LINUX_TEST(VerifyLinux, RefusesDevicesAndFifosUnderCaseNamesAtOnce,
           "puts /dev/zero and FIFOs under case names, which Windows does not have") {
  scratch_dir dir;
  std::filesystem::create_symlink("/dev/zero", dir.file(".1.in"));
  dir.write(".1.out", "6\n");
  ASSERT_EQ(::mkfifo(dir.file(".2.in").c_str(), 0644), 0);
  dir.write(".2.out", "6\n");
  ASSERT_EQ(::mkfifo(dir.file(".3.out").c_str(), 0644), 0);
  const run_result run = run_cubecases(dir.path(), within_20_seconds({{"--verify"}}));
  EXPECT_EQ(run.signal, 0) << "still reading after 20 s";
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "case 1: .1.in: is a device, not a regular file\n"
                     "case 2: .2.in: is a FIFO, not a regular file\n"
                     "case 3: .3.out has no .3.in beside it\n"
                     "3 cases checked, 3 faulty\n");
  EXPECT_EQ(run.err, "");
}

// The most memory a bounded read may take beyond what the same program
// holds to read one small case: 12 MB.  (The program's own footprint
// varies with the build: a sanitizer's run-time alone holds some 30 MB.)
constexpr long kMostExtraResidentKilobytes = 12 * 1024;

LINUX_TEST(SolveLinux, ReadsDevicesAndPipesWithinBounds,
           "reads /dev/zero and a FIFO, which Windows does not have, and measures the peak "
           "memory with wait4") {
  scratch_dir dir;
  dir.write("one.in", "1 0\n1 2 3 4 5 6\n");
  const run_result one = run_cubecases(dir.path(), directly({"--solve", "one.in"}, "/dev/null"));
  ASSERT_EQ(one.exit_code, 0) << one.err;
  const run_result zero =
      run_cubecases(dir.path(), directly({"--solve", "/dev/zero"}, "/dev/null"));
  EXPECT_EQ(zero.signal, 0) << "still reading after 20 s";
  EXPECT_EQ(zero.exit_code, 1);
  EXPECT_EQ(zero.err, "cubecases: /dev/zero:1: line too long\n");
  EXPECT_GT(one.peak_kilobytes, 0);
  EXPECT_LT(zero.peak_kilobytes, one.peak_kilobytes + kMostExtraResidentKilobytes)
      << "one small case: " << one.peak_kilobytes << " KB";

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
      run_cubecases(dir.path(), within_20_seconds({{"--solve", "case.fifo", "/dev/stdin"},
                                                   "1 0\n1 2 3 4 5 6\n"}));
  // Lets the writer go should the run not have opened the pipe.
  const int unblock = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  writer.join();
  if (unblock >= 0) ::close(unblock);
  EXPECT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_EQ(piped.out, "6\n6\n");
}

LINUX_TEST(StandardOutputLinux, AFullDeviceFailsTheRun,
           "writes standard output to /dev/full, which only Linux has") {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  scratch_dir dir;
  ASSERT_EQ(run_cubecases(dir.path(), {{}, "3\n1 0\n5 1\n9 2\n"}).exit_code, 0);
  std::vector<std::string> many = {"--solve"};
  for (int at = 0; at < 2000; ++at) many.push_back(".2.in");  // more than a stdio buffer
  const std::vector<std::string> runs[] = {
      {"--solve", ".1.in", ".2.in"}, many, {"--verify"}, {"--version"}};
  for (const std::vector<std::string>& args : runs) {
    const run_result run = run_cubecases(dir.path(), directly(args, "/dev/full"));
    EXPECT_EQ(run.exit_code, 1) << args[0] << " " << args.size();
    EXPECT_EQ(run.err, "cubecases: standard output: No space left on device\n") << args[0];
  }
}

LINUX_TEST(VerifyLinux, RefusesToReadWhileAGeneratingRunHoldsTheDirectory,
           "holds the directory with flock; the Windows directory lock is tested in "
           "WindowsFileSystem.LocksADirectorySharedOrExclusivelyAndLeavesNoFile") {
  scratch_dir dir;
  ASSERT_EQ(run_cubecases(dir.path(), {{}, "1\n1 0\n"}).exit_code, 0);
  const int held = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  // A generating run's lock.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const run_result busy = run_cubecases(dir.path(), within_20_seconds({{"--verify"}}));
  EXPECT_EQ(busy.exit_code, 1);
  EXPECT_EQ(busy.out, "");
  EXPECT_EQ(busy.err, "cubecases: another cubecases run is using this directory\n");
  // Another --verify's lock: a second --verify reads on, a generating run
  // is told the directory is in use, not that cases are being written.
  ASSERT_EQ(::flock(held, LOCK_SH | LOCK_NB), 0);
  const run_result shared = run_cubecases(dir.path(), {{"--verify"}, ""});
  EXPECT_EQ(shared.exit_code, 0) << shared.err;
  EXPECT_EQ(without_strength(shared.out), "1 case checked, all sound\n");
  const run_result writer =
      run_cubecases(dir.path(), within_20_seconds({{"--seed", "1"}, "1\n1 0\n"}));
  EXPECT_EQ(writer.exit_code, 1);
  EXPECT_EQ(writer.err, "cubecases: another cubecases run is using this directory\n");
  ::close(held);
}

// No input makes the reader read on: a byte that can begin no number
// ends the token at once.
LINUX_TEST(StandardInputLinux, AnEndlessStreamOfBytesThatAreNoNumberEndsAtOnce,
           "reads standard input from /dev/zero, which Windows does not have") {
  scratch_dir dir;
  const run_result run =
      run_cubecases(dir.path(), directly({"--seed", "1"}, "/dev/null", "/dev/zero"));
  EXPECT_EQ(run.signal, 0) << "still reading after 20 s";
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "cubecases: expected the number of cases, found \"\\x00\"\n");
  EXPECT_TRUE(testing::entries(dir).empty());
}

// A standard stream closed at start is opened on the null device before
// anything else, so the directory's lock never takes its number; reading
// or writing it reports the closed stream.
LINUX_TEST(StandardStreamsLinux, AStreamClosedAtStartIsReportedAsClosed,
           "starts the program with descriptor 0 or 1 closed, which the Windows launcher "
           "cannot") {
  scratch_dir dir;
  const run_result in =
      run_cubecases(dir.path(), directly({"-C", "set", "--seed", "1"}, "/dev/null", nullptr));
  EXPECT_EQ(in.exit_code, 1);
  EXPECT_EQ(in.err, "cubecases: standard input: Bad file descriptor\n");
  EXPECT_TRUE(testing::entries(dir).empty());

  ASSERT_EQ(run_cubecases(dir.path(), {{"-C", "set"}, "1\n3 0\n"}).exit_code, 0);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-C", "set", "--verify"},
                                               {"-C", "set", "--solve", ".1.in"},
                                               {"--version"}}) {
    const run_result out = run_cubecases(dir.path(), directly(args, nullptr));
    EXPECT_EQ(out.exit_code, 1) << args.back();
    EXPECT_EQ(out.err, "cubecases: standard output: Bad file descriptor\n") << args.back();
  }
  // With standard input closed, a run from a manifest reads no standard input.
  const run_result from =
      run_cubecases(dir.path(), directly({"-C", "copy", "--from", "../set/cubecases.json"},
                                         "/dev/null", nullptr));
  EXPECT_EQ(from.exit_code, 0) << from.err;
  EXPECT_EQ(dir.read("copy/.1.in"), dir.read("set/.1.in"));
}

}  // namespace
}  // namespace cubecases

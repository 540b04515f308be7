// End-to-end tests that need Linux facilities, as skipped tests on Windows
// so that the gap shows in every run; and an abruptly ended run, which
// Windows does as TerminateProcess.

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "cli_support.h"

namespace cubecases {
namespace {

using testing::expect_sound_case;
using testing::run_cubecases;
using testing::scratch_dir;
using testing::started_run;

TEST(Generate, WritesEachCaseInOrderWithItsParameterLineAndCubes) {
  GTEST_SKIP() << "watches the order in which names appear with inotify, which only Linux has";
}

TEST(Generate, ReportsADirectoryThatRefusesNewFiles) {
  GTEST_SKIP() << "makes a directory refuse new files with the immutable attribute of Linux "
                  "file systems";
}

TEST(Generate, ReportsAFullDiskAndKeepsEarlierCases) {
  GTEST_SKIP() << "fills the disk with a file-size limit (ulimit -f), which Windows does not have";
}

TEST(Generate, RunsInOneDirectoryOneAtATime) {
  GTEST_SKIP() << "holds runs open on pipes with fork; the Windows directory lock is tested in "
                  "WindowsFileSystem.LocksADirectorySharedOrExclusivelyAndLeavesNoFile";
}

TEST(Generate, FilesGetTheModeThatTheUmaskLeaves) {
  GTEST_SKIP() << "Windows files have no mode bits: a new file takes the access rules its "
                  "directory passes on";
}

TEST(Generate, AnInterruptedRunRemovesItsTemporaryFilesAndEndsByTheSignal) {
  GTEST_SKIP() << "sends POSIX signals; Ctrl-C on Windows is a console event, which only a "
                  "process sharing the run's console can send";
}

TEST(Generate, ASignalIgnoredAtTheStartStaysIgnored) {
  GTEST_SKIP() << "POSIX signal dispositions, which Windows does not have";
}

TEST(Generate, AKilledRunNeverLeavesAMismatchedOrHalfWrittenCase) {
  constexpr int kCases = 150;
  std::string input = std::to_string(kCases) + "\n";
  for (int i = 1; i <= kCases; ++i) {
    input += std::to_string(kMaxCubes - i % 7) + " " + std::to_string(200 + 3 * i) + "\n";
  }
  scratch_dir dir;
  // A complete older test set to be overwritten, timed to place the ends.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(run_cubecases(dir.path(), {{"--seed", "1"}, input, {}}).exit_code, 0);
  const auto full_run = std::chrono::steady_clock::now() - start;

  std::mt19937 engine(20261220);
  int ended = 0;
  for (int attempt = 0; attempt < 6; ++attempt) {
    std::uniform_real_distribution<double> moment(0.02, 0.9);
    started_run run(dir.path(), {{"--seed", std::to_string(100 + attempt)}, input, {}});
    std::this_thread::sleep_for(
        std::chrono::duration_cast<std::chrono::microseconds>(full_run * moment(engine)));
    run.kill();
    if (run.wait().exit_code == 137) ++ended;

    for (int i = 1; i <= kCases; ++i) {
      const std::string input_name = input_file_name(i);
      if (!dir.exists(input_name)) continue;
      cube_case read;
      ASSERT_NO_THROW(read = read_case_file(dir.file(input_name))) << input_name;
      if (dir.exists(answer_file_name(i))) expect_sound_case(dir, i);
    }
  }
  EXPECT_GE(ended, 3) << "the runs ended before they could be ended abruptly";
}

}  // namespace
}  // namespace cubecases

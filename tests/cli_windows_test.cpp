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

TEST(Judge, ShowsAProgressLineOnATerminalAndClearsIt) {
  GTEST_SKIP() << "puts standard error on a pseudo-terminal, which the tests have only on Linux";
}

}  // namespace
}  // namespace cubecases

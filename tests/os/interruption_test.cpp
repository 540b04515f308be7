// The interruption registry: which steps an interruption runs, and in what
// order.  The steps run once a process, and hold the registry for good, so
// each case runs in a process of its own (a death test).

#include "interruption.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "interrupt_handler.h"

namespace cubecases {
namespace {

// A step that writes `mark` to standard error when it runs.
std::unique_ptr<interrupt_step> marking(interrupt_step_kind kind, const char* mark) {
  return std::make_unique<interrupt_step>(kind, [mark] {
    return std::function<void()>([mark] { std::fputs(mark, stderr); });
  });
}

// Registers steps out of the order they run in, among them one that throws
// and one that is gone before the interruption, runs them as the handler
// does, and exits.
[[noreturn]] void register_and_interrupt() {
  std::vector<std::unique_ptr<interrupt_step>> steps;
  steps.push_back(marking(interrupt_step_kind::remove_directory, "directory 1;"));
  steps.push_back(marking(interrupt_step_kind::end_program, "program 1;"));
  end_on_interrupt([] { std::fputs("run 1;", stderr); });
  std::unique_ptr<interrupt_step> gone = marking(interrupt_step_kind::end_program, "gone;");
  steps.push_back(std::make_unique<interrupt_step>(interrupt_step_kind::end_program, [] {
    return std::function<void()>([] { throw std::runtime_error("cannot be undone"); });
  }));
  steps.push_back(marking(interrupt_step_kind::clean_up_run, "run 2;"));
  steps.push_back(marking(interrupt_step_kind::remove_directory, "directory 2;"));
  steps.push_back(marking(interrupt_step_kind::end_program, "program 2;"));
  gone.reset();
  run_interrupt_steps();
  std::fflush(stderr);
  std::_Exit(0);
}

TEST(InterruptionDeathTest, RunsTheRunsCleanUpsThenEndsProgramsThenRemovesDirectories) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(register_and_interrupt(), testing::ExitedWithCode(0),
              "run 1;run 2;program 1;program 2;directory 1;directory 2;");
}

// Makes a file in a guarded directory on another thread while the
// directory is closed: the closing waits for the file; a file begun after
// it waits for ever.  Exits 0 when both did.
[[noreturn]] void make_files_while_closing() {
  guard_directory("/nowhere/guarded");
  std::atomic<int> stage{0};
  std::thread before([&stage] {
    const file_creation creating("/nowhere/guarded/first");
    stage = 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stage = 2;
  });
  while (stage == 0) std::this_thread::yield();
  close_directory("/nowhere/guarded");
  const bool waited = stage == 2;
  before.join();
  std::thread([&stage] {
    const file_creation creating("/nowhere/guarded/second");
    stage = 3;
  }).detach();
  // Elsewhere nothing waits.
  { const file_creation elsewhere("/nowhere/else/file"); }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  std::_Exit(waited && stage == 2 ? 0 : 1);
}

TEST(InterruptionDeathTest, AClosedDirectoryTakesNoFileAndClosingWaitsForOneBeingMade) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(make_files_while_closing(), testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace cubecases

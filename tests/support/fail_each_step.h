// Fails each step of a run in turn: run once on a fake file system that
// fails no step, to learn the steps the run takes; then once again for
// each of them, on a fresh fake that fails that step alone, and check what
// every failed run left.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fake_file_system.h"

namespace cubecases::testing {

// What a run on a fake file system that failed no step gave, and the
// steps it took.
template <class Result>
struct counted_run {
  Result result;
  std::vector<fake_step> steps;
};

// Runs `run(files)` on a fake file system set up as `how`, failing no step.
template <class Run>
auto count_steps(fake_options how, Run&& run) {
  how.fail_at = 0;
  fake_file_system files(how);
  auto result = run(files);
  return counted_run<decltype(result)>{std::move(result), files.steps()};
}

// The step made to fail: its number, from 1, and what it is.
struct failed_step {
  int number = 0;
  fake_step step;

  std::string what() const {
    return "step " + std::to_string(number) + ": " + step.kind + " " + step.file;
  }
};

// For each of `steps` (those of count_steps), runs `run(files)` again on a
// fresh fake file system set up as `how` that fails that step alone, and
// hands `check(failed_step, result)` what it gave.  Throws when a run did
// not take the same steps up to the one that fails, as then the fault the
// check expects was not the one injected.
template <class Run, class Check>
void fail_each_step(fake_options how, const std::vector<fake_step>& steps, Run&& run,
                    Check&& check) {
  for (std::size_t at = 0; at < steps.size(); ++at) {
    how.fail_at = static_cast<int>(at + 1);
    fake_file_system files(how);
    auto result = run(files);
    const failed_step failed{how.fail_at, steps[at]};
    for (std::size_t before = 0; before <= at; ++before) {
      if (before >= files.steps().size() || files.steps()[before].kind != steps[before].kind ||
          files.steps()[before].file != steps[before].file) {
        throw std::logic_error("the run that fails " + failed.what() +
                               " took other steps before it");
      }
    }
    check(failed, std::as_const(result));
  }
}

}  // namespace cubecases::testing

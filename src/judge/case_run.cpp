#include "case_run.h"

#include <cstddef>
#include <deque>
#include <future>
#include <optional>
#include <utility>

#include "process.h"

namespace cubecases {
namespace {

// How many runs are kept in flight on `pool`: enough to keep every thread
// busy while the oldest is judged; with one thread, which runs each case
// as it is submitted, one at a time, for the progress line to name the
// case that runs.
std::size_t window_of_runs(const work_pool& pool) {
  return pool.threads() == 1 ? 1 : static_cast<std::size_t>(2 * pool.threads());
}

}  // namespace

judged_run run_and_judge(const std::string& program, const std::string& input_file,
                         const std::string& expected, const judge_limits& limits) {
  return judge_outcome(run_process(program, {}, input_file, process_limits_of(limits)), expected,
                       limits);
}

judged_run case_runner::run(const std::string& program, const judge_case& one) const {
  if (time_limit <= 0) return run_and_judge(program, one.input, one.expected, limits);
  return judge_outcome_at(run_process(program, {}, one.input, process_limits_of(limits)),
                          one.expected, limits, time_limit);
}

void run_program(const std::string& program, const std::vector<judge_case>& cases, work_pool& pool,
                 bool show_progress, const case_runner& runner, std::FILE* progress,
                 const std::function<bool(std::size_t)>& wanted,
                 const std::function<bool(const judged_run&)>& judged) {
  const std::size_t window = window_of_runs(pool);
  // Each case in flight by its index, with its run unless it is not wanted.
  std::deque<std::pair<std::size_t, std::optional<std::future<judged_run>>>> in_flight;
  std::size_t next = 0;
  for (std::size_t done = 0; done < cases.size(); ++done) {
    if (show_progress) {
      std::fprintf(progress, "\r\033[Kjudging %s: case %zu of %zu", program.c_str(), done + 1,
                   cases.size());
      std::fflush(progress);
    }
    while (next < cases.size() && in_flight.size() < window) {
      const std::size_t index = next++;
      const judge_case& one = cases[index];
      if (!wanted(index)) {
        in_flight.emplace_back(index, std::nullopt);
        continue;
      }
      in_flight.emplace_back(
          index, pool.submit([&program, &one, &runner] { return runner.run(program, one); }));
    }
    auto [index, running] = std::move(in_flight.front());
    in_flight.pop_front();
    judged_run run;
    if (running) run = running->get();
    if (!running || !wanted(index)) {
      run = judged_run();
      run.not_run = true;
    }
    if (!judged(run)) break;
  }
  for (auto& dropped : in_flight) {
    if (dropped.second) dropped.second->wait();
  }
  if (show_progress) {
    std::fputs("\r\033[K", progress);
    std::fflush(progress);
  }
}

}  // namespace cubecases

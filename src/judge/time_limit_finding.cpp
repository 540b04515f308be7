/*
 * Derives a time limit from the CPU times of accepted programs and sets up the runners around it.
 * Results go to find_time_limit, which fills the `problem_timing` that runner_after_finding then
 * reads; judge_at_limit rejudges runs already made.
 */
#include "time_limit_finding.h"

#include <optional>

#include "judge_numbers.h"
#include "time_limit_rule.h"

namespace cubecases {

case_runner calibration_runner(const judge_limits& given) {
  case_runner calibration{given, 0};
  calibration.limits.time_limit_seconds = kCalibrationSeconds;
  return calibration;
}

void find_time_limit(const std::vector<program_result>& results, const judged_set& set,
                     problem_timing& timing) {
  bool any = false;
  for (const program_result& result : results) {
    const std::optional<std::size_t> slowest = slowest_accepted_case(result);
    if (!slowest) continue;
    // One index serves both `runs` and `set.cases`, so the two must share an order.
    const double seconds = result.runs[*slowest].cpu_seconds;
    // On a tie the earlier program stays; `any` lets a first time of 0 count.
    if (any && seconds <= timing.slowest_accepted) continue;
    any = true;
    timing.slowest_accepted = seconds;
    timing.slowest_where = result.program + ", " + set.cases[*slowest].input;
  }
  if (any) timing.limit = time_limit_for(timing.slowest_accepted, timing.rule);
}

void judge_at_limit(program_result& result, std::size_t case_count, double limit) {
  for (judged_run& run : result.runs) {
    // A time equal to the limit passes; a run already TLE keeps its detail.
    if (run.result == verdict::time_limit_exceeded || run.cpu_seconds <= limit) continue;
    run.result = verdict::time_limit_exceeded;
    run.detail = "CPU time " + seconds_text(run.cpu_seconds) + ", over the limit " +
                 short_number(limit) + " s";
  }
  add_up_runs(result, case_count);
}

case_runner runner_after_finding(const judge_limits& given, const problem_timing& timing) {
  case_runner runner{given, 0};
  if (timing.source != limit_source::found) {
    runner.limits.time_limit_seconds = timing.limit;
  } else if (timing.limit > 0) {
    // With a limit of 2 s and a margin of 1.5, programs may run for 3 s.
    runner.limits.time_limit_seconds = timing.limit * timing.rule.time_limit_to_tle;
    runner.time_limit = timing.limit;
  } else {
    runner.limits.time_limit_seconds = kCalibrationSeconds;
  }
  return runner;
}

}  // namespace cubecases

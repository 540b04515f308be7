// Finding a problem's time limit from its accepted programs: they run
// under kCalibrationSeconds, the limit is that of their slowest AC case by
// the package's rule, and the programs then run under its TLE margin.
#pragma once

#include <cstddef>
#include <vector>

#include "case_run.h"
#include "judged_program.h"
#include "judged_set.h"
#include "problem_timing.h"
#include "verdict.h"

namespace cubecases {

// How the accepted programs run while the limit is being found: under
// `given` with the time limit kCalibrationSeconds.
case_runner calibration_runner(const judge_limits& given);

// Finds the time limit from `results`, the accepted programs': that of
// their slowest AC case by the rule (time_limit_for), recorded in `timing`
// with that case ("submissions/accepted/sol, data/secret/04.in"); none (0)
// when no case is AC.  Complexity: O(cases x programs).
void find_time_limit(const std::vector<program_result>& results, const judged_set& set,
                     problem_timing& timing);

// Makes TLE each run of `result` that used more CPU time than `limit`, as
// a judge with that limit would have stopped it, and adds the runs up again.
void judge_at_limit(program_result& result, std::size_t case_count, double limit);

// How the programs that are not run to find the limit are run: under the
// limit given (or the plan's); under the TLE margin of the limit found,
// judged at it; under the calibration limit when none was found.
case_runner runner_after_finding(const judge_limits& given, const problem_timing& timing);

}  // namespace cubecases

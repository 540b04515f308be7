// Running a program on a judged set's cases: one case by its verdict, and
// a program's cases in case order, several at once on a pool.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "judged_set.h"
#include "verdict.h"
#include "work_pool.h"

namespace cubecases {

// Runs `program` on the case input file `input_file` and judges it
// against the answer `expected`, as judge_outcome does.  Throws `failure`
// when the program cannot be started.
judged_run run_and_judge(const std::string& program, const std::string& input_file,
                         const std::string& expected, const judge_limits& limits);

// How the cases of a program are run: under `limits`, and with
// `time_limit` above 0 judged at that lower limit, limits' being its TLE
// margin (judge_outcome_at).
struct case_runner {
  judge_limits limits;
  double time_limit = 0;

  // Runs `program` on `one` and judges it.  Throws as run_and_judge does.
  judged_run run(const std::string& program, const judge_case& one) const;
};

// Runs `program` on `cases`, in case order, on `pool` by `runner`, and
// hands each run to `judged` as its case ends, in case order, until
// `judged` returns false (the runs still going on then are waited for and
// dropped).  A case for which `wanted` (given its index, once the runs
// before it were handed on) is false is not run: `judged` is handed a run
// marked not_run, also for one already going on, which is waited for.  Enough runs are kept in flight to keep every thread busy
// while the oldest is judged; with one thread, one at a time.  With
// `show_progress`, a progress line on `progress` names the case waited
// for, and is cleared at the end.
void run_program(const std::string& program, const std::vector<judge_case>& cases, work_pool& pool,
                 bool show_progress, const case_runner& runner, std::FILE* progress,
                 const std::function<bool(std::size_t)>& wanted,
                 const std::function<bool(const judged_run&)>& judged);

}  // namespace cubecases

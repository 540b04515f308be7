// A problem's time limit: where it comes from (--time-limit, its plan, or
// found from its accepted programs), the rule of its package, and, when
// found, the case it was found from.
#pragma once

#include <string>

#include "file_system.h"
#include "judge_settings.h"
#include "judged_set.h"
#include "time_limit_rule.h"

namespace cubecases {

// The CPU time the accepted programs of a problem run under while its time
// limit is being found from them.
inline constexpr double kCalibrationSeconds = 60;

// Where a problem's time limit comes from: --time-limit, its plan, found
// from its accepted programs, or fixed in its package on disk.
enum class limit_source { option, plan, found, package };

struct problem_timing {
  limit_source source = limit_source::option;
  time_limit_rule rule;
  double limit = 0;  // 0 while it is being found, and when none was found
  double slowest_accepted = 0;
  std::string slowest_where;  // "submissions/accepted/sol, data/secret/full/04.in"
};

// Where the time limit of the problem `set` comes from: --time-limit
// (settings.time_limit_given), else the fixed limit its package gives on
// disk (set.package_time_limit: .timelimit, problem.yaml's
// limits.time_limit, task.yaml's time_limit), which the judges use, unless
// --write-time-limit asks for one to be found, else its plan, else it is
// to be found; and
// the rule of its package (time_limit_rule_of).  Throws `failure` as
// time_limit_rule_of does.
problem_timing timing_of(file_system& files, const judge_settings& settings, const judged_set& set);

}  // namespace cubecases

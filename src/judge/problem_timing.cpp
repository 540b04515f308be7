/*
 * Takes a problem's time limit from the first source that gives one; when none does, the limit
 * stays 0, to be found later.
 */
#include "problem_timing.h"

namespace cubecases {

problem_timing timing_of(file_system& files, const judge_settings& settings,
                         const judged_set& set) {
  problem_timing timing;
  timing.rule = time_limit_rule_of(files, set.naming.layout());
  if (settings.time_limit_given) {
    // The source is already limit_source::option, its default.
    timing.limit = settings.limits.time_limit_seconds;
  } else if (set.package_time_limit > 0 && !settings.write_time_limit) {
    timing.source = limit_source::package;
    timing.limit = set.package_time_limit;
  } else if (set.plan_time_limit > 0) {
    timing.source = limit_source::plan;
    timing.limit = set.plan_time_limit;
  } else {
    timing.source = limit_source::found;
  }
  return timing;
}

}  // namespace cubecases

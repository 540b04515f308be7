// What a judging run is asked to do: its limits, how many cases run at
// once, where its report and page go, and how a problem's time limit is
// set.
#pragma once

#include <optional>
#include <string>

#include "case_layout.h"
#include "verdict.h"

namespace cubecases {

struct judge_settings {
  judge_limits limits;
  int jobs = 1;  // cases run at once
  // The layout of a set without a manifest (dot when not given); a set
  // with a manifest is in its layout, and another one here is an error.
  std::optional<set_layout> layout;
  std::optional<std::string> report;  // the JSON report's file name
  std::optional<std::string> html;    // the page's file name (judge_page.h)
  std::string version;                // cubecases' own, for the page
  bool show_progress = false;         // a progress line on `progress`
  // Stop each program at its first case that is not AC, as Kattis' checker
  // does; its expectation is judged on the cases it ran.
  bool first_failure = false;
  // Run every case of a kattis package, for the full matrix; by default a
  // folder is left at its first case that is not AC where its on_reject
  // is break, as the judges leave it.
  bool all_cases = false;
  // Whether limits.time_limit_seconds was given (--time-limit).  When it
  // was not, a problem's time limit is its plan's, or else the one its
  // accepted programs give (see judge_current_directory); a set without
  // groups is judged at limits.time_limit_seconds all the same.
  bool time_limit_given = false;
  // Whether limits.memory_limit_mb was given (--memory-limit): otherwise a
  // problem's plan gives it.
  bool memory_limit_given = false;
  // Record the time limit found from the accepted programs in the
  // package: problem.yaml (kattis) or task.yaml (cms).
  bool write_time_limit = false;
};

}  // namespace cubecases

// The verdicts of judging, and the one function that turns a finished run
// of a program on a case into its verdict.
#pragma once

#include <cstdint>
#include <string>

#include "exact_token_checker.h"
#include "output_checker.h"
#include "process.h"

namespace cubecases {

// The verdicts of a run, from best to worst as the expectations of the
// folder names see them (AC is right; each other is its own failure).
enum class verdict {
  accepted,
  wrong_answer,
  time_limit_exceeded,
  memory_limit_exceeded,
  run_time_error
};

// Every verdict, from AC to RE.
inline constexpr verdict kVerdicts[] = {verdict::accepted, verdict::wrong_answer,
                                        verdict::time_limit_exceeded,
                                        verdict::memory_limit_exceeded, verdict::run_time_error};

// "AC", "WA", "TLE", "MLE", "RE".
const char* verdict_name(verdict result);

// The limits of a judging run: the CPU time and peak memory a program may
// use on one case, and how the memory limit is kept.  The wall clock
// allows twice the CPU time and 1 s more.
struct judge_limits {
  double time_limit_seconds = 2;
  int memory_limit_mb = 1024;
  memory_rule rule = memory_rule::address_space;
};

// The process limits of one run under `limits`: output bounded to 64 MB,
// as is each file a program writes, and 64 processes at once, as
// DOMjudge's.
process_limits process_limits_of(const judge_limits& limits);

// One run of a program on a case.
struct judged_run {
  verdict result = verdict::accepted;
  std::string detail;  // why, for every verdict but AC ("expected 12, got \"13\"")
  double cpu_seconds = 0;
  double wall_seconds = 0;
  std::int64_t peak_memory_bytes = 0;
  std::string output;  // the start of what the program wrote (4 KB at most)
  // Judged at a time limit below the one it ran under (its TLE margin, as
  // when a problem's limit was found from its accepted programs): whether
  // it went past that margin too.
  bool past_margin = false;
  // Not run: a case of a problem that the grader of its package does not
  // come to once an earlier case failed (--first-failure); AC, with no
  // time, so that it catches nothing and counts as no case judged.
  bool not_run = false;
};

// The verdict of a run that ended as `outcome` when the answer is
// `expected` (its decimal text): TLE when the CPU or the wall limit was
// met, else MLE when the memory limit was or the run failed telling of an
// allocation refused at it (process_outcome::allocation_refused), else RE
// when it had more than 64 processes at once, wrote a file past 64 MB or
// did not exit with status 0, else WA when its output is more than 64 MB or `checker`
// finds it is not `expected` (by default, when it is not exactly one token
// equal to `expected` with any white space around it), else AC.
// Complexity: O(output size).
judged_run judge_outcome(const process_outcome& outcome, const std::string& expected,
                         const judge_limits& limits,
                         const output_checker& checker = exact_token_checker());

// The verdict of a run that ended as `outcome` under `limits` and is
// judged at the lower time limit `time_limit`, limits' being its TLE
// margin: as judge_outcome, but TLE for any run that used more CPU time
// than `time_limit`; past_margin when it was stopped at the margin, by
// the CPU or the wall clock.  Complexity: O(output size).
judged_run judge_outcome_at(const process_outcome& outcome, const std::string& expected,
                            const judge_limits& limits, double time_limit,
                            const output_checker& checker = exact_token_checker());

}  // namespace cubecases

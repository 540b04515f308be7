/*
 * Turns the record of a finished run into a verdict and the message that explains it.
 * process_limits_of derives the limits of a run from the judge's settings; once the run is over,
 * judge_outcome tests the flags of its outcome in a fixed order, and the first one set decides.
 * Only a run that set none of them and exited with status 0 has its output compared by the
 * checker. judge_outcome_at starts from that verdict and replaces it with TLE where a lower time
 * limit was passed. Nothing is kept between calls.
 */
#include "verdict.h"

#include <cstddef>

#include "judge_numbers.h"

namespace cubecases {
namespace {

// Bounds both the captured output and each written file. The message for output_limit_hit spells
// out 64, so a change here has to be made there too.
constexpr std::size_t kMaxOutputBytes = std::size_t{64} << 20;
// As DOMjudge's: processes at once, and each file up to the output limit.
constexpr int kMaxProcesses = 64;
constexpr std::size_t kShownOutputBytes = 4096;

// How a run that failed ended: "ended by SIGSEGV", "exit status 3".
std::string ending_of(const process_outcome& outcome) {
  if (outcome.signaled) return "ended by " + outcome.signal_name;
  return "exit status " + std::to_string(outcome.exit_code);
}

}  // namespace

// The switch has no default, so a compiler can warn when a new verdict lacks a name; "?" is left
// for a value outside the enumerators.
const char* verdict_name(verdict result) {
  switch (result) {
    case verdict::accepted: return "AC";
    case verdict::wrong_answer: return "WA";
    case verdict::time_limit_exceeded: return "TLE";
    case verdict::memory_limit_exceeded: return "MLE";
    case verdict::run_time_error: return "RE";
  }
  return "?";
}

process_limits process_limits_of(const judge_limits& limits) {
  process_limits result;
  result.cpu_seconds = limits.time_limit_seconds;
  // A limit of 2 s gives 5 s of wall time; the added second matters most for short limits, 0.1 s
  // giving 1.2 s.
  result.wall_seconds = 2 * limits.time_limit_seconds + 1;
  // Widened before the shift: 2048 MB is 2^31 bytes, more than a 32-bit int holds.
  result.memory_bytes = std::int64_t{limits.memory_limit_mb} << 20;
  result.output_bytes = kMaxOutputBytes;
  result.rule = limits.rule;
  result.processes = kMaxProcesses;
  result.file_bytes = static_cast<std::int64_t>(kMaxOutputBytes);
  return result;
}

judged_run judge_outcome(const process_outcome& outcome, const std::string& expected,
                         const judge_limits& limits, const output_checker& checker) {
  judged_run run;
  run.cpu_seconds = outcome.cpu_seconds;
  run.wall_seconds = outcome.wall_seconds;
  run.peak_memory_bytes = outcome.peak_memory_bytes;
  // Enough of the output to show; the rest would only hold memory.
  run.output = outcome.output.substr(0, kShownOutputBytes);
  const std::string time_limit = short_number(limits.time_limit_seconds) + " s";
  // The order of these tests is the precedence of the verdicts: a run killed by the wall clock is
  // TLE even if other flags are set or it ended by a signal.
  if (outcome.wall_limit_hit) {
    run.result = verdict::time_limit_exceeded;
    run.detail =
        "wall time over " + short_number(process_limits_of(limits).wall_seconds) + " s, killed";
  } else if (outcome.cpu_limit_hit) {
    run.result = verdict::time_limit_exceeded;
    // Under a lower hard limit given to cubecases, that one stopped it.
    const bool lower_hard_limit =
        outcome.cpu_limit_seconds > 0 && outcome.cpu_limit_seconds < limits.time_limit_seconds;
    // With a time limit of 2 s and a hard limit of 1 s the message names 1 s; a cpu_limit_seconds
    // of 0 or less is ignored.
    const std::string cpu_limit =
        lower_hard_limit ? short_number(outcome.cpu_limit_seconds) + " s (the hard limit given)"
                         : time_limit;
    run.detail = "CPU time " + seconds_text(outcome.cpu_seconds) + ", over the limit " + cpu_limit;
  } else if (outcome.memory_limit_hit) {
    run.result = verdict::memory_limit_exceeded;
    run.detail = "memory over the limit " + std::to_string(limits.memory_limit_mb) + " MB";
  } else if (outcome.allocation_refused) {
    // Must come before the test of the exit status, or a program that aborts after a refused
    // allocation would be RE.
    run.result = verdict::memory_limit_exceeded;
    run.detail = "an allocation refused at the limit " + std::to_string(limits.memory_limit_mb) +
                 " MB, then " + ending_of(outcome);
  } else if (outcome.process_limit_hit) {
    run.result = verdict::run_time_error;
    run.detail = "more than " + std::to_string(kMaxProcesses) + " processes at once";
  } else if (outcome.file_limit_hit) {
    run.result = verdict::run_time_error;
    run.detail = "a file written past " + std::to_string(kMaxOutputBytes >> 20) + " MB, ended by " +
                 outcome.signal_name;
  } else if (outcome.output_limit_hit) {
    run.result = verdict::wrong_answer;
    run.detail = "more than 64 MB of output, stopped";
  } else if (outcome.signaled || !outcome.exited || outcome.exit_code != 0) {
    run.result = verdict::run_time_error;
    run.detail = ending_of(outcome);
  } else {
    // The checker gets the whole output, not the shortened copy in run.output. An empty mismatch
    // means a match and leaves the result at its default, accepted.
    run.detail = checker.mismatch(outcome.output, expected);
    if (!run.detail.empty()) run.result = verdict::wrong_answer;
  }
  return run;
}

judged_run judge_outcome_at(const process_outcome& outcome, const std::string& expected,
                            const judge_limits& limits, double time_limit,
                            const output_checker& checker) {
  judged_run run = judge_outcome(outcome, expected, limits, checker);
  // The message already names the wall clock, so it is kept rather than rewritten in terms of CPU
  // time.
  if (outcome.wall_limit_hit) {
    run.past_margin = true;
    return run;
  }
  // Under a lower hard limit given to cubecases, that one stopped it, and
  // judge_outcome says so.
  const bool lower_hard_limit =
      outcome.cpu_limit_seconds > 0 && outcome.cpu_limit_seconds < limits.time_limit_seconds;
  run.past_margin = outcome.cpu_limit_hit && !lower_hard_limit;
  // A time equal to the limit still passes. A run stopped at its CPU limit goes on even if its
  // measured time reads no higher than time_limit.
  if (outcome.cpu_seconds <= time_limit && !outcome.cpu_limit_hit) return run;
  if (outcome.cpu_limit_hit && lower_hard_limit) return run;
  run.result = verdict::time_limit_exceeded;
  const std::string margin = short_number(limits.time_limit_seconds) + " s";
  // Judged at 1 s with a margin of 2 s, a run of 1.5 s reads "over the limit 1 s (within its TLE
  // margin 2 s)", whatever verdict it had before.
  run.detail = "CPU time " + seconds_text(outcome.cpu_seconds) + ", over the limit " +
               short_number(time_limit) + " s" +
               (run.past_margin ? " and its TLE margin " + margin
                                : " (within its TLE margin " + margin + ")");
  return run;
}

}  // namespace cubecases

/*
 * Turns the runs of one judged program into the figures a report and a pass/fail decision need.
 * The runs are read by position, so index `at` in `runs` is the same case as index `at` in the
 * set, and both must keep one order. Cases not run matter in two ways: `case_verdicts_of` leaves
 * them empty for the grader, while `verdicts_of` passes on whatever verdict they hold. A kattis
 * problem is graded over its tree first, and that grade then drives both the score and the
 * expectation check; `catching_of` sets all programs side by side.
 */
#include "judged_program.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "judge_numbers.h"

namespace cubecases {
namespace {

// Whether a time_limit_exceeded/ program went past the TLE margin of a
// found limit on some case, as it must; else `why` says it did not.
bool meets_tle_margin(const program_result& result, const problem_timing& timing,
                      std::string& why) {
  // Only a limit derived from the accepted programs has a margin to exceed, so with any other
  // source, or no limit, the check passes without touching `why`.
  if (timing.source != limit_source::found || timing.limit <= 0 ||
      result.expected != verdict::time_limit_exceeded) {
    return true;
  }
  for (const judged_run& run : result.runs) {
    // One TLE past the margin is enough; a TLE inside it does not count.
    if (run.result == verdict::time_limit_exceeded && run.past_margin) return true;
  }
  // The margin is the limit times the rule's factor: a limit of 2 s and a factor of 1.5 would read
  // 3 s.
  why = "expected TLE past the TLE margin " +
        short_number(timing.limit * timing.rule.time_limit_to_tle) +
        " s on a case, got TLE only within it";
  return false;
}

}  // namespace

verdict overall_verdict(const std::vector<judged_run>& runs) {
  for (const judged_run& run : runs) {
    if (run.result != verdict::accepted) return run.result;
  }
  return verdict::accepted;
}

void add_up_runs(program_result& result, std::size_t case_count) {
  // Starting at `case_count` serves both as the "none failed" value and as the bound that lets the
  // first failure in; later failures have a larger index and fail the `<` test.
  result.first_failed = case_count;
  result.slowest = 0;
  result.peak = 0;
  result.overall = overall_verdict(result.runs);
  for (std::size_t at = 0; at < result.runs.size(); ++at) {
    const judged_run& run = result.runs[at];
    if (run.result != verdict::accepted && at < result.first_failed) result.first_failed = at;
    // The strict comparison keeps the earliest case on a tie: CPU times 0.2, 0.5, 0.5 give index
    // 1. With no runs the index stays 0.
    if (run.cpu_seconds > result.runs[result.slowest].cpu_seconds) result.slowest = at;
    result.peak = std::max(result.peak, run.peak_memory_bytes);
  }
}

std::size_t cases_run(const program_result& result) {
  return static_cast<std::size_t>(std::count_if(
      result.runs.begin(), result.runs.end(), [](const judged_run& run) { return !run.not_run; }));
}

std::vector<std::optional<verdict>> case_verdicts_of(const program_result& result) {
  std::vector<std::optional<verdict>> verdicts;
  for (const judged_run& run : result.runs) {
    verdicts.push_back(run.not_run ? std::nullopt : std::optional<verdict>(run.result));
  }
  return verdicts;
}

bool graded_by_package(const judged_set& set) {
  return !set.groups.empty() && set.naming.layout() == set_layout::kattis;
}

std::optional<folder_grade> package_grade_of(const program_result& result, const judged_set& set) {
  if (!graded_by_package(set)) return std::nullopt;
  const folder_grade graded =
      grade_on_tree(grading_tree_of(set), case_verdicts_of(result)).problem();
  // A tree in which no case ran has no grade, so callers fall back to the scoring by groups.
  if (!graded.graded) return std::nullopt;
  return graded;
}

std::vector<verdict> verdicts_of(const program_result& result) {
  std::vector<verdict> verdicts;
  for (const judged_run& run : result.runs) verdicts.push_back(run.result);
  return verdicts;
}

problem_score score_of(const program_result& result, const judged_set& set) {
  // The group scoring fills the whole result; a package grade replaces only its total, rounded to
  // the nearest integer with halves away from zero, so 12.5 becomes 13.
  problem_score scored = score_of_cases_run(set.groups, case_verdicts_of(result));
  if (const std::optional<folder_grade> graded = package_grade_of(result, set)) {
    scored.score = static_cast<int>(std::lround(graded->score));
  }
  return scored;
}

std::optional<std::size_t> slowest_accepted_case(const program_result& result) {
  std::optional<std::size_t> slowest;
  for (std::size_t at = 0; at < result.runs.size(); ++at) {
    const judged_run& run = result.runs[at];
    // A case that was not run can still hold AC, so the flag is tested as well as the verdict.
    if (run.result != verdict::accepted || run.not_run) continue;
    if (!slowest || run.cpu_seconds > result.runs[*slowest].cpu_seconds) slowest = at;
  }
  return slowest;
}

bool meets_its_expectation(const program_result& result, const judged_set& set,
                           const problem_timing* timing, std::string& why) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at < result.runs.size(); ++at) names.push_back(case_label(set, at));
  // A plain set has no timing, and neither scores nor the TLE margin enter its check.
  if (!timing) return meets_expectation(result.expected, verdicts_of(result), names, why);
  const std::optional<folder_grade> graded = package_grade_of(result, set);
  if (graded && timing->rule.version == "legacy") {
    // The full score is the top of data/'s range, as the checker takes it.
    const grading_tree tree = grading_tree_of(set);
    const package_result got{graded->result, graded->score, tree.scoring, tree.folders[0].range_max,
                             graded->deciding_case ? case_label(set, *graded->deciding_case) : ""};
    // The margin is looked at only once the verdict and score fit, so `why` keeps the first reason
    // found.
    return meets_package_expectation(result.expectation, got, why) &&
           meets_tle_margin(result, *timing, why);
  }
  return meets_problem_expectation(result.expectation, score_of(result, set), verdicts_of(result),
                                   names, why) &&
         meets_tle_margin(result, *timing, why);
}

catching_analysis catching_of(const judged_set& set, const std::vector<program_result>& results) {
  std::vector<std::vector<bool>> caught;
  for (const program_result& result : results) {
    // The row spans every case of the set, so those past the end of a program's runs stay false,
    // as caught by nothing.
    std::vector<bool> row(set.cases.size(), false);
    for (std::size_t at = 0; at < result.runs.size(); ++at) {
      row[at] = result.runs[at].result != verdict::accepted;
    }
    caught.push_back(std::move(row));
  }
  const std::vector<std::size_t> groups = group_of_cases(set);
  // Cases without a group keep 0, which puts all cases of a plain set in one common group.
  std::vector<int> group_of(set.cases.size(), 0);
  for (std::size_t at = 0; at < groups.size() && at < group_of.size(); ++at) {
    group_of[at] = static_cast<int>(groups[at]);
  }
  return analyse_catching(caught, group_of);
}

}  // namespace cubecases

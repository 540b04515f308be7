// What the judging of one program found: its runs on the set's cases, what
// they add up to, and whether they meet its expectation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catching_cases.h"
#include "grading_tree.h"
#include "judged_set.h"
#include "problem_grader.h"
#include "problem_score.h"
#include "problem_timing.h"
#include "program_expectation.h"
#include "verdict.h"

namespace cubecases {

struct program_result {
  std::string program;
  verdict expected = verdict::accepted;
  program_expectation expectation;  // a problem's: its folders and its expected score
  std::vector<judged_run> runs;     // in case order, as far as they were run
  // What add_up_runs fills in.
  verdict overall = verdict::accepted;
  std::size_t first_failed = 0;  // the index of the first case not AC
  std::size_t slowest = 0;       // the index of the case with the most CPU time
  std::int64_t peak = 0;
};

// The verdict of a program on `runs`: that of its first case that is not AC.
verdict overall_verdict(const std::vector<judged_run>& runs);

// Fills in what the runs of `result` add up to: the verdict of its first
// case that is not AC (AC when there is none) and that case (`case_count`
// when none), its slowest case and its peak memory.
void add_up_runs(program_result& result, std::size_t case_count);

// How many cases `result` was run on.
std::size_t cases_run(const program_result& result);

// The verdicts of a program's cases, by case index, nothing for a case it
// was not run on.
std::vector<std::optional<verdict>> case_verdicts_of(const program_result& result);

// Whether the problem `set` is graded by its package's grader, as Kattis'
// checker grades it: a kattis problem.
bool graded_by_package(const judged_set& set);

// The whole problem's grade of `result` by the package's grader
// (grading_tree_of), for a problem graded by it.
std::optional<folder_grade> package_grade_of(const program_result& result, const judged_set& set);

// The verdicts of a program's cases, in case order, as far as it ran (a
// case it was not run on, past a failure, as AC).
std::vector<verdict> verdicts_of(const program_result& result);

// What `result` scores on the groups of the problem `set`.
problem_score score_of(const program_result& result, const judged_set& set);

// The index of the slowest AC case of `result`, when one is AC.
std::optional<std::size_t> slowest_accepted_case(const program_result& result);

// Whether `result` meets its expectation on the cases it ran: as
// meets_expectation says in a plain set; in a problem's (`timing` given)
// as meets_problem_expectation says, and for a time_limit_exceeded/
// program judged at a found limit, only when it went past the limit's TLE
// margin on some case.  Else `why` says why not.  Complexity: O(cases).
bool meets_its_expectation(const program_result& result, const judged_set& set,
                           const problem_timing* timing, std::string& why);

// What the cases of `set` catch of `results` (analyse_catching): a case a
// program did not run on catches nothing.
catching_analysis catching_of(const judged_set& set, const std::vector<program_result>& results);

}  // namespace cubecases

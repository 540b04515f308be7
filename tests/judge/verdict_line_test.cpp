// A program's verdicts in one line, a letter a case.

#include "verdict_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cubecases {
namespace {

// Builds small case sets and hand-made runs, so no program is started, and checks the text that
// verdict_line and verdict_lines make of them. The helpers fill in just the fields these checks
// need. A run is matched to its case by position, and the groups' case counts decide where the
// line is split.
case_group group_of(const char* name, int cases) {
  case_group group;
  group.name = name;
  group.case_count = cases;
  return group;
}

// A set of `count` cases, in the groups given (none: a plain set).
judged_set set_of(int count, const std::vector<case_group>& groups) {
  // The groups cut the cases up in order, so their counts should add up to count: 2 + 3 + 2 = 7
  // below.
  judged_set set;
  set.groups = groups;
  for (int number = 1; number <= count; ++number) set.cases.push_back({number, "", "12"});
  return set;
}

judged_run run_of(verdict result, bool not_run = false) {
  judged_run run;
  run.result = result;
  run.not_run = not_run;
  return run;
}

const judged_run ac = run_of(verdict::accepted);
const judged_run wa = run_of(verdict::wrong_answer);
const judged_run tle = run_of(verdict::time_limit_exceeded);
const judged_run mle = run_of(verdict::memory_limit_exceeded);
const judged_run re = run_of(verdict::run_time_error);
// Its result is accepted on purpose: the expected dash shows that not_run is looked at before the
// verdict.
const judged_run not_run = run_of(verdict::accepted, true);

program_result result_of(const std::string& program, const std::vector<judged_run>& runs) {
  program_result result;
  result.program = program;
  result.runs = runs;
  return result;
}

TEST(VerdictLine, GivesALetterACaseSamplesInLowerCaseAndGroupsApart) {
  // Two samples, then "full" (3 cases) and "small" (2), in judging order.
  const judged_set problem =
      set_of(7, {group_of("sample", 2), group_of("full", 3), group_of("small", 2)});
  const judged_set plain = set_of(5, {});
  struct row {
    const char* name;
    // A reference, so the sets must outlive the rows.
    const judged_set& set;
    std::vector<judged_run> runs;
    const char* line;
  };
  // In "every verdict" the first two runs, wa and re, fall in sample and give "wr"; the next three
  // give "TMR". Missing runs still take a place: two runs of seven give "aw --- --".
  const row rows[] = {
      {"all accepted", problem, {ac, ac, ac, ac, ac, ac, ac}, "aa AAA AA"},
      {"every verdict", problem, {wa, re, tle, mle, re, wa, ac}, "wr TMR WA"},
      {"a sample that runs out of time", problem, {tle, mle, ac, ac, ac, ac, ac}, "tm AAA AA"},
      {"cases the grader does not come to",
       problem,
       {ac, wa, wa, not_run, not_run, ac, ac},
       "aw W-- AA"},
      {"stopped before the end", problem, {ac, wa}, "aw --- --"},
      {"a plain set", plain, {ac, wa, tle, mle, re}, "AWTMR"},
      {"a plain set stopped at its first failure", plain, {ac, ac, wa}, "AAW--"},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.name);
    EXPECT_EQ(verdict_line(result_of("sol", each.runs), each.set), each.line);
  }
}

TEST(VerdictLines, LineUpTheProgramsWithTheTableOfCounts) {
  const judged_set set = set_of(3, {group_of("sample", 1), group_of("small", 2)});
  // Short names are padded to a least width, so the verdicts start after 9 characters; the 12
  // letters of accepted/sol below push that to 14.
  const std::vector<program_result> short_names = {result_of("a", {ac, ac, wa}),
                                                   result_of("bb", {wa, ac, ac})};
  EXPECT_EQ(verdict_lines(short_names, set),
            (std::vector<std::string>{"a        a AW", "bb       w AA"}));
  const std::vector<program_result> long_names = {result_of("accepted/sol", {ac, ac, ac}),
                                                  result_of("wrong/x", {ac, tle, ac})};
  EXPECT_EQ(verdict_lines(long_names, set),
            (std::vector<std::string>{"accepted/sol  a AA", "wrong/x       a TA"}));
}

}  // namespace
}  // namespace cubecases

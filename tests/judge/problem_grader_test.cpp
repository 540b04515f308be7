// The grading tree and the default grader over it: each expected verdict
// and score is worked out by hand from problemtools' default grader and
// the order in which its checker walks a package's test data.

#include "problem_grader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "grading_tree.h"
#include "manifest.h"

namespace cubecases {
namespace {

constexpr verdict AC = verdict::accepted;
constexpr verdict WA = verdict::wrong_answer;
constexpr verdict TLE = verdict::time_limit_exceeded;
constexpr verdict MLE = verdict::memory_limit_exceeded;
constexpr verdict RE = verdict::run_time_error;
const std::optional<verdict> kNotRun;

// The scoring package cubecases writes for the README's plan, with two
// cases a group: sample (cases 0, 1), small of 30 points (2, 3) and full
// of 70 (4, 5).  The judges take full before small.
grading_tree scoring_tree() {
  return grading_tree_from(
      {{"data", {"continue", {}, {}, "0 100", "ignore_sample"}, {}},
       {"data/sample", {"continue", "0", {}, "0 0", "first_error"}, {{"01.in", 0}, {"02.in", 1}}},
       {"data/secret", {"continue", {}, {}, "0 100", "first_error accept_if_any_accepted"}, {}},
       {"data/secret/small", {"break", "30", {}, "0 30", "min"}, {{"01.in", 2}, {"02.in", 3}}},
       {"data/secret/full", {"break", "70", {}, "0 70", "min"}, {{"01.in", 4}, {"02.in", 5}}}},
      true);
}

// A pass-fail package: no grading key anywhere, one sample (case 0) and
// three secret cases (1 to 3).
grading_tree pass_fail_tree() {
  return grading_tree_from({{"data", {}, {}},
                            {"data/sample", {}, {{"01.in", 0}}},
                            {"data/secret", {}, {{"01.in", 1}, {"02.in", 2}, {"03.in", 3}}}},
                           false);
}

struct graded_row {
  const char* what;
  std::vector<std::optional<verdict>> cases;
  verdict result;
  double score;
  std::optional<std::size_t> deciding_case;
};

void expect_grades(const grading_tree& tree, const std::vector<graded_row>& rows) {
  for (const graded_row& row : rows) {
    SCOPED_TRACE(row.what);
    const problem_grade grade = grade_on_tree(tree, row.cases);
    ASSERT_TRUE(grade.problem().graded);
    EXPECT_EQ(verdict_name(grade.problem().result), std::string(verdict_name(row.result)));
    EXPECT_DOUBLE_EQ(grade.problem().score, row.score);
    EXPECT_EQ(grade.problem().deciding_case, row.deciding_case);
  }
}

TEST(ProblemGrader, GradesAScoringPackageAsItsTestdataYamlSays) {
  expect_grades(scoring_tree(),
                {
                    {"all AC", {AC, AC, AC, AC, AC, AC}, AC, 100, std::nullopt},
                    // data/ grades on secret alone (ignore_sample).
                    {"a sample WA", {AC, WA, AC, AC, AC, AC}, AC, 100, std::nullopt},
                    // secret is AC when one group is (accept_if_any_accepted): AC (30).
                    {"small only", {AC, AC, AC, AC, WA, AC}, AC, 30, std::nullopt},
                    {"full only", {WA, AC, RE, AC, AC, AC}, AC, 70, std::nullopt},
                    // full: AC then TLE, TLE; small: WA.  secret takes its first
                    // error, full's, as full comes first.
                    {"no group", {AC, AC, WA, AC, AC, TLE}, TLE, 0, 5},
                    // full stops at its WA (break): its RE after is not graded.
                    {"break", {AC, AC, RE, AC, WA, RE}, WA, 0, 4},
                    // A case not run gives no result; full is WA on the one it ran.
                    {"not run", {AC, AC, AC, AC, WA, kNotRun}, AC, 30, std::nullopt},
                });
}

TEST(ProblemGrader, GradesAPassFailPackageByItsDefaults) {
  expect_grades(pass_fail_tree(),
                {
                    {"all AC", {AC, AC, AC, AC}, AC, 0, std::nullopt},
                    // data/ stops at the samples (break): secret's TLE is never seen.
                    {"sample WA", {WA, AC, TLE, AC}, WA, 0, 0},
                    {"secret WA then RE", {AC, WA, RE, AC}, WA, 0, 1},
                    {"secret MLE", {AC, AC, AC, MLE}, MLE, 0, 3},
                });
}

// One folder of four cases, each AC scoring 10 and each other 2, under
// every verdict rule and score rule.
grading_tree one_folder(const char* on_reject, const char* flags) {
  return grading_tree_from(
      {{"data", {on_reject, "10", "2", {}, flags}, {{"1", 0}, {"2", 1}, {"3", 2}, {"4", 3}}}},
      true);
}

TEST(ProblemGrader, CombinesByEachVerdictRuleAndScoreRule) {
  const std::vector<std::optional<verdict>> cases = {WA, TLE, RE, MLE};
  expect_grades(one_folder("continue", ""), {{"worst_error, sum", cases, RE, 8, 2}});
  expect_grades(one_folder("continue", "no_errors avg"), {{"no_errors, avg", cases, RE, 2, 2}});
  expect_grades(one_folder("continue", "first_error"), {{"first_error", cases, WA, 8, 0}});
  expect_grades(one_folder("continue", "always_accept max"),
                {{"always_accept", cases, AC, 2, std::nullopt}});
  const std::vector<std::optional<verdict>> mixed = {AC, WA, AC, AC};
  expect_grades(one_folder("continue", "sum"), {{"sum", mixed, WA, 32, 1}});
  expect_grades(one_folder("continue", "avg"), {{"avg", mixed, WA, 8, 1}});
  expect_grades(one_folder("continue", "min"), {{"min", mixed, WA, 2, 1}});
  expect_grades(one_folder("continue", "max"), {{"max", mixed, WA, 10, 1}});
  expect_grades(one_folder("continue", "accept_if_any_accepted"),
                {{"any accepted", mixed, AC, 32, std::nullopt}});
  // break: the cases after the first WA are not graded.
  expect_grades(one_folder("break", "sum"), {{"break", mixed, WA, 12, 1}});
  expect_grades(one_folder("break", "max"), {{"break, max", {TLE, AC, AC, AC}, TLE, 2, 0}});
}

TEST(ProblemGrader, ReadsGraderFlagsWordByWordTheLaterOfAKindWinning) {
  const grader_flags none = grader_flags_of("");
  EXPECT_EQ(none.verdicts, verdict_rule::worst_error);
  EXPECT_EQ(none.scores, score_rule::sum);
  EXPECT_FALSE(none.ignore_sample);
  EXPECT_FALSE(none.accept_if_any_accepted);
  const grader_flags some = grader_flags_of("first_error min  max\tignore_sample what");
  EXPECT_EQ(some.verdicts, verdict_rule::first_error);
  EXPECT_EQ(some.scores, score_rule::max);
  EXPECT_TRUE(some.ignore_sample);
  EXPECT_FALSE(some.accept_if_any_accepted);
  EXPECT_EQ(grader_flags_of("always_accept worst_error").verdicts, verdict_rule::worst_error);
  EXPECT_TRUE(grader_flags_of("accept_if_any_accepted").accept_if_any_accepted);
}

TEST(ProblemGrader, InheritsWhatAFolderLeavesOutFromItsParent) {
  const grading_tree tree =
      grading_tree_from({{"data/secret", {{}, {}, {}, "0 5", {}}, {{"b.in", 1}, {"a.in", 0}}},
                         {"data", {"continue", "3", "1", {}, "min"}, {}}},
                        true);
  ASSERT_EQ(tree.folders.size(), 2u);
  const grading_folder& secret = tree.folders[1];
  EXPECT_EQ(secret.path, "data/secret");
  EXPECT_EQ(secret.on_reject, reject_rule::go_on);
  EXPECT_EQ(secret.accept_score, 3);
  EXPECT_EQ(secret.reject_score, 1);
  EXPECT_EQ(secret.range_min, 0);
  EXPECT_EQ(secret.range_max, 5);
  EXPECT_EQ(secret.flags.scores, score_rule::min);
  // Its cases by name.
  ASSERT_EQ(secret.items.size(), 2u);
  EXPECT_EQ(secret.items[0].index, 0u);
  EXPECT_EQ(secret.items[1].index, 1u);
  EXPECT_EQ(tree.folders[0].range_min, -std::numeric_limits<double>::infinity());
}

TEST(ProblemGrader, ReachesACaseUnlessAFolderOnItsWayStoppedBeforeIt) {
  const grading_tree scoring = scoring_tree();
  // The judges' order: 0, 1 (sample), 4, 5 (full), 2, 3 (small).
  EXPECT_TRUE(grader_reaches(scoring, {WA, kNotRun}, 1));
  EXPECT_TRUE(grader_reaches(scoring, {WA, WA}, 4));
  EXPECT_FALSE(grader_reaches(scoring, {AC, AC, kNotRun, kNotRun, WA}, 5));
  EXPECT_TRUE(grader_reaches(scoring, {AC, AC, kNotRun, kNotRun, WA, kNotRun}, 2));
  EXPECT_FALSE(grader_reaches(scoring, {AC, AC, TLE, kNotRun, WA, kNotRun}, 3));
  const grading_tree pass_fail = pass_fail_tree();
  EXPECT_FALSE(grader_reaches(pass_fail, {WA}, 1));
  EXPECT_FALSE(grader_reaches(pass_fail, {WA, kNotRun, kNotRun}, 3));
  EXPECT_TRUE(grader_reaches(pass_fail, {AC, AC, AC}, 3));
  EXPECT_FALSE(grader_reaches(pass_fail, {AC, AC, RE}, 3));
}

// A kattis problem's set as --plan writes it: sample, small and full of
// two cases each.
judged_set planned_set(int small_points, int full_points) {
  judged_set set;
  const char* const folders[] = {"data/sample", "data/secret/small", "data/secret/full"};
  const int points[] = {0, small_points, full_points};
  const char* const names[] = {"sample", "small", "full"};
  for (int at = 0; at < 3; ++at) {
    case_group group;
    group.name = names[at];
    group.points = points[at];
    group.case_count = 2;
    group.directory = folders[at];
    set.groups.push_back(group);
    for (int number = 1; number <= 2; ++number) {
      set.cases.push_back({2 * at + number,
                           std::string(folders[at]) + "/0" + std::to_string(number) + ".in", "12"});
    }
  }
  return set;
}

TEST(ProblemGrader, BuildsTheTreeOfAPlannedProblemWithTheValuesItsPackageHolds) {
  const grading_tree scoring = grading_tree_of(planned_set(30, 70));
  EXPECT_TRUE(scoring.scoring);
  std::vector<std::string> paths;
  for (const grading_folder& folder : scoring.folders) paths.push_back(folder.path);
  EXPECT_EQ(paths, (std::vector<std::string>{"data", "data/sample", "data/secret",
                                             "data/secret/full", "data/secret/small"}));
  EXPECT_EQ(scoring.folders[0].on_reject, reject_rule::go_on);
  EXPECT_TRUE(scoring.folders[0].flags.ignore_sample);
  EXPECT_EQ(scoring.folders[0].range_max, 100);
  EXPECT_EQ(scoring.folders[1].accept_score, 0);
  EXPECT_EQ(scoring.folders[1].flags.verdicts, verdict_rule::first_error);
  EXPECT_TRUE(scoring.folders[2].flags.accept_if_any_accepted);
  EXPECT_EQ(scoring.folders[3].on_reject, reject_rule::stop);
  EXPECT_EQ(scoring.folders[3].accept_score, 70);
  EXPECT_EQ(scoring.folders[3].flags.scores, score_rule::min);
  // secret takes full before small.
  ASSERT_EQ(scoring.folders[2].items.size(), 2u);
  EXPECT_EQ(scoring.folders[2].items[0].index, 3u);
  expect_grades(scoring, {{"small only", {AC, AC, AC, AC, WA, AC}, AC, 30, std::nullopt}});

  const grading_tree pass_fail = grading_tree_of(planned_set(0, 0));
  EXPECT_FALSE(pass_fail.scoring);
  for (const grading_folder& folder : pass_fail.folders) {
    EXPECT_EQ(folder.on_reject, reject_rule::stop) << folder.path;
    EXPECT_EQ(folder.flags.verdicts, verdict_rule::worst_error) << folder.path;
  }
  expect_grades(pass_fail, {{"small only", {AC, AC, AC, AC, WA, AC}, WA, 0, 4}});
}

}  // namespace
}  // namespace cubecases

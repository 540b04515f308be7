// What a program is expected to get, from the folders of its path and the
// score it carries, and whether its verdicts meet that.

#include "program_expectation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "failure.h"
#include "manifest.h"
#include "scratch_dir.h"

namespace cubecases {
namespace {

using testing::inside;
using testing::scratch_dir;

// Checks how a program's expected outcome is worked out and whether its results meet it, mostly
// through tables whose rows pair an input with the outcome and the exact message. An expectation
// comes from the folders of the program's path or from a table of submission rules, and an
// expected score read from a file can be set on it. It is then held against the verdicts of single
// cases, the scores of groups, or one verdict and score for the whole package. Verdicts, case
// names and group sizes are matched by position, so the lists a test passes together must keep the
// order and length of the cases in the groups.
const verdict ac = verdict::accepted;
const verdict wa = verdict::wrong_answer;
const verdict tle = verdict::time_limit_exceeded;

// Sets just the three fields that scoring needs and leaves the others at their defaults. A group
// holds no case indices: its cases are the next ones after those of the groups before it, so the
// order of groups in a list matters. In kGroups sample takes positions 0 and 1, small 2 and 3,
// full 4 to 6.
case_group group_of(const char* name, int points, int cases) {
  case_group group;
  group.name = name;
  group.points = points;
  group.case_count = cases;
  return group;
}

// Two samples, then "small" (2 cases, 30 points) and "full" (3 cases, 70).
const std::vector<case_group> kGroups = {group_of("sample", 0, 2), group_of("small", 30, 2),
                                         group_of("full", 70, 3)};

// Folders are split at both slashes and backslashes, and the last one that names a verdict wins
// over those before it. The final part of the path is left out of the search, and a path with no
// verdict folder counts as accepted.
TEST(ExpectedVerdict, IsTheLastVerdictFolderOfThePath) {
  const std::pair<const char*, verdict> rows[] = {
      {"sol", verdict::accepted},
      {"submissions/accepted/sol", verdict::accepted},
      {"submissions/wrong_answer/sol", verdict::wrong_answer},
      {"/abs/time_limit_exceeded/sol.py", verdict::time_limit_exceeded},
      {"memory_limit_exceeded/x", verdict::memory_limit_exceeded},
      {"C:\\set\\run_time_error\\sol.exe", verdict::run_time_error},
      {"wrong_answer/accepted/sol", verdict::accepted},
      {"accepted/wrong_answer/sol", verdict::wrong_answer},
      // The program's own name is not a folder; a folder only like one counts not.
      {"submissions/wrong_answer", verdict::accepted},
      {"wrong_answers/sol", verdict::accepted},
  };
  for (const auto& [path, expected] : rows) {
    EXPECT_EQ(expected_verdict_of(path), expected) << path;
  }
}

// Two things must hold for an expected verdict other than AC: at least one case ends with it, and
// no case ends with something else that is not AC. Expecting AC leaves room for no failure at all.
TEST(MeetsExpectation, NeedsTheVerdictOnACaseAndNothingElseButAC) {
  const verdict mle = verdict::memory_limit_exceeded;
  const verdict re = verdict::run_time_error;
  struct row {
    verdict expected;
    std::vector<verdict> cases;
    // Doubles as the expected return value: the loop takes an empty text to mean that the
    // expectation is met, so a row for a failure must give its full message.
    const char* why;  // empty when met
  };
  // Where a case is to blame, the message names the first one that breaks the rule, not the first
  // failure of the expected kind. With WA expected and {tle, wa}, the TLE at position 0 is
  // reported as case 11, though the WA on case 12 was wanted. When the wanted verdict is missing
  // there is no case to name.
  const row rows[] = {
      {ac, {ac, ac}, ""},
      {ac, {ac, wa}, "expected AC on every case, got WA on case 12"},
      {wa, {ac, wa}, ""},
      {wa, {wa, wa}, ""},
      {wa, {ac, ac}, "expected WA on a case, got AC on every case"},
      {wa, {tle, wa}, "expected WA on a case and AC elsewhere, got TLE on case 11"},
      {tle, {ac, tle}, ""},
      // Kattis files memory hogs under run_time_error; MLE keeps its own.
      {re, {ac, mle}, ""},
      {re, {mle, re}, ""},
      {mle, {ac, re}, "expected MLE on a case and AC elsewhere, got RE on case 12"},
      {mle, {mle, ac}, ""},
  };
  for (const row& each : rows) {
    std::string why;
    // The numbers 11 and 12 belong to positions 0 and 1 of the verdicts. They differ from the
    // positions, so a message that printed an index in place of the case's number would fail here.
    const bool met = meets_expectation(each.expected, each.cases, {11, 12}, why);
    EXPECT_EQ(met, std::string(each.why).empty()) << each.why;
    EXPECT_EQ(why, each.why);
  }
}

// The last matching folder decides both fields at once. A partially_accepted/ after wrong_answer/
// puts the expected verdict back to AC and sets partial, while a wrong_answer/ after
// partially_accepted/ clears partial again.
TEST(ExpectationOfFolders, AddsPartiallyAcceptedToTheVerdictFolders) {
  struct row {
    const char* path;
    verdict expected;
    bool partial;
  };
  const row rows[] = {
      {"sol", ac, false},
      {"submissions/accepted/sol.py", ac, false},
      {"submissions/partially_accepted/sol", ac, true},
      {"partially_accepted/wrong_answer/sol", wa, false},
      {"wrong_answer/partially_accepted/sol", ac, true},
      {"C:\\p\\partially_accepted\\sol.exe", ac, true},
      {"time_limit_exceeded/sol", tle, false},
      {"submissions/partially_accepted", ac, false},  // the program's own name
  };
  for (const row& each : rows) {
    const program_expectation got = expectation_of_folders(each.path);
    EXPECT_EQ(got.expected, each.expected) << each.path;
    EXPECT_EQ(got.partial, each.partial) << each.path;
  }
}

// The scores in the rows follow from kGroups, where a group earns its points only if all its cases
// are AC. A WA at position 5 loses full and leaves 30, a WA at position 2 loses small and leaves
// 70, and a WA on a sample still leaves 100 because the samples carry no points.
TEST(MeetsProblemExpectation, JudgesTheScoreOfPartialAndExpectedScores) {
  const std::vector<verdict> all_ac = {ac, ac, ac, ac, ac, ac, ac};
  const std::vector<verdict> wrong_on_full = {ac, ac, ac, ac, ac, wa, ac};
  const std::vector<verdict> wrong_on_sample = {wa, ac, ac, ac, ac, ac, ac};
  const std::vector<verdict> wrong_on_small = {ac, ac, wa, ac, ac, ac, ac};
  const std::vector<verdict> all_wrong = {wa, wa, wa, wa, wa, wa, wa};
  // A default expectation asks for AC, is not partial and has no expected score. The three
  // variables below differ from that in one field at most, so each row tests one rule at a time.
  program_expectation accepted;
  program_expectation partial;
  partial.partial = true;
  program_expectation wrong;
  wrong.expected = wa;
  // Takes the expectation by value and changes the copy. The variables above therefore stay
  // without an expected score for the rows that use them directly.
  auto scoring = [](program_expectation expected, int score) {
    expected.score = score;
    return expected;
  };
  struct row {
    const char* name;
    program_expectation expected;
    // A reference to one of the vectors named above, which have to outlive the table.
    const std::vector<verdict>& cases;
    const char* why;  // empty when met
  };
  // An expected score takes the place of the range for a partial program and is compared exactly:
  // with 70 expected, 70 passes and 30 fails, though both lie between 0 and 100. The range itself
  // leaves out both ends, so 0 and 100 are refused.
  const row rows[] = {
      {"accepted, all AC", accepted, all_ac, ""},
      {"accepted, wrong on full", accepted, wrong_on_full,
       "expected AC on every case, got WA on data/secret/full/02.in"},
      {"accepted, wrong on a sample", accepted, wrong_on_sample,
       "expected AC on every case, got WA on data/sample/01.in"},
      {"partial, 30", partial, wrong_on_full, ""},
      {"partial, full score", partial, all_ac,
       "expected a score above 0 and below 100, got 100/100"},
      {"partial, full score but for a sample", partial, wrong_on_sample,
       "expected a score above 0 and below 100, got 100/100"},
      {"partial, 0", partial, all_wrong, "expected a score above 0 and below 100, got 0/100"},
      {"partial expecting 70", scoring(partial, 70), wrong_on_small, ""},
      {"partial expecting 70, got 30", scoring(partial, 70), wrong_on_full,
       "expected score 70, got 30/100"},
      // In accepted/ an expected score is all that is asked.
      {"accepted expecting 30", scoring(accepted, 30), wrong_on_full, ""},
      {"accepted expecting 100, wrong on a sample", scoring(accepted, 100), wrong_on_sample, ""},
      // Elsewhere it comes on top of the folder's verdict.
      {"wrong expecting 30", scoring(wrong, 30), wrong_on_full, ""},
      {"wrong expecting 30, got 0", scoring(wrong, 30), all_wrong, "expected score 30, got 0/100"},
      {"wrong expecting 100, all AC", scoring(wrong, 100), all_ac,
       "expected WA on a case, got AC on every case"},
  };
  // One name for each of the seven cases, in the order of kGroups. Messages take the name at the
  // position of the failing verdict: a WA at position 5 is reported as data/secret/full/02.in.
  const std::vector<std::string> names = {"data/sample/01.in",       "data/sample/02.in",
                                          "data/secret/small/01.in", "data/secret/small/02.in",
                                          "data/secret/full/01.in",  "data/secret/full/02.in",
                                          "data/secret/full/03.in"};
  for (const row& each : rows) {
    SCOPED_TRACE(each.name);
    std::string why;
    // The same verdicts go in twice, once summed up as group scores and once as they are. The
    // score alone cannot show a failed sample, which an accepted program without an expected score
    // must still be refused for.
    const bool met = meets_problem_expectation(each.expected, score_on_groups(kGroups, each.cases),
                                               each.cases, names, why);
    EXPECT_EQ(met, std::string(each.why).empty());
    EXPECT_EQ(why, each.why);
  }
  // Without points there is nothing to be partly right in.
  const std::vector<case_group> pass_fail = {group_of("sample", 0, 1), group_of("secret", 0, 1)};
  std::string why;
  // Both groups are worth 0 points, so no score could lie above 0 and below the maximum. The
  // message names this cause instead of an impossible range.
  EXPECT_FALSE(meets_problem_expectation(partial, score_on_groups(pass_fail, {ac, wa}), {ac, wa},
                                         {"a", "b"}, why));
  EXPECT_EQ(why, "partially_accepted needs a problem whose groups score points");
}

// As Kattis' checker holds a submission of a legacy package to its
// folder: the whole problem's verdict and score, as its grader gives them.
TEST(MeetsPackageExpectation, HoldsTheWholeProblemsVerdictToTheFolder) {
  const verdict mle = verdict::memory_limit_exceeded;
  const verdict re = verdict::run_time_error;
  // Takes the expectation from the path alone, with no expected score. The rows that need one use
  // the two variables set up below.
  const auto in = [](const char* path) { return expectation_of_folders(path); };
  // A result of a scoring package with 100 points at most. The case name is filled in for AC as
  // well, but the messages for an accepted result do not show it.
  const auto scored = [](verdict result, double score) {
    return package_result{result, score, true, 100, "data/secret/big/01.in"};
  };
  // A result of a package without points: the flag is false and both score and maximum are 0. The
  // messages then leave out the "of 100" part and speak of the package, not of a scoring package.
  const auto pass_fail = [](verdict result) {
    return package_result{result, 0, false, 0, "data/secret/03.in"};
  };
  // The same result, AC with 30 of 100, is refused in accepted/ without an expected score and
  // passes with this one.
  program_expectation expecting_30 = in("accepted/x");
  expecting_30.score = 30;
  // Shows that a matching score does not excuse the wrong folder outside accepted/: AC with 0
  // points meets the score of 0 but is still refused, because the verdict is not WA.
  program_expectation wrong_expecting_0 = in("wrong_answer/x");
  wrong_expecting_0.score = 0;
  struct row {
    const char* name;
    program_expectation expected;
    package_result got;
    const char* why;
  };
  // The folder named in a message comes from the result, not from where the program lies. AC with
  // all 100 points belongs in accepted/, AC with less in partially_accepted/, even at 0 points,
  // and any other result in the folder of its verdict.
  const row rows[] = {
      {"accepted", in("accepted/x"), scored(ac, 100), ""},
      {"no folder", in("x"), scored(ac, 100), ""},
      {"accepted, 30", in("accepted/x"), scored(ac, 30),
       "earns 30 of 100: a scoring package wants it in partially_accepted/"},
      {"accepted, WA", in("accepted/x"), scored(wa, 0),
       "ends WA (on data/secret/big/01.in), 0 of 100: a scoring package wants it in "
       "wrong_answer/"},
      {"partial, 30", in("partially_accepted/x"), scored(ac, 30), ""},
      {"partial, 100", in("partially_accepted/x"), scored(ac, 100),
       "earns 100 of 100: a scoring package wants it in accepted/"},
      {"partial, TLE", in("partially_accepted/x"), scored(tle, 0),
       "ends TLE (on data/secret/big/01.in), 0 of 100: a scoring package wants it in "
       "time_limit_exceeded/"},
      {"wrong, WA", in("wrong_answer/x"), scored(wa, 0), ""},
      {"wrong, AC 30", in("wrong_answer/x"), scored(ac, 30),
       "earns 30 of 100: a scoring package wants it in partially_accepted/"},
      {"wrong, RE", in("wrong_answer/x"), scored(re, 0),
       "ends RE (on data/secret/big/01.in), 0 of 100: a scoring package wants it in "
       "run_time_error/"},
      {"slow, TLE", in("time_limit_exceeded/x"), scored(tle, 0), ""},
      {"slow, AC 30", in("time_limit_exceeded/x"), scored(ac, 30),
       "earns 30 of 100: a scoring package wants it in partially_accepted/"},
      // Kattis has no MLE: a memory hog is an RTE there.
      {"crash, MLE", in("run_time_error/x"), scored(mle, 0), ""},
      {"crash, RE", in("run_time_error/x"), scored(re, 0), ""},
      {"memory, RE", in("memory_limit_exceeded/x"), scored(re, 0),
       "ends RE (on data/secret/big/01.in), 0 of 100: a scoring package wants it in "
       "run_time_error/"},
      {"expected 30", expecting_30, scored(ac, 30), ""},
      {"expected 30, got 100", expecting_30, scored(ac, 100), "expected score 30, got 100/100"},
      {"wrong expecting 0, WA", wrong_expecting_0, scored(wa, 0), ""},
      {"wrong expecting 0, AC 0", wrong_expecting_0, scored(ac, 0),
       "earns 0 of 100: a scoring package wants it in partially_accepted/"},
      {"pass-fail accepted", in("accepted/x"), pass_fail(ac), ""},
      {"pass-fail wrong, AC", in("wrong_answer/x"), pass_fail(ac),
       "is accepted: the package wants it in accepted/"},
      {"pass-fail accepted, WA", in("accepted/x"), pass_fail(wa),
       "ends WA (on data/secret/03.in): the package wants it in wrong_answer/"},
      {"pass-fail partial", in("partially_accepted/x"), pass_fail(ac),
       "partially_accepted needs a problem whose groups score points"},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.name);
    std::string why;
    EXPECT_EQ(meets_package_expectation(each.expected, each.got, why),
              std::string(each.why).empty());
    EXPECT_EQ(why, each.why);
  }
}

// The marker is looked for first, and the first one in the text counts. Only when there is none
// and bare is true is the whole text read as a number, with the space around it ignored. A bare
// text that is no number gives no score and does not throw.
TEST(ExpectedScore, IsTheNumberAfterTheMarkerOrTheWholeFileBesideABinary) {
  struct row {
    const char* text;
    bool bare;
    std::optional<int> expected;
  };
  const row rows[] = {
      {"#!/bin/sh\n# @EXPECTED_SCORE: 30\nexec sol\n", false, 30},
      {"// @EXPECTED_SCORE@: 45\n", false, 45},  // as Kattis' problem format writes it
      {"/* @EXPECTED_SCORE:\t0 */", false, 0},
      {"@EXPECTED_SCORE: 7\n@EXPECTED_SCORE: 9\n", false, 7},
      {"int main() {}\n", false, std::nullopt},
      {" 70\n", true, 70},
      {" 70\n", false, std::nullopt},
      {"@EXPECTED_SCORE: 20\n", true, 20},
      {"seventy\n", true, std::nullopt},
  };
  for (const row& each : rows) {
    EXPECT_EQ(expected_score_in(each.text, each.bare, "sol"), each.expected) << each.text;
  }
  // Once the marker is there, a bad value is an error and not a missing score, so a typing slip
  // cannot quietly drop the expectation. 30.5 is not cut to 30, a missing colon is not forgiven,
  // and 99999999999 is refused because it does not fit a 32-bit int.
  for (const char* malformed :
       {"@EXPECTED_SCORE: thirty", "@EXPECTED_SCORE: 30.5", "@EXPECTED_SCORE 30",
        "@EXPECTED_SCORE: -5", "@EXPECTED_SCORE: 99999999999"}) {
    EXPECT_THROW(expected_score_in(malformed, false, "sol"), failure) << malformed;
  }
}

TEST(ExpectedScore, ReadsTheFileBesideTheProgramFirstAndOnlyTheProgramsStart) {
  scratch_dir dir;
  dir.write("script.sh", "#!/bin/sh\n# @EXPECTED_SCORE: 30\n");
  // The literal is split after \x7f because a hex escape takes in every hex digit that follows,
  // and the E of ELF is one. The length 6 (1 + 3 + 2 bytes) is needed to keep the two zero bytes,
  // at which a plain C string would end.
  dir.write("binary", std::string("\x7f"
                                  "ELF\0\0",
                                  6) +
                          "@EXPECTED_SCORE: 10\n");
  // The program holds a marker with 10 as well, so the 70 read below can only come from this file.
  dir.write("binary.expected", "70\n");
  // The marker starts at byte 65546, after 10 bytes of first line and 65536 of filler, which is
  // past the part of a program that is searched.
  dir.write("late.sh", "#!/bin/sh\n" + std::string(64 << 10, '#') + "@EXPECTED_SCORE: 30\n");
  dir.write("plain", "#!/bin/sh\n");
  // The reads below use names relative to the scratch directory, so this object has to live until
  // the last of them.
  const inside here(dir.path());
  file_system& files = system_file_system();
  EXPECT_EQ(expected_score_of(files, "script.sh"), 30);
  EXPECT_EQ(expected_score_of(files, "binary"), 70);
  EXPECT_EQ(expected_score_of(files, "late.sh"), std::nullopt);
  EXPECT_EQ(expected_score_of(files, "plain"), std::nullopt);
}

// A 2025-09 problem of kGroups: its cases in data/sample, data/secret/small
// and data/secret/full.
judged_set format_set(std::vector<case_group> groups) {
  judged_set set;
  set.groups = std::move(groups);
  // Folders go to groups by position, not by name, and there are three of them, so a caller may
  // pass three groups at most.
  const char* folders[] = {"sample", "secret/small", "secret/full"};
  for (std::size_t group = 0; group < set.groups.size(); ++group) {
    for (int at = 1; at <= set.groups[group].case_count; ++at) {
      judge_case one;
      // Numbers run on through the whole set and start at 1, as the size is read before the case
      // is added. For kGroups the first case of full gets number 5.
      one.number = static_cast<int>(set.cases.size()) + 1;
      // File numbers start again at 01 in each group. The fixed zero gives two digits only up to
      // nine cases a group.
      one.input = std::string("data/") + folders[group] + "/0" + std::to_string(at) + ".in";
      set.cases.push_back(one);
    }
  }
  return set;
}

// An expectation made from rules still carries one verdict to show, even where the rules allow
// several: brute_force/ shows RE and rejected/ shows WA. The time limit is found from programs
// whose expectation is accepted, so the other rows must all answer false.
TEST(ExpectationByRules, ShowsTheFoldersVerdictAndFindsTheLimitFromAcceptedAlone) {
  const judged_set set = format_set(kGroups);
  struct row {
    const char* program;
    verdict shown;
    bool finds_time_limit;
  };
  const row rows[] = {
      {"submissions/accepted/sol", ac, true},
      {"programs/accepted/sol", ac, true},
      {"submissions/wrong_answer/sol", wa, false},
      // It must pass a found limit's TLE margin.
      {"submissions/time_limit_exceeded/sol", tle, false},
      {"submissions/run_time_error/sol", verdict::run_time_error, false},
      // Required RTE or TLE: no upper bound of the limit, as the format says.
      {"submissions/brute_force/sol", verdict::run_time_error, false},
      {"submissions/rejected/sol", wa, false},
  };
  const std::vector<submission_rules> table = default_folder_rules();
  for (const row& each : rows) {
    const program_expectation expected = expectation_by_rules(table, each.program, set);
    // Ends the whole test when the rules are missing, which also protects the reads through format
    // after the loop.
    ASSERT_TRUE(expected.format) << each.program;
    EXPECT_EQ(expected.expected, each.shown) << each.program;
    EXPECT_EQ(expected_accepted(expected), each.finds_time_limit) << each.program;
  }
  const program_expectation expected = expectation_by_rules(table, "submissions/accepted/sol", set);
  // The leading submissions/ is dropped, since rules match against the path below it. The group
  // folders likewise lose their data/ and keep the order of the groups.
  EXPECT_EQ(expected.format->submission, "accepted/sol");
  EXPECT_EQ(expected.format->group_folders,
            (std::vector<std::string>{"sample", "secret/small", "secret/full"}));
}

TEST(ExpectationByRules, MeetsTheRulesWithTheScoresOfTheProblemAndOfEachGroup) {
  const judged_set set = format_set(kGroups);
  std::vector<submission_rules> table = default_folder_rules();
  expectation_rule small;
  small.origin = "small";
  small.case_glob = "secret/small";
  small.score = score_bounds{30, 30};
  // Copies small and then replaces its origin, glob and bounds, so a field set on small above this
  // line would carry over to secret as well.
  expectation_rule secret = small;
  secret.origin = "secret";
  secret.case_glob = "secret";
  // The glob secret covers both secret/small and secret/full, so this bound applies to the sum of
  // their points, from 30 for small alone to 100 for both.
  secret.score = score_bounds{30, 100};
  table.push_back({"partial", {small, secret}});
  const program_expectation expected = expectation_by_rules(table, "partial/sol", set);
  const std::vector<std::string> names = {"data/sample/01.in",       "data/sample/02.in",
                                          "data/secret/small/01.in", "data/secret/small/02.in",
                                          "data/secret/full/01.in",  "data/secret/full/02.in",
                                          "data/secret/full/03.in"};
  // small scores 30 of 30, full nothing: secret 30.
  const std::vector<verdict> small_only = {ac, wa, ac, ac, wa, ac, ac};
  std::string why;
  EXPECT_TRUE(meets_problem_expectation(expected, score_on_groups(kGroups, small_only), small_only,
                                        names, why))
      << why;
  // Small fails at position 2 and full passes, so secret scores 70 and stays within 30 to 100.
  // Only the rule on small is broken, and since its two bounds are equal the message asks for
  // exactly 30.
  const std::vector<verdict> full_only = {ac, ac, wa, ac, ac, ac, ac};
  EXPECT_FALSE(meets_problem_expectation(expected, score_on_groups(kGroups, full_only), full_only,
                                         names, why));
  EXPECT_EQ(why, "scores 0 on secret/small, which small requires to be 30");
}

TEST(ExpectationByRules, RefusesAProgramNoRuleHoldsAndAScoreInAPassFailProblem) {
  const judged_set pass_fail =
      format_set({group_of("sample", 0, 1), group_of("small", 0, 1), group_of("full", 0, 1)});
  std::vector<submission_rules> table = default_folder_rules();
  try {
    // Both refusals in this test come while the expectation is built, before there is any verdict
    // to judge. This one runs on the unchanged default table.
    expectation_by_rules(table, "submissions/partially_accepted/sol", pass_fail);
    ADD_FAILURE() << "partially_accepted/ is no folder of the format";
  } catch (const failure& error) {
    EXPECT_EQ(std::string(error.what()),
              "submissions/partially_accepted/sol: no rule holds partially_accepted/sol: it lies "
              "in no default folder (accepted, rejected, wrong_answer, time_limit_exceeded, "
              "run_time_error, brute_force) and no glob of submissions.yaml matches it");
  }
  expectation_rule scored;
  scored.score = score_bounds{100, 100};
  scored.where = "submissions/submissions.yaml: line 1: `accepted`";
  // The rule joins the first entry of the default table, the one for accepted/, so the program
  // below falls under it. Its where text opens the message, which points the reader to the rule
  // and not to the program.
  table[0].rules.push_back(scored);
  try {
    expectation_by_rules(table, "submissions/accepted/sol", pass_fail);
    ADD_FAILURE() << "a score in a pass-fail problem";
  } catch (const failure& error) {
    EXPECT_EQ(std::string(error.what()),
              "submissions/submissions.yaml: line 1: `accepted`: score: the problem's groups "
              "score no points");
  }
}

}  // namespace
}  // namespace cubecases

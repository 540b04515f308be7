// submissions.yaml read into rules, and the rules it gives over a
// program's verdicts: the examples of the 2025-09 format's text on
// example submissions, with what it says they mean worked out by hand.

#include "submissions_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure.h"

namespace cubecases {
namespace {

const verdict ac = verdict::accepted;
const verdict wa = verdict::wrong_answer;
const verdict tle = verdict::time_limit_exceeded;

std::vector<submission_rules> rules_of_text(const std::string& text) {
  return submission_rules_of(yaml_document(text, kSubmissionsFile));
}

// The test data of the format's example: a sample, two cases in each group.
const std::vector<std::string> kCases = {"sample/1", "secret/group1/1", "secret/group1/2",
                                         "secret/group2/1", "secret/group2/2"};

// The format's first example: solves group1, times out in group2.
const char kGroups[] = R"(solves_group_1.py:
  sample:
    permitted: [AC]
  secret/group1:
    permitted: [AC]
  secret/group2:
    permitted: [AC, TLE]
    required: [TLE]
)";

// The defaults changed by naming a folder, the keys not given inherited;
// and a glob under a folder, which adds to its rule.
const char kChangedDefault[] = R"(time_limit_exceeded:
  permitted: [AC, WA, TLE]
"wrong_answer/*":
  permitted: [AC, WA, TLE]
)";

// A score for the problem and for a group, given as a range.
const char kScores[] = R"(partial/{one,two}:
  score: 30
  secret/group2:
    score: [0, 10]
)";

// Rules that can never both hold, and a glob that names no case.
const char kContradicting[] = R"(odd:
  permitted: [AC]
odd/one:
  permitted: [WA]
odd/two:
  secret/group3:
    required: [WA]
)";

TEST(SubmissionsFile, HoldsEachProgramToTheRulesOfEveryGlobThatMatchesIt) {
  struct row {
    const char* file;
    const char* submission;
    std::vector<verdict> cases;
    std::vector<group_score> scores;
    const char* why;  // empty when met
  };
  const std::vector<group_score> thirty = {{"", 30}, {"secret/group1", 30}, {"secret/group2", 0}};
  const std::vector<group_score> forty = {{"", 40}, {"secret/group1", 30}, {"secret/group2", 10}};
  const std::vector<group_score> thirty_in_two = {
      {"", 30}, {"secret/group1", 10}, {"secret/group2", 20}};
  const row rows[] = {
      {kGroups, "solves_group_1.py", {ac, ac, ac, ac, tle}, {}, ""},
      {kGroups,
       "solves_group_1.py",
       {ac, ac, ac, ac, ac},
       {},
       "no case of secret/group2 is TLE, which submissions.yaml's `solves_group_1.py` for "
       "secret/group2 requires of one"},
      {kGroups,
       "solves_group_1.py",
       {ac, ac, tle, tle, tle},
       {},
       "case secret/group1/2 is TLE, which submissions.yaml's `solves_group_1.py` for "
       "secret/group1 does not permit (permitted: AC)"},
      {kGroups,
       "solves_group_1.py",
       {wa, ac, ac, tle, ac},
       {},
       "case sample/1 is WA, which submissions.yaml's `solves_group_1.py` for sample does not "
       "permit (permitted: AC)"},
      // Its folder is none of the defaults': its own rules are all it has.
      {kGroups,
       "solves_group_1.py",
       {ac, ac, ac, tle, wa},
       {},
       "case secret/group2/2 is WA, which submissions.yaml's `solves_group_1.py` for "
       "secret/group2 does not permit (permitted: AC, TLE)"},
      // WA now permitted; TLE still required, as the default says.
      {kChangedDefault, "time_limit_exceeded/x", {ac, wa, ac, ac, tle}, {}, ""},
      {kChangedDefault,
       "time_limit_exceeded/x",
       {ac, wa, ac, ac, ac},
       {},
       "no case is TLE, which submissions.yaml's `time_limit_exceeded` requires of one"},
      // A glob adds its rule: wrong_answer/ still permits no TLE.
      {kChangedDefault,
       "wrong_answer/x",
       {ac, wa, ac, ac, tle},
       {},
       "case secret/group2/2 is TLE, which wrong_answer/ does not permit (permitted: AC, WA)"},
      {kScores, "partial/one", {ac, ac, ac, wa, ac}, thirty, ""},
      {kScores,
       "partial/two",
       {ac, ac, ac, wa, ac},
       forty,
       "scores 40, which submissions.yaml's `partial/{one,two}` requires to be 30"},
      {kScores,
       "partial/one",
       {ac, ac, ac, wa, ac},
       thirty_in_two,
       "scores 20 on secret/group2, which submissions.yaml's `partial/{one,two}` for "
       "secret/group2 requires to be from 0 to 10"},
      {kContradicting,
       "odd/one",
       {ac, ac, ac, ac, ac},
       {},
       "case sample/1: submissions.yaml's `odd` and submissions.yaml's `odd/one` permit no "
       "verdict in common"},
      {kContradicting,
       "odd/two",
       {ac, ac, ac, ac, ac},
       {},
       "no case is in secret/group3, and submissions.yaml's `odd/two` for secret/group3 requires "
       "one to be WA"},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(std::string(each.submission) + " by\n" + each.file);
    const std::vector<expectation_rule> rules =
        rules_holding(rules_of_text(each.file), each.submission);
    std::string why = "unset";
    EXPECT_EQ(meets_rules(rules, kCases, each.cases, each.scores, why),
              std::string(each.why).empty());
    EXPECT_EQ(why, each.why);
  }
}

TEST(SubmissionsFile, ReadsTheMetadataKeysWithoutRules) {
  const std::vector<submission_rules> table = rules_of_text(
      "accepted/sol.py:\n  language: python3\n  entrypoint: sol.py\n"
      "  authors: [Ada Lovelace <ada@example.com>, {name: Bob}]\n  model_solution: true\n"
      "  message: hello\n  use_for_time_limit: false\n");
  const std::vector<expectation_rule> rules = rules_holding(table, "accepted/sol.py");
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_FALSE(rules[1].permitted);
  EXPECT_FALSE(rules[1].required);
  EXPECT_EQ(rules[1].use, time_limit_use::unused);
  // An empty file, or comments alone, leaves the defaults.
  EXPECT_EQ(rules_of_text("# nothing\n").size(), default_folder_rules().size());
}

TEST(SubmissionsFile, RefusesAnUnknownKeyOrAValueOfTheWrongKind) {
  struct row {
    const char* text;
    const char* error;
  };
  const row rows[] = {
      {"- accepted\n", "submissions/submissions.yaml: not a mapping of submission globs to their "
                       "rules"},
      {"accepted: [AC]\n", "submissions/submissions.yaml: line 1: `accepted`: not a mapping of "
                           "permitted, required, score, ..."},
      {"accepted:\n  permited: [AC]\n",
       "submissions/submissions.yaml: line 2: `accepted`: unknown key permited (neither a key of "
       "a submission's rules nor test data under data/: sample, secret, a glob)"},
      {"x:\n  secret/a:\n    secret/b:\n      permitted: [AC]\n",
       "submissions/submissions.yaml: line 3: `x` for `secret/a`: unknown key secret/b (a test "
       "data group's keys: permitted, required, score, message, use_for_time_limit)"},
      {"x:\n  secret/a:\n    language: c\n",
       "submissions/submissions.yaml: line 3: `x` for `secret/a`: unknown key language"},
      {"x:\n  \"{sample,other}\":\n    permitted: [AC]\n", "unknown key {sample,other}"},
      {"x:\n  permitted: [AC, MLE]\n",
       "submissions/submissions.yaml: line 2: `x`: permitted: MLE is not a verdict of the format "
       "(AC, WA, TLE, RTE)"},
      {"x:\n  required: []\n", "line 2: `x`: required: an empty list: no verdict could meet it"},
      {"x:\n  required: {a: 1}\n", "`x`: required: not a list of verdicts (AC, WA, TLE, RTE)"},
      {"x:\n  score: high\n", "`x`: score: not a number or a list of two numbers"},
      {"x:\n  score: [1, 2, 3]\n", "`x`: score: not a number or a list of two numbers"},
      {"x:\n  score: [50, 10]\n", "`x`: score: the range's first number is above its second"},
      {"x:\n  use_for_time_limit: maybe\n",
       "`x`: use_for_time_limit: not true, false, lower or upper"},
      {"x:\n  model_solution: 1\n", "`x`: model_solution: not true or false"},
      {"x:\n  language: [c, cpp]\n", "`x`: language: not a string"},
      {"x:\n  sample:\n    message: [a]\n", "`x` for `sample`: message: not a string"},
  };
  for (const row& each : rows) {
    try {
      rules_of_text(each.text);
      ADD_FAILURE() << "read without an error:\n" << each.text;
    } catch (const failure& error) {
      EXPECT_NE(std::string(error.what()).find(each.error), std::string::npos)
          << error.what() << "\nfor\n"
          << each.text;
    }
  }
}

}  // namespace
}  // namespace cubecases

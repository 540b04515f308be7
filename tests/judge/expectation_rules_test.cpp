// The 2025-09 format's expectations: its globs, the names it matches them
// against, and the default folders' rules over a program's verdicts.  The
// expected values are read off the format's text on example submissions.

#include "expectation_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cubecases {
namespace {

const verdict ac = verdict::accepted;
const verdict wa = verdict::wrong_answer;
const verdict tle = verdict::time_limit_exceeded;
const verdict mle = verdict::memory_limit_exceeded;
const verdict re = verdict::run_time_error;

TEST(GlobMatches, MatchesAPathOrAFolderOfItAsTheFormatSays) {
  struct row {
    const char* glob;
    const char* path;
    bool matches;
  };
  const row rows[] = {
      // "accepted and accepted/* match all submissions in accepted/".
      {"accepted", "accepted/sol.py", true},
      {"accepted/*", "accepted/sol.py", true},
      {"accepted/", "accepted/sol.py", true},
      {"accepted", "accepted", true},
      // Only whole names: a folder's start is not the folder.
      {"accept", "accepted/sol.py", false},
      {"accepted/sol", "accepted/sol.py", false},
      // From the start of the path only.
      {"sol.py", "accepted/sol.py", false},
      // "Wildcards only match within a file name (they do not match /)".
      {"*/nested.py", "match/nested/nested.py", false},
      {"*/nested.py", "match/nested.py", true},
      {"*", "accepted/sol.py", true},
      {"secret/*-easy", "secret/3-easy", true},
      {"secret/*-easy", "secret/a/3-easy", false},
      {"secret/*-easy", "secret/3-easy-2", false},
      {"secret/*", "secret/group1/04", true},
      {"secret/*", "secret", false},
      // Brace expansion: "{simple,complex}.py or author.{py,cpp}".
      {"{simple,complex}.py", "complex.py", true},
      {"{simple,complex}.py", "other.py", false},
      {"accepted/author.{py,cpp}", "accepted/author.cpp", true},
      {"accepted/author.{py,cpp}", "accepted/author.java", false},
      // Several groups multiply out; blanks around an alternative are left out.
      {"secret/*{,0,1}{0,2}", "secret/12", true},
      {"secret/*{,0,1}{0,2}", "secret/13", false},
      {"secret/*{ 4 }{ 2 }", "secret/142", true},
      // Nothing else is special.
      {"secret/[12]", "secret/1", false},
      {"secret/[12]", "secret/[12]", true},
  };
  for (const row& each : rows) {
    EXPECT_EQ(glob_matches(each.glob, each.path), each.matches) << each.glob << " on " << each.path;
  }
  // A group's score is for the group the glob names itself.
  EXPECT_TRUE(glob_matches("secret/*", "secret/small", true));
  EXPECT_FALSE(glob_matches("secret", "secret/small", true));
}

TEST(SubmissionName, IsThePathUnderSubmissionsOrItsLastFolderAndName) {
  const std::pair<const char*, const char*> rows[] = {
      {"submissions/accepted/sol.py", "accepted/sol.py"},
      {"../../submissions/wrong_answer/off_by_one", "wrong_answer/off_by_one"},
      {"/p/submissions/time_limit_exceeded/dir/main.py", "time_limit_exceeded/dir/main.py"},
      {"C:\\p\\submissions\\accepted\\sol.exe", "accepted/sol.exe"},
      // The last folder named submissions counts.
      {"submissions/x/submissions/rejected/a", "rejected/a"},
      {"programs/accepted/right", "accepted/right"},
      {"sol", "sol"},
      // A program named submissions is not a folder.
      {"wrong_answer/submissions", "wrong_answer/submissions"},
  };
  for (const auto& [program, name] : rows) EXPECT_EQ(submission_name_of(program), name) << program;
}

TEST(TestCaseName, IsTheInputUnderDataWithoutItsSuffix) {
  EXPECT_EQ(test_case_name_of("data/secret/small/03.in"), "secret/small/03");
  EXPECT_EQ(test_case_name_of("data/sample/1.in"), "sample/1");
  EXPECT_EQ(test_case_name_of("data/secret/a.in.b.in"), "secret/a.in.b");
}

TEST(VerdictSet, ReadsTheFormatsNamesAndFoldsMleIntoRte) {
  const std::optional<verdict_set> set = verdict_set::of_names({"RTE", "AC"});
  ASSERT_TRUE(set);
  EXPECT_TRUE(set->has(ac));
  EXPECT_TRUE(set->has(re));
  EXPECT_TRUE(set->has(mle));
  EXPECT_FALSE(set->has(wa));
  EXPECT_EQ(set->text(), "AC, RTE");
  EXPECT_FALSE(verdict_set::of_names({"AC", "MLE"}));
  EXPECT_FALSE(verdict_set::of_names({"ac"}));
  EXPECT_EQ(verdict_set::all().text(" or "), "AC, WA, TLE or RTE");
}

// Four cases: a sample, two of secret/small, one of secret/full.
const std::vector<std::string> kCases = {"sample/1", "secret/small/1", "secret/small/2",
                                         "secret/full/1"};

std::vector<expectation_rule> default_rules_of(const char* folder) {
  for (const submission_rules& each : default_folder_rules()) {
    if (each.glob == folder) return each.rules;
  }
  ADD_FAILURE() << "no default folder " << folder;
  return {};
}

TEST(DefaultFolders, HoldEachProgramToItsFoldersPermittedAndRequiredVerdicts) {
  struct row {
    const char* folder;
    std::vector<verdict> cases;
    const char* why;  // empty when met
  };
  const row rows[] = {
      // "All cases must be accepted."
      {"accepted", {ac, ac, ac, ac}, ""},
      {"accepted",
       {ac, ac, wa, ac},
       "case secret/small/2 is WA, which accepted/ does not permit (permitted: AC)"},
      {"accepted",
       {mle, ac, ac, ac},
       "case sample/1 is RTE (MLE), which accepted/ does not permit (permitted: AC)"},
      // "At least one case is not accepted."
      {"rejected", {ac, ac, ac, tle}, ""},
      {"rejected", {ac, wa, re, tle}, ""},
      {"rejected", {ac, ac, ac, ac}, "no case is WA, TLE or RTE, which rejected/ requires of one"},
      // "All cases AC or WA, at least one WA."
      {"wrong_answer", {ac, wa, ac, wa}, ""},
      {"wrong_answer", {ac, ac, ac, ac}, "no case is WA, which wrong_answer/ requires of one"},
      {"wrong_answer",
       {ac, wa, tle, ac},
       "case secret/small/2 is TLE, which wrong_answer/ does not permit (permitted: AC, WA)"},
      // "All cases AC or TLE, at least one TLE."
      {"time_limit_exceeded", {ac, ac, ac, tle}, ""},
      {"time_limit_exceeded",
       {wa, ac, ac, tle},
       "case sample/1 is WA, which time_limit_exceeded/ does not permit (permitted: AC, TLE)"},
      {"time_limit_exceeded",
       {ac, ac, ac, ac},
       "no case is TLE, which time_limit_exceeded/ requires of one"},
      // "All cases AC or RTE, at least one RTE": a memory hog is an RTE.
      {"run_time_error", {ac, re, ac, ac}, ""},
      {"run_time_error", {ac, mle, ac, ac}, ""},
      {"run_time_error",
       {ac, re, tle, ac},
       "case secret/small/2 is TLE, which run_time_error/ does not permit (permitted: AC, RTE)"},
      // "Must not WA, but fail at least once."
      {"brute_force", {ac, tle, re, ac}, ""},
      {"brute_force", {ac, ac, ac, tle}, ""},
      {"brute_force",
       {ac, ac, wa, tle},
       "case secret/small/2 is WA, which brute_force/ does not permit (permitted: AC, TLE, RTE)"},
      {"brute_force",
       {ac, ac, ac, ac},
       "no case is TLE or RTE, which brute_force/ requires of one"},
  };
  for (const row& each : rows) {
    std::string why = "unset";
    const bool met = meets_rules(default_rules_of(each.folder), kCases, each.cases, {}, why);
    EXPECT_EQ(met, std::string(each.why).empty()) << each.folder << ": " << why;
    EXPECT_EQ(why, each.why) << each.folder;
  }
}

TEST(RulesHolding, AreThoseOfEveryGlobThatMatchesTheSubmission) {
  std::vector<submission_rules> table = default_folder_rules();
  expectation_rule extra;
  extra.origin = "extra";
  table.push_back({"accepted/fast*", {extra}});
  EXPECT_EQ(rules_holding(table, "accepted/fast.py").size(), 2u);
  EXPECT_EQ(rules_holding(table, "accepted/slow.py").size(), 1u);
  EXPECT_EQ(rules_holding(table, "wrong_answer/fast.py").size(), 1u);
  // The format's folders are its default ones: partially_accepted is none.
  EXPECT_TRUE(rules_holding(table, "partially_accepted/sol").empty());
  EXPECT_TRUE(rules_holding(table, "sol").empty());
}

}  // namespace
}  // namespace cubecases

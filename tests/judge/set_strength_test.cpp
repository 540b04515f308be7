// The strength of the set --judge runs, and the report's block of it: on
// a problem whose cases are judged out of number order, with a case that
// cannot be read.  What each case catches is worked out by hand from the
// smallest exposing cases of docs/wrong-ideas.md.

#include "set_strength.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fake_file_system.h"
#include "judge_report.h"

namespace cubecases {
namespace {

using testing::fake_file_system;

std::size_t index_of(const char* name) {
  return static_cast<std::size_t>(find_wrong_idea(name) - wrong_ideas().begin());
}

// A kattis problem as it is judged: the sample (case 1, one plain cube at
// m = 0), then the secret group by input file: a.in (case 3, two plain
// cubes at m = 2), b.in (case 2, one plain cube at m = -1) and c.in (case
// 4, which ends before its second cube).  Every right answer is 6.
judged_set problem_in_memory(fake_file_system& files) {
  judged_set set;
  set.naming = case_naming(set_layout::kattis, 4);
  case_group sample;
  sample.name = "sample";
  sample.case_count = 1;
  sample.directory = "data/sample";
  case_group secret;
  secret.name = "secret";
  secret.points = 100;
  secret.case_count = 3;
  secret.directory = "data/secret";
  set.groups = {sample, secret};
  const std::string plain = "1 2 3 4 5 6\n";
  const struct {
    int number;
    std::string input;
    std::string text;
  } cases[] = {{1, "data/sample/1.in", "1 0\n" + plain},
               {3, "data/secret/a.in", "2 2\n" + plain + plain},
               {2, "data/secret/b.in", "1 -1\n" + plain},
               {4, "data/secret/c.in", "2 0\n" + plain}};
  for (const auto& one : cases) {
    files.memory[one.input] = {one.text, ""};
    set.cases.push_back({one.number, one.input, "6"});
  }
  return set;
}

TEST(JudgedSetStrength, CountsEachCaseInTheGroupItIsJudgedIn) {
  fake_file_system files;
  const judged_set set = problem_in_memory(files);
  const set_strength strength = judged_set_strength(set, idea_limits{}, 1, files);
  EXPECT_EQ(strength.cases_read, 3);
  EXPECT_EQ(strength.faults,
            std::vector<std::string>{
                "case 4: data/secret/c.in:3: expected cube 2 of 2, found end of file"});
  ASSERT_EQ(strength.groups.size(), 2u);
  EXPECT_EQ(strength.groups[0].name, "sample");
  EXPECT_EQ(strength.groups[1].name, "secret");
  struct row {
    const char* idea;
    long long sample, secret, all;
    int sample_first, secret_first, all_first;  // case numbers
  };
  // more_than_m: one plain cube at m = 0 (0) and two at m = 2 (0); the
  // secret group reaches case 3 before case 2.
  const row rows[] = {
      {"more_than_m", 1, 1, 2, 1, 3, 1}, {"zero_when_m_reaches_n", 0, 1, 1, 0, 3, 3},
      {"m_ignored", 0, 1, 1, 0, 3, 3},   {"negative_m_gives_zero", 0, 1, 1, 0, 2, 2},
      {"no_modulus", 0, 0, 0, 0, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.idea);
    const std::size_t at = index_of(r.idea);
    EXPECT_EQ(strength.groups[0].ideas[at].cases, r.sample);
    EXPECT_EQ(strength.groups[0].ideas[at].first_case, r.sample_first);
    EXPECT_EQ(strength.groups[1].ideas[at].cases, r.secret);
    EXPECT_EQ(strength.groups[1].ideas[at].first_case, r.secret_first);
    EXPECT_EQ(strength.ideas[at].cases, r.all);
    EXPECT_EQ(strength.ideas[at].first_case, r.all_first);
  }
}

TEST(JudgedSetStrength, TheReportNamesTheCasesByTheirInputFiles) {
  fake_file_system files;
  const judged_set set = problem_in_memory(files);
  const set_strength strength = judged_set_strength(set, idea_limits{}, 1, files);
  problem_timing timing;
  timing.limit = 2;
  const nlohmann::json report = nlohmann::json::parse(
      report_text(judge_limits{}, set, {}, &timing, catching_analysis{}, &strength, false));
  const nlohmann::json& block = report.at("strength");
  EXPECT_EQ(block.at("cases_read"), 3);
  EXPECT_EQ(block.at("unread_cases").size(), 1u);
  const nlohmann::json& idea = block.at("ideas").at(index_of("more_than_m"));
  EXPECT_EQ(idea.at("name"), "more_than_m");
  EXPECT_EQ(idea.at("kind"), "bound");
  EXPECT_EQ(idea.at("cases"), 2);
  EXPECT_EQ(idea.at("first_case"), "data/sample/1.in");
  EXPECT_EQ(idea.at("groups"), (nlohmann::json{{{"name", "sample"},
                                                {"cases", 1},
                                                {"first_case", "data/sample/1.in"},
                                                {"catchable", true}},
                                               {{"name", "secret"},
                                                {"cases", 1},
                                                {"first_case", "data/secret/a.in"},
                                                {"catchable", true}}}));
  const nlohmann::json& missed = block.at("ideas").at(index_of("no_modulus"));
  EXPECT_EQ(missed.at("first_case"), nullptr);
  EXPECT_EQ(missed.at("groups").at(1).at("cases"), 0);
  // Not measured: null.
  const nlohmann::json unmeasured = nlohmann::json::parse(
      report_text(judge_limits{}, set, {}, &timing, catching_analysis{}, nullptr, true));
  EXPECT_TRUE(unmeasured.at("strength").is_null());
}

}  // namespace
}  // namespace cubecases

// The strength of a set: which cases catch which wrong idea, worked out by
// hand from the smallest exposing cases of docs/wrong-ideas.md, and which
// ideas a group's bounds let no case catch; the strength of the set
// --judge runs, on a problem whose cases are judged out of number order,
// with a case that cannot be read, and the report's block of it.

#include "set_strength.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "case_set.h"
#include "exposing_cases.h"
#include "fake_file_system.h"
#include "judge_report.h"

namespace cubecases {
namespace {

using testing::add_set;
using testing::alike;
using testing::fake_file_system;
using testing::kSmallest;

std::size_t index_of(const char* name) {
  return static_cast<std::size_t>(find_wrong_idea(name) - wrong_ideas().begin());
}

set_strength strength_of(fake_file_system& files) {
  hold_current_directory(files, lock_mode::shared);
  const case_set set = find_case_set(files, kDefaultLayout, nullptr);
  return measure_set_strength(set, idea_limits{}, 1,
                              files);  // the fake is not for threads
}

TEST(Strength, OnePlainCubeWithoutLeastCatchesTheFourIdeasItExposes) {
  // One cube, m = 0: right 6.  Leaving out the empty set (more_than_m,
  // empty_set_forgotten) gives 0, starting from five labels 5, ending
  // anywhere 12; every other idea answers 6, or needs more cubes or an m.
  fake_file_system files;
  add_set(files, {alike(1, 0)});
  const set_strength strength = strength_of(files);
  ASSERT_EQ(strength.cases_read, 1);
  ASSERT_EQ(strength.groups.size(), 1u);
  const std::vector<std::string> caught = {"more_than_m", "five_start_labels",
                                           "empty_set_forgotten", "ending_anywhere"};
  for (const wrong_idea& idea : wrong_ideas()) {
    const idea_catching& c = strength.ideas[index_of(idea.name)];
    const bool expected = std::find(caught.begin(), caught.end(), idea.name) != caught.end();
    EXPECT_EQ(c.cases, expected ? 1 : 0) << idea.name;
    EXPECT_EQ(c.first_case, expected ? 1 : 0) << idea.name;
    // 1009 cubes hold 140.1 MB of the dense table: never past 1024 MB.
    EXPECT_EQ(c.catchable, std::string(idea.name) != "dense_table") << idea.name;
  }
  EXPECT_EQ(count_caught(strength, 1).caught, 4);
  EXPECT_EQ(count_caught(strength, 1).uncatchable, 1);
}

TEST(Strength, TheSmallestExposingCasesCatchEveryIdeaThatCanBeCaught) {
  struct first {
    const char* idea;
    int case_number;
  };
  const first firsts[] = {
      {"more_than_m", 1},
      {"negative_m_gives_zero", 2},
      {"suffix_indexed_by_m", 2},
      {"zero_when_m_reaches_n", 3},
      {"m_above_n_clamped", 4},
      {"m_minus_one_wraps", 5},
      {"unflipped_bound_wraps", 5},
      {"m_ignored", 3},
      {"no_modulus", 7},
      {"prime_998244353", 7},
      {"prime_1000000009", 7},
      {"negative_difference", 8},
      {"int_sum_overflow", 9},
      {"reduced_only_at_end", 10},
      {"pairs_12_34_56", 11},
      {"pairs_i_and_7_minus_i", 11},
      {"pairs_i_and_i_plus_3", 11},
      {"opposite_sums_to_seven", 12},
      {"first_cube_for_all", 12},
      {"one_start_times_six", 12},
      {"one_way_partners", 3},
      {"last_cube_left_out", 3},
      {"exactly_m", 7},
      {"label_as_position", 12},
      {"five_start_labels", 1},
      {"empty_set_forgotten", 1},
      {"ending_anywhere", 1},
      {"at_most_m", 2},
      {"every_flip_set", 7},
      {"flip_sets_depth_first", 7},
      {"dp_per_flip_count", 15},
  };
  // Some are caught before their own smallest case: two plain cubes at
  // m = 2 (case 3, right 6) fail m_ignored (12), one_way_partners and
  // last_cube_left_out (0); 29 cubes fail exactly_m (6) and, past 24 and
  // 27 cubes, the flip sets tried one by one; plain then swap (case 12,
  // right 8) fails label_as_position, which reads swap as 1-6-2-4-1, 3-5
  // and closes 3, 4, 5 and 6 with both flipped (10).
  fake_file_system files;
  add_set(files, kSmallest);
  const set_strength strength = strength_of(files);
  for (const first& f : firsts) {
    EXPECT_EQ(strength.ideas[index_of(f.idea)].first_case, f.case_number) << f.idea;
  }
  EXPECT_EQ(std::size(firsts) + 1, wrong_ideas().size);  // and dense_table, which cannot be
  EXPECT_EQ(count_caught(strength, 1).caught, 31);
}

TEST(Strength, SaysWhichIdeasAGroupsBoundsLetNoCaseCatch) {
  const auto caught_in = [](int n_min, int n_max, int m_min, int m_max) {
    case_group bounds;
    bounds.n_min = n_min;
    bounds.n_max = n_max;
    bounds.m_min = m_min;
    bounds.m_max = m_max;
    const std::uint64_t found = catchable_ideas(bounds, idea_limits{});
    std::vector<std::string> not_caught;
    for (const wrong_idea& idea : wrong_ideas()) {
      if ((found >> index_of(idea.name) & 1U) == 0) not_caught.push_back(idea.name);
    }
    return not_caught;
  };
  // The problem's own bounds: only the dense table, 140.1 MB at 1009 cubes.
  EXPECT_EQ(caught_in(1, 1009, INT_MIN, INT_MAX), std::vector<std::string>{"dense_table"});
  // At most 10 cubes: no answer reaches the modulus, no cost passes 2 s
  // (2^n n steps from 24 cubes); m from -1 misses the least m.
  EXPECT_EQ(caught_in(1, 10, -1, 11),
            (std::vector<std::string>{
                "m_minus_one_wraps", "unflipped_bound_wraps", "no_modulus", "int_sum_overflow",
                "prime_998244353", "prime_1000000009", "reduced_only_at_end", "negative_difference",
                "every_flip_set", "flip_sets_depth_first", "dp_per_flip_count", "dense_table"}));
  // 500 cubes or more and m from 0: nothing negative, but m above n + 1.
  EXPECT_EQ(caught_in(500, 1009, 0, 1010),
            (std::vector<std::string>{"negative_m_gives_zero", "m_minus_one_wraps",
                                      "unflipped_bound_wraps", "dense_table"}));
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

// --strength on sets held by a fake file system: which cases catch which
// wrong idea, worked out by hand from docs/wrong-ideas.md, the status at
// the threshold, and the bounds no case reaches.

#include "strength.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "fake_file_system.h"
#include "scratch_dir.h"

namespace cubecases {
namespace {

using testing::fake_file_system;
using testing::scratch_dir;

// The cubes of the smallest exposing cases (docs/wrong-ideas.md).
const char* const kPlain = "1 2 3 4 5 6";
const char* const kSwap = "2 1 3 4 5 6";
const char* const kMoved = "1 4 3 2 5 6";
const char* const kEnds = "6 2 3 4 5 1";

std::string case_text(int m, const std::vector<const char*>& cubes) {
  std::string text = std::to_string(cubes.size()) + " " + std::to_string(m) + "\n";
  for (const char* cube : cubes) text += std::string(cube) + "\n";
  return text;
}

std::string alike(int n, int m) { return case_text(m, std::vector<const char*>(n, kPlain)); }

// Puts `inputs` in memory as a dot set without a manifest (.1.in, ...);
// --strength reads the inputs only.
void add_set(fake_file_system& files, const std::vector<std::string>& inputs) {
  for (std::size_t at = 0; at < inputs.size(); ++at) {
    const std::string number = std::to_string(at + 1);
    files.memory["." + number + ".in"] = {inputs[at], ""};
    files.memory["." + number + ".out"] = {"0\n", ""};
  }
}

set_strength strength_of(fake_file_system& files) {
  hold_current_directory(files, lock_mode::shared);
  const case_set set = find_case_set(files, kDefaultLayout, nullptr);
  return measure_set_strength(set, idea_limits{}, 1,
                              files);  // the fake is not for threads
}

// What --strength prints, and its status.
std::string strength_report(fake_file_system& files, long long at_least, bool& strong) {
  scratch_dir dir;
  std::FILE* out = std::fopen(dir.file("report").c_str(), "w+b");
  if (out == nullptr) return "cannot open the report file";
  strength_settings settings;
  settings.at_least = at_least;
  strong = print_set_strength(settings, files, out);
  std::fclose(out);
  return dir.read("report");
}

std::size_t index_of(const char* name) {
  return static_cast<std::size_t>(find_wrong_idea(name) - wrong_ideas().begin());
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

// The smallest exposing case of each idea (docs/wrong-ideas.md), by case
// number in kSmallest.
const std::vector<std::string> kSmallest = {
    alike(1, 0),                     // 1: more_than_m, five_start_labels, ...
    alike(1, -1),                    // 2: negative_m_gives_zero, suffix_indexed_by_m, at_most_m
    alike(2, 2),                     // 3: zero_when_m_reaches_n
    alike(2, 3),                     // 4: m_above_n_clamped
    alike(1, INT_MIN),               // 5: m_minus_one_wraps, unflipped_bound_wraps
    alike(1, 1),                     // 6: m_ignored (after case 3)
    alike(29, 0),                    // 7: no_modulus, the primes
    alike(29, 15),                   // 8: negative_difference
    alike(30, 0),                    // 9: int_sum_overflow
    alike(62, 0),                    // 10: reduced_only_at_end
    case_text(0, {kPlain, kMoved}),  // 11: the position pairs
    case_text(0, {kPlain, kSwap}),   // 12: opposite_sums_to_seven, first_cube_for_all, ...
    alike(2, 0),                     // 13: one_way_partners, last_cube_left_out, exactly_m
    case_text(0, {kEnds}),           // 14: label_as_position
    alike(177, 0),                   // 15: the costs at 2 s
};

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

TEST(Strength, FailsASetBelowTheThresholdAndPassesOneAtIt) {
  std::vector<std::string> twice = kSmallest;
  twice.insert(twice.end(), kSmallest.begin(), kSmallest.end());
  fake_file_system files;
  add_set(files, twice);
  bool strong = false;
  const std::string at_two = strength_report(files, 2, strong);
  EXPECT_TRUE(strong) << at_two;
  EXPECT_NE(at_two.find("\n30 cases read: catches 31 of 31 wrong ideas at least twice; "
                        "cannot be caught: dense_table\n"),
            std::string::npos)
      << at_two;
  // m_minus_one_wraps: cases 5 and 20 alone.
  EXPECT_NE(at_two.find("\nm_minus_one_wraps       bound    2, case 5\n"), std::string::npos)
      << at_two;
  const std::string at_three = strength_report(files, 3, strong);
  EXPECT_FALSE(strong);
  EXPECT_NE(at_three.find("fewer than 3 cases: "), std::string::npos) << at_three;
}

TEST(Strength, WarnsOfEachBoundNoCaseReaches) {
  // n = 1 and m = 0 are reached; n = 1009, m < 0, m = n and m > n are not.
  fake_file_system files;
  add_set(files, {alike(1, 0)});
  bool strong = true;
  const std::string report = strength_report(files, 1, strong);
  EXPECT_FALSE(strong);
  EXPECT_NE(report.find("\nwarning: no case has n = 1009\nwarning: no case has m < 0\n"
                        "warning: no case has m = n\nwarning: no case has m > n\n1 case read: "),
            std::string::npos)
      << report;
  // A case of m = n = 1009 and one of m = -1 > ... leave only m > n.
  add_set(files, {alike(1, 0), alike(1009, 1009), alike(1, -1)});
  const std::string fewer = strength_report(files, 1, strong);
  EXPECT_EQ(fewer.find("warning: no case has n"), std::string::npos) << fewer;
  EXPECT_EQ(fewer.find("warning: no case has m = n"), std::string::npos) << fewer;
  EXPECT_NE(fewer.find("\nwarning: no case has m > n\n3 cases read: "), std::string::npos) << fewer;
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

TEST(Strength, NamesACaseItCannotReadAndASetWithoutCases) {
  fake_file_system files;
  add_set(files, {alike(1, 0), "2 0\n1 2 3 4 5 6\n"});
  bool strong = true;
  const std::string report = strength_report(files, 1, strong);
  EXPECT_FALSE(strong);
  EXPECT_EQ(report.rfind("case 2: .2.in:3: expected cube 2 of 2, found end of file\n", 0), 0u)
      << report;
  fake_file_system empty;
  EXPECT_EQ(strength_report(empty, 1, strong), "no cases to read: .1.in is missing\n");
  EXPECT_FALSE(strong);
}

}  // namespace
}  // namespace cubecases

// The cases --stress draws: the small rows, the reaching shapes among them,
// and what a default run's tries catch of the catalogue of wrong ideas.

#include "stress_draw.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "closed_flip_count.h"
#include "cube_draw.h"
#include "stress.h"
#include "wrong_ideas.h"

namespace cubecases {
namespace {

TEST(DrawStressTry, DrawsEachReachingShapeInTurnOnEveryEighthTry) {
  // What each shape is, spelled out apart from the code: n (0 for a small
  // row of at most max_n cubes), m (kPastN + d for n + d, kDrawn for -2 to
  // n + 2) and whether its cubes are all alike.
  constexpr long long kPastN = 1LL << 40;
  constexpr long long kDrawn = 1LL << 41;
  struct shape {
    int n;
    long long m;
    bool alike;
  };
  const shape shapes[] = {
      {0, INT_MIN, false},   {29, 0, true},         {1009, 0, true},      {0, INT_MAX, false},
      {29, 15, true},        {30, 0, true},         {62, 0, true},        {24, 0, true},
      {27, 0, true},         {177, 0, true},        {1009, kPastN, true}, {1009, kPastN + 1, true},
      {1009, INT_MIN, true}, {1009, kDrawn, false},
  };
  ASSERT_EQ(reaching_shape_count(), std::size(shapes));
  std::mt19937 engine(5);
  const int max_n = 6;
  for (int attempt = 1; attempt <= 8 * 2 * static_cast<int>(std::size(shapes)); ++attempt) {
    SCOPED_TRACE(attempt);
    const stress_case one = draw_stress_try(engine, attempt, max_n);
    const int n = static_cast<int>(one.cubes.size());
    for (const cube_line& cube : one.cubes) ASSERT_TRUE(is_arrangement(cube));
    if (attempt % 8 != 0) {
      ASSERT_GE(n, 1);
      ASSERT_LE(n, max_n);
      ASSERT_GE(one.m, -2);
      ASSERT_LE(one.m, n + 2);
      continue;
    }
    const shape& expected = shapes[static_cast<std::size_t>(attempt / 8 - 1) % std::size(shapes)];
    if (expected.n == 0) {
      EXPECT_GE(n, 1);
      EXPECT_LE(n, max_n);
    } else {
      EXPECT_EQ(n, expected.n);
      // 1009 cubes drawn each on its own: far more than 100 of the 720
      // arrangements.
      const std::size_t distinct = std::set<cube_line>(one.cubes.begin(), one.cubes.end()).size();
      EXPECT_EQ(distinct == 1, expected.alike);
      EXPECT_TRUE(expected.alike || distinct > 100);
    }
    if (expected.m == kDrawn) {
      EXPECT_GE(one.m, -2);
      EXPECT_LE(one.m, n + 2);
    } else if (expected.m >= kPastN) {
      EXPECT_EQ(one.m, n + (expected.m - kPastN));
    } else {
      EXPECT_EQ(one.m, expected.m);
    }
  }
}

TEST(DrawStressTry, GivesTheSameTriesForTheSameSeed) {
  std::mt19937 first(9);
  std::mt19937 second(9);
  for (int attempt = 1; attempt <= 200; ++attempt) {
    ASSERT_EQ(stress_case_text(draw_stress_try(first, attempt, 8)),
              stress_case_text(draw_stress_try(second, attempt, 8)));
  }
}

// The ideas of the catalogue that 1000 tries of the default draw (n up to
// 8) expose, under the default limits of --stress, from `seed`.
std::set<std::string> ideas_caught(std::uint32_t seed, const std::set<std::string>& beyond) {
  const stress_settings defaults;
  idea_limits limits;
  limits.time_limit_seconds = defaults.limits.time_limit_seconds;
  limits.memory_limit_bytes = std::int64_t{defaults.limits.memory_limit_mb} << 20;
  std::set<std::string> caught;
  std::size_t catchable = 0;
  for (const wrong_idea& idea : wrong_ideas()) catchable += beyond.count(idea.name) == 0;
  std::mt19937 engine(seed);
  for (int attempt = 1; attempt <= defaults.tries && caught.size() < catchable; ++attempt) {
    const stress_case one = draw_stress_try(engine, attempt, defaults.max_n);
    const int n = static_cast<int>(one.cubes.size());
    std::vector<partner_row> partners;
    for (const cube_line& cube : one.cubes) partners.push_back(partners_of(cube));
    const int right = count_closed_flip_sets(partners.data(), n, one.m);
    const idea_case c(one.cubes.data(), n, one.m);
    for (const wrong_idea& idea : wrong_ideas()) {
      if (caught.count(idea.name) == 0 && is_exposed(run_wrong_idea(idea, c, limits), right)) {
        caught.insert(idea.name);
      }
    }
  }
  return caught;
}

TEST(DrawStressTry, ADefaultRunCatchesEveryIdeaACaseWithinTheLimitsCatches) {
  // dense_table's table of 1009 cubes holds 140.1 MB, under the memory
  // limit of 1024 MB: no case catches it.  Every other idea is caught by
  // some case of at most 1009 cubes (docs/wrong-ideas.md).
  const std::set<std::string> beyond = {"dense_table"};
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const std::set<std::string> caught = ideas_caught(seed, beyond);
    for (const wrong_idea& idea : wrong_ideas()) {
      EXPECT_EQ(caught.count(idea.name), beyond.count(idea.name) == 0 ? 1u : 0u) << idea.name;
    }
  }
}

}  // namespace
}  // namespace cubecases

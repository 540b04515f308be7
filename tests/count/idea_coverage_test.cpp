#include "idea_coverage.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace cubecases {
namespace {

const wrong_idea& idea_named(const char* name) {
  const wrong_idea* idea = find_wrong_idea(name);
  EXPECT_NE(idea, nullptr) << name;
  return *idea;
}

std::size_t index_of(const char* name) {
  return static_cast<std::size_t>(&idea_named(name) - wrong_ideas().begin());
}

TEST(IdeaCoverage, TheLeastMAloneCatchesTheWrappingBounds) {
  const std::vector<cube_line> plain(1, cube_line{1, 2, 3, 4, 5, 6});
  const idea_limits limits;
  // docs/wrong-ideas.md: only m = -2147483648 catches m_minus_one_wraps;
  // unflipped_bound_wraps needs m <= n - 2^31.
  const std::vector<bool> least = ideas_exposed_by(plain, INT_MIN, limits);
  const std::vector<bool> next = ideas_exposed_by(plain, INT_MIN + 1, limits);
  const std::vector<bool> minus_one = ideas_exposed_by(plain, -1, limits);
  ASSERT_EQ(least.size(), wrong_ideas().size);
  EXPECT_TRUE(least[index_of("m_minus_one_wraps")]);
  EXPECT_TRUE(least[index_of("unflipped_bound_wraps")]);
  EXPECT_FALSE(next[index_of("m_minus_one_wraps")]);
  EXPECT_TRUE(next[index_of("unflipped_bound_wraps")]);
  EXPECT_FALSE(minus_one[index_of("m_minus_one_wraps")]);
  EXPECT_FALSE(minus_one[index_of("unflipped_bound_wraps")]);
  // One cube at m = -1: 6 closed walks; these answer 0 or read outside.
  EXPECT_TRUE(minus_one[index_of("negative_m_gives_zero")]);
  EXPECT_TRUE(minus_one[index_of("suffix_indexed_by_m")]);
  // No cost idea is over the limits with one cube.
  EXPECT_FALSE(minus_one[index_of("every_flip_set")]);
  EXPECT_FALSE(minus_one[index_of("dense_table")]);
}

TEST(IdeaCoverage, AnIdeaIsCatchableUnlessTheLargestCaseKeepsWithinTheLimits) {
  struct row {
    const char* idea;
    double seconds;
    int megabytes;
    bool catchable;
  };
  // 1009 cubes: a dense table of 146894400 bytes (140.1 MB); the dynamic
  // programming once per flip count, 36 * 1009^2 * 1010 steps = 370 s.
  const row rows[] = {
      {"dense_table", 2, 1024, false},        {"dense_table", 2, 140, true},
      {"dense_table", 2, 141, false},         {"dp_per_flip_count", 2, 1024, true},
      {"dp_per_flip_count", 370, 1024, true}, {"dp_per_flip_count", 371, 1024, false},
      {"every_flip_set", 3600, 1024, true},   {"more_than_m", 3600, 1, true},
  };
  for (const row& each : rows) {
    idea_limits limits;
    limits.time_limit_seconds = each.seconds;
    limits.memory_limit_bytes = std::int64_t{each.megabytes} << 20;
    EXPECT_EQ(is_catchable(idea_named(each.idea), limits), each.catchable)
        << each.idea << " " << each.seconds << " s " << each.megabytes << " MB";
  }
}

TEST(IdeaCoverage, NamesTheCatchableIdeasCaughtTooFewTimesInTheCataloguesOrder) {
  std::vector<int> catches(wrong_ideas().size, 2);
  catches[index_of("m_ignored")] = 1;
  catches[index_of("more_than_m")] = 0;
  catches[index_of("dense_table")] = 0;  // not catchable under 1024 MB
  const std::vector<idea_catches> few = ideas_caught_fewer_than(catches, 2, idea_limits{});
  EXPECT_EQ(idea_catches_text(few), "more_than_m (0), m_ignored (1)");
  idea_limits small_memory;
  small_memory.memory_limit_bytes = std::int64_t{128} << 20;
  EXPECT_EQ(idea_catches_text(ideas_caught_fewer_than(catches, 2, small_memory)),
            "more_than_m (0), m_ignored (1), dense_table (0)");
  EXPECT_TRUE(ideas_caught_fewer_than(catches, 1, small_memory).size() == 2);
}

}  // namespace
}  // namespace cubecases

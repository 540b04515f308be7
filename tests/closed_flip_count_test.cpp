#include "closed_flip_count.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "random_cubes.h"
#include "reference_counts.h"

namespace cubecases {
namespace {

using testing::alike_partner_rows;
using testing::random_partner_rows;

int fast_count(const std::vector<partner_row>& rows, int m) {
  return count_closed_flip_sets(rows.data(), static_cast<int>(rows.size()), m);
}

std::vector<int> interesting_m(int n) {
  return {-5, -1, 0, 1, 2, n / 3, n / 2, n / 2 + 1, n - 1, n, n + 1, n + 7};
}

TEST(CountClosedFlipSets, MatchesBruteForceUpToTwelveCubes) {
  std::mt19937 engine(2024);
  for (int n = 1; n <= 12; ++n) {
    for (int trial = 0; trial < 4; ++trial) {
      const std::vector<partner_row> cases[] = {
          random_partner_rows(n, engine),
          alike_partner_rows(n, {3, 1, 2, 6, 5, 4}),
      };
      for (const auto& rows : cases) {
        for (int m : interesting_m(n)) {
          ASSERT_EQ(fast_count(rows, m), reference::brute_force_count(rows, m))
              << "n=" << n << " m=" << m << " trial=" << trial;
        }
      }
    }
  }
}

TEST(CountClosedFlipSets, MatchesMemoisedRecursionUpToSixtyCubes) {
  std::mt19937 engine(7);
  for (int n : {13, 20, 31, 47, 60}) {
    const std::vector<partner_row> rows = random_partner_rows(n, engine);
    for (int m = -1; m <= n + 1; ++m) {
      ASSERT_EQ(fast_count(rows, m), reference::memoised_count(rows, m)) << "n=" << n << " m=" << m;
    }
  }
}

TEST(CountClosedFlipSets, OneCubeClosesOnlyWithoutFlips) {
  std::mt19937 engine(1);
  for (int trial = 0; trial < 20; ++trial) {
    const std::vector<partner_row> rows = random_partner_rows(1, engine);
    for (int m : {-100, -1, 0}) EXPECT_EQ(fast_count(rows, m), 6);
    for (int m : {1, 2, 1000}) EXPECT_EQ(fast_count(rows, m), 0);
  }
}

// With two cubes sharing s opposite pairs: 6 + 2s closed walks when m <= 0,
// 2s when m is 1 or 2 (only flipping both cubes closes a moved walk), 0 above.
TEST(CountClosedFlipSets, TwoCubesCountTheirSharedPairs) {
  struct row {
    cube_line first;
    cube_line second;
    int shared;
  };
  const row rows[] = {
      {{1, 2, 3, 5, 4, 6}, {2, 3, 5, 1, 4, 6}, 0},  // 1-6 2-5 3-4 against 2-6 3-1 5-4
      {{1, 2, 3, 5, 4, 6}, {1, 2, 4, 3, 5, 6}, 1},  // shares 1-6 only
      {{1, 2, 3, 5, 4, 6}, {6, 2, 3, 5, 4, 1}, 3},  // the same pairs, other order
  };
  for (const row& r : rows) {
    const std::vector<partner_row> cubes = {partners_of(r.first), partners_of(r.second)};
    EXPECT_EQ(fast_count(cubes, 0), 6 + 2 * r.shared);
    EXPECT_EQ(fast_count(cubes, -3), 6 + 2 * r.shared);
    EXPECT_EQ(fast_count(cubes, 1), 2 * r.shared);
    EXPECT_EQ(fast_count(cubes, 2), 2 * r.shared);
    EXPECT_EQ(fast_count(cubes, 3), 0);
  }
}

TEST(CountClosedFlipSets, AlikeCubesCountEvenFlipSets) {
  const std::vector<partner_row> rows = alike_partner_rows(3, {1, 6, 5, 4, 3, 2});
  EXPECT_EQ(fast_count(rows, 0), 24);  // 6 * (C(3,0) + C(3,2))
  EXPECT_EQ(fast_count(rows, 1), 18);  // 6 * C(3,2)
  EXPECT_EQ(fast_count(rows, 3), 0);
}

TEST(CountClosedFlipSets, DependsOnItsArgumentsAlone) {
  std::mt19937 engine(5);
  const std::vector<partner_row> rows = random_partner_rows(40, engine);
  const std::vector<partner_row> other = random_partner_rows(kMaxCubes, engine);
  const int first = fast_count(rows, 11);
  // A larger case in between leaves nothing behind that the next one reads.
  EXPECT_GE(fast_count(other, 300), 0);
  EXPECT_EQ(fast_count(rows, 11), first);
  EXPECT_EQ(fast_count(rows, 11), reference::memoised_count(rows, 11));
}

TEST(CountClosedFlipSets, LargestCaseStaysBelowTheModulus) {
  std::mt19937 engine(99);
  const std::vector<partner_row> rows = random_partner_rows(kMaxCubes, engine);
  for (int m : {0, 1, 504, 505, 1008, 1009}) {
    const int answer = fast_count(rows, m);
    EXPECT_GE(answer, 0);
    EXPECT_LT(answer, kModulus);
  }
  // All alike: 6 * 2^(n-1) sets of even size, modulo the prime.
  const std::vector<partner_row> alike = alike_partner_rows(kMaxCubes, {1, 6, 5, 4, 3, 2});
  long long expected = 6;
  for (int i = 1; i < kMaxCubes; ++i) expected = expected * 2 % kModulus;
  EXPECT_EQ(fast_count(alike, 0), expected);
  EXPECT_EQ(fast_count(alike, kMaxCubes), 0);  // 1009 flips is odd: never closed
}

TEST(CountClosedFlipSets, RejectsCubeCountsOutsideTheSupportedRange) {
  const std::vector<partner_row> rows(kMaxCubes + 1, partners_of({1, 6, 5, 4, 3, 2}));
  for (int n : {0, -1, kMaxCubes + 1}) {
    EXPECT_THROW(count_closed_flip_sets(rows.data(), n, 0), std::invalid_argument) << n;
  }
}

}  // namespace
}  // namespace cubecases

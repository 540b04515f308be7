#include "closed_flip_count.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "random_cubes.h"
#include "closed_flip_count_kernels.h"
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

// kMaxCubes alike cubes (each pairs 1-6, 2-5, 3-4): a walk closes exactly
// when it flips an even number of times, so the answer is
// 6 * sum_{even k >= m} C(1009, k) mod 1000000007.  Computed outside this
// code, with Python's exact integers:
//   from math import comb
//   6 * sum(comb(1009, k) for k in range(m, 1010) if k % 2 == 0) % (10**9 + 7)
struct alike_row {
  int m;
  int answer;
};
constexpr alike_row kLargestAlike[] = {
    {1, 418043155}, {504, 838160351}, {505, 719454448}, {1008, 6054},  // 6054 = 6 * 1009
};

const std::vector<partner_row>& largest_alike() {
  static const std::vector<partner_row> rows = alike_partner_rows(kMaxCubes, {1, 2, 3, 5, 4, 6});
  return rows;
}

// Every build of the counting loop, through the whole count and through its
// parts combined.
class CountOnEachPath : public ::testing::TestWithParam<internal::kernel_path> {
 protected:
  void SetUp() override {
    if (!internal::kernel_path_supported(GetParam())) {
      GTEST_SKIP() << "this build or processor has no " << internal::kernel_path_name(GetParam())
                   << " count";
    }
  }

  int whole(const std::vector<partner_row>& rows, int m) const {
    return internal::count_closed_flip_sets_on(GetParam(), rows.data(),
                                               static_cast<int>(rows.size()), m);
  }

  int by_parts(const std::vector<partner_row>& rows, int m) const {
    const int n = static_cast<int>(rows.size());
    std::int32_t parts[kClosedFlipMaxParts] = {};
    const int count = closed_flip_part_count(n, m);
    for (int part = 0; part < count; ++part) {
      parts[part] = internal::count_closed_flip_part_on(GetParam(), rows.data(), n, m, part);
    }
    return combine_closed_flip_parts(n, m, parts);
  }

  int by_parts_in_blocks(const std::vector<partner_row>& rows, int m) const {
    const int n = static_cast<int>(rows.size());
    std::int32_t parts[kClosedFlipMaxParts] = {};
    const int count = closed_flip_part_count(n, m);
    for (int part = 0; part < count; ++part) {
      parts[part] = internal::count_closed_flip_part_in_blocks(GetParam(), rows.data(), n, m, part);
    }
    return combine_closed_flip_parts(n, m, parts);
  }

  // Every way gives `expected`: the whole count, its parts, and its parts
  // in blocks of counts, which small cases otherwise do not reach.
  void expect_count(const std::vector<partner_row>& rows, int m, int expected,
                    const std::string& where) const {
    ASSERT_EQ(whole(rows, m), expected) << where << " m=" << m;
    ASSERT_EQ(by_parts(rows, m), expected) << where << " m=" << m << ", by parts";
    ASSERT_EQ(by_parts_in_blocks(rows, m), expected) << where << " m=" << m << ", in blocks";
  }
};

INSTANTIATE_TEST_SUITE_P(Paths, CountOnEachPath, ::testing::ValuesIn(internal::kKernelPaths),
                         [](const ::testing::TestParamInfo<internal::kernel_path>& path) {
                           return std::string(internal::kernel_path_name(path.param));
                         });

TEST_P(CountOnEachPath, MatchesBruteForceUpToTwelveCubes) {
  std::mt19937 engine(2024);
  for (int n = 1; n <= 12; ++n) {
    for (int trial = 0; trial < 4; ++trial) {
      const std::vector<partner_row> cases[] = {
          random_partner_rows(n, engine),
          alike_partner_rows(n, {3, 1, 2, 6, 5, 4}),
      };
      for (const auto& rows : cases) {
        for (int m : interesting_m(n)) {
          expect_count(rows, m, reference::brute_force_count(rows, m),
                       "n=" + std::to_string(n) + " trial=" + std::to_string(trial));
        }
      }
    }
  }
}

TEST_P(CountOnEachPath, MatchesMemoisedRecursionUpToSixtyCubes) {
  std::mt19937 engine(7);
  for (int n : {13, 20, 31, 47, 60}) {
    const std::vector<partner_row> rows = random_partner_rows(n, engine);
    for (int m = -1; m <= n + 1; ++m) {
      expect_count(rows, m, reference::memoised_count(rows, m), "n=" + std::to_string(n));
    }
  }
}

// Every m from 0 to n of cases from 30 to 60 cubes, random and alike, and
// every answer a residue.  The count adds a binomial tail, reduced from 2^n
// less a prefix sum, to the parts; when 2^n mod p is below the prefix and
// the parts are small, only that reduction keeps the answer from going
// negative: alike cubes at n = 41, m = 16 and n = 43, m = 21 are such cases.
TEST_P(CountOnEachPath, EveryFlipCountOfMidSizedCasesIsTheReferenceResidue) {
  std::mt19937 engine(90);
  for (int n : {30, 41, 43, 52, 60}) {
    const std::vector<partner_row> cases[] = {
        random_partner_rows(n, engine),
        alike_partner_rows(n, {1, 6, 5, 4, 3, 2}),
        alike_partner_rows(n, {3, 1, 2, 6, 5, 4}),
    };
    for (const auto& rows : cases) {
      const std::vector<int> closed = reference::closed_by_flip_count(rows);
      for (int m = 0; m <= n; ++m) {
        const int answer = whole(rows, m);
        ASSERT_GE(answer, 0) << "n=" << n << " m=" << m;
        ASSERT_LT(answer, kModulus) << "n=" << n << " m=" << m;
        expect_count(rows, m, reference::sum_from(closed, m), "n=" + std::to_string(n));
      }
    }
  }
}

// A sum of two counts that is the modulus itself must come out 0: counts
// reach it about once in 10^9 additions, so no count is known to, and the
// additions are met here directly, the scalar one and every vector width.
TEST_P(CountOnEachPath, AdditionsReduceASumEqualToTheModulus) {
  constexpr std::int32_t p = kModulus;
  struct row {
    std::int32_t x, y, sum;
  };
  const row rows[] = {
      {1, p - 1, 0},     {p - 1, 1, 0}, {p / 2, p - p / 2, 0}, {p - 1, 2, 1}, {p - 1, p - 1, p - 2},
      {0, p - 1, p - 1}, {0, 0, 0},     {p - 2, 1, p - 1},
  };
  for (const row& r : rows) {
    EXPECT_EQ(internal::add_mod_on(GetParam(), r.x, r.y), r.sum) << r.x << " + " << r.y;
  }
  // Each lane a row of its own, the rows in turn in every lane.
  constexpr int kLanes = internal::kWalkBlock;
  const int row_count = static_cast<int>(std::size(rows));
  for (int shift = 0; shift < row_count; ++shift) {
    std::int32_t x[kLanes], y[kLanes], sum[kLanes], expected[kLanes];
    for (int lane = 0; lane < kLanes; ++lane) {
      const row& r = rows[(lane + shift) % row_count];
      x[lane] = r.x;
      y[lane] = r.y;
      expected[lane] = r.sum;
    }
    internal::add_mod_lanes_on(GetParam(), x, y, sum);
    for (int lane = 0; lane < kLanes; ++lane)
      EXPECT_EQ(sum[lane], expected[lane]) << "lane " << lane;
  }
}

// The parts are added to the binomial tail (and 6 taken off for m = 1, 2)
// modulo the prime: parts made up so that a sum is the modulus itself give
// 0, by hand (n = 1, m = 0: the tail is 2^1 = 2; n = 3, m = 1: 2^3 = 8).
TEST(ClosedFlipParts, ASumEqualToTheModulusIsReducedWhenThePartsAreCombined) {
  constexpr std::int32_t p = kModulus;
  struct row {
    int n, m;
    std::int32_t parts[kClosedFlipMaxParts];
    int answer;
  };
  const row rows[] = {
      {1, 0, {p - 2, 0, 0, 0, 0}, 0},      // 2 + (p - 2)
      {1, 0, {1, p - 3, 0, 0, 0}, 0},      // 3 + (p - 3), a later part
      {1, 0, {0, 0, 0, 0, p - 2}, 0},      // the last part
      {3, 1, {p - 2, 0, 0, 0, 0}, 0},      // 8 + (p - 2) = 6, then 6 + (p - 6)
      {1, 0, {p - 1, p - 1, 3, 0, 0}, 3},  // no sum the modulus: 2 + 2 (p - 1) + 3
  };
  for (const row& r : rows) {
    EXPECT_EQ(combine_closed_flip_parts(r.n, r.m, r.parts), r.answer) << r.n << " " << r.m;
  }
}

// Large cases against the plain dynamic programming, at the flip counts
// where the kept counts change shape: block edges (16 counts), the widths
// where a narrow window (cap or n - cap below 16, 32 or 48) gives way to
// blocks or the narrow loop changes its vectors,
// m near n / 2, the ends.
TEST_P(CountOnEachPath, MatchesPlainDynamicProgrammingOnLargeCases) {
  static const auto cases = [] {
    std::mt19937 engine(99);
    std::vector<std::vector<partner_row>> rows;
    for (int n : {kMaxCubes, 1000, 497}) rows.push_back(random_partner_rows(n, engine));
    return rows;
  }();
  static const auto closed = [] {
    std::vector<std::vector<int>> counts;
    for (const auto& rows : cases) counts.push_back(reference::closed_by_flip_count(rows));
    return counts;
  }();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const int n = static_cast<int>(cases[i].size());
    for (int m : {-1,     0,      1,      2,         3,      4,         5,       10,     14,
                  15,     16,     17,     30,        31,     32,        33,      46,     47,
                  48,     49,     100,    n / 2 - 1, n / 2,  n / 2 + 1, n - 100, n - 49, n - 48,
                  n - 47, n - 46, n - 33, n - 32,    n - 31, n - 30,    n - 17,  n - 16, n - 15,
                  n - 14, n - 9,  n - 2,  n - 1,     n,      n + 1}) {
      expect_count(cases[i], m, reference::sum_from(closed[i], m), "n=" + std::to_string(n));
    }
  }
}

TEST_P(CountOnEachPath, LargestAlikeCaseCountsEvenFlipSets) {
  for (const alike_row& row : kLargestAlike)
    expect_count(largest_alike(), row.m, row.answer, "alike");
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
  const int first = fast_count(rows, 11);
  // A larger case in between leaves nothing behind that the next one reads.
  EXPECT_EQ(fast_count(largest_alike(), 505), 719454448);  // see kLargestAlike
  EXPECT_EQ(fast_count(rows, 11), first);
  EXPECT_EQ(fast_count(rows, 11), reference::memoised_count(rows, 11));
}

TEST(CountClosedFlipSets, LargestCaseStaysBelowTheModulus) {
  for (const alike_row& row : kLargestAlike) {
    EXPECT_EQ(fast_count(largest_alike(), row.m), row.answer) << "m=" << row.m;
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
  const std::int32_t parts[kClosedFlipMaxParts] = {};
  for (int n : {0, -1, kMaxCubes + 1}) {
    EXPECT_THROW(count_closed_flip_sets(rows.data(), n, 0), std::invalid_argument) << n;
    EXPECT_THROW(closed_flip_part_count(n, 0), std::invalid_argument) << n;
    EXPECT_THROW(count_closed_flip_part(rows.data(), n, 0, 0), std::invalid_argument) << n;
    EXPECT_THROW(combine_closed_flip_parts(n, 0, parts), std::invalid_argument) << n;
  }
}

TEST(ClosedFlipParts, ACaseAboveItsCubeCountHasNoParts) {
  const std::vector<partner_row> rows = alike_partner_rows(4, {1, 6, 5, 4, 3, 2});
  EXPECT_EQ(closed_flip_part_count(4, 5), 0);
  EXPECT_EQ(combine_closed_flip_parts(4, 5, nullptr), 0);
  EXPECT_THROW(count_closed_flip_part(rows.data(), 4, 5, 0), std::invalid_argument);
  for (int m : {-3, 0, 1, 2, 3, 4}) {
    EXPECT_EQ(closed_flip_part_count(4, m), kClosedFlipMaxParts) << m;
    for (int part : {-1, kClosedFlipMaxParts}) {
      EXPECT_THROW(count_closed_flip_part(rows.data(), 4, m, part), std::invalid_argument) << part;
    }
  }
}

TEST(ClosedFlipParts, PartsOnTheirOwnThreadsGiveTheCount) {
  std::mt19937 engine(3);
  const std::vector<partner_row> rows = random_partner_rows(kMaxCubes, engine);
  for (int m : {0, 505}) {
    std::int32_t parts[kClosedFlipMaxParts] = {};
    std::vector<std::thread> threads;
    for (int part = 0; part < closed_flip_part_count(kMaxCubes, m); ++part) {
      threads.emplace_back([&rows, &parts, m, part] {
        parts[part] = count_closed_flip_part(rows.data(), kMaxCubes, m, part);
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(combine_closed_flip_parts(kMaxCubes, m, parts), fast_count(rows, m)) << m;
  }
}

TEST(ClosedFlipPaths, ThePortablePathIsAlwaysThere) {
  EXPECT_TRUE(internal::kernel_path_supported(internal::kernel_path::portable));
  EXPECT_TRUE(internal::kernel_path_supported(internal::fastest_kernel_path()));
}

}  // namespace
}  // namespace cubecases

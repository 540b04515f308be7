#include "walk_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "cube_draw.h"
#include "random_cubes.h"

namespace cubecases {
namespace {

using testing::alike_partner_rows;
using testing::random_partner_rows;

// ways[a][b][k] by walking every one of the 2^n flip sets, exactly
// (n <= 12); label 0 for a walk lost to a map's 0.
std::vector<std::uint64_t> every_flip_set(const std::vector<partner_row>& maps) {
  const int n = static_cast<int>(maps.size());
  std::vector<std::uint64_t> ways(static_cast<std::size_t>(7 * 7 * (n + 1)), 0);
  for (std::uint32_t set = 0; set < (1u << n); ++set) {
    int size = 0;
    for (int cube = 0; cube < n; ++cube) size += (set >> cube) & 1;
    for (label a = 1; a <= 6; ++a) {
      label here = a;
      for (int cube = 0; cube < n; ++cube) {
        if (((set >> cube) & 1) && here != 0) here = maps[static_cast<std::size_t>(cube)][here];
      }
      ++ways[static_cast<std::size_t>((a * 7 + here) * (n + 1) + size)];
    }
  }
  return ways;
}

TEST(WalkTable, HoldsEveryFlipSetInEachArithmetic) {
  std::mt19937 engine(17);
  for (int n = 1; n <= 10; ++n) {
    for (const auto& rows :
         {random_partner_rows(n, engine), alike_partner_rows(n, {1, 2, 3, 4, 5, 6})}) {
      const walk_table table(rows.data(), n);
      ASSERT_EQ(table.cube_count(), n);
      const std::vector<std::uint64_t> ways = every_flip_set(rows);
      for (label a = 1; a <= 6; ++a) {
        for (label b = 1; b <= 6; ++b) {
          for (int k = 0; k <= n; ++k) {
            const std::uint64_t expected =
                ways[static_cast<std::size_t>((a * 7 + b) * (n + 1) + k)];
            const walk_count& got = table.at(a, b, k);
            // Below every modulus at this size: the same in each.
            EXPECT_EQ(static_cast<std::uint64_t>(got.modulo_p), expected);
            EXPECT_EQ(static_cast<std::uint64_t>(got.modulo_998244353), expected);
            EXPECT_EQ(static_cast<std::uint64_t>(got.modulo_1000000009), expected);
            EXPECT_EQ(got.modulo_2_to_the_64, expected);
          }
        }
      }
    }
  }
}

// Every flip set takes a walk somewhere: the row of a start label sums to
// C(n, k) over the end labels.  C(1009, 504) and the other counts of the
// largest case are reduced by each arithmetic; C(100, k) mod 2^64 and the
// residues were computed outside this code (Python's math.comb).
TEST(WalkTable, EachStartRowOfTheLargestCaseSumsToTheBinomials) {
  std::mt19937 engine(4);
  const std::vector<partner_row> rows = random_partner_rows(100, engine);
  const walk_table table(rows.data(), 100);
  struct row {
    int k;
    std::int64_t modulo_p, modulo_998244353, modulo_1000000009;
    std::uint64_t modulo_2_to_the_64;
  };
  // C(100, 0) = 1; C(100, 50) = 100891344545564193334812497256.
  const row binomials[] = {
      {0, 1, 1, 1, 1},
      {50, 538992043, 198626801, 933591892, 1184508333840160104ull},
  };
  for (const row& r : binomials) {
    for (label a = 1; a <= 6; ++a) {
      std::int64_t p = 0, q = 0, s = 0;
      std::uint64_t wrapped = 0;
      for (label b = 1; b <= 6; ++b) {
        p = (p + table.at(a, b, r.k).modulo_p) % kModulus;
        q = (q + table.at(a, b, r.k).modulo_998244353) % 998244353;
        s = (s + table.at(a, b, r.k).modulo_1000000009) % 1000000009;
        wrapped += table.at(a, b, r.k).modulo_2_to_the_64;
      }
      EXPECT_EQ(p, r.modulo_p) << r.k;
      EXPECT_EQ(q, r.modulo_998244353) << r.k;
      EXPECT_EQ(s, r.modulo_1000000009) << r.k;
      EXPECT_EQ(wrapped, r.modulo_2_to_the_64) << r.k;
    }
  }
}

// Maps that are no pairing: labels mapped to themselves, and lost walks.
TEST(WalkTable, ClosedWalksOfAnyMapsMatchEveryFlipSet) {
  std::mt19937 engine(23);
  std::uniform_int_distribution<int> any_label(0, 6);
  for (int n = 1; n <= 9; ++n) {
    for (int trial = 0; trial < 5; ++trial) {
      std::vector<partner_row> maps(static_cast<std::size_t>(n));
      for (partner_row& map : maps) {
        for (label x = 1; x <= 6; ++x) map[x] = any_label(engine);
      }
      const std::vector<std::uint64_t> ways = every_flip_set(maps);
      const std::vector<std::int32_t> closed = closed_walks_modulo_p(maps.data(), n);
      ASSERT_EQ(closed.size(), static_cast<std::size_t>(n + 1));
      for (int k = 0; k <= n; ++k) {
        std::uint64_t expected = 0;
        for (label a = 1; a <= 6; ++a)
          expected += ways[static_cast<std::size_t>((a * 7 + a) * (n + 1) + k)];
        EXPECT_EQ(static_cast<std::uint64_t>(closed[static_cast<std::size_t>(k)]), expected)
            << "n=" << n << " k=" << k;
      }
    }
  }
}

TEST(WalkTable, RefusesUnsupportedCubeCounts) {
  const std::vector<partner_row> rows = alike_partner_rows(kMaxCubes + 1, {1, 2, 3, 4, 5, 6});
  for (int n : {0, -1, kMaxCubes + 1}) {
    EXPECT_THROW(walk_table(rows.data(), n), std::invalid_argument) << n;
    EXPECT_THROW(closed_walks_modulo_p(rows.data(), n), std::invalid_argument) << n;
  }
}

}  // namespace
}  // namespace cubecases

#include "idea_exposure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "cube_draw.h"

namespace cubecases {
namespace {

// The verdicts of the catalogue's own rules, idea by idea, on the walk
// table of the case (wrong_ideas_test.cpp holds those rules to a brute
// force).
std::uint64_t exposed_by_each_rule(const std::vector<cube_line>& lines, int m,
                                   const idea_limits& limits) {
  const idea_case c(lines.data(), static_cast<int>(lines.size()), m);
  const int right = right_answer_from_walks(c.walks, m);
  std::uint64_t exposed = 0;
  std::size_t bit = 0;
  for (const wrong_idea& idea : wrong_ideas()) {
    if (is_exposed(run_wrong_idea(idea, c, limits), right)) exposed |= std::uint64_t{1} << bit;
    ++bit;
  }
  return exposed;
}

std::vector<cube_line> random_lines(int n, std::mt19937& engine) {
  std::vector<cube_line> lines(static_cast<std::size_t>(n));
  for (cube_line& line : lines) {
    line = {1, 2, 3, 4, 5, 6};
    std::shuffle(line.begin(), line.end(), engine);
  }
  return lines;
}

// The m a case is tried with: the extremes, the edges around 0 and n, and
// a few between.
std::vector<int> trial_m(int n, std::mt19937& engine) {
  std::vector<int> ms = {INT_MIN, INT_MIN + 1, -2147483647 + n, -1,    0,      1, 2,
                         n - 1,   n,           n + 1,           n + 2, INT_MAX};
  for (int extra = 0; extra < 3; ++extra)
    ms.push_back(std::uniform_int_distribution<int>(0, n)(engine));
  return ms;
}

TEST(IdeaExposure, GivesTheVerdictsOfEachRuleOnRandomCases) {
  std::mt19937 engine(2027);
  const idea_limits limits;
  // Up to 70 cubes: past the moduli (29, 30 and 62 alike cubes) and the
  // cost rules' least n (24, 27).
  for (int n : {1, 2, 3, 5, 8, 24, 29, 30, 31, 45, 62, 63, 70}) {
    for (int round = 0; round < 3; ++round) {
      std::vector<cube_line> lines = random_lines(n, engine);
      if (round == 1)
        lines.assign(lines.size(), cube_line{1, 2, 3, 4, 5, 6});  // alike: the most walks
      for (int m : trial_m(n, engine)) {
        EXPECT_EQ(exposed_ideas(lines.data(), n, m, limits), exposed_by_each_rule(lines, m, limits))
            << "n = " << n << ", m = " << m << ", round " << round;
      }
    }
  }
}

TEST(IdeaExposure, GivesTheVerdictsOfEachRuleOnTheLargestCases) {
  std::mt19937 engine(7);
  const idea_limits limits;
  for (int m : {0, 1, 177, 504, 1008, 1009}) {
    const std::vector<cube_line> lines = random_lines(kMaxCubes, engine);
    EXPECT_EQ(exposed_ideas(lines.data(), kMaxCubes, m, limits),
              exposed_by_each_rule(lines, m, limits))
        << "m = " << m;
  }
}

// The portable loops and those of AVX-512 (with the kernels of the right
// reading) on every m of small random cases, and on larger ones, the
// verdicts of each rule beside them.
TEST(IdeaExposure, GivesTheSameVerdictsOnEveryBuild) {
  if (!internal::kernel_path_supported(internal::kernel_path::avx512)) {
    GTEST_SKIP() << "no AVX-512 here";
  }
  std::mt19937 engine(31);
  const idea_limits limits;
  for (int n = 1; n <= 40; ++n) {
    const std::vector<cube_line> lines = random_lines(n, engine);
    for (int m = -2; m <= n + 2; ++m) {
      const std::uint64_t portable =
          internal::exposed_ideas_on(internal::kernel_path::portable, lines.data(), n, m, limits);
      EXPECT_EQ(internal::exposed_ideas_on(internal::kernel_path::avx512, lines.data(), n, m,
                                           limits),
                portable)
          << "n = " << n << ", m = " << m;
      if (n <= 20) {
        EXPECT_EQ(portable, exposed_by_each_rule(lines, m, limits)) << "n = " << n;
      }
    }
  }
  for (int n : {64, 65, 129, 500, kMaxCubes}) {
    const std::vector<cube_line> lines = random_lines(n, engine);
    for (int m : {INT_MIN, -1, 0, 1, 2, 3, 16, n / 2, n - 17, n - 1, n, n + 1, INT_MAX}) {
      EXPECT_EQ(
          internal::exposed_ideas_on(internal::kernel_path::avx512, lines.data(), n, m, limits),
          internal::exposed_ideas_on(internal::kernel_path::portable, lines.data(), n, m, limits))
          << "n = " << n << ", m = " << m;
    }
  }
}

TEST(IdeaExposure, JudgesTheCostIdeasAtTheLimitsGiven) {
  // 922 cubes hold 134241120 bytes in the dense table: past 128 MB.
  const std::vector<cube_line> lines(922, cube_line{1, 2, 3, 4, 5, 6});
  idea_limits small;
  small.memory_limit_bytes = std::int64_t{128} << 20;
  const std::uint64_t dense = std::uint64_t{1} << (wrong_ideas().size - 1);
  EXPECT_NE(exposed_ideas(lines.data(), 922, 0, small) & dense, 0U);
  EXPECT_EQ(exposed_ideas(lines.data(), 922, 0, idea_limits{}) & dense, 0U);
}

TEST(IdeaExposure, HoldsTheCatalogueInOneBitAnIdea) {
  EXPECT_EQ(wrong_ideas().size, 32u);
  EXPECT_LE(wrong_ideas().size, 64u);  // the bits of a std::uint64_t
}

TEST(IdeaExposure, RefusesACubeCountOutsideTheProblem) {
  const std::vector<cube_line> lines(1, cube_line{1, 2, 3, 4, 5, 6});
  EXPECT_THROW(exposed_ideas(lines.data(), 0, 0, idea_limits{}), std::invalid_argument);
  EXPECT_THROW(exposed_ideas(lines.data(), kMaxCubes + 1, 0, idea_limits{}), std::invalid_argument);
}

}  // namespace
}  // namespace cubecases

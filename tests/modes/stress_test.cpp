// Drawing and shrinking the cases of --stress.

#include "stress.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

#include "cube_draw.h"

namespace cubecases {
namespace {

stress_case case_of(int m, std::initializer_list<cube_line> cubes) {
  stress_case one;
  one.m = m;
  one.cubes = cubes;
  return one;
}

const cube_line kFirst = {1, 2, 3, 4, 5, 6};
const cube_line kSecond = {2, 1, 3, 4, 5, 6};
const cube_line kThird = {3, 2, 1, 4, 5, 6};
const cube_line kFourth = {4, 2, 3, 1, 5, 6};

TEST(ShrinkFailingCase, FindsTheSmallestCaseWhenFewerCubesFailOnlyAtAnotherM) {
  // Fails for an even m from 0 to n, as a program that leaves out the flip
  // sets of exactly m flips fails on cubes that are all alike: from four
  // cubes and m = 4, three cubes fail only at m = 0 or 2.  The smallest
  // failing case is one cube with m = 0.
  auto fails = [](const stress_case& one) {
    const int n = static_cast<int>(one.cubes.size());
    return one.m >= 0 && one.m <= n && one.m % 2 == 0;
  };
  int runs = 0;
  const stress_case smallest =
      shrink_failing_case(case_of(4, {kFirst, kSecond, kThird, kFourth}), fails, runs);
  EXPECT_EQ(smallest.cubes.size(), 1u);
  EXPECT_EQ(smallest.m, 0);
  EXPECT_GT(runs, 0);
}

TEST(ShrinkFailingCase, MovesMToAnEdgeAndMakesTheCubesAlike) {
  // Fails from three cubes on whatever m and the cubes: three cubes, m at
  // the lower edge, tried first, and one cube three times.
  auto fails = [](const stress_case& one) { return one.cubes.size() >= 3; };
  int runs = 0;
  const stress_case smallest =
      shrink_failing_case(case_of(2, {kFirst, kSecond, kThird, kFourth, kFirst}), fails, runs);
  ASSERT_EQ(smallest.cubes.size(), 3u);
  EXPECT_EQ(smallest.m, -1);
  EXPECT_EQ(std::set<cube_line>(smallest.cubes.begin(), smallest.cubes.end()).size(), 1u);
}

TEST(ShrinkFailingCase, KeepsACaseThatNothingSmallerBreaks) {
  const stress_case start = case_of(0, {kFirst});
  auto fails = [&](const stress_case& one) {
    return one.m == start.m && one.cubes == start.cubes;
  };
  int runs = 0;
  const stress_case smallest = shrink_failing_case(start, fails, runs);
  EXPECT_EQ(smallest.m, 0);
  EXPECT_EQ(smallest.cubes, start.cubes);
}

TEST(DrawStressCase, StaysInItsRangesAndDrawsEveryKindOfRow) {
  std::mt19937 engine(2026);
  std::set<int> distinct_counts;
  std::set<int> ns;
  std::set<int> ms;
  for (int draw = 0; draw < 2000; ++draw) {
    const stress_case one = draw_stress_case(engine, 8);
    const int n = static_cast<int>(one.cubes.size());
    ASSERT_GE(n, 1);
    ASSERT_LE(n, 8);
    ASSERT_GE(one.m, -1);
    ASSERT_LE(one.m, n + 1);
    for (const cube_line& cube : one.cubes) ASSERT_TRUE(is_arrangement(cube));
    ns.insert(n);
    ms.insert(one.m);
    if (n == 8) {
      distinct_counts.insert(
          static_cast<int>(std::set<cube_line>(one.cubes.begin(), one.cubes.end()).size()));
    }
  }
  EXPECT_EQ(ns.size(), 8u);
  EXPECT_EQ(ms.size(), 11u);  // -1 to 9
  // Eight cubes: all alike (1), from a few (2 or 3), uniform (mostly more).
  EXPECT_TRUE(distinct_counts.count(1));
  EXPECT_TRUE(distinct_counts.count(2) || distinct_counts.count(3));
  EXPECT_TRUE(*distinct_counts.rbegin() >= 5);
}

TEST(StressCaseText, IsTheGeneratedLayout) {
  EXPECT_EQ(stress_case_text(case_of(-1, {kFirst, kSecond})), "2 -1\n1 2 3 4 5 6\n2 1 3 4 5 6\n");
  // One cube: no flip closes all six walks; a flip closes none.
  EXPECT_EQ(stress_case_answer(case_of(0, {kFirst})), 6);
  EXPECT_EQ(stress_case_answer(case_of(1, {kFirst})), 0);
}

}  // namespace
}  // namespace cubecases

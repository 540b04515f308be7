// Drawing and shrinking the cases of --stress.

#include "stress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cube_draw.h"
#include "reference_counts.h"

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
  // the lower edge -2, tried first, and one cube three times.
  auto fails = [](const stress_case& one) { return one.cubes.size() >= 3; };
  int runs = 0;
  const stress_case smallest =
      shrink_failing_case(case_of(2, {kFirst, kSecond, kThird, kFourth, kFirst}), fails, runs);
  ASSERT_EQ(smallest.cubes.size(), 3u);
  EXPECT_EQ(smallest.m, -2);
  EXPECT_EQ(std::set<cube_line>(smallest.cubes.begin(), smallest.cubes.end()).size(), 1u);
}

TEST(ShrinkFailingCase, RemovesTwoCubesThatAreNotSideBySide) {
  // Fails when each distinct cube comes an even number of times and B
  // twice: from A B A B, no run of cubes side by side can go, nor one
  // cube, nor can the cubes be made alike; the two copies of A can.
  auto fails = [](const stress_case& one) {
    for (const cube_line& cube : one.cubes) {
      if (std::count(one.cubes.begin(), one.cubes.end(), cube) % 2 != 0) return false;
    }
    return std::count(one.cubes.begin(), one.cubes.end(), kSecond) == 2;
  };
  int runs = 0;
  const stress_case smallest =
      shrink_failing_case(case_of(-2, {kFirst, kSecond, kFirst, kSecond}), fails, runs);
  EXPECT_EQ(smallest.cubes, (std::vector<cube_line>{kSecond, kSecond}));
  EXPECT_EQ(smallest.m, -2);
}

TEST(ShrinkFailingCase, KeepsACaseThatNothingSmallerBreaks) {
  const stress_case start = case_of(0, {kFirst});
  auto fails = [&](const stress_case& one) { return one.m == start.m && one.cubes == start.cubes; };
  int runs = 0;
  const stress_case smallest = shrink_failing_case(start, fails, runs);
  EXPECT_EQ(smallest.m, 0);
  EXPECT_EQ(smallest.cubes, start.cubes);
}

// The answer of a case, by the tests' own slow count.
int reference_answer(const stress_case& one) {
  std::vector<partner_row> partners;
  for (const cube_line& cube : one.cubes) partners.push_back(partners_of(cube));
  return reference::sum_from(reference::closed_by_flip_count(partners), one.m);
}

int distinct_of(const stress_case& one) {
  return static_cast<int>(std::set<cube_line>(one.cubes.begin(), one.cubes.end()).size());
}

// The order shrinking promises, spelled out apart from the code: fewer
// cubes, then m nearer an edge of -2 to n + 2, then fewer distinct cubes.
std::vector<int> order_of(const stress_case& one) {
  const int n = static_cast<int>(one.cubes.size());
  return {n, std::min(one.m + 2, n + 2 - one.m), distinct_of(one)};
}

// Every case of up to `most_cubes` cubes drawn from `kinds`, at every m,
// handed to `visit`.
void for_each_case(const std::vector<cube_line>& kinds, int most_cubes,
                   const std::function<void(const stress_case&)>& visit) {
  for (int n = 1; n <= most_cubes; ++n) {
    std::vector<std::size_t> digits(static_cast<std::size_t>(n), 0);
    for (bool more = true; more;) {
      stress_case one;
      for (const std::size_t digit : digits) one.cubes.push_back(kinds[digit]);
      for (one.m = -2; one.m <= n + 2; ++one.m) visit(one);
      more = false;
      for (std::size_t& digit : digits) {
        if (++digit < kinds.size()) {
          more = true;
          break;
        }
        digit = 0;
      }
    }
  }
}

// Programs with one fault each, as what they print for a case whose answer
// is `right`, and the order (n, distance of m from an edge, distinct
// cubes) of the smallest case they fail, worked out by hand.
struct faulty_program {
  const char* fault;
  std::function<long long(const stress_case&, int right)> prints;
  std::vector<int> smallest;
};

bool all_alike(const stress_case& one) {
  return std::adjacent_find(one.cubes.begin(), one.cubes.end(), std::not_equal_to<>()) ==
         one.cubes.end();
}

const faulty_program kFaultyPrograms[] = {
    // Two alike cubes at m = 2 close all six walks; three at m = 3 close
    // none, so that the fault hides there.
    {"0 when m = n >= 2 on cubes all alike",
     [](const stress_case& one, int right) {
       const int n = static_cast<int>(one.cubes.size());
       return all_alike(one) && n >= 2 && one.m == n ? 0 : right;
     },
     {2, 2, 1}},
    {"one more from three cubes when m >= 1",
     [](const stress_case& one, int right) {
       return one.cubes.size() >= 3 && one.m >= 1 ? right + 1LL : right;
     },
     {3, 0, 1}},
    // The empty flip set closes all six walks: any m <= 0 has an answer.
    {"0 for m below -1",
     [](const stress_case& one, int right) { return one.m < -1 ? 0 : right; },
     {1, 0, 1}},
    // Flipping one cube never closes a walk; flipping two alike cubes does.
    {"the answer of m = n for m above n",
     [](const stress_case& one, int right) {
       stress_case at_n = one;
       at_n.m = static_cast<int>(one.cubes.size());
       return one.m > at_n.m ? reference_answer(at_n) : right;
     },
     {2, 0, 1}},
    {"one more on two distinct cubes or more",
     [](const stress_case& one, int right) { return distinct_of(one) >= 2 ? right + 1LL : right; },
     {2, 0, 2}},
    // Only the last cube matters: it has to be merged into, not away.
    {"one more from two cubes when the last has 1 opposite 6",
     [](const stress_case& one, int right) {
       return one.cubes.size() >= 2 && partners_of(one.cubes.back())[1] == 6 ? right + 1LL : right;
     },
     {2, 0, 1}},
    // From A B A B only two cubes apart, not side by side, leave a case
    // that fails.
    {"one more on an even number of cubes whose first and last are alike",
     [](const stress_case& one, int right) {
       return one.cubes.size() % 2 == 0 && one.cubes.front() == one.cubes.back() ? right + 1LL
                                                                                 : right;
     },
     {2, 0, 1}},
    // From A B C, B has to become C, the later cube: neither A nor a row
    // of one cube will do.
    {"one more when only the first cube has 1 opposite 6 and the last has 2 opposite 5",
     [](const stress_case& one, int right) {
       const auto one_six = [](const cube_line& cube) { return partners_of(cube)[1] == 6; };
       const bool first_only = one.cubes.size() >= 3 && one_six(one.cubes.front()) &&
                               std::count_if(one.cubes.begin(), one.cubes.end(), one_six) == 1;
       return first_only && partners_of(one.cubes.back())[2] == 5 ? right + 1LL : right;
     },
     {3, 0, 2}},
    // Four cubes fail, three and two do not: a half goes at once.
    {"one more on a multiple of four cubes",
     [](const stress_case& one, int right) {
       return one.cubes.size() % 4 == 0 ? right + 1LL : right;
     },
     {4, 0, 1}},
};

TEST(ShrinkFailingCase, ReachesACaseThatNoSmallerCaseOfItsCubesBeats) {
  for (const faulty_program& program : kFaultyPrograms) {
    SCOPED_TRACE(program.fault);
    const auto fails = [&](const stress_case& one) {
      return program.prints(one, reference_answer(one)) != reference_answer(one);
    };
    int shrunk = 0;
    int most_runs = 0;
    for (std::uint32_t seed = 1; seed <= 16; ++seed) {
      std::mt19937 engine(seed);
      const int max_n = seed % 2 == 0 ? 8 : 16;
      stress_case drawn;
      int draws = 0;
      do drawn = draw_stress_case(engine, max_n);
      while (!fails(drawn) && ++draws < 5000);
      if (!fails(drawn)) continue;
      ++shrunk;
      int runs = 0;
      const stress_case smallest = shrink_failing_case(drawn, fails, runs);
      SCOPED_TRACE(stress_case_text(drawn) + "shrunk to\n" + stress_case_text(smallest));
      ASSERT_TRUE(fails(smallest));
      EXPECT_EQ(order_of(smallest), program.smallest);
      most_runs = std::max(most_runs, runs);
      // No case of its cubes below it in the order fails: every one of up
      // to four cubes, at every m.
      std::vector<cube_line> kinds = drawn.cubes;
      std::sort(kinds.begin(), kinds.end());
      kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
      const int most_cubes = std::min(4, static_cast<int>(smallest.cubes.size()));
      for_each_case(kinds, most_cubes, [&](const stress_case& one) {
        if (order_of(one) < order_of(smallest)) {
          EXPECT_FALSE(fails(one)) << "a smaller case fails:\n" << stress_case_text(one);
        }
      });
    }
    EXPECT_GE(shrunk, 8);
    // A shrink of up to 16 cubes takes a few hundred runs at most.
    EXPECT_LE(most_runs, 600);
    std::printf("%s: %d shrinks, at most %d runs\n", program.fault, shrunk, most_runs);
  }
}

// The first failing try of --stress's draw from `seed` (n up to 8), or no
// cubes when 3000 tries pass.
stress_case first_failing_try(std::uint32_t seed,
                              const std::function<bool(const stress_case&)>& fails) {
  std::mt19937 engine(seed);
  for (int attempt = 1; attempt <= 3000; ++attempt) {
    stress_case drawn = draw_stress_try(engine, attempt, 8);
    if (fails(drawn)) return drawn;
  }
  return {};
}

TEST(ShrinkFailingCase, BringsAFaultAtMEqualToNDownToTwoCubesFromEverySeed) {
  // Prints 0 where m = n >= 2.  Two cubes sharing s pairs close 2s walks
  // with both flipped, so two alike cubes at m = 2 (answer 6) fail; three
  // cubes that share no pair may close a walk with all three flipped,
  // while no two of them close any.
  const auto fails = [](const stress_case& one) {
    const int n = static_cast<int>(one.cubes.size());
    return n >= 2 && one.m == n && reference_answer(one) != 0;
  };
  // From seeds 51 and 137 a shrink without rows of fewer alike cubes stops
  // at three cubes.
  int most_runs = 0;
  for (std::uint32_t seed = 1; seed <= 200; ++seed) {
    SCOPED_TRACE(seed);
    const stress_case drawn = first_failing_try(seed, fails);
    ASSERT_FALSE(drawn.cubes.empty());
    int runs = 0;
    const stress_case smallest = shrink_failing_case(drawn, fails, runs);
    SCOPED_TRACE(stress_case_text(drawn) + "shrunk to\n" + stress_case_text(smallest));
    EXPECT_EQ(order_of(smallest), (std::vector<int>{2, 2, 1}));
    EXPECT_EQ(reference_answer(smallest), 6);
    most_runs = std::max(most_runs, runs);
  }
  std::printf("m = n: 200 shrinks to 2 cubes, at most %d runs\n", most_runs);
}

TEST(ShrinkFailingCase, KeepsTheSizeOrTheMThatOnlyAReachingShapeShows) {
  struct row {
    const char* fault;
    std::function<bool(const stress_case&)> fails;
    std::size_t cubes;  // of the smallest failing case, its cubes alike
    int m;
  };
  const row rows[] = {
      // Any row at the least m; one cube is the fewest.
      {"wrong at the least m", [](const stress_case& one) { return one.m == INT_MIN; }, 1, INT_MIN},
      // Fails at m <= 0 or at the least m: m = -2, the edge, is nearer.
      {"wrong at m <= 0 from 2 cubes",
       [](const stress_case& one) { return one.cubes.size() >= 2 && one.m <= 0; }, 2, -2},
      // Wrong from 29 cubes whatever m: m moves to the lower edge.
      {"wrong from 29 cubes", [](const stress_case& one) { return one.cubes.size() >= 29; }, 29,
       -2},
      // Wrong where m = n on more than 1000 cubes.
      {"wrong at m = n above 1000 cubes",
       [](const stress_case& one) {
         return one.cubes.size() > 1000 && one.m == static_cast<int>(one.cubes.size());
       },
       1001, 1001},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.fault);
    const stress_case drawn = first_failing_try(1, each.fails);
    ASSERT_FALSE(drawn.cubes.empty());
    int runs = 0;
    const stress_case smallest = shrink_failing_case(drawn, each.fails, runs);
    SCOPED_TRACE(std::to_string(drawn.cubes.size()) + " cubes at m = " + std::to_string(drawn.m));
    EXPECT_EQ(smallest.cubes.size(), each.cubes);
    EXPECT_EQ(smallest.m, each.m);
    EXPECT_EQ(distinct_of(smallest), 1);
  }
}

TEST(ShrinkFailingCase, CutsDownAFaultOfOverAThousandCubesInFewRuns) {
  // Wrong only above 1000 cubes: from 1009 cubes and m in the middle, to
  // 1001 cubes, m at an edge and one cube, with no count of the answer.
  std::mt19937 engine(7);
  stress_case drawn;
  drawn.m = 500;
  auto next = [&engine] { return engine(); };
  for (int cube = 0; cube < 1009; ++cube) drawn.cubes.push_back(draw_cube_line(next));
  int runs = 0;
  const stress_case smallest = shrink_failing_case(
      drawn, [](const stress_case& one) { return one.cubes.size() > 1000; }, runs);
  EXPECT_EQ(order_of(smallest), (std::vector<int>{1001, 0, 1}));
  EXPECT_LE(runs, 300);
  std::printf("1009 cubes to 1001 in %d runs\n", runs);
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
    ASSERT_GE(one.m, -2);
    ASSERT_LE(one.m, n + 2);
    for (const cube_line& cube : one.cubes) ASSERT_TRUE(is_arrangement(cube));
    ns.insert(n);
    ms.insert(one.m);
    if (n == 8) {
      distinct_counts.insert(
          static_cast<int>(std::set<cube_line>(one.cubes.begin(), one.cubes.end()).size()));
    }
  }
  EXPECT_EQ(ns.size(), 8u);
  EXPECT_EQ(ms.size(), 13u);  // -2 to 10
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

// Which cases catch which programs, and the smallest set that catches them all.

#include "catching_cases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstddef>
#include <ctime>
#include <random>
#include <set>
#include <vector>

#include "failure.h"

namespace cubecases {
namespace {

using matrix = std::vector<std::vector<bool>>;

// Whether the cases in `chosen` catch every program some case catches and
// hold a case of every group some case is in.
bool catches_all(const matrix& caught, const std::vector<int>& group_of,
                 const std::vector<int>& chosen) {
  for (const auto& row : caught) {
    bool any = false;
    bool any_chosen = false;
    for (std::size_t c = 0; c < row.size(); ++c) any = any || row[c];
    for (int c : chosen) any_chosen = any_chosen || row[c];
    if (any && !any_chosen) return false;
  }
  std::set<int> groups(group_of.begin(), group_of.end());
  for (int c : chosen) groups.erase(group_of[c]);
  return groups.empty();
}

// The size of the smallest valid subset, trying each of them.
std::size_t smallest_by_trying_all(const matrix& caught, const std::vector<int>& group_of) {
  const std::size_t cases = group_of.size();
  std::size_t smallest = cases;
  for (unsigned subset = 0; subset < (1u << cases); ++subset) {
    std::vector<int> chosen;
    for (std::size_t c = 0; c < cases; ++c) {
      if (subset >> c & 1) chosen.push_back(static_cast<int>(c));
    }
    if (chosen.size() < smallest && catches_all(caught, group_of, chosen)) {
      smallest = chosen.size();
    }
  }
  return smallest;
}

// caught[p][c] from per program the cases that catch it.
matrix from_catchers(const std::vector<std::vector<int>>& catchers, std::size_t cases) {
  matrix caught(catchers.size(), std::vector<bool>(cases, false));
  for (std::size_t p = 0; p < catchers.size(); ++p) {
    for (int c : catchers[p]) caught[p][c] = true;
  }
  return caught;
}

TEST(CatchingCases, SmallSets) {
  struct row {
    const char* name;
    std::vector<std::vector<int>> catchers;
    std::vector<int> group_of;
    std::vector<int> single;
    std::vector<int> smallest;
  };
  const row rows[] = {
      {"one catcher", {{1}}, {0, 0, 0}, {0}, {1}},
      {"caught by none", {{}}, {0, 0, 0}, {}, {0}},
      {"several catchers, one shared", {{0, 2}, {1, 2}}, {0, 0, 0}, {}, {2}},
      {"one case alone catches a program",
       {{0, 3}, {1, 3}, {2}, {3, 2}},
       {0, 0, 0, 0},
       {2},
       {2, 3}},
      {"one catches all", {{0, 3}, {1, 3}, {2, 3}}, {0, 0, 0, 0}, {}, {3}},
      // The greedy choice takes case 0 (4 programs) and then needs two more.
      {"greedy is not the smallest",
       {{0, 1}, {0, 1}, {0, 2}, {0, 2}, {1, 3}, {2, 4}},
       {0, 0, 0, 0, 0},
       {},
       {1, 2}},
      // One case per group at best: with case 0 for group 0, program 4 needs case 2 of
      // group 1 and program 3 (cases 4, 5) is left; so case 4, then 7 for program 0 and 5
      // for program 2.  A search that keeps out, in later branches, the cases it ruled
      // out in one branch misses it.
      {"one case of each group, each choice forced",
       {{0, 7}, {0, 4, 5}, {1, 5}, {4, 5}, {2, 4}},
       {0, 2, 1, 1, 0, 1, 2, 2},
       {},
       {4, 5, 7}},
      {"a group with nothing caught", {{0, 1}, {1}}, {0, 0, 1, 1}, {1}, {1, 2}},
      {"each group kept", {{4}, {4}}, {0, 1, 1, 2, 2}, {0, 1}, {0, 1, 4}},
      {"no programs", {}, {0, 1, 1, 2, 0}, {}, {0, 1, 3}},
      {"no cases", {{}, {}}, {}, {}, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const matrix caught = from_catchers(r.catchers, r.group_of.size());
    const catching_analysis analysis = analyse_catching(caught, r.group_of);
    std::vector<std::vector<int>> sorted = r.catchers;
    for (auto& cases : sorted) std::sort(cases.begin(), cases.end());
    EXPECT_EQ(analysis.catchers, sorted);
    EXPECT_EQ(analysis.single_catcher_programs, r.single);
    EXPECT_EQ(analysis.smallest_set, r.smallest);
    EXPECT_TRUE(analysis.exact);
  }
}

TEST(CatchingCases, RejectsRowsOfAnotherLengthAndNegativeGroups) {
  EXPECT_THROW(analyse_catching({{true, false}, {true}}, {0, 0}), failure);
  EXPECT_THROW(analyse_catching({{true, false}}, {0, -1}), failure);
}

TEST(CatchingCases, ExactAnswerIsTheSmallestOfAllSubsets) {
  std::mt19937 random(20240611);
  for (int trial = 0; trial < 600; ++trial) {
    const std::size_t cases = 1 + random() % 12;
    const std::size_t programs = 1 + random() % 5;
    const int groups = 1 + static_cast<int>(random() % 3);
    const unsigned density = 10 + random() % 60;  // percent of entries caught
    matrix caught(programs, std::vector<bool>(cases));
    for (auto& row : caught) {
      for (std::size_t c = 0; c < cases; ++c) row[c] = random() % 100 < density;
    }
    std::vector<int> group_of(cases);
    for (int& group : group_of) group = static_cast<int>(random() % groups);
    SCOPED_TRACE(trial);
    const catching_analysis analysis = analyse_catching(caught, group_of);
    EXPECT_TRUE(analysis.exact);
    EXPECT_TRUE(std::is_sorted(analysis.smallest_set.begin(), analysis.smallest_set.end()));
    EXPECT_TRUE(catches_all(caught, group_of, analysis.smallest_set));
    EXPECT_EQ(analysis.smallest_set.size(), smallest_by_trying_all(caught, group_of));
    for (std::size_t p = 0; p < programs; ++p) {
      std::vector<int> expected;
      for (std::size_t c = 0; c < cases; ++c) {
        if (caught[p][c]) expected.push_back(static_cast<int>(c));
      }
      EXPECT_EQ(analysis.catchers[p], expected);
    }
  }
}

// A large set: a valid answer, quickly, whether proven or greedy.  The last two
// are past the search's work bound: in the search, and before it.
TEST(CatchingCases, LargeSetsAreQuickAndValid) {
  struct row {
    std::size_t cases;
    std::size_t programs;
    int groups;
    unsigned density;
  };
  for (const row& r :
       {row{1000, 10, 5, 5}, row{1000, 10, 1, 1}, row{1000, 200, 1, 2}, row{8000, 40, 1, 10}}) {
    std::mt19937 random(7);
    matrix caught(r.programs, std::vector<bool>(r.cases));
    for (auto& row : caught) {
      for (std::size_t c = 0; c < r.cases; ++c) row[c] = random() % 100 < r.density;
    }
    std::vector<int> group_of(r.cases);
    for (int& group : group_of) group = static_cast<int>(random() % r.groups);
    // The processor time of the analysis, which other work on the machine
    // does not lengthen as it does the wall time (Windows' clock is the wall's).
    const std::clock_t start = std::clock();
    const catching_analysis analysis = analyse_catching(caught, group_of);
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    std::printf("%zu x %zu: %zu cases, %s, %.1f ms\n", r.cases, r.programs,
                analysis.smallest_set.size(), analysis.exact ? "exact" : "greedy", seconds * 1e3);
    EXPECT_TRUE(catches_all(caught, group_of, analysis.smallest_set));
    EXPECT_LT(seconds, 2.0);  // about 50 ms at most, several times that in sanitized builds
  }
}

}  // namespace
}  // namespace cubecases

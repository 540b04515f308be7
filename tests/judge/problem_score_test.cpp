// The score of a program on a problem's groups.

#include "problem_score.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <vector>

#include "failure.h"

namespace cubecases {
namespace {

const verdict ac = verdict::accepted;
const verdict wa = verdict::wrong_answer;
const verdict tle = verdict::time_limit_exceeded;

case_group group_of(const char* name, int points, int cases) {
  case_group group;
  group.name = name;
  group.points = points;
  group.case_count = cases;
  return group;
}

// Two samples, then "small" (2 cases, 30 points) and "full" (3 cases, 70).
const std::vector<case_group> kGroups = {group_of("sample", 0, 2), group_of("small", 30, 2),
                                         group_of("full", 70, 3)};

TEST(ScoreOnGroups, GivesAGroupItsPointsOnlyWhenEveryCaseOfItIsAccepted) {
  struct row {
    const char* name;
    std::vector<verdict> cases;
    int score;
    std::vector<verdict> groups;
    std::vector<std::optional<std::size_t>> first_failed;
  };
  const std::optional<std::size_t> none;
  const row rows[] = {
      {"all AC", {ac, ac, ac, ac, ac, ac, ac}, 100, {ac, ac, ac}, {none, none, none}},
      {"wrong only on full", {ac, ac, ac, ac, ac, wa, ac}, 30, {ac, ac, wa}, {none, none, 5}},
      // The samples score nothing, so failing one costs no points.
      {"wrong on a sample only", {ac, wa, ac, ac, ac, ac, ac}, 100, {wa, ac, ac}, {1, none, none}},
      {"first failure per group", {ac, ac, tle, wa, wa, ac, tle}, 0, {ac, tle, wa}, {none, 2, 4}},
      // Stopped in full: its cases not run score nothing.
      {"stopped early", {ac, ac, ac, ac, ac}, 30, {ac, ac, ac}, {none, none, none}},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.name);
    const problem_score scored = score_on_groups(kGroups, each.cases);
    EXPECT_EQ(scored.score, each.score);
    EXPECT_EQ(scored.max_score, 100);
    ASSERT_EQ(scored.groups.size(), 3u);
    for (std::size_t at = 0; at < 3; ++at) {
      EXPECT_EQ(scored.groups[at].result, each.groups[at]) << at;
      EXPECT_EQ(scored.groups[at].first_failed, each.first_failed[at]) << at;
    }
  }
  EXPECT_FALSE(score_on_groups(kGroups, {ac, ac, ac, ac, ac}).groups[2].complete);
}

TEST(CheckGroups, RefusesAnEmptyGroupAndGroupsThatDoNotHoldTheSet) {
  EXPECT_NO_THROW(check_groups(kGroups, 7));
  // An empty group would score its points without a case to pass.
  const std::vector<case_group> empty = {group_of("sample", 0, 1), group_of("small", 30, 0)};
  EXPECT_THROW(check_groups(empty, 1), failure);
  EXPECT_THROW(check_groups(kGroups, 6), failure);
  EXPECT_THROW(check_groups(kGroups, 8), failure);
}

}  // namespace
}  // namespace cubecases

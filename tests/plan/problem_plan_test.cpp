/*
 * Checks how a plan's TOML text becomes groups of cases, how random draws are made, and what
 * message a faulty plan gives. Most tests pass parse_problem_plan a text, a file name for its
 * messages and a fallback seed, then compare the resulting fields and (n, m) pairs. Plans derived
 * from the README's differ from it in one key, so a changed result can be traced to that key. The
 * draw tests rebuild the generator's outputs by hand, so a change to the number or order of draws
 * fails them even if the ranges still hold. The fault table compares whole messages, line and
 * column included.
 */
#include "problem_plan.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "failure.h"
#include "plan_fixtures.h"

namespace cubecases {
namespace {

using testing::readme_plan;

// Drops the kind of cubes, so that cases compare as plain number pairs. A test that cares about
// the kind has to check `cubes` separately.
std::vector<std::pair<int, int>> pairs_of(const std::vector<planned_case>& cases) {
  std::vector<std::pair<int, int>> pairs;
  for (const planned_case& one : cases) pairs.emplace_back(one.n, one.m);
  return pairs;
}

// Relies on a group's listed cases standing before its drawn ones: skipping the first `listed`
// leaves the draws. In the README's group 1 two cases are listed, so drawn_of(plan, 1, 2) gives
// the other 20. `listed` must not exceed the group's number of cases; a group index out of range
// throws from at().
std::vector<std::pair<int, int>> drawn_of(const problem_plan& plan, int group, int listed) {
  const std::vector<planned_case>& cases = plan.groups.at(group).cases;
  return pairs_of({cases.begin() + listed, cases.end()});
}

// Changes the first occurrence only, and works on a copy, so the caller's text stays as it was. If
// `from` is absent the expectation names it, and text.replace then throws std::out_of_range on the
// position npos. A test thus can't go on with an unedited plan.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

// The README's plan, which a setter would write for a scoring problem:
// samples, a small group with drawn cases, a full group with cases of
// alike cubes and cases drawn by kind.
TEST(ProblemPlan, ReadsTheReadmesPlanFieldByField) {
  // The 7 is the caller's fallback seed. The plan has a seed of its own, so 7 must leave no trace
  // in the result.
  const problem_plan plan = parse_problem_plan(readme_plan(), "problem.toml", 7);
  EXPECT_EQ(plan.name, "cubewalk");
  EXPECT_EQ(plan.title, "Cube walk");
  EXPECT_EQ(plan.memory_limit_mb, 1024);
  // A plan without a time limit gives an empty optional, not a limit of 0.
  EXPECT_FALSE(plan.time_limit_seconds.has_value());
  EXPECT_EQ(plan.seed, 2026u);
  EXPECT_TRUE(plan.scoring);
  ASSERT_EQ(plan.groups.size(), 3u);

  const plan_group& sample = plan.groups[0];
  EXPECT_EQ(sample.name, "sample");
  EXPECT_EQ(sample.points, 0);
  // 1..1009 is the widest range a group's n may have. An m without bounds is kept as an empty
  // optional, so that a draw can fit its m to the n just drawn.
  EXPECT_EQ(sample.n.low, 1);
  EXPECT_EQ(sample.n.high, 1009);
  EXPECT_FALSE(sample.m.has_value());
  EXPECT_EQ(pairs_of(sample.cases), (std::vector<std::pair<int, int>>{{3, 0}, {20, 5}}));

  const plan_group& small = plan.groups[1];
  EXPECT_EQ(small.name, "small");
  EXPECT_EQ(small.points, 30);
  EXPECT_EQ(small.n.low, 1);
  EXPECT_EQ(small.n.high, 10);
  EXPECT_FALSE(small.m.has_value());
  // Two listed cases and 20 drawn. Fatal on a mismatch, because the slices below reach past the
  // second case.
  ASSERT_EQ(small.cases.size(), 22u);
  EXPECT_EQ(pairs_of({small.cases.begin(), small.cases.begin() + 2}),
            (std::vector<std::pair<int, int>>{{5, 2}, {10, -1}}));
  // With no range for m, a draw takes it from -1..n+1. The group's n is at most 10, so 11 is the
  // highest m any of its cases can have. This tests the bound of the group as a whole, not of each
  // pair's own n.
  for (const auto& [n, m] : drawn_of(plan, 1, 2)) {
    EXPECT_TRUE(n >= 1 && n <= 10) << n;
    EXPECT_TRUE(m >= -1 && m <= 11) << m;
  }
  for (const planned_case& one : small.cases) EXPECT_EQ(one.cubes, cube_kind::random);

  // The listed cases, then the kinds in order: least_m twice, m_equals_n.
  const plan_group& full = plan.groups[2];
  EXPECT_EQ(full.name, "full");
  EXPECT_EQ(full.points, 70);
  // Four listed cases and three made by kinds; the indexes below depend on that split.
  ASSERT_EQ(full.cases.size(), 7u);
  EXPECT_EQ(pairs_of({full.cases.begin(), full.cases.begin() + 4}),
            (std::vector<std::pair<int, int>>{{1009, 505}, {1009, 0}, {29, 15}, {30, 13}}));
  const std::vector<cube_kind> listed_cubes = {cube_kind::random, cube_kind::random,
                                               cube_kind::alike, cube_kind::alike};
  for (std::size_t at = 0; at < listed_cubes.size(); ++at) {
    EXPECT_EQ(full.cases[at].cubes, listed_cubes[at]) << at;
  }
  // The kind least_m fixes m at the lowest int and leaves n to be drawn from the group's range.
  // The n is therefore checked against bounds and the m against one value.
  for (std::size_t at = 4; at < 6; ++at) {
    EXPECT_EQ(full.cases[at].m, INT_MIN) << at;
    EXPECT_TRUE(full.cases[at].n >= 1 && full.cases[at].n <= 1009) << full.cases[at].n;
    EXPECT_EQ(full.cases[at].cubes, cube_kind::random) << at;
  }
  // This kind ties m to the drawn n, takes an even n and uses alike cubes. The exact n depends on
  // the seed, so the test checks the relation and the parity instead of a number.
  const planned_case& m_equals_n = full.cases[6];
  EXPECT_EQ(m_equals_n.m, m_equals_n.n);
  EXPECT_EQ(m_equals_n.n % 2, 0) << m_equals_n.n;
  EXPECT_EQ(m_equals_n.cubes, cube_kind::alike);
}

TEST(ProblemPlan, ReadsAWholeNumberOfSecondsAsTheTimeLimit) {
  // The new line goes in front of the seed to stay among the plan's own keys. In TOML a key
  // written after a [[group]] header belongs to that group. The value 2 is a TOML integer, which
  // the parser must accept and turn into the double 2.0.
  const problem_plan plan = parse_problem_plan(replaced(readme_plan(), "seed = 2026\n",
                                                        "time_limit_seconds = 2\nseed = 2026\n"),
                                               "problem.toml", 7);
  ASSERT_TRUE(plan.time_limit_seconds.has_value());
  EXPECT_EQ(*plan.time_limit_seconds, 2.0);
}

TEST(ProblemPlan, DrawsFollowTheSeedAloneAndTheCallersSeedOnlyWhenThePlanHasNone) {
  const std::string example = readme_plan();
  const problem_plan first = parse_problem_plan(example, "problem.toml", 7);
  // Only the caller's seed differs from the first parse, so equal draws show that it is ignored
  // when the plan has one.
  const problem_plan again = parse_problem_plan(example, "problem.toml", 8);
  EXPECT_EQ(again.seed, 2026u);
  EXPECT_EQ(drawn_of(again, 1, 2), drawn_of(first, 1, 2));

  const problem_plan other =
      parse_problem_plan(replaced(example, "seed = 2026", "seed = 2027"), "problem.toml", 7);
  // Twenty pairs are compared, so two seeds giving equal lists by chance is not a concern. The
  // seeds are fixed as well, which makes the outcome the same on every run.
  EXPECT_NE(drawn_of(other, 1, 2), drawn_of(first, 1, 2));

  const std::string unseeded = replaced(example, "seed = 2026\n", "");
  // Without its seed line the plan takes the caller's. Passing 2026 must give the very draws of
  // the plan that names 2026, so a seed acts the same wherever it comes from.
  const problem_plan as_2026 = parse_problem_plan(unseeded, "problem.toml", 2026);
  EXPECT_EQ(as_2026.seed, 2026u);
  EXPECT_EQ(drawn_of(as_2026, 1, 2), drawn_of(first, 1, 2));
  const problem_plan as_9 = parse_problem_plan(unseeded, "problem.toml", 9);
  EXPECT_EQ(as_9.seed, 9u);
  EXPECT_NE(drawn_of(as_9, 1, 2), drawn_of(first, 1, 2));
}

// One stream for the whole plan, seeded from the seed and the stream's
// constant, through the groups in order, n then m for every case; m within
// -1..n+1 when neither random nor the group bounds it.
TEST(ProblemPlan, DrawsFromOneStreamThroughTheGroupsInOrder) {
  // Group "a" has no bounds, so its draws use the defaults. Group "b" takes its m from the group
  // and its n from random, where [5, 5] leaves a single choice.
  const problem_plan plan = parse_problem_plan(R"(name = "p"
seed = 99
[[group]]
name = "a"
random = { count = 2 }
[[group]]
name = "b"
m = [0, 9]
random = { count = 1, n = [5, 5] }
)",
                                               "problem.toml", 0);
  std::seed_seq seeds{99u, 0x706c616eu};
  std::mt19937 engine(seeds);
  std::vector<std::uint32_t> outputs;
  // Three cases at two outputs each. The n of group "b" can only be 5 but still uses up
  // outputs[4], which is why m3 below reads outputs[5]. Skipping the output for a range of one
  // value would shift every later draw of the plan.
  for (int index = 0; index < 6; ++index) outputs.push_back(static_cast<std::uint32_t>(engine()));
  // None of these outputs falls in a range's rejected top (below 2^32 by
  // less than 1009): plain remainders give the draws.
  const int n1 = 1 + static_cast<int>(outputs[0] % 1009);
  // The range -1..n+1 holds n + 3 values: for n = 1 these are -1, 0, 1 and 2, so the remainder is
  // taken by 4.
  const int m1 = -1 + static_cast<int>(outputs[1] % static_cast<std::uint32_t>(n1 + 3));
  const int n2 = 1 + static_cast<int>(outputs[2] % 1009);
  const int m2 = -1 + static_cast<int>(outputs[3] % static_cast<std::uint32_t>(n2 + 3));
  const int m3 = static_cast<int>(outputs[5] % 10);
  EXPECT_EQ(pairs_of(plan.groups[0].cases), (std::vector<std::pair<int, int>>{{n1, m1}, {n2, m2}}));
  EXPECT_EQ(pairs_of(plan.groups[1].cases), (std::vector<std::pair<int, int>>{{5, m3}}));
  // No group here has points, and that makes the plan a non-scoring one.
  EXPECT_FALSE(plan.scoring);
}

TEST(ProblemPlan, TakesEveryValueAtItsBounds) {
  // The values sit on the last accepted number of their ranges. The points of the one group are
  // also the plan's total, so they reach the limit on the sum too. The name "9_-" starts with a
  // digit, since '_' and '-' are allowed only after the first character.
  const problem_plan plan = parse_problem_plan(R"(name = "0"
memory_limit_mb = 1048576
time_limit_seconds = 3600.0
seed = 4294967295
[[group]]
name = "9_-"
points = 2147483647
n = [1009, 1009]
cases = [[1009, -2147483648], [1009, 2147483647]]
random = { count = 1, m = [-2147483648, 2147483647] }
)",
                                               "problem.toml", 0);
  EXPECT_EQ(plan.memory_limit_mb, 1048576);
  EXPECT_EQ(plan.time_limit_seconds, 3600.0);
  EXPECT_EQ(plan.seed, 4294967295u);
  EXPECT_EQ(plan.groups.at(0).points, INT_MAX);
  // Two listed cases and one drawn. The drawn m ranges over all 2^32 ints, so nothing is checked
  // about it, while n = [1009, 1009] settles the drawn n.
  EXPECT_EQ(plan.groups.at(0).cases.size(), 3u);
  EXPECT_EQ(plan.groups.at(0).cases.at(1).m, INT_MAX);
  EXPECT_EQ(plan.groups.at(0).cases.at(2).n, 1009);
  // Leaves out the memory limit and the title to get their defaults, 1024 and an empty string. The
  // time limit is given with an exponent and lies just above the excluded 0.
  const problem_plan unlimited = parse_problem_plan(
      "name = \"p\"\ntime_limit_seconds = 1e-3\n[[group]]\nname = \"a\"\ncases = [[1, 0]]\n",
      "problem.toml", 0);
  EXPECT_EQ(unlimited.time_limit_seconds, 0.001);
  EXPECT_EQ(unlimited.memory_limit_mb, 1024);
  EXPECT_EQ(unlimited.title, "");
}

// A plan's text and the complete message its parse must fail with, from the file name, line and
// column on.
struct faulty_plan {
  std::string text;
  std::string message;
};

// The top of a plan, and a sound group to end one.
const std::string kTop = "name = \"p\"\n[[group]]\n";
// Goes after the plan's own keys in a test text, because a key that followed it would be read as
// the group's.
const std::string kGroup = "[[group]]\nname = \"a\"\ncases = [[1, 0]]\n";
// The ends of int, as the messages about an m out of range print them.
const std::string kIntRange = "-2147483648..2147483647";

const faulty_plan kFaultyPlans[] = {
    {"name = \"p\"\nname = \"q\"\n",
     "problem.toml:2:8: TOML syntax: Error while parsing key-value pair: cannot redefine existing "
     "string 'name'"},
    // The plan's own keys.
    {"name = \"p\"\ncolour = 1\n" + kGroup,
     "problem.toml:2:1: colour: unknown key; the plan's keys are name, title, memory_limit_mb, "
     "time_limit_seconds, seed and group"},
    {kGroup, "problem.toml:1:1: name: missing: a plan needs the problem's short name"},
    {"name = 3\n" + kGroup, "problem.toml:1:8: name: expected a string, got an integer"},
    {"name = \"Cube walk\"\n" + kGroup,
     "problem.toml:1:8: name: \"Cube walk\" is not a short name: one or more of a-z and 0-9"},
    {"name = \"\"\n" + kGroup,
     "problem.toml:1:8: name: \"\" is not a short name: one or more of a-z and 0-9"},
    {"name = \"p\"\ntitle = \"Cube\\nwalk\"\n" + kGroup,
     "problem.toml:2:9: title: holds a control character; a title is one line of text"},
    {"name = \"p\"\nmemory_limit_mb = \"big\"\n" + kGroup,
     "problem.toml:2:19: memory_limit_mb: expected an integer, got a string"},
    {"name = \"p\"\nmemory_limit_mb = 0\n" + kGroup,
     "problem.toml:2:19: memory_limit_mb: 0 is outside 1..1048576"},
    {"name = \"p\"\nmemory_limit_mb = 1048577\n" + kGroup,
     "problem.toml:2:19: memory_limit_mb: 1048577 is outside 1..1048576"},
    {"name = \"p\"\ntime_limit_seconds = true\n" + kGroup,
     "problem.toml:2:22: time_limit_seconds: expected a number of seconds, got a boolean"},
    {"name = \"p\"\ntime_limit_seconds = 0\n" + kGroup,
     "problem.toml:2:22: time_limit_seconds: 0 is not above 0 and at most 3600"},
    {"name = \"p\"\ntime_limit_seconds = 3600.5\n" + kGroup,
     "problem.toml:2:22: time_limit_seconds: 3600.5 is not above 0 and at most 3600"},
    {"name = \"p\"\ntime_limit_seconds = nan\n" + kGroup,
     "problem.toml:2:22: time_limit_seconds: nan is not above 0 and at most 3600"},
    {"name = \"p\"\nseed = -1\n" + kGroup, "problem.toml:2:8: seed: -1 is outside 0..4294967295"},
    {"name = \"p\"\nseed = 4294967296\n" + kGroup,
     "problem.toml:2:8: seed: 4294967296 is outside 0..4294967295"},
    // The list of groups.
    {"name = \"p\"\n",
     "problem.toml:1:1: group: none besides the samples: a plan needs a group of secret cases"},
    {kTop + "name = \"sample\"\ncases = [[1, 0]]\n",
     "problem.toml:2:1: group: none besides the samples: a plan needs a group of secret cases"},
    {"name = \"p\"\ngroup = 1\n",
     "problem.toml:2:9: group: expected tables [[group]], got an integer"},
    {"name = \"p\"\ngroup = [1]\n", "problem.toml:2:10: group 1: expected a table, got an integer"},
    {kTop + "name = \"a\"\nrandom = { count = 60000 }\n[[group]]\nname = \"b\"\n"
            "random = { count = 60000 }\n",
     "problem.toml:7:20: group \"b\": random.count: brings the plan's cases to 120000, above the "
     "most, 100000"},
    // A group's name and keys.
    {kTop + "cases = [[1, 0]]\n", "problem.toml:2:1: group 1: name: missing: a group needs a name"},
    {kTop + "name = \"Small\"\ncases = [[1, 0]]\n",
     "problem.toml:3:8: group 1: name: \"Small\" is not a group name: a-z or 0-9, then any of a-z, "
     "0-9, '_' and '-'"},
    {kTop + "name = \"_a\"\ncases = [[1, 0]]\n",
     "problem.toml:3:8: group 1: name: \"_a\" is not a group name: a-z or 0-9, then any of a-z, "
     "0-9, '_' and '-'"},
    {kTop + "name = \"a\"\ncases = [[1, 0]]\n" + kGroup,
     "problem.toml:6:8: group 2: name: \"a\" names group 1 already"},
    {kTop + "name = \"a\"\ncases = [[1, 0]]\n[[group]]\nname = \"sample\"\ncases = [[1, 0]]\n",
     "problem.toml:6:8: group 2: name: \"sample\" names the samples, which must be the first "
     "group"},
    {kTop + "name = \"a\"\ncount = 3\ncases = [[1, 0]]\n",
     "problem.toml:4:1: group \"a\": count: unknown key; a group's keys are name, points, n, m, "
     "cases, kinds and random"},
    {kTop + "name = \"a\"\n",
     "problem.toml:2:1: group \"a\": cases: none: a group needs listed cases, drawn cases or both"},
    {kTop + "name = \"a\"\ncases = []\n",
     "problem.toml:2:1: group \"a\": cases: none: a group needs listed cases, drawn cases or both"},
    // Points.
    {kTop + "name = \"sample\"\npoints = 10\ncases = [[1, 0]]\n" + kGroup,
     "problem.toml:4:10: group \"sample\": points: the samples score no points"},
    {kTop + "name = \"a\"\npoints = 0\ncases = [[1, 0]]\n",
     "problem.toml:4:10: group \"a\": points: 0 is outside 1..2147483647"},
    {kTop + "name = \"a\"\npoints = 2.5\ncases = [[1, 0]]\n",
     "problem.toml:4:10: group \"a\": points: expected an integer, got a float"},
    {kTop + "name = \"a\"\npoints = 10\ncases = [[1, 0]]\n[[group]]\nname = \"b\"\n"
            "cases = [[1, 0]]\n",
     "problem.toml:6:1: group \"b\": points: missing, while group \"a\" has points: give points to "
     "every group but the samples, or to none"},
    {kTop + "name = \"a\"\ncases = [[1, 0]]\n[[group]]\nname = \"b\"\npoints = 10\n"
            "cases = [[1, 0]]\n",
     "problem.toml:2:1: group \"a\": points: missing, while group \"b\" has points: give points to "
     "every group but the samples, or to none"},
    {kTop + "name = \"a\"\npoints = 2000000000\ncases = [[1, 0]]\n[[group]]\nname = \"b\"\n"
            "points = 2000000000\ncases = [[1, 0]]\n",
     "problem.toml:8:10: group \"b\": points: brings the points to 4000000000 in all, above "
     "2147483647"},
    // A group's bounds.
    {kTop + "name = \"a\"\nn = [1]\ncases = [[1, 0]]\n",
     "problem.toml:4:5: group \"a\": n: expected a range [low, high] of two integers"},
    {kTop + "name = \"a\"\nn = [1, 2.5]\ncases = [[1, 0]]\n",
     "problem.toml:4:5: group \"a\": n: expected a range [low, high] of two integers"},
    {kTop + "name = \"a\"\nn = [5, 1]\ncases = [[1, 0]]\n",
     "problem.toml:4:5: group \"a\": n: [5, 1] is not a range: its low end is above its high end"},
    {kTop + "name = \"a\"\nn = [0, 5]\ncases = [[1, 0]]\n",
     "problem.toml:4:5: group \"a\": n: [0, 5] is outside 1..1009"},
    {kTop + "name = \"a\"\nn = [1, 1010]\ncases = [[1, 0]]\n",
     "problem.toml:4:5: group \"a\": n: [1, 1010] is outside 1..1009"},
    {kTop + "name = \"a\"\nm = [0, 3000000000]\ncases = [[1, 0]]\n",
     "problem.toml:4:5: group \"a\": m: [0, 3000000000] is outside " + kIntRange},
    // Listed cases.
    {kTop + "name = \"a\"\ncases = 5\n",
     "problem.toml:4:9: group \"a\": cases: expected an array of cases [n, m], got an integer"},
    {kTop + "name = \"a\"\ncases = [[1, 0], [1, 2, 3]]\n",
     "problem.toml:4:18: group \"a\": cases[2]: expected a case [n, m] of two integers, "
     "or a table { n, m, cubes }"},
    {kTop + "name = \"a\"\ncases = [[1, \"0\"]]\n",
     "problem.toml:4:10: group \"a\": cases[1]: expected a case [n, m] of two integers, "
     "or a table { n, m, cubes }"},
    {kTop + "name = \"a\"\ncases = [[0, 0]]\n",
     "problem.toml:4:11: group \"a\": cases[1]: n = 0 is outside 1..1009"},
    {kTop + "name = \"a\"\ncases = [[1010, 0]]\n",
     "problem.toml:4:11: group \"a\": cases[1]: n = 1010 is outside 1..1009"},
    {kTop + "name = \"a\"\nn = [1, 10]\ncases = [[5, 2], [12, 0]]\n",
     "problem.toml:5:19: group \"a\": cases[2]: n = 12 is outside the group's n = [1, 10]"},
    {kTop + "name = \"a\"\nm = [0, 3]\ncases = [[1, 4]]\n",
     "problem.toml:5:14: group \"a\": cases[1]: m = 4 is outside the group's m = [0, 3]"},
    {kTop + "name = \"a\"\ncases = [[1, 3000000000]]\n",
     "problem.toml:4:14: group \"a\": cases[1]: m = 3000000000 is outside " + kIntRange},
    {kTop + "name = \"a\"\ncases = [{ n = 3 }]\n",
     "problem.toml:4:10: group \"a\": cases[1].m: missing"},
    {kTop + "name = \"a\"\ncases = [{ n = 3, m = 0, k = 1 }]\n",
     "problem.toml:4:26: group \"a\": cases[1].k: unknown key; a case's keys are n, m and cubes"},
    {kTop + "name = \"a\"\ncases = [{ n = 3, m = 0, cubes = \"same\" }]\n",
     "problem.toml:4:34: group \"a\": cases[1].cubes: \"same\" is not a kind of cubes: random, "
     "alike, alternating, reordered and plain"},
    {kTop + "name = \"a\"\nn = [1, 10]\ncases = [{ n = 12, m = 0 }]\n",
     "problem.toml:5:16: group \"a\": cases[1]: n = 12 is outside the group's n = [1, 10]"},
    // Kinds.
    {kTop + "name = \"a\"\nkinds = \"zero\"\n",
     "problem.toml:4:9: group \"a\": kinds: expected an array of the names of kinds, got a string"},
    {kTop + "name = \"a\"\nkinds = [\"zero\", \"big\"]\n",
     "problem.toml:4:18: group \"a\": kinds[2]: \"big\" is not a kind: n_min, n_max, m_zero, "
     "m_negative, least_m, m_equals_n, m_above_n, zero, past_modulus"},
    {kTop + "name = \"a\"\nn = [4, 4]\nkinds = [\"zero\"]\n",
     "problem.toml:5:10: group \"a\": kinds: zero: no odd n within the group's n = [4, 4]"},
    {kTop + "name = \"a\"\nm = [-5, 5]\nkinds = [\"least_m\"]\n",
     "problem.toml:5:10: group \"a\": kinds: least_m: m = -2147483648 is outside the group's "
     "m = [-5, 5]"},
    {kTop + "name = \"a\"\nm = [0, 5]\nkinds = [\"m_negative\"]\n",
     "problem.toml:5:10: group \"a\": kinds: m_negative: no m below 0 within the group's "
     "m = [0, 5]"},
    {kTop + "name = \"a\"\nn = [1, 28]\nkinds = [\"past_modulus\"]\n",
     "problem.toml:5:10: group \"a\": kinds: past_modulus: needs n of 29 or more, above the "
     "group's n = [1, 28]"},
    // Drawn cases.
    {kTop + "name = \"a\"\nrandom = { count = 1, cubes = 3 }\n",
     "problem.toml:4:31: group \"a\": random.cubes: expected a string, got an integer"},
    {kTop + "name = \"a\"\nrandom = 5\n",
     "problem.toml:4:10: group \"a\": random: expected a table { count = ..., n = ..., m = ... }, "
     "got an integer"},
    {kTop + "name = \"a\"\nrandom = { count = 2, seed = 1 }\n",
     "problem.toml:4:23: group \"a\": random.seed: unknown key; random's keys are count, n, m and "
     "cubes"},
    {kTop + "name = \"a\"\nrandom = { n = [1, 2] }\n",
     "problem.toml:4:10: group \"a\": random.count: missing: how many cases to draw"},
    {kTop + "name = \"a\"\nrandom = { count = 0 }\n",
     "problem.toml:4:20: group \"a\": random.count: 0 is outside 1..100000"},
    {kTop + "name = \"a\"\nn = [1, 10]\nrandom = { count = 1, n = [0, 5] }\n",
     "problem.toml:5:27: group \"a\": random.n: [0, 5] is outside the group's n = [1, 10]"},
    {kTop + "name = \"a\"\nrandom = { count = 1, n = [1, 1010] }\n",
     "problem.toml:4:27: group \"a\": random.n: [1, 1010] is outside 1..1009"},
    {kTop + "name = \"a\"\nm = [0, 3]\nrandom = { count = 1, m = [0, 4] }\n",
     "problem.toml:5:27: group \"a\": random.m: [0, 4] is outside the group's m = [0, 3]"},
};

// Runs the whole table through the parser. An entry has to keep all its other parts sound, because
// a parse reports one fault and a second one could hide the fault meant. Two kinds of entry need
// several groups: 60000 cases twice are each within the limit of 100000 but not together, and
// 2000000000 points twice add up to more than an int holds.
TEST(ProblemPlan, NamesThePlaceAndTheKeyOfEveryFault) {
  for (const faulty_plan& plan : kFaultyPlans) {
    try {
      parse_problem_plan(plan.text, "problem.toml", 0);
      // Reached only when the parse returns without throwing. The failure is not fatal, so the
      // entries after it still run.
      ADD_FAILURE() << "no failure for:\n" << plan.text;
    } catch (const failure& error) {
      // The message is a std::string, so this compares characters, not addresses. An exception
      // other than `failure` isn't caught here and ends the test at that entry.
      EXPECT_EQ(error.what(), plan.message) << plan.text;
    }
  }
}

// The first outputs of std::mt19937 with its default seed 5489 are
// 3499211612, 581869302, 3890346734, 3586334585, 545404204; its 10000th
// is 4123659995.
TEST(ProblemPlan, DrawsUniformlyByRejectionFromTheRawOutputs) {
  std::mt19937 dice;
  // A draw is low + output mod count, here 1 + 2. Since 2^32 mod 6 is 4, the top four outputs
  // would favour the low faces and have to be rejected; none of the first three outputs is that
  // high.
  EXPECT_EQ(draw_uniform(dice, {1, 6}), 3);  // 3499211612 mod 6 = 2
  EXPECT_EQ(draw_uniform(dice, {1, 6}), 1);
  EXPECT_EQ(draw_uniform(dice, {1, 6}), 3);

  // 2^31 + 1 values: outputs from 2^31 + 1 up are dropped.
  std::mt19937 halves;
  // One full set of 2^31 + 1 values fits below 2^32, so 2147483649 is the first output dropped.
  // 3499211612 lies above it, and the next output gives -1 + 581869302. The count itself is more
  // than an int can hold, so it can't be worked out in int.
  EXPECT_EQ(draw_uniform(halves, {-1, INT_MAX}), 581869301);  // 3499211612 dropped
  // 3890346734 and 3586334585 are both too high, so the fifth output is used: -1 + 545404204.
  EXPECT_EQ(draw_uniform(halves, {-1, INT_MAX}), 545404203);  // two dropped

  // A single value still takes an output.
  std::mt19937 single;
  EXPECT_EQ(draw_uniform(single, {7, 7}), 7);
  // Reads the generator directly. Getting the second output proves that the draw before took
  // exactly one.
  EXPECT_EQ(single(), 581869302u);

  // All 2^32 values: every output kept, as low + output.
  std::mt19937 whole;
  // Moves past 9999 outputs so that the draw takes the 10000th, the value the C++ standard gives
  // for checking this generator.
  whole.discard(9999);
  // The count is 2^32, which becomes 0 in 32 bits and can't serve as a divisor there, so the full
  // range needs wider arithmetic or a case of its own. The result is 1976176347, within int
  // although the output isn't.
  EXPECT_EQ(draw_uniform(whole, {INT_MIN, INT_MAX}), 4123659995 - 2147483648);
}

}  // namespace
}  // namespace cubecases

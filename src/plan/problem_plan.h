// A problem's plan, problem.toml: its name, limits and groups of cases, as
// a setter writes it by hand, read and checked in full before anything is
// written.  The cases a group draws at random follow from the plan's seed.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "cube.h"
#include "cube_draw.h"
#include "problem_rules.h"

namespace cubecases {

// A plan's limits are bounded as the options' are (kMaxMemoryLimitMb,
// kMaxTimeLimitSeconds in problem_rules.h).
inline constexpr int kDefaultPlanMemoryLimitMb = 1024;
// The most cases of a problem, listed and drawn, over all its groups.
inline constexpr int kMaxPlanCases = 100000;

// The name of the group of samples: judged first, shown to contestants,
// worth no points, and the first group when a plan has it.
inline constexpr const char* kSampleGroupName = "sample";

// An inclusive range of integers: low <= high.
struct value_range {
  int low = 0;
  int high = 0;
};

// One case of a plan: n cubes, the least number of flips m, and how its
// cubes are drawn.
struct planned_case {
  int n = 0;
  int m = 0;
  cube_kind cubes = cube_kind::random;
};

// The cases a group draws by name (its `kinds`), one case a name: see
// parse_problem_plan.
enum class case_kind {
  n_min,
  n_max,
  m_zero,
  m_negative,
  least_m,
  m_equals_n,
  m_above_n,
  zero,
  past_modulus
};
inline constexpr case_kind kCaseKinds[] = {
    case_kind::n_min,      case_kind::n_max,   case_kind::m_zero,
    case_kind::m_negative, case_kind::least_m, case_kind::m_equals_n,
    case_kind::m_above_n,  case_kind::zero,    case_kind::past_modulus};

// "n_min", "n_max", "m_zero", "m_negative", "least_m", "m_equals_n",
// "m_above_n", "zero" or "past_modulus".
const char* case_kind_name(case_kind kind);

struct plan_group {
  std::string name;  // [a-z0-9][a-z0-9_-]*, unique in its plan
  int points = 0;    // at least 1 in a scoring problem; 0 otherwise and for the samples
  // The group's constraints as the plan gives them: n (kMinCubes to
  // kMaxCubes when it gives none) and m (no bound on m when it gives none).
  // Every case of the group lies within them.
  value_range n{kMinCubes, kMaxCubes};
  std::optional<value_range> m;
  // The listed cases in their order, then the drawn ones in the order they
  // were drawn; at least one.
  std::vector<planned_case> cases;
};

struct problem_plan {
  std::string name;   // one or more of a-z and 0-9
  std::string title;  // empty when the plan gives none; no control characters
  int memory_limit_mb = kDefaultPlanMemoryLimitMb;  // 1..kMaxMemoryLimitMb
  // Above 0 and at most kMaxTimeLimitSeconds; absent when the plan
  // leaves it to be set from the accepted programs.
  std::optional<double> time_limit_seconds;
  std::uint32_t seed = 0;  // the plan's, else the caller's
  // In the plan's order: the samples first when there are any, and at
  // least one other group.  kMaxPlanCases cases at most in all.
  std::vector<plan_group> groups;
  // Whether the groups score points: then every group but the samples has
  // points, which add up to at most INT_MAX.
  bool scoring = false;
};

// Reads the plan in `text`, named `source` in messages ("problem.toml");
// the seed is `seed_if_absent` when the plan gives none.  The plan's keys:
//
//   name                short name, required
//   title               string
//   memory_limit_mb     integer, 1..kMaxMemoryLimitMb (1024 when absent)
//   time_limit_seconds  integer or float, above 0, at most 3600
//   seed                integer, 0..4294967295
//   [[group]]           one table a group, in order, each with:
//     name    required; "sample" only for the first
//     points  positive integer; none on the samples, and on every other
//             group or on none
//     n, m    the group's constraints, [low, high] (n within 1..1009)
//     cases   listed cases, [[n, m], ...], within the group's constraints;
//             a case may also be { n = .., m = .., cubes = "alike" }
//     kinds   cases drawn by name, one a name, ["least_m", "zero", ...]
//     random  drawn cases: { count = 1.., n = [low, high], m = [low, high],
//             cubes = "..." } with n and m within the group's constraints
//   cubes is a cube_kind's name (cube_draw.h): random when absent.
//
// A group has listed or drawn cases, or both: the listed ones first, then
// its kinds in order, then its random ones.  Drawn cases come from one
// std::mt19937 seeded with std::seed_seq{seed, kPlanDrawStream}, through
// the groups in order, n then m for each case, each by draw_uniform:
// n within random.n, else the group's n; m within random.m, else the
// group's m, else -1..n+1 for the n just drawn.  So the same plan and seed
// give the same cases with every compiler and standard library.  A kind
// draws n within the group's n (N below), and m as random does (M) unless
// it says otherwise; its cubes are random unless it says otherwise:
//   n_min         n = N's low end, m drawn from M
//   n_max         n = N's high end, m drawn from M
//   m_zero        m = 0
//   m_negative    m within -2147483648..-1 and the group's m
//   least_m       m = -2147483648
//   m_equals_n    m = n, alike cubes, n even where N holds an even n
//   m_above_n     m = n + 1, alike cubes, n even where N holds an even n
//   zero          m = n, alike cubes, n odd: the answer is 0 (N must hold
//                 an odd n)
//   past_modulus  m = 0, alike cubes, n within N and 62..1009 (29..61 when
//                 N ends below 62): the answer's count, 3 * 2^n, is past the
//                 modulus (and past 2^63 from 62 cubes)
// n of an even or odd kind is drawn as the k-th of those values in N, k
// uniform.  A kind whose m falls outside the group's m, or that has no n,
// is a fault of the plan.
//
// Throws `failure` at the first fault, TOML syntax included, as
// "<source>:<line>:<column>: <where>: <why>": the place is that of the
// value at fault (of the key, for an unknown key; of the table, for a
// missing key), and <where> names the key, within its group ("group
// \"small\": cases[2]: n = 12 is outside the group's n = [1, 10]"; a group
// that has no sound name yet is "group 2").  Numbering from 1, as groups
// and cases are counted.  Complexity: O(size of the text + cases).
problem_plan parse_problem_plan(std::string_view text, const std::string& source,
                                std::uint32_t seed_if_absent);

// The second seed value of the stream of drawn cases, which keeps it apart
// from the cubes' stream, std::mt19937(seed).
inline constexpr std::uint32_t kPlanDrawStream = 0x706c616e;  // "plan"

// A value uniform in `range` from `engine`'s raw 32-bit outputs: with
// size = high - low + 1, an output x is kept when it is below the largest
// multiple of size at most 2^32 (any x when size is 2^32), and gives
// low + x mod size; outputs at or above it are dropped and the next drawn.
// Every draw takes at least one output, also for a range of one value.
// Constraint: range.low <= range.high.  Complexity: expected O(1).
int draw_uniform(std::mt19937& engine, value_range range);

}  // namespace cubecases

/*
 * Turns the text of a TOML plan into a problem_plan, or throws a failure at the first fault,
 * placed by line and column. parse_problem_plan parses the text, refuses unknown top-level keys,
 * reads the plan's own fields and then its groups. The seed must be read before the groups,
 * because one random engine seeded from it serves them all in order, so the order of draws is part
 * of the result. Each group is read in stages: its name, its bounds on n and m, the listed cases,
 * the requests for drawn cases, the count against the plan's limit, and last the draws. Checks
 * that compare groups with one another wait until every group is read, and use places saved along
 * the way. The small readers near the top share a scope, which tells a message where its value
 * lies.
 */
#include "problem_plan.h"

#include <toml++/toml.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "failure.h"
#include "problem_rules.h"
#include "token_reader.h"

namespace cubecases {
namespace {

// ---- Messages ---------------------------------------------------------------

// Where the values being read lie: the plan's file, and the group they
// belong to ("group \"small\"", or "group 2" before its name is read;
// empty at the top level).
struct scope {
  // Held by reference, so the string must outlive the scope; the scopes here borrow the `source`
  // that parse_problem_plan is given.
  const std::string& source;
  std::string group;
};

// Throws "<source>:<line>:<column>: [<group>: ][<key>: ]<why>", placed at
// the beginning of `region`.
[[noreturn]] void fail(const scope& at, const toml::source_region& region, const std::string& key,
                       const std::string& why) {
  std::string message = at.source + ":" + std::to_string(region.begin.line) + ":" +
                        std::to_string(region.begin.column) + ": ";
  if (!at.group.empty()) message += at.group + ": ";
  // The key is empty when the fault is in the group as a whole, as when an entry of `group` is not
  // a table.
  if (!key.empty()) message += key + ": ";
  throw failure(message + why);
}

// What a value is, for a message: "a string", "an integer", ...
std::string kind_of(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a float";
    case toml::node_type::boolean: return "a boolean";
    case toml::node_type::date: return "a date";
    case toml::node_type::time: return "a time";
    case toml::node_type::date_time: return "a date-time";
    case toml::node_type::array: return "an array";
    case toml::node_type::table: return "a table";
    case toml::node_type::none: break;
  }
  // Reached for node_type::none, and it gives the function a result for a value outside the enum.
  return "nothing";
}

// Reports a value of the wrong type at the value's own place. It never returns, so callers use the
// pointer they tested without a second check.
[[noreturn]] void fail_type(const scope& at, const toml::node& node, const std::string& key,
                            const std::string& expected) {
  fail(at, node.source(), key, "expected " + expected + ", got " + kind_of(node));
}

// Limits are written "1..1009", unlike a plan's own ranges, which range_text writes as the setter
// does, "[1, 10]".
std::string bounds_text(std::int64_t low, std::int64_t high) {
  return std::to_string(low) + ".." + std::to_string(high);
}

std::string range_text(std::int64_t low, std::int64_t high) {
  return "[" + std::to_string(low) + ", " + std::to_string(high) + "]";
}

std::string number_text(double value) {
  std::ostringstream text;
  // The default of 6 digits would show 3600.001 as 3600, and a message would then call a value too
  // large while printing the limit itself. With 15 digits a decimal of up to 15 significant digits
  // comes back as it was written.
  text.precision(15);
  text << value;
  return text.str();
}

// A key as a message shows it: bare when TOML would take it bare, else quoted.
std::string key_text(std::string_view key) {
  // The empty key is quoted, since TOML has no empty bare key and the message would otherwise show
  // nothing. The ranges are spelled out so that the locale plays no part.
  const bool bare = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
  });
  return bare ? std::string(key) : quote_for_message(key);
}

// ---- Values -------------------------------------------------------------------

// Throws for the first key of `table` not in `known`; `prefix` goes before
// the key in the message ("random."), `owner` says whose keys they are.
void check_keys(const scope& at, const toml::table& table, const std::string& prefix,
                std::initializer_list<std::string_view> known, const std::string& owner) {
  // Joins the known keys for the message: {"n", "m", "cubes"} becomes "n, m and cubes", with " and
  // " only before the last.
  std::string listed;
  for (auto it = known.begin(); it != known.end(); ++it) {
    if (it != known.begin()) listed += it + 1 == known.end() ? " and " : ", ";
    listed += *it;
  }
  // toml++ keeps a table's keys sorted, so with several unknown keys the one reported is the first
  // by name, not by its place in the text.
  for (auto&& [key, value] : table) {
    if (std::find(known.begin(), known.end(), key.str()) == known.end()) {
      fail(at, key.source(), prefix + key_text(key.str()),
           "unknown key; " + owner + " keys are " + listed);
    }
  }
}

std::string string_of(const scope& at, const toml::node& node, const std::string& key) {
  const auto* value = node.as_string();
  if (value == nullptr) fail_type(at, node, key, "a string");
  return value->get();
}

// Takes TOML integers only: 5.0 is a float and is refused. The comparison is made in 64 bits
// before any narrowing, so a caller may cast the result to a type that holds both `low` and
// `high`.
std::int64_t integer_within(const scope& at, const toml::node& node, const std::string& key,
                            std::int64_t low, std::int64_t high) {
  const auto* value = node.as_integer();
  if (value == nullptr) fail_type(at, node, key, "an integer");
  const std::int64_t number = value->get();
  if (number < low || number > high) {
    fail(at, node.source(), key, std::to_string(number) + " is outside " + bounds_text(low, high));
  }
  return number;
}

// What a value must lie within, and how a message names that.
struct bound {
  value_range range;
  std::string text;  // "1..1009", "the group's n = [1, 10]"
};

// Built once, on the first call, and returned by reference, so the bound lives until the program
// ends.
const bound& any_n() {
  static const bound cubes{{kMinCubes, kMaxCubes}, bounds_text(kMinCubes, kMaxCubes)};
  return cubes;
}

// "Any" m still means any int: TOML integers have 64 bits, and 2147483648 must be refused here
// rather than wrap when it is cast.
const bound& any_m() {
  static const bound ints{{INT_MIN, INT_MAX}, bounds_text(INT_MIN, INT_MAX)};
  return ints;
}

// Takes the value in 64 bits so that it can be tested before it is narrowed to int.
bool within(std::int64_t value, const value_range& range) {
  return value >= range.low && value <= range.high;
}

// The two integers of `node` when it is an array of exactly two integers.
bool integer_pair(const toml::node& node, std::int64_t& first, std::int64_t& second) {
  const toml::array* pair = node.as_array();
  // The size is tested before the elements are indexed. On false, `first` and `second` are left as
  // they were.
  if (pair == nullptr || pair->size() != 2 || !(*pair)[0].is_integer() ||
      !(*pair)[1].is_integer()) {
    return false;
  }
  first = (*pair)[0].as_integer()->get();
  second = (*pair)[1].as_integer()->get();
  return true;
}

// A range [low, high] with low <= high, both within `limits`.
value_range range_within(const scope& at, const toml::node& node, const std::string& key,
                         const bound& limits) {
  std::int64_t low = 0;
  std::int64_t high = 0;
  if (!integer_pair(node, low, high)) {
    fail(at, node.source(), key, "expected a range [low, high] of two integers");
  }
  // Tested before the limits, so [12, 3] is reported as reversed even when 12 is out of bounds as
  // well.
  if (low > high) {
    fail(at, node.source(), key,
         range_text(low, high) + " is not a range: its low end is above its high end");
  }
  if (!within(low, limits.range) || !within(high, limits.range)) {
    fail(at, node.source(), key, range_text(low, high) + " is outside " + limits.text);
  }
  // Both ends lie within limits.range, whose ends are ints, so the casts lose nothing.
  return {static_cast<int>(low), static_cast<int>(high)};
}

// The kind of cubes `node` names.
cube_kind cubes_of(const scope& at, const toml::node& node, const std::string& key) {
  const std::string name = string_of(at, node, key);
  const std::optional<cube_kind> kind = cube_kind_named(name);
  if (!kind) {
    fail(at, node.source(), key,
         quote_for_message(name) + " is not a kind of cubes: " + cube_kind_names());
  }
  return *kind;
}

// A listed case, [n, m] or { n = .., m = .., cubes = ".." }, with n and m
// within their bounds.
planned_case case_within(const scope& at, const toml::node& node, const std::string& key,
                         const bound& n_bound, const bound& m_bound) {
  std::int64_t n = 0;
  std::int64_t m = 0;
  // The nodes of the two numbers are kept so that a number out of bounds is reported at its own
  // place, whichever form the case has.
  const toml::node* n_node = nullptr;
  const toml::node* m_node = nullptr;
  // Its cubes stay cube_kind::random unless the table form names another kind; the pair form has
  // no way to name one.
  planned_case read;
  if (const toml::table* table = node.as_table()) {
    check_keys(at, *table, key + ".", {"n", "m", "cubes"}, "a case's");
    n_node = table->get("n");
    m_node = table->get("m");
    if (n_node == nullptr || m_node == nullptr) {
      // A missing key has no place of its own, so the table's is given; when both are missing, n
      // is the one named.
      fail(at, node.source(), key + (n_node == nullptr ? ".n" : ".m"), "missing");
    }
    if (!n_node->is_integer()) fail_type(at, *n_node, key + ".n", "an integer");
    if (!m_node->is_integer()) fail_type(at, *m_node, key + ".m", "an integer");
    n = n_node->as_integer()->get();
    m = m_node->as_integer()->get();
    if (const toml::node* cubes = table->get("cubes"))
      read.cubes = cubes_of(at, *cubes, key + ".cubes");
  } else if (integer_pair(node, n, m)) {
    // Valid because integer_pair has just found an array of two integers.
    n_node = &(*node.as_array())[0];
    m_node = &(*node.as_array())[1];
  } else {
    fail(at, node.source(), key,
         "expected a case [n, m] of two integers, or a table { n, m, cubes }");
  }
  if (!within(n, n_bound.range)) {
    fail(at, n_node->source(), key, "n = " + std::to_string(n) + " is outside " + n_bound.text);
  }
  if (!within(m, m_bound.range)) {
    fail(at, m_node->source(), key, "m = " + std::to_string(m) + " is outside " + m_bound.text);
  }
  read.n = static_cast<int>(n);
  read.m = static_cast<int>(m);
  return read;
}

// ---- The plan's own keys ------------------------------------------------------

toml::table parse_toml(std::string_view text, const std::string& source) {
  // toml++ throws its own exception type on bad syntax; it becomes a `failure` here, so callers
  // see syntax faults in the same form as faults of content.
  try {
    return toml::parse(text, std::string_view(source));
  } catch (const toml::parse_error& error) {
    fail(scope{source, ""}, error.source(), "TOML syntax", std::string(error.description()));
  }
}

// Reads the top-level values except the groups. An optional key that is absent leaves the default
// set in problem_plan; the seed falls back to the caller's.
void read_plan_fields(const scope& top, const toml::table& root, std::uint32_t seed_if_absent,
                      problem_plan& plan) {
  const toml::node* name = root.get("name");
  if (name == nullptr) {
    fail(top, root.source(), "name", "missing: a plan needs the problem's short name");
  }
  plan.name = string_of(top, *name, "name");
  if (!is_problem_name(plan.name)) {
    fail(top, name->source(), "name",
         quote_for_message(plan.name) + " is not a short name: one or more of a-z and 0-9");
  }
  if (const toml::node* title = root.get("title")) {
    plan.title = string_of(top, *title, "title");
    if (!is_one_line(plan.title)) {
      fail(top, title->source(), "title", "holds a control character; a title is one line of text");
    }
  }
  if (const toml::node* memory = root.get("memory_limit_mb")) {
    plan.memory_limit_mb =
        static_cast<int>(integer_within(top, *memory, "memory_limit_mb", 1, kMaxMemoryLimitMb));
  }
  if (const toml::node* time = root.get("time_limit_seconds")) {
    // A whole number of seconds may be written as 2 or as 2.0, so both number types are taken.
    if (!time->is_number()) fail_type(top, *time, "time_limit_seconds", "a number of seconds");
    const auto* integer = time->as_integer();
    const double seconds =
        integer != nullptr ? static_cast<double>(integer->get()) : time->as_floating_point()->get();
    // Written as a negated "in range" because TOML allows nan, for which every comparison is
    // false: "seconds <= 0 || seconds > max" would let it through. inf fails the upper test.
    if (!(seconds > 0 && seconds <= kMaxTimeLimitSeconds)) {
      fail(top, time->source(), "time_limit_seconds",
           (integer != nullptr ? std::to_string(integer->get()) : number_text(seconds)) +
               " is not above 0 and at most " + number_text(kMaxTimeLimitSeconds));
    }
    plan.time_limit_seconds = seconds;
  }
  const toml::node* seed = root.get("seed");
  // The bounds are those of std::uint32_t, so the cast keeps the value.
  plan.seed = seed == nullptr
                  ? seed_if_absent
                  : static_cast<std::uint32_t>(integer_within(top, *seed, "seed", 0, UINT32_MAX));
}

// ---- Groups ---------------------------------------------------------------------

// Where a group's table and its points lie, for the checks made once
// every group is read.
struct group_place {
  toml::source_region table;
  // Set only when the group gives points; check_groups uses it only for a group whose points are
  // not 0.
  toml::source_region points;
};

// A group's drawn cases: how many, and the bounds each is drawn within
// (m absent: -1..n+1 for the n drawn).
struct group_draws {
  // 0 means that the group has no `random` table, since a count that is given must be at least 1.
  int count = 0;
  value_range n;
  std::optional<value_range> m;
  cube_kind cubes = cube_kind::random;
  toml::source_region count_place;
  // The group's kinds, in order, each with the place of its name.
  std::vector<std::pair<case_kind, toml::source_region>> kinds;
};

// Returns the group's name once it is well formed and unused. `before` holds the groups already
// read; when it is empty, this is the first group, the one place where "sample" is allowed.
std::string group_name(const scope& at, const toml::table& table,
                       const std::vector<plan_group>& before) {
  const toml::node* node = table.get("name");
  if (node == nullptr) fail(at, table.source(), "name", "missing: a group needs a name");
  const std::string name = string_of(at, *node, "name");
  if (!is_group_name(name)) {
    fail(at, node->source(), "name",
         quote_for_message(name) +
             " is not a group name: a-z or 0-9, then any of a-z, 0-9, '_' and '-'");
  }
  if (name == kSampleGroupName && !before.empty()) {
    fail(at, node->source(), "name", "\"sample\" names the samples, which must be the first group");
  }
  for (std::size_t index = 0; index < before.size(); ++index) {
    if (before[index].name == name) {
      // Groups are counted from 1 in messages, so a clash with before[0] reads "names group 1
      // already".
      fail(at, node->source(), "name",
           quote_for_message(name) + " names group " + std::to_string(index + 1) + " already");
    }
  }
  return name;
}

// The group's bounds on n and m, and the listed cases within them.
void read_bounds_and_cases(const scope& at, const toml::table& table, plan_group& group,
                           bound& n_bound, bound& m_bound) {
  // Without constraints the cases are held to the general limits; a range given below replaces
  // both the limit and its wording in messages.
  n_bound = any_n();
  m_bound = any_m();
  if (const toml::node* n = table.get("n")) {
    group.n = range_within(at, *n, "n", any_n());
    n_bound = {group.n, "the group's n = " + range_text(group.n.low, group.n.high)};
  }
  if (const toml::node* m = table.get("m")) {
    // group.m stays empty when the plan gives no m. That absence matters later: it is what lets a
    // drawn m be taken from -1..n+1.
    group.m = range_within(at, *m, "m", any_m());
    m_bound = {*group.m, "the group's m = " + range_text(group.m->low, group.m->high)};
  }
  const toml::node* cases = table.get("cases");
  if (cases == nullptr) return;
  const toml::array* listed = cases->as_array();
  if (listed == nullptr) fail_type(at, *cases, "cases", "an array of cases [n, m]");
  // The plan's limit on cases is checked only after this list is read, so the reservation is
  // capped rather than following the length of the list.
  group.cases.reserve(std::min<std::size_t>(listed->size(), kMaxPlanCases));
  for (std::size_t index = 0; index < listed->size(); ++index) {
    const std::string key = "cases[" + std::to_string(index + 1) + "]";
    group.cases.push_back(case_within(at, (*listed)[index], key, n_bound, m_bound));
  }
}

// Reads the `random` table without drawing anything. The draws wait until read_group has counted
// the cases against the plan's limit.
group_draws read_random(const scope& at, const toml::table& table, const plan_group& group,
                        const bound& n_bound, const bound& m_bound) {
  // Starts from the group's own bounds, which stand wherever the table gives no n or m.
  group_draws draws{0, group.n, group.m, cube_kind::random, {}, {}};
  const toml::node* node = table.get("random");
  if (node == nullptr) return draws;
  const toml::table* random = node->as_table();
  if (random == nullptr) {
    fail_type(at, *node, "random", "a table { count = ..., n = ..., m = ... }");
  }
  check_keys(at, *random, "random.", {"count", "n", "m", "cubes"}, "random's");
  if (const toml::node* cubes = random->get("cubes")) {
    draws.cubes = cubes_of(at, *cubes, "random.cubes");
  }
  const toml::node* count = random->get("count");
  if (count == nullptr) {
    fail(at, random->source(), "random.count", "missing: how many cases to draw");
  }
  draws.count = static_cast<int>(integer_within(at, *count, "random.count", 1, kMaxPlanCases));
  draws.count_place = count->source();
  // The group's bounds are passed as limits, so with a group n of [1, 10] a random.n of [5, 12] is
  // refused.
  if (const toml::node* n = random->get("n")) draws.n = range_within(at, *n, "random.n", n_bound);
  if (const toml::node* m = random->get("m")) draws.m = range_within(at, *m, "random.m", m_bound);
  return draws;
}

// The group's kinds, names in an array, each checked.
void read_kinds(const scope& at, const toml::table& table, group_draws& draws) {
  // Stores each kind with the place of its name, as some faults show only when the case is drawn.
  // Names may repeat, and each one listed yields a case.
  const toml::node* node = table.get("kinds");
  if (node == nullptr) return;
  const toml::array* kinds = node->as_array();
  if (kinds == nullptr) fail_type(at, *node, "kinds", "an array of the names of kinds");
  for (std::size_t index = 0; index < kinds->size(); ++index) {
    const std::string key = "kinds[" + std::to_string(index + 1) + "]";
    const std::string name = string_of(at, (*kinds)[index], key);
    // Matches through case_kind_name, so the spelling a plan uses and the one in messages are the
    // same; case matters.
    const auto* kind = std::find_if(std::begin(kCaseKinds), std::end(kCaseKinds),
                                    [&](case_kind k) { return name == case_kind_name(k); });
    if (kind == std::end(kCaseKinds)) {
      std::string known;
      for (case_kind k : kCaseKinds)
        known += std::string(known.empty() ? "" : ", ") + case_kind_name(k);
      fail(at, (*kinds)[index].source(), key, quote_for_message(name) + " is not a kind: " + known);
    }
    draws.kinds.emplace_back(*kind, (*kinds)[index].source());
  }
}

// The values of `range` that are even (`parity` 0) or odd (1); an empty
// range (low above high) when there is none.
value_range of_parity(value_range range, int parity) {
  // In C++ the remainder of a negative odd number is -1; adding 2 before the second remainder
  // makes it 1, so -3 counts as odd.
  const auto off = [&](int value) { return ((value % 2) + 2) % 2 != parity; };
  // Moves each end inward to the wanted parity: 4..7 with parity 1 becomes 5..7. For 5..5 with
  // parity 0 the low end becomes 6, above the high end, and the empty range {1, 0} results.
  // Stepping up cannot overflow here, as the ranges passed in are ranges of n.
  if (off(range.low)) ++range.low;
  if (range.high > range.low && off(range.high)) --range.high;
  if (off(range.low) || range.low > range.high) return {1, 0};
  return range;
}

// A value of `range` whose parity is `parity`, the k-th of them with k
// uniform; nothing when the range holds none.
std::optional<int> draw_of_parity(std::mt19937& engine, value_range range, int parity) {
  const value_range values = of_parity(range, parity);
  // Returns before touching the engine, so a range without such a value uses no output and does
  // not shift the draws that follow.
  if (values.low > values.high) return std::nullopt;
  // Both ends have the wanted parity, so the values number (high - low) / 2 + 1. For the even
  // values of 1..10 the ends are 2 and 10, k runs over 0..4, and k = 3 gives 8.
  const int k = draw_uniform(engine, {0, (values.high - values.low) / 2});
  return values.low + 2 * k;
}

// One case of kind `kind`, drawn from `engine` within the group's bounds.
planned_case draw_kind(const scope& at, const std::pair<case_kind, toml::source_region>& named,
                       const group_draws& draws, const bound& m_bound, std::mt19937& engine) {
  const value_range n_range = draws.n;
  const std::string key = std::string("kinds: ") + case_kind_name(named.first);
  // Draws m for an n already fixed. Without a range for m it spans -1..n+1, so n = 3 gives one of
  // the six values -1..4.
  const auto m_drawn = [&](int n) {
    return draw_uniform(engine, draws.m ? *draws.m : value_range{-1, n + 1});
  };
  planned_case drawn;
  switch (named.first) {
    case case_kind::n_min: drawn = {n_range.low, m_drawn(n_range.low)}; break;
    case case_kind::n_max: drawn = {n_range.high, m_drawn(n_range.high)}; break;
    case case_kind::m_zero: drawn = {draw_uniform(engine, n_range), 0}; break;
    case case_kind::m_negative: {
      // n is drawn before m, as elsewhere; swapping the two would change this case for a given
      // seed.
      const int n = draw_uniform(engine, n_range);
      // Cuts the group's m down to its negative part: [-5, 3] becomes -5..-1, while [0, 4] becomes
      // 0..-1, which is empty and must be refused before draw_uniform sees it.
      const value_range negative{m_bound.range.low, std::min(m_bound.range.high, -1)};
      if (negative.low > negative.high)
        fail(at, named.second, key, "no m below 0 within " + m_bound.text);
      drawn = {n, draw_uniform(engine, negative)};
      break;
    }
    case case_kind::least_m: drawn = {draw_uniform(engine, n_range), INT_MIN}; break;
    case case_kind::m_equals_n:
    case case_kind::m_above_n: {
      const std::optional<int> even = draw_of_parity(engine, n_range, 0);
      // A range without an even value is a single odd number, so its low end is the only n there
      // is: 5..5 gives n = 5.
      const int n = even ? *even : n_range.low;
      drawn = {n, named.first == case_kind::m_equals_n ? n : n + 1, cube_kind::alike};
      break;
    }
    case case_kind::zero: {
      const std::optional<int> odd = draw_of_parity(engine, n_range, 1);
      // Unlike the two kinds above, this one has no fallback: an even n would make a different
      // sort of case, so the plan is refused.
      if (!odd)
        fail(at, named.second, key,
             "no odd n within the group's n = " + range_text(n_range.low, n_range.high));
      drawn = {*odd, *odd, cube_kind::alike};
      break;
    }
    case case_kind::past_modulus: {
      // Prefers 62 and up, and settles for 29 and up when the range ends sooner. For 1..100 n
      // comes from 62..100, for 1..40 from 29..40; a range ending at 28 is refused just below.
      const int from = n_range.high >= 62 ? 62 : 29;
      if (n_range.high < from) {
        fail(at, named.second, key,
             "needs n of 29 or more, above the group's n = " +
                 range_text(n_range.low, n_range.high));
      }
      // The low end is the larger of the two, so a range of 35..40 keeps its own 35 instead of
      // starting at 29.
      drawn = {draw_uniform(engine, {std::max(n_range.low, from), n_range.high}), 0,
               cube_kind::alike};
      break;
    }
  }
  // Needed because several kinds fix m without looking at the group's bounds. With m = [0, 5],
  // least_m fails here, and so does m_equals_n when n comes out as 8.
  if (!within(drawn.m, m_bound.range)) {
    fail(at, named.second, key, "m = " + std::to_string(drawn.m) + " is outside " + m_bound.text);
  }
  return drawn;
}

// Appends the kinds and then the random cases behind the listed ones. Both take from the same
// engine, so changing this order, or the number of draws a case takes, changes the later cases of
// the plan for the same seed.
void draw_cases(const scope& at, const group_draws& draws, const bound& m_bound,
                std::mt19937& engine, plan_group& group) {
  for (const auto& named : draws.kinds)
    group.cases.push_back(draw_kind(at, named, draws, m_bound, engine));
  for (int drawn = 0; drawn < draws.count; ++drawn) {
    // n and m are drawn in separate statements: m may depend on n, and the order in which the
    // engine is used stays fixed.
    const int n = draw_uniform(engine, draws.n);
    const int m = draw_uniform(engine, draws.m ? *draws.m : value_range{-1, n + 1});
    group.cases.push_back({n, m, draws.cubes});
  }
}

// Reads group `number` (from 1) of the plan, its cases drawn from `engine`;
// `case_total` counts the plan's cases so far.
plan_group read_group(const std::string& source, const toml::node& node, int number,
                      const std::vector<plan_group>& before, std::int64_t& case_total,
                      std::mt19937& engine, group_place& place) {
  // Until the name has been checked, messages can only call the group by its number; the scope is
  // renamed as soon as the name is known to be sound.
  scope at{source, "group " + std::to_string(number)};
  const toml::table* table = node.as_table();
  if (table == nullptr) fail_type(at, node, "", "a table");
  plan_group group;
  group.name = group_name(at, *table, before);
  at.group = "group \"" + group.name + "\"";
  check_keys(at, *table, "", {"name", "points", "n", "m", "cases", "kinds", "random"}, "a group's");
  place.table = table->source();
  if (const toml::node* points = table->get("points")) {
    if (group.name == kSampleGroupName) {
      fail(at, points->source(), "points", "the samples score no points");
    }
    // The lower limit of 1 keeps 0 free to mean "no points given", which check_groups relies on.
    group.points = static_cast<int>(integer_within(at, *points, "points", 1, INT_MAX));
    place.points = points->source();
  }
  bound n_bound;
  bound m_bound;
  // Must come before read_random, which checks its ranges against these bounds and takes them as
  // defaults.
  read_bounds_and_cases(at, *table, group, n_bound, m_bound);
  group_draws draws = read_random(at, *table, group, n_bound, m_bound);
  read_kinds(at, *table, draws);
  // Empty arrays count as nothing: a group with only `cases = []` or `kinds = []` is refused.
  if (group.cases.empty() && draws.count == 0 && draws.kinds.empty()) {
    fail(at, table->source(), "cases", "none: a group needs listed cases, drawn cases or both");
  }
  // `case_total` runs over all the groups, so the message gives the plan's total so far, not the
  // group's.
  const auto check_total = [&](const toml::source_region& region, const std::string& key) {
    if (case_total > kMaxPlanCases) {
      fail(at, region, key,
           "brings the plan's cases to " + std::to_string(case_total) + ", above the most, " +
               std::to_string(kMaxPlanCases));
    }
  };
  // The total grows one source at a time so that the fault is placed at the key that passes the
  // limit. With 99999 cases listed, one kind brings it to exactly 100000, which is allowed, and a
  // random.count of 1 is then the value reported.
  case_total += static_cast<std::int64_t>(group.cases.size());
  if (const toml::node* cases = table->get("cases")) check_total(cases->source(), "cases");
  case_total += static_cast<std::int64_t>(draws.kinds.size());
  if (const toml::node* kinds = table->get("kinds")) check_total(kinds->source(), "kinds");
  case_total += draws.count;
  // Without a `random` table this adds 0 to a total already found within the limit, so the unset
  // place is not used.
  check_total(draws.count_place, "random.count");
  // Comes after the last check of the total, so a plan over the limit is refused before this group
  // draws anything.
  draw_cases(at, draws, m_bound, engine, group);
  return group;
}

// The checks that need every group: points on every group but the samples
// or on none, adding up to an int; a group besides the samples.
void check_groups(const std::string& source, const toml::table& root,
                  const std::vector<group_place>& places, problem_plan& plan) {
  // Points at the first group with points, which the message names as the example. It points into
  // plan.groups, which must not grow while it is in use.
  const plan_group* with_points = nullptr;
  std::int64_t total_points = 0;
  // A separate pass, since a group without points may stand before the first group that has them.
  for (const plan_group& group : plan.groups) {
    if (group.points > 0 && with_points == nullptr) with_points = &group;
  }
  for (std::size_t index = 0; index < plan.groups.size(); ++index) {
    const plan_group& group = plan.groups[index];
    const scope at{source, "group \"" + group.name + "\""};
    if (group.name == kSampleGroupName || with_points == nullptr) continue;
    if (group.points == 0) {
      // `places` runs parallel to plan.groups, one entry a group in the same order.
      fail(at, places[index].table, "points",
           "missing, while group \"" + with_points->name +
               "\" has points: give points to every group but the samples, or to none");
    }
    // Summed in 64 bits and tested after each addition, so the sum itself cannot overflow, and the
    // fault is placed at the group that takes it past INT_MAX.
    total_points += group.points;
    if (total_points > INT_MAX) {
      fail(at, places[index].points, "points",
           "brings the points to " + std::to_string(total_points) + " in all, above " +
               std::to_string(INT_MAX));
    }
  }
  plan.scoring = with_points != nullptr;
  const bool samples_only = plan.groups.size() == 1 && plan.groups.front().name == kSampleGroupName;
  if (plan.groups.empty() || samples_only) {
    // places.front() exists only when there is a group; with none at all, the fault is placed at
    // the whole plan.
    fail(scope{source, ""}, samples_only ? places.front().table : root.source(), "group",
         "none besides the samples: a plan needs a group of secret cases");
  }
}

void read_groups(const std::string& source, const toml::table& root, problem_plan& plan) {
  std::vector<group_place> places;
  // A plan without `group` is not refused here: check_groups finds the list empty and reports it.
  if (const toml::node* node = root.get("group")) {
    const toml::array* groups = node->as_array();
    if (groups == nullptr) fail_type(scope{source, ""}, *node, "group", "tables [[group]]");
    // The seed sequence is a named variable because the engine's constructor takes it by non-const
    // reference. The engine is made once for all groups, so the draws of one group affect those of
    // the groups after it, while listed cases use no output.
    std::seed_seq seeds{plan.seed, kPlanDrawStream};
    std::mt19937 engine(seeds);
    std::int64_t case_total = 0;
    for (std::size_t index = 0; index < groups->size(); ++index) {
      // The place is added first so that read_group can fill it in; the reference stays valid
      // because `places` does not grow during the call.
      places.emplace_back();
      // plan.groups also serves as the list of earlier groups: the new one is appended only after
      // read_group returns, so a group is never compared with itself.
      plan.groups.push_back(read_group(source, (*groups)[index], static_cast<int>(index + 1),
                                       plan.groups, case_total, engine, places.back()));
    }
  }
  check_groups(source, root, places, plan);
}

}  // namespace

// These strings are also what a plan writes in `kinds`, so changing one changes the format. A new
// kind needs an entry here, in kCaseKinds and in draw_kind.
const char* case_kind_name(case_kind kind) {
  switch (kind) {
    case case_kind::n_min: return "n_min";
    case case_kind::n_max: return "n_max";
    case case_kind::m_zero: return "m_zero";
    case case_kind::m_negative: return "m_negative";
    case case_kind::least_m: return "least_m";
    case case_kind::m_equals_n: return "m_equals_n";
    case case_kind::m_above_n: return "m_above_n";
    case case_kind::zero: return "zero";
    case case_kind::past_modulus: return "past_modulus";
  }
  return "n_min";
}

// Drawn by hand because the algorithm of std::uniform_int_distribution is left to each library,
// while the engine's raw outputs are fixed by the standard.
int draw_uniform(std::mt19937& engine, value_range range) {
  constexpr std::uint64_t kOutputs = std::uint64_t{1} << 32;
  // The difference is taken in 64 bits, as INT_MIN..INT_MAX would overflow an int; that range has
  // size 2^32. An empty range such as {1, 0} would give size 0 and a division by zero below, so
  // callers must rule it out first.
  const std::uint64_t size =
      static_cast<std::uint64_t>(static_cast<std::int64_t>(range.high) - range.low) + 1;
  // For size 10, 2^32 mod 10 is 6, so outputs below 4294967290 are kept. Without the cut, the
  // remainders 0 to 5 would turn up slightly more often than 6 to 9.
  const std::uint64_t kept = kOutputs - kOutputs % size;
  std::uint64_t output = 0;
  // More than half of the outputs are kept whatever the size, so on average fewer than two are
  // needed.
  do {
    output = engine();
  } while (output >= kept);
  return static_cast<int>(range.low + static_cast<std::int64_t>(output % size));
}

problem_plan parse_problem_plan(std::string_view text, const std::string& source,
                                std::uint32_t seed_if_absent) {
  const toml::table root = parse_toml(text, source);
  const scope top{source, ""};
  // Runs before the fields are read, so a misspelt key such as "nmae" is reported as unknown
  // rather than as a missing name.
  check_keys(top, root, "",
             {"name", "title", "memory_limit_mb", "time_limit_seconds", "seed", "group"},
             "the plan's");
  problem_plan plan;
  read_plan_fields(top, root, seed_if_absent, plan);
  // Must follow read_plan_fields, since the engine for the drawn cases is seeded from plan.seed.
  read_groups(source, root, plan);
  return plan;
}

}  // namespace cubecases

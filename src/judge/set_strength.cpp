#include "set_strength.h"

#include <algorithm>
#include <climits>
#include <deque>
#include <future>
#include <vector>

#include "case_file_reader.h"
#include "failure.h"
#include "idea_exposure.h"
#include "work_pool.h"

namespace cubecases {
namespace {

std::size_t idea_count() { return wrong_ideas().size; }

// ---- Which ideas a group's bounds let a case catch --------------------------

constexpr cube_line kPlain = {1, 2, 3, 4, 5, 6};
constexpr cube_line kSwap = {2, 1, 3, 4, 5, 6};
constexpr cube_line kMoved = {1, 4, 3, 2, 5, 6};
constexpr cube_line kEnds = {6, 2, 3, 4, 5, 1};

// The values of `wanted` within [low, high], once each.
std::vector<long long> within(std::vector<long long> wanted, long long low, long long high) {
  std::vector<long long> kept;
  for (long long value : wanted) {
    const long long clipped = std::clamp(value, low, high);
    if (std::find(kept.begin(), kept.end(), clipped) == kept.end()) kept.push_back(clipped);
  }
  return kept;
}

// The m a search tries with n cubes: the bounds' ends and the values the
// smallest exposing cases take.
std::vector<long long> trial_m(const case_group& b, long long n) {
  return within({b.m_min, b.m_min + 1LL, b.m_max, -1, 0, 1, 2, 3, 15, n - 1, n, n + 1}, b.m_min,
                b.m_max);
}

// The ideas of cost: caught when a case's n and m are past their rule.
std::uint64_t catchable_by_cost(const case_group& b, const idea_limits& limits) {
  std::uint64_t found = 0;
  std::size_t bit = 0;
  for (const wrong_idea& idea : wrong_ideas()) {
    if (idea.cost != nullptr) {
      for (long long n : within({b.n_min, b.n_max}, b.n_min, b.n_max)) {
        for (long long m : trial_m(b, n)) {
          if (idea.cost(static_cast<int>(n), static_cast<int>(m), limits) != idea_result::answer) {
            found |= std::uint64_t{1} << bit;
          }
        }
      }
    }
    ++bit;
  }
  return found;
}

// The bits of the ideas of cost.
std::uint64_t cost_ideas() {
  std::uint64_t mask = 0;
  std::size_t bit = 0;
  for (const wrong_idea& idea : wrong_ideas()) {
    if (idea.cost != nullptr) mask |= std::uint64_t{1} << bit;
    ++bit;
  }
  return mask;
}

}  // namespace

std::uint64_t catchable_ideas(const case_group& b, const idea_limits& limits) {
  std::uint64_t found = 0;
  // The ideas that only a case past the modulus catches take 29, 30 or 62
  // alike cubes; the others one or two cubes, one of them swapped, moved or
  // with its ends exchanged.  A group of more than 62 cubes tries its least.
  const std::vector<long long> sizes = within({b.n_min, b.n_min + 1LL, 2, 29, 30, 62}, b.n_min,
                                              std::max(b.n_min, std::min(b.n_max, 62)));
  for (long long n : sizes) {
    for (const cube_line& second : {kPlain, kSwap, kMoved}) {
      for (bool ends_first : {false, true}) {
        std::vector<cube_line> lines(static_cast<std::size_t>(n), kPlain);
        if (n >= 2) lines[1] = second;
        if (ends_first) lines[0] = kEnds;
        for (long long m : trial_m(b, n)) {
          found |= exposed_ideas(lines.data(), static_cast<int>(n), static_cast<int>(m), limits);
        }
      }
    }
  }
  // A cost rule within the limits prints the right answer: only its rule
  // judges it, at the bounds' extreme n.
  return (found & ~cost_ideas()) | catchable_by_cost(b, limits);
}

namespace {

// ---- Reading the cases --------------------------------------------------------

// What one case gives: the ideas it exposes and its n and m, or the fault
// that kept it from being read.
struct case_strength {
  int number = 0;
  int n = 0;
  int m = 0;
  std::uint64_t exposed = 0;
  std::string fault;
};

case_strength measure_case(file_system& files, int number, const std::string& input,
                           const idea_limits& limits) {
  case_strength result;
  result.number = number;
  std::vector<cube_line> lines(kMaxCubes);
  try {
    case_reading how;
    how.regular_only = true;
    how.lines = lines.data();
    const cube_case read = read_case_file(files, input, how);
    result.n = read.n;
    result.m = read.m;
    result.exposed = exposed_ideas(lines.data(), read.n, read.m, limits);
  } catch (const failure& error) {
    result.fault = "case " + std::to_string(number) + ": " + error.what();
  }
  return result;
}

// A bound of a group's constraints: whether the group allows it, its name,
// and whether a case of n and m reaches it.
struct bound_test {
  bool (*allowed)(const case_group& b);
  std::string (*name)(const case_group& b);
  bool (*reaches)(const case_group& b, int n, int m);
};
const bound_test kBoundTests[] = {
    {[](const case_group&) { return true; },
     [](const case_group& b) { return "n = " + std::to_string(b.n_min); },
     [](const case_group& b, int n, int) { return n == b.n_min; }},
    {[](const case_group& b) { return b.n_max != b.n_min; },
     [](const case_group& b) { return "n = " + std::to_string(b.n_max); },
     [](const case_group& b, int n, int) { return n == b.n_max; }},
    {[](const case_group& b) { return b.m_min <= 0 && 0 <= b.m_max; },
     [](const case_group&) { return std::string("m = 0"); },
     [](const case_group&, int, int m) { return m == 0; }},
    {[](const case_group& b) { return b.m_min < 0; },
     [](const case_group&) { return std::string("m < 0"); },
     [](const case_group&, int, int m) { return m < 0; }},
    {[](const case_group& b) { return std::max(b.n_min, b.m_min) <= std::min(b.n_max, b.m_max); },
     [](const case_group&) { return std::string("m = n"); },
     [](const case_group&, int n, int m) { return m == n; }},
    {[](const case_group& b) { return b.m_max > b.n_min; },
     [](const case_group&) { return std::string("m > n"); },
     [](const case_group&, int n, int m) { return m > n; }},
};

// The groups of the set, each with its bounds and no case counted yet: a
// plain set (no `groups`) is one group of the problem's bounds.
std::vector<group_strength> groups_of(std::vector<case_group> groups, const idea_limits& limits) {
  if (groups.empty()) {
    case_group whole;
    whole.m_min = INT_MIN;
    whole.m_max = INT_MAX;
    groups.push_back(whole);
  }
  std::vector<group_strength> result;
  for (const case_group& g : groups) {
    group_strength s;
    s.name = g.name;
    s.bounds = g;
    const std::uint64_t catchable = catchable_ideas(g, limits);
    for (std::size_t i = 0; i < idea_count(); ++i) {
      idea_catching c;
      c.catchable = (catchable >> i & 1U) != 0;
      s.ideas.push_back(c);
    }
    for (const bound_test& test : kBoundTests) {
      if (test.allowed(g)) s.reached.push_back({test.name(g), 0, 0});
    }
    result.push_back(std::move(s));
  }
  return result;
}

void add_catch(idea_catching& c, int number) {
  ++c.cases;
  if (c.first_case == 0) c.first_case = number;
}

// A case to read: its number, its input file, and the index of its group
// (kNoGroup for a case past every group's).
constexpr std::size_t kNoGroup = static_cast<std::size_t>(-1);
struct case_to_read {
  int number = 0;
  std::string input;
  std::size_t group = kNoGroup;
};

// Adds a case read, in turn, to its group and to the whole set.
void add_case(set_strength& strength, const case_strength& read, std::size_t group) {
  if (!read.fault.empty()) {
    strength.faults.push_back(read.fault);
    return;
  }
  ++strength.cases_read;
  for (std::size_t i = 0; i < idea_count(); ++i) {
    if ((read.exposed >> i & 1U) != 0) add_catch(strength.ideas[i], read.number);
  }
  if (group >= strength.groups.size()) return;
  group_strength& g = strength.groups[group];
  for (std::size_t i = 0; i < idea_count(); ++i) {
    if ((read.exposed >> i & 1U) != 0) add_catch(g.ideas[i], read.number);
  }
  std::size_t at = 0;
  for (const bound_test& test : kBoundTests) {
    if (!test.allowed(g.bounds)) continue;
    bound_reach& reach = g.reached[at++];
    if (!test.reaches(g.bounds, read.n, read.m)) continue;
    ++reach.cases;
    if (reach.first_case == 0) reach.first_case = read.number;
  }
}

// The strength of `cases`, read in turn, of the sets' `groups`.
set_strength measure_cases(const std::vector<case_group>& groups,
                           const std::vector<case_to_read>& cases, const idea_limits& limits,
                           int jobs, file_system& files) {
  set_strength strength;
  strength.limits = limits;
  strength.groups = groups_of(groups, limits);
  strength.ideas.resize(idea_count());
  for (std::size_t i = 0; i < idea_count(); ++i) {
    strength.ideas[i].catchable =
        std::any_of(strength.groups.begin(), strength.groups.end(),
                    [i](const group_strength& g) { return g.ideas[i].catchable; });
  }
  work_pool pool(threads_for(jobs, cases.size()));
  // A case's result is a few words, and the cases' costs differ by a
  // factor of a million (n^2): a wide window keeps every thread busy behind
  // a slow case at the front.
  const std::size_t window = 64 * static_cast<std::size_t>(pool.threads());
  std::deque<std::future<case_strength>> in_flight;
  std::size_t added = 0;
  const auto add_front = [&] {
    add_case(strength, in_flight.front().get(), cases[added++].group);
    in_flight.pop_front();
  };
  for (const case_to_read& one : cases) {
    if (in_flight.size() >= window) add_front();
    in_flight.push_back(pool.submit(
        [&files, &one, &limits] { return measure_case(files, one.number, one.input, limits); }));
  }
  while (!in_flight.empty()) add_front();
  return strength;
}

}  // namespace

set_strength measure_set_strength(const case_set& set, const idea_limits& limits, int jobs,
                                  file_system& files) {
  // Each group holds case_count cases after those of the groups before it.
  std::vector<int> group_ends;
  for (const case_group& g : set.groups) {
    group_ends.push_back((group_ends.empty() ? 0 : group_ends.back()) + g.case_count);
  }
  std::vector<case_to_read> cases;
  for (const case_presence& there : set.cases) {
    if (!there.input) continue;
    case_to_read one{there.number, set.naming.names_of(there.number).input, 0};
    if (!set.groups.empty()) {
      const auto end = std::lower_bound(group_ends.begin(), group_ends.end(), there.number);
      one.group =
          end == group_ends.end() ? kNoGroup : static_cast<std::size_t>(end - group_ends.begin());
    }
    cases.push_back(std::move(one));
  }
  return measure_cases(set.groups, cases, limits, jobs, files);
}

set_strength judged_set_strength(const judged_set& set, const idea_limits& limits, int jobs,
                                 file_system& files) {
  const std::vector<std::size_t> group_of = group_of_cases(set);
  std::vector<case_to_read> cases;
  for (std::size_t at = 0; at < set.cases.size(); ++at) {
    const std::size_t group = set.groups.empty()     ? 0
                              : at < group_of.size() ? group_of[at]
                                                     : kNoGroup;
    cases.push_back({set.cases[at].number, set.cases[at].input, group});
  }
  return measure_cases(set.groups, cases, limits, jobs, files);
}

strength_count count_caught(const set_strength& strength, long long least) {
  strength_count count;
  for (const idea_catching& c : strength.ideas) {
    if (!c.catchable) {
      ++count.uncatchable;
    } else if (c.cases >= least) {
      ++count.caught;
    }
  }
  return count;
}

std::string strength_words(const set_strength& strength, long long at_least) {
  const strength_count count = count_caught(strength, at_least);
  const auto catchable = static_cast<int>(strength.ideas.size()) - count.uncatchable;
  const std::string times = at_least == 1   ? "at least once"
                            : at_least == 2 ? "at least twice"
                                            : "at least " + std::to_string(at_least) + " times";
  return "catches " + std::to_string(count.caught) + " of " + std::to_string(catchable) +
         " wrong ideas " + times;
}

}  // namespace cubecases

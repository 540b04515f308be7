#include "catching_cases.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "failure.h"

namespace cubecases {
namespace {

// A set of elements (programs and groups), one bit each.
using element_set = std::vector<std::uint64_t>;

bool has(const element_set& set, int element) {
  return (set[static_cast<std::size_t>(element) / 64] >> (element % 64)) & 1;
}

void add(element_set& set, int element) {
  set[static_cast<std::size_t>(element) / 64] |= std::uint64_t{1} << (element % 64);
}

// The number of bits set in `word` (inline: the compiler's builtin is a
// library call on targets without a popcount instruction).
int bits_in(std::uint64_t word) {
  word -= (word >> 1) & 0x5555555555555555u;
  word = (word & 0x3333333333333333u) + ((word >> 2) & 0x3333333333333333u);
  word = (word + (word >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<int>((word * 0x0101010101010101u) >> 56);
}

int count(const element_set& set) {
  int total = 0;
  for (std::uint64_t word : set) total += bits_in(word);
  return total;
}

int count_common(const element_set& a, const element_set& b) {
  int total = 0;
  for (std::size_t i = 0; i < a.size(); ++i) total += bits_in(a[i] & b[i]);
  return total;
}

bool is_subset(const element_set& part, const element_set& whole) {
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (part[i] & ~whole[i]) return false;
  }
  return true;
}

bool is_empty(const element_set& set) {
  return std::all_of(set.begin(), set.end(), [](std::uint64_t word) { return word == 0; });
}

// The cover problem: its elements are the programs some case catches, then
// the groups some case is in.
struct cover_problem {
  int elements = 0;
  element_set groups;               // the group elements
  std::vector<element_set> covers;  // per case kept, the elements it covers
  std::vector<int> case_index;      // per case kept, its index in the set
};

void check_input(const std::vector<std::vector<bool>>& caught, const std::vector<int>& group_of) {
  for (std::size_t p = 0; p < caught.size(); ++p) {
    if (caught[p].size() != group_of.size()) {
      throw failure("catching cases: program " + std::to_string(p) + " has " +
                    std::to_string(caught[p].size()) + " cases, not " +
                    std::to_string(group_of.size()));
    }
  }
  for (std::size_t c = 0; c < group_of.size(); ++c) {
    if (group_of[c] < 0) {
      throw failure("catching cases: case " + std::to_string(c) + " has the group index " +
                    std::to_string(group_of[c]));
    }
  }
}

// The problem over every case of the set.
cover_problem build_problem(const std::vector<std::vector<int>>& catchers,
                            const std::vector<int>& group_of) {
  std::vector<int> groups = group_of;  // the groups some case is in, ascending
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  cover_problem problem;
  for (const auto& cases : catchers) problem.elements += cases.empty() ? 0 : 1;
  const int first_group = problem.elements;
  problem.elements += static_cast<int>(groups.size());
  const element_set none((static_cast<std::size_t>(problem.elements) + 63) / 64, 0);
  problem.groups = none;
  problem.covers.assign(group_of.size(), none);
  for (std::size_t c = 0; c < group_of.size(); ++c) {
    const auto rank = std::lower_bound(groups.begin(), groups.end(), group_of[c]) - groups.begin();
    add(problem.covers[c], first_group + static_cast<int>(rank));
    add(problem.groups, first_group + static_cast<int>(rank));
    problem.case_index.push_back(static_cast<int>(c));
  }
  int program_element = 0;
  for (const auto& cases : catchers) {
    if (cases.empty()) continue;
    for (int c : cases) add(problem.covers[c], program_element);
    ++program_element;
  }
  return problem;
}

// Leaves out of `problem` each case whose elements another case covers too,
// keeping the lowest index of equal ones.  Adds its steps to `work`; false
// (and `problem` as it was) when they would pass kCatchingSearchWork.
bool leave_out_dominated(cover_problem& problem, long long& work) {
  const std::size_t cases = problem.covers.size();
  std::vector<std::size_t> order(cases);
  for (std::size_t i = 0; i < cases; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return problem.covers[a] < problem.covers[b];
  });
  std::vector<std::size_t> distinct;  // the lowest index of each set of elements
  for (std::size_t i = 0; i < cases; ++i) {
    if (i == 0 || problem.covers[order[i]] != problem.covers[order[i - 1]]) {
      distinct.push_back(order[i]);
    }
  }
  const long long words = static_cast<long long>(problem.groups.size());
  const long long checks = static_cast<long long>(distinct.size()) * distinct.size();
  if (work + checks * words > kCatchingSearchWork) return false;
  work += checks * words;
  std::vector<bool> kept(cases, false);
  for (std::size_t a : distinct) {
    kept[a] = std::none_of(distinct.begin(), distinct.end(), [&](std::size_t b) {
      return b != a && is_subset(problem.covers[a], problem.covers[b]);
    });
  }
  cover_problem reduced;
  reduced.elements = problem.elements;
  reduced.groups = problem.groups;
  for (std::size_t c = 0; c < cases; ++c) {
    if (!kept[c]) continue;
    reduced.covers.push_back(problem.covers[c]);
    reduced.case_index.push_back(problem.case_index[c]);
  }
  problem = std::move(reduced);
  return true;
}

element_set every_element(const cover_problem& problem) {
  element_set all(problem.groups.size(), 0);
  for (int e = 0; e < problem.elements; ++e) add(all, e);
  return all;
}

// The greedy cover: the case that covers the most elements not yet covered
// first, the lowest on ties.  Positions in problem.covers.
std::vector<int> greedy_cover(const cover_problem& problem) {
  element_set uncovered = every_element(problem);
  std::vector<int> chosen;
  while (!is_empty(uncovered)) {
    int best = 0;
    int best_new = 0;
    for (std::size_t c = 0; c < problem.covers.size(); ++c) {
      const int fresh = count_common(problem.covers[c], uncovered);
      if (fresh > best_new) best = static_cast<int>(c), best_new = fresh;
    }
    chosen.push_back(best);
    for (std::size_t i = 0; i < uncovered.size(); ++i) uncovered[i] &= ~problem.covers[best][i];
  }
  return chosen;
}

// The fewest cases that could cover all of `problem` at once: one per group
// (a case is in one group), and the elements over the most a case covers.
int lower_bound_of(const cover_problem& problem) {
  int most = 0;
  for (const auto& elements : problem.covers) most = std::max(most, count(elements));
  if (most == 0) return 0;
  return std::max(count(problem.groups), (problem.elements + most - 1) / most);
}

// A branch and bound search for a cover smaller than the one it starts
// with.  At each step it branches on the element left with the fewest
// cases that could cover it, trying those cases (most new elements first,
// the lowest on ties) and ruling each out of the later branches once tried.
class cover_search {
 public:
  cover_search(const cover_problem& problem, std::vector<int> start, long long work);

  // Searches; false when it ran out of work before it was through.
  bool run();

  const std::vector<int>& best() const { return best_; }

 private:
  // What a step of the search learns of the elements left.
  struct step {
    int lower_bound = 0;  // the fewest cases that could still cover them
    int element = -1;     // the one to branch on
  };

  const std::uint64_t* cover(int c) const { return &words_[static_cast<std::size_t>(c) * width_]; }
  // Fills fresh_ for the cases not ruled out and bounds the cases `uncovered` needs.
  step measure(const element_set& uncovered);
  void visit(std::size_t depth);

  const cover_problem& problem_;
  std::size_t width_;                 // words per set of elements
  std::vector<std::uint64_t> words_;  // the covers of the cases, one after another
  std::vector<int> best_;
  long long work_;
  bool cut_ = false;
  std::vector<char> ruled_out_;               // per case, whether a branch before this one tried it
  std::vector<int> fresh_;                    // per case, the elements left it covers
  std::vector<std::vector<int>> candidates_;  // per element, the cases covering it
  std::vector<element_set> levels_;           // per depth, the elements left
  std::vector<int> chosen_;                   // per depth, the case chosen
};

cover_search::cover_search(const cover_problem& problem, std::vector<int> start, long long work)
    : problem_(problem),
      width_(problem.groups.size()),
      best_(std::move(start)),
      work_(work),
      ruled_out_(problem.covers.size(), 0),
      fresh_(problem.covers.size(), 0),
      candidates_(static_cast<std::size_t>(problem.elements)) {
  for (std::size_t c = 0; c < problem.covers.size(); ++c) {
    words_.insert(words_.end(), problem.covers[c].begin(), problem.covers[c].end());
    for (int e = 0; e < problem.elements; ++e) {
      if (has(problem.covers[c], e)) candidates_[e].push_back(static_cast<int>(c));
    }
  }
}

bool cover_search::run() {
  levels_.assign(best_.size() + 1, element_set());
  chosen_.assign(best_.size(), 0);
  levels_[0] = every_element(problem_);
  visit(0);
  return !cut_;
}

// The bound is the larger of the groups left and the sum, over the
// elements left, of one over the most elements left a case covering that
// one covers (a case of k new elements adds at most k times 1/k).
cover_search::step cover_search::measure(const element_set& uncovered) {
  const int cases = static_cast<int>(problem_.covers.size());
  for (int c = 0; c < cases; ++c) {
    if (ruled_out_[c]) continue;
    int common = 0;
    for (std::size_t i = 0; i < width_; ++i) common += bits_in(cover(c)[i] & uncovered[i]);
    fresh_[c] = common;
  }
  work_ += static_cast<long long>(cases) * static_cast<long long>(width_);
  step result;
  double needed = 0;
  std::size_t fewest = problem_.covers.size() + 1;
  for (int e = 0; e < problem_.elements; ++e) {
    if (!has(uncovered, e)) continue;
    work_ += static_cast<long long>(candidates_[e].size());
    std::size_t open = 0;
    int most = 0;
    for (int c : candidates_[e]) {
      if (ruled_out_[c]) continue;
      ++open;
      most = std::max(most, fresh_[c]);
    }
    if (open == 0) return {problem_.elements + 1, e};  // it can no longer be covered
    needed += 1.0 / most;
    if (open < fewest) result.element = e, fewest = open;
  }
  // Less a little for rounding: a sum of 1/k over k elements is a whole number.
  result.lower_bound = std::max(count_common(uncovered, problem_.groups),
                                static_cast<int>(std::ceil(needed - 1e-9)));
  return result;
}

void cover_search::visit(std::size_t depth) {
  const element_set& uncovered = levels_[depth];
  if (is_empty(uncovered)) {
    if (depth < best_.size()) best_.assign(chosen_.begin(), chosen_.begin() + depth);
    return;
  }
  if (work_ > kCatchingSearchWork) {
    cut_ = true;
    return;
  }
  const step found = measure(uncovered);
  if (depth + static_cast<std::size_t>(found.lower_bound) >= best_.size()) return;
  std::vector<std::pair<int, int>> order;  // (minus the new elements, case)
  for (int c : candidates_[found.element]) {
    if (!ruled_out_[c]) order.emplace_back(-fresh_[c], c);
  }
  std::sort(order.begin(), order.end());
  std::size_t tried = 0;
  for (; tried < order.size() && !cut_ && depth + 1 < best_.size(); ++tried) {
    const int c = order[tried].second;
    chosen_[depth] = c;
    levels_[depth + 1] = uncovered;
    for (std::size_t i = 0; i < width_; ++i) levels_[depth + 1][i] &= ~cover(c)[i];
    visit(depth + 1);
    ruled_out_[c] = 1;
  }
  for (std::size_t i = 0; i < tried; ++i) ruled_out_[order[i].second] = 0;
}

}  // namespace

catching_analysis analyse_catching(const std::vector<std::vector<bool>>& caught,
                                   const std::vector<int>& group_of) {
  check_input(caught, group_of);
  catching_analysis analysis;
  for (std::size_t p = 0; p < caught.size(); ++p) {
    std::vector<int> cases;
    for (std::size_t c = 0; c < group_of.size(); ++c) {
      if (caught[p][c]) cases.push_back(static_cast<int>(c));
    }
    if (cases.size() == 1) analysis.single_catcher_programs.push_back(static_cast<int>(p));
    analysis.catchers.push_back(std::move(cases));
  }
  cover_problem problem = build_problem(analysis.catchers, group_of);
  long long work = 0;
  const bool reduced = leave_out_dominated(problem, work);
  std::vector<int> cover = greedy_cover(problem);
  analysis.exact = static_cast<int>(cover.size()) <= lower_bound_of(problem);
  if (!analysis.exact && reduced) {
    cover_search search(problem, std::move(cover), work);
    analysis.exact = search.run();
    cover = search.best();
  }
  for (int c : cover) analysis.smallest_set.push_back(problem.case_index[c]);
  std::sort(analysis.smallest_set.begin(), analysis.smallest_set.end());
  return analysis;
}

}  // namespace cubecases

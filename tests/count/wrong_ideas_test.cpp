#include "wrong_ideas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "closed_flip_count.h"
#include "cube_draw.h"

namespace cubecases {
namespace {

// ---- A brute force of every idea ---------------------------------------------
// Each idea again, from the statement: every flip set is walked from every
// start label under the idea's reading of the cubes, and the idea's own
// rule picks and adds up the walks.

// exact[a][b][k]: the flip sets of k cubes taking a walk from a (1 to 6) to
// b (0 to 6, 0 for a walk lost to an unset slot), never reduced.
struct exact_walks {
  int n = 0;
  std::vector<std::uint64_t> count;  // [(a * 7 + b) * (n + 1) + k]

  explicit exact_walks(int cubes)
      : n(cubes), count(static_cast<std::size_t>(7 * 7 * (cubes + 1)), 0) {}
  std::uint64_t& at(int a, int b, int k) {
    return count[static_cast<std::size_t>((a * 7 + b) * (n + 1) + k)];
  }
  std::uint64_t at(int a, int b, int k) const {
    return count[static_cast<std::size_t>((a * 7 + b) * (n + 1) + k)];
  }
};

// maps[i][x]: the label a walk at x takes when it flips on cube i + 1.
using reading = std::vector<partner_row>;

label step(const partner_row& map, label x) { return x == 0 ? 0 : map[x]; }

// Every one of the 2^n flip sets (n <= 12), walked.
exact_walks enumerate_walks(const reading& maps) {
  const int n = static_cast<int>(maps.size());
  exact_walks walks(n);
  for (std::uint32_t set = 0; set < (1u << n); ++set) {
    int size = 0;
    for (int cube = 0; cube < n; ++cube) size += (set >> cube) & 1;
    for (label a = 1; a <= 6; ++a) {
      label here = a;
      for (int cube = 0; cube < n; ++cube) {
        if ((set >> cube) & 1) here = step(maps[static_cast<std::size_t>(cube)], here);
      }
      ++walks.at(a, here, size);
    }
  }
  return walks;
}

// The same counts, cube by cube, for cases too large to enumerate; exact
// while every count is below 2^64 (n <= 60).
exact_walks walks_cube_by_cube(const reading& maps) {
  const int n = static_cast<int>(maps.size());
  exact_walks walks(n);
  for (label a = 1; a <= 6; ++a) {
    std::vector<std::vector<std::uint64_t>> at(7, std::vector<std::uint64_t>(n + 1, 0));
    at[static_cast<std::size_t>(a)][0] = 1;
    for (int cube = 0; cube < n; ++cube) {
      std::vector<std::vector<std::uint64_t>> next = at;
      for (label b = 0; b <= 6; ++b) {
        const label to = step(maps[static_cast<std::size_t>(cube)], b);
        for (int k = 0; k < n; ++k) next[to][k + 1] += at[b][k];
      }
      at = next;
    }
    for (label b = 0; b <= 6; ++b) {
      for (int k = 0; k <= n; ++k) walks.at(a, b, k) = at[b][k];
    }
  }
  return walks;
}

struct brute_case {
  std::vector<cube_line> lines;
  int m;
  exact_walks (*walk)(const reading&);
  int n() const { return static_cast<int>(lines.size()); }
};

// Opposite faces by position, 1-based, as each reading takes them.
using position_pairs = std::vector<std::pair<int, int>>;
const position_pairs kRightPairs = {{1, 6}, {2, 4}, {3, 5}};

partner_row pair_up(const cube_line& line, const position_pairs& pairs) {
  partner_row row{};
  for (const auto& [p, q] : pairs) {
    row[line[p - 1]] = line[q - 1];
    row[line[q - 1]] = line[p - 1];
  }
  return row;
}

reading read_by(const std::vector<cube_line>& lines, const position_pairs& pairs) {
  reading maps;
  for (const cube_line& line : lines) maps.push_back(pair_up(line, pairs));
  return maps;
}

// The walks (a, b, k) the predicate takes, added without reduction.
std::uint64_t walks_where(const exact_walks& w, const std::function<bool(int, int, int)>& take) {
  std::uint64_t total = 0;
  for (int a = 1; a <= 6; ++a) {
    for (int b = 0; b <= 6; ++b) {
      for (int k = 0; k <= w.n; ++k) {
        if (take(a, b, k)) total += w.at(a, b, k);
      }
    }
  }
  return total;
}

std::uint64_t closed_from(const exact_walks& w, long long least) {
  return walks_where(w, [least](int a, int b, int k) { return a == b && k >= least; });
}

idea_outcome says(long long answer) { return {idea_result::answer, answer}; }
constexpr long long p = kModulus;

// The right answer, by the statement.
long long right_by_brute_force(const brute_case& c) {
  return static_cast<long long>(closed_from(c.walk(read_by(c.lines, kRightPairs)), c.m) % p);
}

// Closed walks of at least m flips under another reading, modulo p.
idea_outcome read_as(const brute_case& c, const reading& maps) {
  return says(static_cast<long long>(closed_from(c.walk(maps), c.m) % p));
}

long long wrapped_to_32_bits(long long x) {
  const long long low = x & 0xffffffffLL;
  return low >= 0x80000000LL ? low - 0x100000000LL : low;
}

using brute_rule = std::function<idea_outcome(const brute_case&)>;

// The walks of the right reading that `take` picks, modulo p.
idea_outcome right_walks_where(const brute_case& c,
                               const std::function<bool(int, int, int)>& take) {
  return says(static_cast<long long>(walks_where(c.walk(read_by(c.lines, kRightPairs)), take) % p));
}

std::map<std::string, brute_rule> bound_rules() {
  return {
      {"more_than_m",
       [](const brute_case& c) {
         const long long m = c.m;
         return right_walks_where(c, [m](int a, int b, int k) { return a == b && k > m; });
       }},
      {"negative_m_gives_zero",
       [](const brute_case& c) { return says(c.m < 0 ? 0 : right_by_brute_force(c)); }},
      {"suffix_indexed_by_m",
       [](const brute_case& c) {
         if (c.m < 0 || c.m > c.n() + 1) return idea_outcome{idea_result::out_of_bounds, 0};
         return says(right_by_brute_force(c));
       }},
      {"zero_when_m_reaches_n",
       [](const brute_case& c) { return says(c.m >= c.n() ? 0 : right_by_brute_force(c)); }},
      {"m_above_n_clamped",
       [](const brute_case& c) {
         const int m = std::min(c.m, c.n());
         return right_walks_where(c, [m](int a, int b, int k) { return a == b && k >= m; });
       }},
      {"m_minus_one_wraps",
       [](const brute_case& c) {
         const long long bound = wrapped_to_32_bits(static_cast<long long>(c.m) - 1);
         return right_walks_where(c, [bound](int a, int b, int k) { return a == b && k > bound; });
       }},
      {"unflipped_bound_wraps",
       [](const brute_case& c) {
         const long long kept = wrapped_to_32_bits(static_cast<long long>(c.n()) - c.m);
         const int n = c.n();
         return right_walks_where(c, [kept, n](int a, int b, int k) {
           return a == b && n - k <= kept;
         });
       }},
      {"m_ignored",
       [](const brute_case& c) {
         return right_walks_where(c, [](int a, int b, int) { return a == b; });
       }},
  };
}

std::map<std::string, brute_rule> modulus_rules() {
  const auto closed = [](const brute_case& c, long long from, long long to) {
    return walks_where(c.walk(read_by(c.lines, kRightPairs)),
                       [from, to](int a, int b, int k) { return a == b && k >= from && k <= to; });
  };
  return {
      {"no_modulus",
       [=](const brute_case& c) { return says(static_cast<long long>(closed(c, c.m, INT_MAX))); }},
      {"int_sum_overflow",
       [](const brute_case& c) {
         // Each count below p, added in 32 bits.
         const exact_walks w = c.walk(read_by(c.lines, kRightPairs));
         long long sum = 0;
         for (int a = 1; a <= 6; ++a) {
           for (int k = std::max(c.m, 0); k <= c.n(); ++k) {
             sum = wrapped_to_32_bits(sum + static_cast<long long>(w.at(a, a, k) % p));
           }
         }
         return says(sum % p);
       }},
      {"prime_998244353",
       [=](const brute_case& c) { return says(closed(c, c.m, INT_MAX) % 998244353); }},
      {"prime_1000000009",
       [=](const brute_case& c) { return says(closed(c, c.m, INT_MAX) % 1000000009); }},
      {"reduced_only_at_end",
       [=](const brute_case& c) { return says(closed(c, c.m, INT_MAX) % p); }},
      {"negative_difference",
       [=](const brute_case& c) {
         return says(static_cast<long long>(closed(c, 0, INT_MAX) % p) -
                     static_cast<long long>(closed(c, 0, static_cast<long long>(c.m) - 1) % p));
       }},
  };
}

std::map<std::string, brute_rule> cube_rules() {
  return {
      {"pairs_12_34_56",
       [](const brute_case& c) {
         return read_as(c, read_by(c.lines, {{1, 2}, {3, 4}, {5, 6}}));
       }},
      {"pairs_i_and_7_minus_i",
       [](const brute_case& c) {
         return read_as(c, read_by(c.lines, {{1, 6}, {2, 5}, {3, 4}}));
       }},
      {"pairs_i_and_i_plus_3",
       [](const brute_case& c) {
         return read_as(c, read_by(c.lines, {{1, 4}, {2, 5}, {3, 6}}));
       }},
      {"opposite_sums_to_seven",
       [](const brute_case& c) {
         return read_as(c, reading(c.lines.size(), partner_row{0, 6, 5, 4, 3, 2, 1}));
       }},
      {"first_cube_for_all",
       [](const brute_case& c) {
         return read_as(c, reading(c.lines.size(), pair_up(c.lines[0], kRightPairs)));
       }},
      {"one_way_partners",
       [](const brute_case& c) {
         reading maps;
         for (const cube_line& l : c.lines) {
           partner_row row{};  // only the labels at positions 1, 2, 3 are set
           row[l[0]] = l[5];
           row[l[1]] = l[3];
           row[l[2]] = l[4];
           maps.push_back(row);
         }
         return read_as(c, maps);
       }},
      {"label_as_position",
       [](const brute_case& c) {
         reading maps;
         for (const cube_line& l : c.lines) {
           const partner_row right = pair_up(l, kRightPairs);
           // Label x read as position x: its partner is the label at the
           // position opposite position x, that is where label l[x - 1]'s
           // partner lies.
           partner_row row{};
           for (int x = 1; x <= 6; ++x) row[x] = right[l[x - 1]];
           maps.push_back(row);
         }
         return read_as(c, maps);
       }},
      {"last_cube_left_out",
       [](const brute_case& c) {
         const std::vector<cube_line> first(c.lines.begin(), c.lines.end() - 1);
         return says(c.m > c.n() ? 0 : closed_from(c.walk(read_by(first, kRightPairs)), c.m) % p);
       }},
  };
}

std::map<std::string, brute_rule> walk_rules() {
  return {
      {"one_start_times_six",
       [](const brute_case& c) {
         const long long m = c.m;
         const idea_outcome from_one =
             right_walks_where(c, [m](int a, int b, int k) { return a == 1 && b == 1 && k >= m; });
         return says(from_one.answer * 6 % p);
       }},
      {"five_start_labels",
       [](const brute_case& c) {
         const long long m = c.m;
         return right_walks_where(c,
                                  [m](int a, int b, int k) { return a == b && a <= 5 && k >= m; });
       }},
      {"empty_set_forgotten",
       [](const brute_case& c) {
         const long long m = c.m;
         return right_walks_where(c,
                                  [m](int a, int b, int k) { return a == b && k >= m && k > 0; });
       }},
      {"ending_anywhere",
       [](const brute_case& c) {
         const long long m = c.m;
         return right_walks_where(c, [m](int, int, int k) { return k >= m; });
       }},
      {"at_most_m",
       [](const brute_case& c) {
         const long long m = c.m;
         return right_walks_where(c, [m](int a, int b, int k) { return a == b && k <= m; });
       }},
      {"exactly_m",
       [](const brute_case& c) {
         const int m = std::max(c.m, 0);
         return right_walks_where(c, [m](int a, int b, int k) { return a == b && k == m; });
       }},
  };
}

std::map<std::string, brute_rule> brute_rules() {
  std::map<std::string, brute_rule> all;
  for (auto rules : {bound_rules(), modulus_rules(), cube_rules(), walk_rules()}) {
    all.insert(rules.begin(), rules.end());
  }
  return all;
}

std::vector<cube_line> random_lines(int n, std::mt19937& engine) {
  std::vector<cube_line> lines;
  auto next = [&engine] { return static_cast<std::uint32_t>(engine()); };
  for (int i = 0; i < n; ++i) lines.push_back(draw_cube_line(next));
  return lines;
}

constexpr cube_line kPlain = {1, 2, 3, 4, 5, 6};  // 1-6, 2-4, 3-5 opposite

std::vector<cube_line> alike(int n) {
  return std::vector<cube_line>(static_cast<std::size_t>(n), kPlain);
}

std::vector<int> m_values(int n) {
  return {INT_MIN, INT_MIN + 1, INT_MIN + n, INT_MIN + n + 1, -3,    -1,     0, 1, 2,
          n / 2,   n - 1,       n,           n + 1,           n + 2, INT_MAX};
}

std::string describe(const std::vector<cube_line>& lines, int m) {
  std::string text = std::to_string(lines.size()) + " " + std::to_string(m) + ":";
  for (const cube_line& line : lines) {
    text += " ";
    for (label x : line) text += std::to_string(x);
  }
  return text;
}

void expect_brute_force(const std::vector<cube_line>& lines, int m,
                        exact_walks (*walk)(const reading&)) {
  static const std::map<std::string, brute_rule> rules = brute_rules();
  const idea_case c(lines.data(), static_cast<int>(lines.size()), m);
  const brute_case brute{lines, m, walk};
  for (const wrong_idea& idea : wrong_ideas()) {
    if (idea.kind == idea_kind::cost) continue;
    const idea_outcome expected = rules.at(idea.name)(brute);
    const idea_outcome got = run_wrong_idea(idea, c, {});
    ASSERT_EQ(got.result, expected.result) << idea.name << " on " << describe(lines, m);
    ASSERT_EQ(got.answer, expected.answer) << idea.name << " on " << describe(lines, m);
  }
}

TEST(WrongIdeas, EveryIdeaButTheCostOnesHasItsBruteForce) {
  const std::map<std::string, brute_rule> rules = brute_rules();
  std::set<std::string> counted;
  for (const wrong_idea& idea : wrong_ideas()) {
    if (idea.kind != idea_kind::cost) counted.insert(idea.name);
  }
  std::set<std::string> brute;
  for (const auto& [name, rule] : rules) brute.insert(name);
  EXPECT_EQ(counted, brute);
}

TEST(WrongIdeas, EachIdeaMatchesItsBruteForceOnRandomSmallCases) {
  std::mt19937 engine(2027);
  for (int n = 1; n <= 9; ++n) {
    for (int trial = 0; trial < 6; ++trial) {
      const std::vector<cube_line> lines = trial == 0 ? alike(n) : random_lines(n, engine);
      for (int m : m_values(n)) expect_brute_force(lines, m, enumerate_walks);
    }
  }
}

// Past the modulus (n >= 29), where the arithmetic ideas stop agreeing with the
// right count, against the exact counts cube by cube.
TEST(WrongIdeas, EachIdeaMatchesItsBruteForcePastTheModulus) {
  std::mt19937 engine(63);
  for (int n : {28, 29, 30, 31, 37, 44}) {
    for (const std::vector<cube_line>& lines : {alike(n), random_lines(n, engine)}) {
      for (int m : {-1, 0, 1, 3, n / 3, n / 2, n - 2, n})
        expect_brute_force(lines, m, walks_cube_by_cube);
    }
  }
}

// ---- The smallest case that exposes each idea ----------------------------------
// Cubes by their lines; positions 1-6, 2-4, 3-5 are opposite.
//   kPlain  1 2 3 4 5 6   pairs 1-6 2-4 3-5
//   kSwap   2 1 3 4 5 6   pairs 2-6 1-4 3-5: shares 3-5 with kPlain
//   kMoved  1 4 3 2 5 6   pairs 1-6 4-2 3-5: kPlain's pairs at other positions
//   kEnds   6 2 3 4 5 1   pairs 6-1 2-4 3-5
// With one cube a walk closes only without a flip: 6 for m <= 0, else 0.
// With two cubes sharing s pairs, flipping both closes the 2 s labels of
// the shared pairs: 6 + 2 s for m <= 0, 2 s for m = 1 or 2.  n alike cubes
// close the walk exactly on the even flip sets: 6 sum_{even k >= m} C(n, k),
// which is 6 * 2^(n-1) = 3 * 2^n for m <= 0.  Large values computed
// outside this code with Python's exact integers.
constexpr cube_line kSwap = {2, 1, 3, 4, 5, 6};
constexpr cube_line kMoved = {1, 4, 3, 2, 5, 6};
constexpr cube_line kEnds = {6, 2, 3, 4, 5, 1};

struct smallest_case {
  const char* idea;
  std::vector<cube_line> lines;
  int m;
  long long right;
  idea_outcome wrong;
};

idea_outcome out_of_bounds() { return {idea_result::out_of_bounds, 0}; }
idea_outcome too_slow() { return {idea_result::time_limit_exceeded, 0}; }

const std::vector<smallest_case>& smallest_cases() {
  static const std::vector<smallest_case> cases = {
      // The one set of one flip moves every label: k > 0 leaves nothing.
      {"more_than_m", {kPlain}, 0, 6, says(0)},
      {"negative_m_gives_zero", {kPlain}, -1, 6, says(0)},
      {"suffix_indexed_by_m", {kPlain}, -1, 6, out_of_bounds()},
      // Both cubes flipped take every label to its partner and back: 6.
      {"zero_when_m_reaches_n", {kPlain, kPlain}, 2, 6, says(0)},
      {"m_above_n_clamped", {kPlain, kPlain}, 3, 0, says(6)},
      // m - 1 = -2147483649 wraps to 2147483647: k > 2147483647 is none.
      {"m_minus_one_wraps", {kPlain}, INT_MIN, 6, says(0)},
      // n - m = 1 + 2147483647 wraps to -2147483648: no set keeps so few.
      {"unflipped_bound_wraps", {kPlain}, -2147483647, 6, says(0)},
      {"m_ignored", {kPlain}, 1, 0, says(6)},
      // 3 * 2^29 = 1610612736 closed walks, 1610612736 - p = 610612729.
      {"no_modulus", alike(29), 0, 610612729, says(1610612736)},
      // 3 * 2^30 = 3221225472, each count C(30, k) below p; in an int it
      // wraps to 3221225472 - 2^32 = -1073741824, and C++'s % keeps the sign:
      // -1073741824 % p = -1073741824 + p = -73741817.  Right: 3221225472 - 3 p.
      {"int_sum_overflow", alike(30), 0, 221225451, says(-73741817)},
      {"prime_998244353", alike(29), 0, 610612729, says(1610612736 - 998244353)},
      {"prime_1000000009", alike(29), 0, 610612729, says(1610612736 - 1000000009)},
      // 3 * 2^62 = 13835058055282163712 is past 2^63 - 1: in a long long it
      // wraps to 3 * 2^62 - 2^64 = -4611686018427387904 = -2^62, and
      // -2^62 % p = -(2^62 mod p) = -145586002.  Right: 3 * 2^62 mod p.
      {"reduced_only_at_end", alike(62), 0, 436758006, says(-145586002)},
      // All: 610612729 (as above); fewer than 15 flips:
      // 6 sum_{even k < 15} C(29, k) = 925656168, below p and above 610612729.
      // Right: 1610612736 - 925656168 = 684956568.
      {"negative_difference", alike(29), 15, 684956568, says(610612729 - 925656168)},
      // kMoved has kPlain's pairs (s = 3: 12), but the wrong positions pair
      // it 1-4 3-2 5-6, 1-6 4-5 3-2 and 1-2 4-5 3-6 against kPlain's 1-2 3-4
      // 5-6, 1-6 2-5 3-4 and 1-4 2-5 3-6: one shared pair each, 8.
      {"pairs_12_34_56", {kPlain, kMoved}, 0, 12, says(8)},
      {"pairs_i_and_7_minus_i", {kPlain, kMoved}, 0, 12, says(8)},
      {"pairs_i_and_i_plus_3", {kPlain, kMoved}, 0, 12, says(8)},
      // kPlain and kSwap share one pair (8); read as one die twice, all three (12).
      {"opposite_sums_to_seven", {kPlain, kSwap}, 0, 8, says(12)},
      {"first_cube_for_all", {kPlain, kSwap}, 0, 8, says(12)},
      // Labels 6, 4, 5 have no partner: the sets {1}, {2} move or lose every
      // walk, and {1, 2} takes 1, 2, 3 to 6, 4, 5 and then loses them: 6.
      {"one_way_partners", {kPlain, kPlain}, 0, 12, says(6)},
      // Label 1 read as position 1: its partner is the label at position
      // 6, which is 1 itself; likewise 6.  The single flip closes 2 walks.
      {"label_as_position", {kEnds}, 0, 6, says(8)},
      {"last_cube_left_out", {kPlain, kPlain}, 0, 12, says(6)},
      // From label 1 only the empty set closes (1 -> 6 -> 2 with both): 6 * 1.
      {"one_start_times_six", {kPlain, kSwap}, 0, 8, says(6)},
      {"five_start_labels", {kPlain}, 0, 6, says(5)},
      {"empty_set_forgotten", {kPlain}, 0, 6, says(0)},
      // Every walk of both sets ends somewhere: 6 * 2.
      {"ending_anywhere", {kPlain}, 0, 6, says(12)},
      {"at_most_m", {kPlain}, 1, 0, says(6)},
      {"exactly_m", {kPlain, kPlain}, 0, 12, says(6)},
      // 2^24 * 24 = 402653184 steps: 4.03 s.  Right: 3 * 2^24.
      {"every_flip_set", alike(24), 0, 50331648, too_slow()},
      // 2^28 = 268435456 steps: 2.68 s.  Right: 3 * 2^27.
      {"flip_sets_depth_first", alike(27), 0, 402653184, too_slow()},
      // 36 * 177^2 * 178 = 200756232 steps: 2.008 s.  Right: 6 * 2^176 mod p.
      {"dp_per_flip_count", alike(177), 0, 744245713, too_slow()},
  };
  return cases;
}

int right_count(const std::vector<cube_line>& lines, int m) {
  std::vector<partner_row> partners;
  for (const cube_line& line : lines) partners.push_back(partners_of(line));
  return count_closed_flip_sets(partners.data(), static_cast<int>(lines.size()), m);
}

TEST(WrongIdeas, EachIdeaFailsItsSmallestCase) {
  std::set<std::string> shown;
  for (const smallest_case& s : smallest_cases()) {
    const wrong_idea* idea = find_wrong_idea(s.idea);
    ASSERT_NE(idea, nullptr) << s.idea;
    shown.insert(s.idea);
    const int n = static_cast<int>(s.lines.size());
    EXPECT_EQ(right_count(s.lines, s.m), s.right) << s.idea;
    const idea_case c(s.lines.data(), n, s.m);
    EXPECT_EQ(right_answer_from_walks(c.walks, s.m), s.right) << s.idea;
    const idea_outcome got = run_wrong_idea(*idea, c, {});
    EXPECT_EQ(got.result, s.wrong.result) << s.idea;
    EXPECT_EQ(got.answer, s.wrong.answer) << s.idea;
    EXPECT_TRUE(is_exposed(got, static_cast<int>(s.right))) << s.idea;
  }
  // dense_table is over no memory limit of 1024 MB: its case is below.
  for (const wrong_idea& idea : wrong_ideas()) {
    if (std::string(idea.name) != "dense_table") {
      EXPECT_EQ(shown.count(idea.name), 1u) << idea.name;
    }
  }
}

// Every case of one cube fewer than the smallest passes the idea: all 720
// cubes when the smallest has two, the case of the most closed walks (all
// alike, 3 * 2^n for m <= 0; no case has more) for the arithmetic ones.
TEST(WrongIdeas, NoCaseOfFewerCubesExposesThem) {
  std::vector<cube_line> every_cube;
  cube_line line = kPlain;
  do every_cube.push_back(line);
  while (std::next_permutation(line.begin(), line.end()));
  ASSERT_EQ(every_cube.size(), 720u);
  for (const smallest_case& s : smallest_cases()) {
    const int n = static_cast<int>(s.lines.size());
    if (n == 1) continue;
    const wrong_idea& idea = *find_wrong_idea(s.idea);
    std::vector<std::vector<cube_line>> fewer;
    if (n == 2) {
      for (const cube_line& cube : every_cube) fewer.push_back({cube});
    } else {
      fewer.push_back(alike(n - 1));
    }
    for (const std::vector<cube_line>& lines : fewer) {
      for (int m : m_values(n - 1)) {
        const idea_case c(lines.data(), n - 1, m);
        EXPECT_FALSE(is_exposed(run_wrong_idea(idea, c, {}), right_count(lines, m)))
            << s.idea << " on " << describe(lines, m);
      }
    }
  }
}

// The two ideas that only the extreme m expose: one m above it passes.
TEST(WrongIdeas, TheOverflowingBoundsNeedTheLeastM) {
  std::mt19937 engine(31);
  for (int n : {1, 2, 40, kMaxCubes}) {
    const std::vector<cube_line> lines = random_lines(n, engine);
    const int right = right_count(lines, 0);
    const auto outcome = [&lines, n](const char* name, int m) {
      return run_wrong_idea(*find_wrong_idea(name), idea_case(lines.data(), n, m), {});
    };
    EXPECT_TRUE(is_exposed(outcome("m_minus_one_wraps", INT_MIN), right)) << n;
    EXPECT_FALSE(is_exposed(outcome("m_minus_one_wraps", INT_MIN + 1), right)) << n;
    // n - m > 2147483647 exactly when m <= n - 2147483648 = n + INT_MIN.
    EXPECT_TRUE(is_exposed(outcome("unflipped_bound_wraps", INT_MIN), right)) << n;
    EXPECT_TRUE(is_exposed(outcome("unflipped_bound_wraps", n + INT_MIN), right)) << n;
    EXPECT_FALSE(is_exposed(outcome("unflipped_bound_wraps", n + 1 + INT_MIN), right)) << n;
  }
}

// ---- The cost rules ------------------------------------------------------------

TEST(WrongIdeas, CostRulesTurnAtTheirThresholds) {
  constexpr std::int64_t kMb = std::int64_t{1} << 20;
  const idea_limits two_seconds{};  // 2 s, 1024 MB, 10^8 steps a second
  const idea_limits one_second{1, 1024 * kMb, 1e8};
  const idea_limits small_memory{2, 128 * kMb, 1e8};
  constexpr idea_result ok = idea_result::answer;
  constexpr idea_result tle = idea_result::time_limit_exceeded;
  constexpr idea_result mle = idea_result::memory_limit_exceeded;
  struct row {
    const char* idea;
    int n, m;
    idea_limits limits;
    idea_result expected;
  };
  const row rows[] = {
      {"every_flip_set", 23, 0, two_seconds, ok},   // 2^23 * 23 = 192937984: 1.93 s
      {"every_flip_set", 24, 5, two_seconds, tle},  // 2^24 * 24 = 402653184: 4.03 s
      {"every_flip_set", 22, 0, one_second, ok},    // 2^22 * 22 = 92274688
      {"every_flip_set", 23, 0, one_second, tle},
      {"every_flip_set", kMaxCubes, kMaxCubes, two_seconds, tle},
      {"flip_sets_depth_first", 26, 0, two_seconds, ok},   // 2^27 = 134217728
      {"flip_sets_depth_first", 27, 0, two_seconds, tle},  // 2^28 = 268435456
      {"flip_sets_depth_first", 25, 0, one_second, ok},    // 2^26 = 67108864
      {"flip_sets_depth_first", 26, 0, one_second, tle},
      {"dp_per_flip_count", 176, 0, two_seconds, ok},                // 36 * 176^2 * 177 = 197379072
      {"dp_per_flip_count", 177, -5, two_seconds, tle},              // 36 * 177^2 * 178 = 200756232
      {"dp_per_flip_count", 177, 1, two_seconds, ok},                // 36 * 177^3 = 199628388
      {"dp_per_flip_count", kMaxCubes, kMaxCubes, two_seconds, ok},  // 36 * 1009^2 = 36650916
      {"dp_per_flip_count", kMaxCubes, 1000, two_seconds, tle},      // * 10 = 366509160
      {"dp_per_flip_count", kMaxCubes, kMaxCubes + 1, two_seconds, ok},  // answers 0 at once
      {"dense_table", kMaxCubes, 0, two_seconds, ok},  // 36 * 4040 * 1010 = 146894400 B
      {"dense_table", 921, 0, small_memory, ok},       // 36 * 4040 * 922 = 134095680 B
      {"dense_table", 922, 0, small_memory, mle},      // 36 * 4040 * 923 = 134241120 B > 2^27
  };
  for (const row& r : rows) {
    EXPECT_EQ(find_wrong_idea(r.idea)->cost(r.n, r.m, r.limits), r.expected)
        << r.idea << " n=" << r.n << " m=" << r.m;
  }
}

// Within the limits a costly idea is a right count; over them it prints nothing.
TEST(WrongIdeas, ACostlyIdeaWithinTheLimitsGivesTheRightAnswer) {
  std::mt19937 engine(8);
  const idea_limits small_memory{2, 128 << 20, 1e8};
  for (int n : {1, 5, 20}) {
    const std::vector<cube_line> lines = random_lines(n, engine);
    for (int m : {-1, 0, 2, n}) {
      const idea_case c(lines.data(), n, m);
      for (const wrong_idea& idea : wrong_ideas()) {
        if (idea.kind != idea_kind::cost) continue;
        const idea_outcome got = run_wrong_idea(idea, c, small_memory);
        EXPECT_EQ(got.result, idea_result::answer) << idea.name;
        EXPECT_EQ(got.answer, right_count(lines, m)) << idea.name;
      }
    }
  }
  const std::vector<cube_line> large = alike(922);
  const idea_outcome over = run_wrong_idea(*find_wrong_idea("dense_table"),
                                           idea_case(large.data(), 922, 0), small_memory);
  EXPECT_EQ(over.result, idea_result::memory_limit_exceeded);
  EXPECT_TRUE(is_exposed(over, right_count(large, 0)));
}

// ---- The catalogue itself ------------------------------------------------------

TEST(WrongIdeas, TheCatalogueHoldsEachNameOnceKindByKindWithOneRule) {
  std::set<std::string> names;
  std::map<idea_kind, int> by_kind;
  int last_kind = -1;
  for (const wrong_idea& idea : wrong_ideas()) {
    const std::string name = idea.name;
    EXPECT_TRUE(names.insert(name).second) << name;
    EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string::npos)
        << name;
    EXPECT_EQ(find_wrong_idea(name), &idea);
    const std::string description = idea.description;
    EXPECT_FALSE(description.empty()) << name;
    EXPECT_EQ(description.find('\n'), std::string::npos) << name;
    EXPECT_EQ((idea.sum != nullptr) + (idea.count != nullptr) + (idea.cost != nullptr), 1) << name;
    EXPECT_EQ(idea.count != nullptr, idea.kind == idea_kind::cubes) << name;
    EXPECT_EQ(idea.cost != nullptr, idea.kind == idea_kind::cost) << name;
    EXPECT_GE(static_cast<int>(idea.kind), last_kind) << name << ": kinds in order";
    last_kind = static_cast<int>(idea.kind);
    ++by_kind[idea.kind];
  }
  for (idea_kind kind : kIdeaKinds) EXPECT_GT(by_kind[kind], 0) << idea_kind_name(kind);
  EXPECT_EQ(find_wrong_idea("cubes_in_reverse"), nullptr);
  EXPECT_EQ(find_wrong_idea(""), nullptr);
}

TEST(WrongIdeas, AnUnsupportedCubeCountIsRefused) {
  const std::vector<cube_line> lines = alike(kMaxCubes + 1);
  for (int n : {0, -1, kMaxCubes + 1}) {
    EXPECT_THROW(idea_case(lines.data(), n, 0), std::invalid_argument) << n;
  }
}

// ---- Ideas that are no wrong ideas -------------------------------------------
// The cubes walked from n down to 1: a flip set's walk is then the inverse
// of its walk from 1 to n (each flip is its own inverse), and a permutation
// fixes the same labels as its inverse.  The same count on every case.
TEST(WrongIdeas, CubesInReverseGiveTheRightCount) {
  std::mt19937 engine(12);
  for (int n = 1; n <= 10; ++n) {
    for (int trial = 0; trial < 5; ++trial) {
      std::vector<cube_line> lines = random_lines(n, engine);
      std::vector<cube_line> reversed(lines.rbegin(), lines.rend());
      for (int m : m_values(n)) {
        const brute_case c{reversed, m, enumerate_walks};
        EXPECT_EQ(right_by_brute_force(c), right_count(lines, m)) << describe(lines, m);
      }
    }
  }
}

// A count kept modulo p in an int, reduced after each addition, never
// overflows: two counts below p add up to less than 2^31.
static_assert(2LL * (kModulus - 1) <= INT_MAX);

}  // namespace
}  // namespace cubecases

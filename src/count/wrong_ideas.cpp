/*
 * Works out what a slipped solution would print for a case, or that it would run out of time, out
 * of memory or past its table. Ideas about the bound, the modulus or the walks sum a selection of
 * the full walk_table that idea_case builds once. Ideas about the cubes build their own partner
 * rows from the cube lines and walk those afresh, while ideas about cost compare an estimate with
 * the limits. run_wrong_idea picks among these three paths by which function pointer of the
 * catalogue entry is set. An idea_case has to exist first, and its constructor throws for an
 * unsupported n, so the rules it feeds can take n as valid.
 */
#include "wrong_ideas.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "cube_draw.h"

// Each idea is the right count with one slip, written as the contestant
// would compute it, wraparound included: a signed 32- or 64-bit overflow is
// taken to wrap, as it does in the code compilers make of such solutions.
// Flip counts are held in 64 bits here, so that m + 1 or n - m of the
// extreme m are exact where the idea's own arithmetic is not.

namespace cubecases {
namespace {

using flips = std::int64_t;

constexpr std::int32_t kPrime998244353 = 998244353;
constexpr std::int32_t kPrime1000000009 = 1000000009;

// x modulo 2^32 as a two's-complement int32, and x modulo 2^64 as an int64.
std::int64_t wrap_to_int32(std::int64_t x) {
  // The cast keeps the low 32 bits, and a value with the top bit set then stands 2^32 lower. So
  // -2147483649 becomes 2147483647, and 4294967295 becomes -1.
  const std::uint32_t low = static_cast<std::uint32_t>(x);
  return low >= 0x80000000u ? static_cast<std::int64_t>(low) - (std::int64_t{1} << 32) : low;
}
std::int64_t wrap_to_int64(std::uint64_t x) {
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  // For x >= 2^63 the complement ~x is at most 2^63 - 1, so the cast stays in range and the result
  // is x - 2^64 without signed overflow: 2^64 - 1 gives -1, and 2^63 gives -2^63.
  return x >= kSign ? -static_cast<std::int64_t>(~x) - 1 : static_cast<std::int64_t>(x);
}

idea_outcome printed(std::int64_t answer) { return {idea_result::answer, answer}; }

// ---- Sums of the walk table ----------------------------------------------

// Which walks of the table a sum takes.
struct walk_selection {
  // A low above high, after clipping, selects nothing and the sum is 0. Several rules below lean
  // on this for m > n or an empty range, rather than testing for it.
  flips low;  // the flip counts low .. high, clipped to 0 .. n
  flips high;
  label first_start = 1;  // the start labels first_start .. last_start
  label last_start = kFaceCount;
  bool any_end = false;  // every end label, not only the start
};

// The selected counts, each as `field` of walk_count holds it, added by
// `add`.
template <class Sum, class Field, class Add>
Sum sum_walks(const walk_table& walks, const walk_selection& s, Field field, Add add) {
  Sum total{};
  // Clipping comes before the loops because walk_table::at does not check its flip count. It also
  // keeps k within 0 .. n, so the narrowing to int below loses nothing even for bounds near the
  // ends of int32.
  const flips low = std::max<flips>(s.low, 0);
  const flips high = std::min<flips>(s.high, walks.cube_count());
  for (label a = s.first_start; a <= s.last_start; ++a) {
    for (label b = 1; b <= kFaceCount; ++b) {
      // Closed walks are those whose end label is their start label; with any_end all six end
      // labels count.
      if (b != a && !s.any_end) continue;
      for (flips k = low; k <= high; ++k) {
        total = add(total, field(walks.at(a, b, static_cast<int>(k))));
      }
    }
  }
  return total;
}

// The total is reduced after each addition, so both operands stay below `modulus` and their sum is
// far inside an int64. `field` must be the one counted modulo that same modulus, since residues of
// one prime cannot be reduced to another.
std::int64_t sum_modulo(const walk_table& walks, const walk_selection& s,
                        std::int32_t walk_count::*field, std::int64_t modulus) {
  return sum_walks<std::int64_t>(
      walks, s, [field](const walk_count& c) { return c.*field; },
      [modulus](std::int64_t x, std::int64_t y) { return (x + y) % modulus; });
}

std::int64_t sum_modulo_p(const walk_table& walks, const walk_selection& s) {
  return sum_modulo(walks, s, &walk_count::modulo_p, kModulus);
}

// The closed walks of low .. high flips, modulo kModulus.
std::int64_t closed_between(const walk_table& walks, flips low, flips high) {
  return sum_modulo_p(walks, {low, high});
}

// The closed walks of at least m flips (none when m > n).
walk_selection at_least(const walk_table& walks, flips m) {
  // With n = 3 and m = 5 this is {4, 3}, an empty range. A negative m passes through unchanged and
  // is clipped to 0 by sum_walks, which selects all flip counts.
  return {m > walks.cube_count() ? walks.cube_count() + 1 : m, walks.cube_count()};
}

// The unslipped answer, 0 .. kModulus - 1. Many rules below are this sum with a changed m or a
// special case put in front of it.
std::int64_t right_sum(const walk_table& walks, flips m) {
  return sum_modulo_p(walks, at_least(walks, m));
}

// The closed walks of at least m flips, never reduced: modulo 2^64.
std::uint64_t wrapped_sum(const walk_table& walks, int m) {
  // Unsigned addition wraps by definition, and the table's field wraps the same way, so the result
  // is the true total modulo 2^64 whatever the order of the additions. wrap_to_int64 then gives
  // the signed reading.
  return sum_walks<std::uint64_t>(
      walks, at_least(walks, m), [](const walk_count& c) { return c.modulo_2_to_the_64; },
      [](std::uint64_t x, std::uint64_t y) { return x + y; });
}

// ---- The bound -------------------------------------------------------------

idea_outcome more_than_m(const walk_table& w, int m) { return printed(right_sum(w, flips{m} + 1)); }

idea_outcome negative_m_gives_zero(const walk_table& w, int m) {
  // Differs from the right sum for negative m alone, where every closed set should count. The
  // empty set by itself closes from all six labels, so the slip loses those 6 at least, before
  // reduction.
  return printed(m < 0 ? 0 : right_sum(w, m));
}

idea_outcome suffix_indexed_by_m(const walk_table& w, int m) {
  // suffix[k] for k = 0 .. n + 1, suffix[n + 1] = 0.
  if (m < 0 || m > w.cube_count() + 1) return {idea_result::out_of_bounds, 0};
  // m = n + 1 still lies in the table and gives 0, as at_least selects nothing there. With n = 3,
  // m = 4 prints 0 while m = 5 and m = -1 are out of bounds.
  return printed(right_sum(w, m));
}

idea_outcome zero_when_m_reaches_n(const walk_table& w, int m) {
  // For m > n the right sum is 0 as well, so the slip can show at m = n alone, where it drops the
  // set that flips all the cubes.
  return printed(m >= w.cube_count() ? 0 : right_sum(w, m));
}

idea_outcome m_above_n_clamped(const walk_table& w, int m) {
  return printed(right_sum(w, std::min(m, w.cube_count())));
}

// For m = -2^31, m - 1 wraps to 2^31 - 1 and the low bound becomes 2^31, above any n, so the count
// is 0 instead of all closed sets. For any other m the bound comes back to m itself.
idea_outcome m_minus_one_wraps(const walk_table& w, int m) {
  // k > m - 1, with m - 1 in an int.
  return printed(closed_between(w, wrap_to_int32(flips{m} - 1) + 1, w.cube_count()));
}

idea_outcome unflipped_bound_wraps(const walk_table& w, int m) {
  // At most n - m cubes kept unflipped, with n - m in an int.
  const std::int64_t kept = wrap_to_int32(flips{w.cube_count()} - m);
  // With n = 3 and m = 2, kept is 1 and the flips run from 2 to 3. For m > n it is negative and 0
  // is right. But n - m above 2^31 - 1 wraps negative too: n = 3 and m = -2^31 give 0 where every
  // closed set should count.
  return printed(kept < 0 ? 0 : closed_between(w, w.cube_count() - kept, w.cube_count()));
}

idea_outcome m_ignored(const walk_table& w, int /*m*/) { return printed(right_sum(w, 0)); }

// ---- What is counted ---------------------------------------------------------

idea_outcome one_start_times_six(const walk_table& w, int m) {
  walk_selection from_one = at_least(w, m);
  from_one.last_start = 1;
  // The sum is a residue below kModulus, so six times it fits an int64 easily, but it has to be
  // reduced again. The result is right where the six start labels have equal counts, or counts
  // that average to label 1's.
  return printed(sum_modulo_p(w, from_one) * kFaceCount % kModulus);
}

idea_outcome five_start_labels(const walk_table& w, int m) {
  walk_selection five = at_least(w, m);
  five.last_start = kFaceCount - 1;
  return printed(sum_modulo_p(w, five));
}

idea_outcome empty_set_forgotten(const walk_table& w, int m) {
  // For m >= 1 nothing changes. For m <= 0 the result is 6 less modulo kModulus, because the empty
  // set closes the walk from each of the six labels.
  return printed(right_sum(w, std::max(m, 1)));
}

idea_outcome ending_anywhere(const walk_table& w, int m) {
  walk_selection anywhere = at_least(w, m);
  // The table's rows take labels 1 to 6 to labels 1 to 6, so no walk is lost and the sum is 6
  // times the number of flip sets of at least m cubes. With n = 2 and m = 1 that is 6 * (2 + 1) =
  // 18.
  anywhere.any_end = true;
  return printed(sum_modulo_p(w, anywhere));
}

// A negative m leaves an empty range and prints 0; an m above n is clipped and counts all closed
// sets.
idea_outcome at_most_m(const walk_table& w, int m) { return printed(closed_between(w, 0, m)); }

idea_outcome exactly_m(const walk_table& w, int m) {
  // A negative m becomes k = 0, the empty set, which prints 6. For m > n the low bound k stays
  // above the clipped high bound, and the sum is 0.
  const flips k = std::max(m, 0);
  return printed(closed_between(w, k, k));
}

// ---- The modulus -------------------------------------------------------------

idea_outcome no_modulus(const walk_table& w, int m) {
  // There are at most 6 * 2^n walks, so up to n = 60 the true total is below 2^63 and prints
  // exactly. Beyond that it may wrap and even print as negative.
  return printed(wrap_to_int64(wrapped_sum(w, m)));
}

idea_outcome int_sum_overflow(const walk_table& w, int m) {
  const std::uint32_t sum = sum_walks<std::uint32_t>(
      w, at_least(w, m), [](const walk_count& c) { return static_cast<std::uint32_t>(c.modulo_p); },
      [](std::uint32_t x, std::uint32_t y) { return x + y; });
  // A 32-bit total of 3000000000 is read as -1294967296 before the remainder is taken, so the
  // printed value can be negative.
  return printed(wrap_to_int32(sum) % kModulus);  // C++'s %: a negative sum stays negative
}

idea_outcome prime_998244353(const walk_table& w, int m) {
  // walk_table counted this field modulo the same prime from the first cube on, so no residue of
  // kModulus enters the sum.
  return printed(sum_modulo(w, at_least(w, m), &walk_count::modulo_998244353, kPrime998244353));
}

idea_outcome prime_1000000009(const walk_table& w, int m) {
  return printed(sum_modulo(w, at_least(w, m), &walk_count::modulo_1000000009, kPrime1000000009));
}

idea_outcome reduced_only_at_end(const walk_table& w, int m) {
  // The remainder follows the sign of the wrapped sum, so a total that wrapped to a negative
  // number prints a value of 0 or below. Until the true total reaches 2^63 the answer is right.
  return printed(wrap_to_int64(wrapped_sum(w, m)) % kModulus);
}

// Both parts lie in 0 .. kModulus - 1, so the difference is congruent to the right answer and
// equals it unless it falls below zero. For m <= 0 the second range is empty and nothing is
// subtracted.
idea_outcome negative_difference(const walk_table& w, int m) {
  // All closed walks less those of fewer than m flips, each modulo p.
  return printed(closed_between(w, 0, w.cube_count()) - closed_between(w, 0, flips{m} - 1));
}

// ---- The cubes -----------------------------------------------------------------

// The answer from the closed walks by flip count of a reading of the cubes:
// at least m flips of n cubes (closed may hold fewer flip counts).
idea_outcome at_least_m_of(const std::vector<std::int32_t>& closed, int n, int m) {
  std::int64_t total = 0;
  if (m > n) return printed(0);
  // max(m, 0) has to come before the cast, as a negative m would turn into a huge index and skip
  // the whole sum. The size of `closed` ends the loop, so a shorter table adds nothing for its
  // absent flip counts.
  for (std::size_t k = static_cast<std::size_t>(std::max(m, 0)); k < closed.size(); ++k) {
    total = (total + closed[k]) % kModulus;
  }
  return printed(total);
}

template <class Reading>
idea_outcome count_as_read(const cube_line* lines, int n, int m, Reading read) {
  // `read` gets all the lines and the cube's index, not one line, so that a reading may look at
  // another cube or at none. The rows go to closed_walks_modulo_p because it accepts readings that
  // lose walks, which walk_table does not.
  std::vector<partner_row> maps(static_cast<std::size_t>(n));
  for (int cube = 0; cube < n; ++cube) maps[static_cast<std::size_t>(cube)] = read(lines, cube);
  return at_least_m_of(closed_walks_modulo_p(maps.data(), n), n, m);
}

// Opposite faces at other positions: three pairs of zero-based positions.
using position_pairs = int[3][2];

partner_row paired_at(const cube_line& line, const position_pairs& pairs) {
  partner_row row{};
  for (const auto& pair : pairs) {
    row[line[pair[0]]] = line[pair[1]];
    row[line[pair[1]]] = line[pair[0]];
  }
  return row;
}

idea_outcome count_paired_at(const cube_line* lines, int n, int m, const position_pairs& pairs) {
  return count_as_read(lines, n, m,
                       [&pairs](const cube_line* l, int i) { return paired_at(l[i], pairs); });
}

idea_outcome pairs_12_34_56(const cube_line* lines, int n, int m) {
  static constexpr position_pairs kPairs = {{0, 1}, {2, 3}, {4, 5}};
  return count_paired_at(lines, n, m, kPairs);
}

idea_outcome pairs_i_and_7_minus_i(const cube_line* lines, int n, int m) {
  static constexpr position_pairs kPairs = {{0, 5}, {1, 4}, {2, 3}};
  return count_paired_at(lines, n, m, kPairs);
}

idea_outcome pairs_i_and_i_plus_3(const cube_line* lines, int n, int m) {
  static constexpr position_pairs kPairs = {{0, 3}, {1, 4}, {2, 5}};
  return count_paired_at(lines, n, m, kPairs);
}

idea_outcome opposite_sums_to_seven(const cube_line* lines, int n, int m) {
  // The same pairing on all cubes means two flips cancel, so a walk closes exactly when its number
  // of flips is even. With n = 2 and m = 1 the set of both cubes counts from six starts, which
  // gives 6.
  return count_as_read(lines, n, m,
                       [](const cube_line*, int) { return partner_row{0, 6, 5, 4, 3, 2, 1}; });
}

idea_outcome first_cube_for_all(const cube_line* lines, int n, int m) {
  return count_as_read(lines, n, m, [](const cube_line* l, int) { return partners_of(l[0]); });
}

idea_outcome one_way_partners(const cube_line* lines, int n, int m) {
  // partner[first] = second for the three pairs, never the other way: the
  // labels at positions 4 to 6 keep the 0 of an unset slot.
  return count_as_read(lines, n, m, [](const cube_line* l, int i) {
    partner_row row{};
    row[l[i][0]] = l[i][5];
    row[l[i][1]] = l[i][3];
    row[l[i][2]] = l[i][4];
    return row;
  });
}

idea_outcome label_as_position(const cube_line* lines, int n, int m) {
  // The partner of label x taken as the label opposite position x.
  static constexpr int kOpposite[kFaceCount] = {5, 3, 4, 1, 2, 0};
  return count_as_read(lines, n, m, [](const cube_line* l, int i) {
    partner_row row{};
    for (label x = 1; x <= kFaceCount; ++x) row[x] = l[i][kOpposite[x - 1]];
    return row;
  });
}

idea_outcome last_cube_left_out(const cube_line* lines, int n, int m) {
  if (n == 1) return at_least_m_of({kFaceCount}, n, m);  // no cube: the empty set closes all six
  std::vector<partner_row> rows;
  for (int cube = 0; cube + 1 < n; ++cube) rows.push_back(partners_of(lines[cube]));
  // The table of n - 1 cubes has entries for 0 .. n - 1 flips, but m is still judged against the
  // full n. At m = n the loop finds no entry and the answer is 0.
  return at_least_m_of(closed_walks_modulo_p(rows.data(), n - 1), n, m);
}

// ---- The cost ----------------------------------------------------------------

idea_result within_time(double steps, const idea_limits& limits) {
  // Steps are a double because 2^n soon outgrows any integer type. A run that takes exactly the
  // limit still passes.
  return steps / limits.steps_per_second > limits.time_limit_seconds
             ? idea_result::time_limit_exceeded
             : idea_result::answer;
}

idea_result every_flip_set(int n, int /*m*/, const idea_limits& limits) {
  // ldexp(n, n) is n * 2^n: for n = 20, 20971520 steps.
  return within_time(std::ldexp(static_cast<double>(n), n), limits);  // 2^n sets, n cubes each
}

idea_result flip_sets_depth_first(int n, int /*m*/, const idea_limits& limits) {
  return within_time(std::ldexp(1.0, n + 1), limits);  // the 2^(n+1) - 1 nodes of the choice tree
}

idea_result dp_per_flip_count(int n, int m, const idea_limits& limits) {
  // One run for each k in max(m, 0) .. n, and none for m > n, where the answer 0 needs no table.
  // With n = 1000 and m = 0 that is 1001 runs of 36000000 steps; 36.0 in front keeps the product
  // in double.
  const double runs = m > n ? 0 : n - std::max(m, 0) + 1;
  return within_time(36.0 * n * n * runs, limits);
}

idea_result dense_table(int n, int /*m*/, const idea_limits& limits) {
  // int dp[7][7][1010][1010]: 36 planes of labels 1 to 6, each with rows of
  // 1010 ints (4040 bytes) for the cubes 0 to n.
  const std::int64_t bytes = std::int64_t{36} * 4040 * (std::int64_t{n} + 1);
  // For n = 1000 the rows take 36 * 4040 * 1001 = 145585440 bytes. Memory is the sole test here,
  // so time is not looked at.
  return bytes > limits.memory_limit_bytes ? idea_result::memory_limit_exceeded
                                           : idea_result::answer;
}

// ---- The catalogue -------------------------------------------------------------

constexpr wrong_idea sum_idea(const char* name, idea_kind kind, const char* description,
                              idea_outcome (*rule)(const walk_table&, int)) {
  // Each of the three builders sets one rule pointer and leaves the other two null. run_wrong_idea
  // depends on that: it tests `sum`, then `count`, and calls `cost` without a test.
  return {name, kind, description, rule, nullptr, nullptr};
}
constexpr wrong_idea count_idea(const char* name, const char* description,
                                idea_outcome (*rule)(const cube_line*, int, int)) {
  return {name, idea_kind::cubes, description, nullptr, rule, nullptr};
}
constexpr wrong_idea cost_idea(const char* name, const char* description,
                               idea_result (*rule)(int, int, const idea_limits&)) {
  return {name, idea_kind::cost, description, nullptr, nullptr, rule};
}

constexpr idea_kind kBound = idea_kind::bound;
constexpr idea_kind kModulusKind = idea_kind::modulus;
constexpr idea_kind kWalk = idea_kind::walk;

// find_wrong_idea returns the first entry whose name matches, so names must stay unique. The array
// lives as long as the program, which keeps the pointers handed out by wrong_ideas and
// find_wrong_idea valid.
const wrong_idea kCatalogue[] = {
    sum_idea("more_than_m", kBound, "counts the sets of more than m flips, not at least m",
             more_than_m),
    sum_idea("negative_m_gives_zero", kBound, "answers 0 for a negative m (or reads m unsigned)",
             negative_m_gives_zero),
    sum_idea("suffix_indexed_by_m", kBound,
             "reads suffix[m] of a table of n + 2 suffix sums, outside it for m < 0 or m > n + 1",
             suffix_indexed_by_m),
    sum_idea("zero_when_m_reaches_n", kBound, "answers 0 when m >= n, not only when m > n",
             zero_when_m_reaches_n),
    sum_idea("m_above_n_clamped", kBound, "takes an m above n as m = n", m_above_n_clamped),
    sum_idea("m_minus_one_wraps", kBound,
             "counts k > m - 1 with m - 1 in an int, which wraps for the least m",
             m_minus_one_wraps),
    sum_idea("unflipped_bound_wraps", kBound,
             "counts the sets keeping at most n - m cubes, with n - m in an int",
             unflipped_bound_wraps),
    sum_idea("m_ignored", kBound, "never reads m: counts every closed set", m_ignored),
    sum_idea("no_modulus", kModulusKind, "never reduces: counts and sums in a long long",
             no_modulus),
    sum_idea("int_sum_overflow", kModulusKind,
             "reduces each count but adds them up in a 32-bit int, reduced once at the end",
             int_sum_overflow),
    sum_idea("prime_998244353", kModulusKind, "reduces modulo 998244353", prime_998244353),
    sum_idea("prime_1000000009", kModulusKind, "reduces modulo 1000000009", prime_1000000009),
    sum_idea("reduced_only_at_end", kModulusKind,
             "counts in a long long, reduced only once at the end", reduced_only_at_end),
    sum_idea("negative_difference", kModulusKind,
             "all closed sets less those of fewer than m flips, without adding the modulus back",
             negative_difference),
    count_idea("pairs_12_34_56", "reads positions 1-2, 3-4, 5-6 as opposite faces", pairs_12_34_56),
    count_idea("pairs_i_and_7_minus_i", "reads positions i and 7 - i as opposite faces",
               pairs_i_and_7_minus_i),
    count_idea("pairs_i_and_i_plus_3", "reads positions i and i + 3 as opposite faces",
               pairs_i_and_i_plus_3),
    count_idea("opposite_sums_to_seven",
               "takes every cube as a die, labels x and 7 - x opposite, ignoring the cube lines",
               opposite_sums_to_seven),
    count_idea("first_cube_for_all", "uses the first cube's opposite faces for every cube",
               first_cube_for_all),
    count_idea("one_way_partners", "sets partner[a] = b for each pair but never partner[b] = a",
               one_way_partners),
    count_idea("label_as_position", "takes the partner of label x as the label opposite position x",
               label_as_position),
    count_idea("last_cube_left_out", "walks the first n - 1 cubes only", last_cube_left_out),
    sum_idea("one_start_times_six", kWalk, "counts the walks from label 1 and multiplies by 6",
             one_start_times_six),
    sum_idea("five_start_labels", kWalk, "counts the walks from labels 1 to 5 only",
             five_start_labels),
    sum_idea("empty_set_forgotten", kWalk, "never counts the empty flip set", empty_set_forgotten),
    sum_idea("ending_anywhere", kWalk, "counts the walks that end at any label", ending_anywhere),
    sum_idea("at_most_m", kWalk, "counts the sets of at most m flips", at_most_m),
    sum_idea("exactly_m", kWalk, "counts the sets of exactly m flips (0 for a negative m)",
             exactly_m),
    cost_idea("every_flip_set", "walks every one of the 2^n flip sets from scratch: 2^n n steps",
              every_flip_set),
    cost_idea("flip_sets_depth_first",
              "tries every flip set depth first, the six walks carried down: 2^(n+1) steps",
              flip_sets_depth_first),
    cost_idea("dp_per_flip_count",
              "runs the whole 36 n^2 dynamic programming once for each k from m to n",
              dp_per_flip_count),
    cost_idea("dense_table",
              "keeps int dp[7][7][1010][1010]: 36 (n + 1) rows of 4040 bytes resident",
              dense_table),
};

}  // namespace

const char* idea_kind_name(idea_kind kind) {
  switch (kind) {
    case idea_kind::bound: return "bound";
    case idea_kind::modulus: return "modulus";
    case idea_kind::cubes: return "cubes";
    case idea_kind::walk: return "walk";
    case idea_kind::cost: return "cost";
  }
  return "unknown";
}

const char* idea_result_name(idea_result result) {
  switch (result) {
    case idea_result::answer: return "answer";
    case idea_result::out_of_bounds: return "out of bounds";
    case idea_result::time_limit_exceeded: return "time limit exceeded";
    case idea_result::memory_limit_exceeded: return "memory limit exceeded";
  }
  return "unknown";
}

// For an unsupported n no line is copied, so case_lines is not read; walk_table then gets the
// original n and throws before it touches the empty partner rows. The function that builds `walks`
// reads `lines`, so `lines` must be declared ahead of `walks` in the class.
idea_case::idea_case(const cube_line* case_lines, int n, int least)
    : lines(case_lines, case_lines + (is_supported_cube_count(n) ? n : 0)), m(least), walks([&] {
        // These rows may die with the function, because walk_table keeps its counts and n but no
        // pointer to them.
        std::vector<partner_row> partners;
        for (const cube_line& line : lines) partners.push_back(partners_of(line));
        return walk_table(partners.data(), n);
      }()) {}

wrong_idea_list wrong_ideas() { return {kCatalogue, std::size(kCatalogue)}; }

// Returns null for an unknown name; the comparison is by content and exact.
const wrong_idea* find_wrong_idea(std::string_view name) {
  for (const wrong_idea& idea : kCatalogue) {
    if (name == idea.name) return &idea;
  }
  return nullptr;
}

idea_outcome run_wrong_idea(const wrong_idea& idea, const idea_case& c, const idea_limits& limits) {
  if (idea.sum != nullptr) return idea.sum(c.walks, c.m);
  if (idea.count != nullptr) return idea.count(c.lines.data(), c.n(), c.m);
  // A cost idea computes correctly but too expensively. Past a limit the outcome carries that
  // verdict and a 0 that is no answer; within the limits it prints the right answer from the walks
  // already counted.
  const idea_result result = idea.cost(c.n(), c.m, limits);
  if (result != idea_result::answer) return {result, 0};
  return printed(right_answer_from_walks(c.walks, c.m));
}

int right_answer_from_walks(const walk_table& walks, int m) {
  // right_sum is below kModulus, so the narrowing to int loses nothing.
  return static_cast<int>(right_sum(walks, m));
}

}  // namespace cubecases

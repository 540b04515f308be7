#include "idea_exposure.h"

#include <algorithm>
#include <array>
#include <climits>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "closed_flip_count.h"
#include "cube_draw.h"
#include "closed_flip_count_pairs.h"
#include "idea_exposure_binomials.h"
#include "idea_exposure_kernels.h"
#include "idea_exposure_walks.h"
#include "walk_table.h"

// The rules of wrong_ideas.cpp, each written again as a sum of the counts
// below; tests/count/idea_exposure_test.cpp holds the two to the same
// verdicts.

namespace cubecases {
namespace {

using internal::modulo_both_primes;
using internal::modulo_p;
using internal::pull_row;

constexpr std::uint32_t kP = kModulus;
using internal::kPrime1000000009;
using internal::kPrime998244353;

// x modulo 2^32 as a two's-complement int32, and x modulo 2^64 as an int64.
std::int64_t wrap_to_int32(std::int64_t x) {
  const std::uint32_t low = static_cast<std::uint32_t>(x);
  return low >= 0x80000000u ? static_cast<std::int64_t>(low) - (std::int64_t{1} << 32) : low;
}
std::int64_t wrap_to_int64(std::uint64_t x) {
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  return x >= kSign ? -static_cast<std::int64_t>(~x) - 1 : static_cast<std::int64_t>(x);
}

std::vector<pull_row> pulls_of(const partner_row* maps, int n) {
  std::vector<pull_row> pulls(static_cast<std::size_t>(n));
  for (int cube = 0; cube < n; ++cube) {
    pull_row& from = pulls[static_cast<std::size_t>(cube)];
    from.fill(0);
    for (label x = 1; x <= kFaceCount; ++x) {
      const label to = maps[cube][x];
      if (to != kLostLabel) from[to] = static_cast<std::uint8_t>(x);
    }
  }
  return pulls;
}

// The loops of a build: for any reading of the cubes, and, where the
// build has them, the kernels of the right reading (kernels.modulo_p null
// otherwise).
struct exposure_build {
  internal::exposure_walks loops;
  internal::exposure_kernels kernels;
};

// The build of a path: AVX-512's where the path is avx512 and this program
// and processor have it, otherwise the portable one.
exposure_build build_of(internal::kernel_path path) {
  if (path == internal::kernel_path::avx512 &&
      internal::kernel_path_supported(internal::kernel_path::avx512)) {
    const internal::exposure_walks wide = internal::avx512_exposure_walks();
    if (wide.modulo_p != nullptr) return {wide, internal::avx512_exposure_kernels()};
  }
  return {internal::portable_exposure_walks(), {nullptr, nullptr, nullptr}};
}

const exposure_build& fastest_build() {
  static const exposure_build chosen = build_of(internal::fastest_kernel_path());
  return chosen;
}

// The binomials C(n, k) modulo p, by Pascal's rule, once.
const std::vector<std::vector<std::uint32_t>>& binomials() {
  static const std::vector<std::vector<std::uint32_t>> rows = [] {
    std::vector<std::vector<std::uint32_t>> made(kMaxCubes + 1);
    made[0] = {1};
    for (int n = 1; n <= kMaxCubes; ++n) {
      made[n].assign(static_cast<std::size_t>(n) + 1, 1);
      for (int k = 1; k < n; ++k) made[n][k] = modulo_p{}(made[n - 1][k - 1], made[n - 1][k]);
    }
    return made;
  }();
  return rows;
}

std::int64_t reduced(std::int64_t x) { return ((x % kP) + kP) % kP; }

// What the case gives the sums of the ideas: S(t), the right count from a
// least number t of flips, and the other counts.
struct case_counts {
  int n = 0;
  int m = 0;
  std::int64_t all = 0;           // S(0): every closed set
  std::int64_t from_m = 0;        // S(m)
  std::int64_t at_m = 0;          // the closed sets of exactly max(m, 0) flips
  std::int64_t all_flipped = 0;   // S(n)
  std::int64_t from_start_1 = 0;  // S(m) from start label 1 alone
  std::int64_t from_start_6 = 0;
  std::uint32_t int_sum = 0;      // the counts of k >= m, each modulo p, added in 32 bits
  std::uint64_t both_primes = 0;  // S(m) modulo 998244353 * 1000000009
  std::uint64_t wrapped = 0;      // S(m) modulo 2^64
  std::int64_t left_out = 0;      // S(m) of the first n - 1 cubes, for n >= 2

  // S(t) for any t.
  std::int64_t from(std::int64_t t) const {
    if (t > n) return 0;
    if (t <= 0) return all;
    if (t == m) return from_m;
    if (t == std::int64_t{m} + 1) return reduced(from_m - at_m);
    if (t == n) return all_flipped;
    if (t == 1) return reduced(all - kFaceCount);  // the empty set closes all six
    return -1;                                     // not asked for by any rule
  }
};

// The walks with every cube flipped that close.
int closed_with_all_flipped(const partner_row* partners, int n) {
  int closed = 0;
  for (label start = 1; start <= kFaceCount; ++start) {
    label at = start;
    for (int cube = 0; cube < n; ++cube) at = partners[cube][at];
    closed += at == start ? 1 : 0;
  }
  return closed;
}

using internal::walk_ends;

// Start 6 of `ends` (rows of `side` counts) from the other five, at the
// flip counts low .. high: each column of the walks of k flips sums to
// `binomial`[k] over the six starts, modulo p.
void add_start_six(walk_ends<std::uint32_t>& ends, std::size_t side,
                   const std::vector<std::uint32_t>& binomial, int low, int high) {
  for (int k = low; k <= high; ++k) {
    std::uint32_t others = 0;
    for (int a = 0; a + 1 < kFaceCount; ++a) {
      others = modulo_p{}(others, ends.to_six[static_cast<std::size_t>(a) * side + k]);
    }
    ends.back[(kFaceCount - 1) * side + k] = modulo_p{}(binomial[k], kP - others);
  }
}

// The closed walks of ends (rows of `side` counts) over flips low .. high,
// modulo p.
std::int64_t closed_between(const walk_ends<std::uint32_t>& ends, std::size_t side, int low,
                            int high) {
  std::uint32_t total = 0;
  for (int a = 0; a < kFaceCount; ++a) {
    for (int k = low; k <= high; ++k) {
      total = modulo_p{}(total, ends.back[static_cast<std::size_t>(a) * side + k]);
    }
  }
  return total;
}

// The walks of a reading on the portable loops (or those built for
// AVX-512), as closed_walks gives them, the rows made here.
template <class Count>
walk_ends<Count> on_loops(internal::walks_loop<Count> loop, const std::vector<pull_row>& pulls,
                          int n, int m, bool saturate, int starts, walk_ends<Count>* before_last) {
  const std::size_t size = kFaceCount * (static_cast<std::size_t>(n) + 1);
  walk_ends<Count> ends{std::vector<Count>(size), std::vector<Count>(size)};
  if (before_last != nullptr) *before_last = ends;
  loop(pulls, n, m, saturate, starts, ends, before_last);
  return ends;
}

// A row of counts aligned for the kernels: `size` counts from the 64-byte
// boundary of `storage`.
template <class Count>
Count* aligned_row(std::vector<Count>& storage, std::size_t size) {
  constexpr std::size_t kSpare = internal::kExposureBlockBytes / sizeof(Count);
  storage.assign(size + kSpare, Count{});
  const auto at = reinterpret_cast<std::uintptr_t>(storage.data());
  const std::uintptr_t bytes = internal::kExposureBlockBytes;
  return reinterpret_cast<Count*>((at + bytes - 1) / bytes * bytes);
}

// The walks of the right reading, as the loops give them (closed_walks),
// from a kernel: run(job, rows, stride, copy) walks one start label.
template <class Count, class Run>
walk_ends<Count> kernel_walks(Run run, const partner_row* partners, const std::uint8_t* reach,
                              int n, int m, bool saturate, int starts,
                              walk_ends<Count>* before_last) {
  constexpr int kWidth = internal::kExposureBlockBytes / sizeof(Count);
  const int least = std::max(m, 0);
  const int top = saturate ? least : n;
  // An odd number of blocks, so that no two of the six rows lie a multiple
  // of 4 KB apart.
  int blocks = top / kWidth + 2;
  if (blocks % 2 == 0) ++blocks;
  const int stride = blocks * kWidth;
  const int walked = before_last != nullptr ? n - 1 : n;  // all but the last alone
  std::vector<internal::cube_pair_plan> plans(static_cast<std::size_t>(walked / 2) + 1);
  internal::plan_cube_pairs(partners, walked, plans.data());
  internal::paired_walk_job job{
      partners, reach, plans.data(), walked / 2, walked % 2 == 1, before_last != nullptr,
      n,        m,     top,          0};
  const std::size_t side = static_cast<std::size_t>(n) + 1;
  const std::size_t size = kFaceCount * static_cast<std::size_t>(stride);
  std::vector<Count> storage;
  std::vector<Count> copy_storage;
  Count* rows = aligned_row(storage, size);
  Count* copy = before_last != nullptr ? aligned_row(copy_storage, size) : nullptr;
  walk_ends<Count> ends{std::vector<Count>(kFaceCount * side),
                        std::vector<Count>(kFaceCount * side)};
  if (before_last != nullptr) *before_last = ends;
  // Counts low .. high of the rows (from `from`) of start and of label 6.
  const auto keep = [&](const Count* from, label start, int high, walk_ends<Count>& into) {
    for (int k = least; k <= high; ++k) {
      const std::size_t at =
          static_cast<std::size_t>(start - 1) * side + static_cast<std::size_t>(k);
      into.back[at] = from[(start - 1) * stride + kWidth + k];
      into.to_six[at] = from[(kFaceCount - 1) * stride + kWidth + k];
    }
  };
  for (label start = 1; start <= starts; ++start) {
    std::fill(rows, rows + size, Count{});
    job.start = start;
    run(job, rows, stride, copy);
    keep(rows, start, saturate ? least : n, ends);
    if (copy != nullptr) keep(copy, start, n - 1, *before_last);
  }
  return ends;
}

// The walks of the right reading modulo p, each count apart, from the
// starts 1 to 5, and the same before the last cube where before_last is
// not null.
walk_ends<std::uint32_t> right_walks_modulo_p(const exposure_build& build,
                                              const std::vector<partner_row>& partners,
                                              const std::vector<pull_row>& pulls, int n, int m,
                                              walk_ends<std::uint32_t>* before_last) {
  if (build.kernels.modulo_p == nullptr) {
    return on_loops<std::uint32_t>(build.loops.modulo_p, pulls, n, m, false, kFaceCount - 1,
                                   before_last);
  }
  return kernel_walks<std::uint32_t>(build.kernels.modulo_p, partners.data(), nullptr, n, m, false,
                                     kFaceCount - 1, before_last);
}

// The walks of the right reading of m flips or more, from the starts 1 to
// 5, in 64 bits: modulo 998244353 * 1000000009 (wrapping false) or 2^64.
walk_ends<std::uint64_t> right_walks_64(const exposure_build& build,
                                        const std::vector<partner_row>& partners,
                                        const std::vector<pull_row>& pulls, int n, int m,
                                        bool wrapping) {
  const internal::walks_kernel_64 kernel =
      wrapping ? build.kernels.wrapping : build.kernels.both_primes;
  if (kernel == nullptr) {
    return on_loops<std::uint64_t>(wrapping ? build.loops.wrapping : build.loops.both_primes, pulls,
                                   n, m, true, kFaceCount - 1, nullptr);
  }
  const auto run = [kernel](const internal::paired_walk_job& job, std::uint64_t* rows, int stride,
                            std::uint64_t*) { kernel(job, rows, stride); };
  return kernel_walks<std::uint64_t>(run, partners.data(), nullptr, n, m, true, kFaceCount - 1,
                                     nullptr);
}

case_counts counts_of(const exposure_build& build, const std::vector<partner_row>& partners, int n,
                      int m) {
  case_counts c;
  c.n = n;
  c.m = m;
  c.all = count_closed_flip_sets(partners.data(), n, 0);
  c.all_flipped = closed_with_all_flipped(partners.data(), n);
  if (m > n) return c;
  const int least = std::max(m, 0);
  const std::size_t side = static_cast<std::size_t>(n) + 1;
  const std::vector<pull_row> pulls = pulls_of(partners.data(), n);
  walk_ends<std::uint32_t> before_last;
  walk_ends<std::uint32_t> closed =
      right_walks_modulo_p(build, partners, pulls, n, m, n >= 2 ? &before_last : nullptr);
  add_start_six(closed, side, binomials()[static_cast<std::size_t>(n)], least, n);
  std::uint32_t by_start[kFaceCount] = {};
  for (int a = 0; a < kFaceCount; ++a) {
    const std::uint32_t* row = &closed.back[static_cast<std::size_t>(a) * side];
    for (int k = least; k <= n; ++k) {
      by_start[a] = modulo_p{}(by_start[a], row[k]);
      c.int_sum += row[k];
    }
    c.at_m = reduced(c.at_m + row[least]);
  }
  for (std::uint32_t s : by_start) c.from_m = reduced(c.from_m + s);
  c.from_start_1 = by_start[0];
  c.from_start_6 = by_start[kFaceCount - 1];
  if (n >= 2) {
    add_start_six(before_last, side, binomials()[static_cast<std::size_t>(n) - 1], least, n - 1);
    c.left_out = closed_between(before_last, side, least, n - 1);
  }
  // Start 6 from the others: the walks of m flips or more that end at
  // label 6 number the binomial tail from all six starts.
  const auto primes = right_walks_64(build, partners, pulls, n, m, false);
  const auto wrapped = right_walks_64(build, partners, pulls, n, m, true);
  const internal::binomial_tails tails = internal::binomial_tails_of(n, least);
  c.both_primes = tails.both_primes;
  c.wrapped = tails.wrapped;
  for (int a = 0; a + 1 < kFaceCount; ++a) {
    const std::size_t at = static_cast<std::size_t>(a) * side + static_cast<std::size_t>(least);
    c.both_primes = modulo_both_primes{}(c.both_primes, primes.back[at]);
    c.both_primes = modulo_both_primes{}(c.both_primes, internal::kBothPrimes - primes.to_six[at]);
    c.wrapped += wrapped.back[at] - wrapped.to_six[at];
  }
  return c;
}

// The answer of a reading that maps labels to labels or to kLostLabel: at
// least max(m, 0) flips of the n cubes, 0 for m > n.  With `one_to_one`
// (every cube maps the labels one to one) start 6 follows from the others.
std::int64_t count_reading(const exposure_build& build, const std::vector<partner_row>& maps, int n,
                           int m, bool one_to_one) {
  if (m > n) return 0;
  const int least = std::max(m, 0);
  const std::size_t side = static_cast<std::size_t>(n) + 1;
  walk_ends<std::uint32_t> closed =
      on_loops<std::uint32_t>(build.loops.modulo_p, pulls_of(maps.data(), n), n, m, true,
                              one_to_one ? kFaceCount - 1 : kFaceCount, nullptr);
  if (one_to_one) {
    // The saturated count at least is every walk of least flips or more.
    const std::vector<std::uint32_t>& row = binomials()[static_cast<std::size_t>(n)];
    std::vector<std::uint32_t> tail(side, 0);
    for (int k = least; k <= n; ++k) tail[least] = modulo_p{}(tail[least], row[k]);
    add_start_six(closed, side, tail, least, least);
  }
  return closed_between(closed, side, least, least);
}

// The answer of one_way_partners: each cube's right pairs, a flip taking
// the label at position 1, 2 or 3 to its partner and losing the walk at
// the others.  On the kernels where the build has them, otherwise on the
// loops by its partner rows `one_way`.
std::int64_t count_one_way(const exposure_build& build, const cube_line* lines,
                           const std::vector<partner_row>& one_way, int n, int m) {
  if (build.kernels.modulo_p == nullptr || m > n) return count_reading(build, one_way, n, m, false);
  std::vector<partner_row> partners(static_cast<std::size_t>(n));
  std::vector<std::uint8_t> reach(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    partners[static_cast<std::size_t>(i)] = partners_of(lines[i]);
    reach[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
        1u << (lines[i][3] - 1) | 1u << (lines[i][4] - 1) | 1u << (lines[i][5] - 1));
  }
  const int least = std::max(m, 0);
  const walk_ends<std::uint32_t> closed = kernel_walks<std::uint32_t>(
      build.kernels.modulo_p, partners.data(), reach.data(), n, m, true, kFaceCount, nullptr);
  return closed_between(closed, static_cast<std::size_t>(n) + 1, least, least);
}

// The answer of a reading that gives every cube the same opposite faces (a
// pairing of the labels, P): a set of k flips takes every walk through P^k,
// the identity for an even k and no closed walk for an odd one, so the
// answer is 6 times the sets of an even number k >= max(m, 0) of cubes.
std::int64_t count_alike_pairs(int n, int m) {
  if (m > n) return 0;
  const std::vector<std::uint32_t>& row = binomials()[static_cast<std::size_t>(n)];
  std::uint32_t even = 0;
  for (int k = std::max(m, 0); k <= n; ++k) {
    if (k % 2 == 0) even = modulo_p{}(even, row[static_cast<std::size_t>(k)]);
  }
  return std::int64_t{even} * kFaceCount % kP;
}

// Opposite faces at other positions: three pairs of zero-based positions.
using position_pairs = int[3][2];

std::vector<partner_row> paired_at(const cube_line* lines, int n, const position_pairs& pairs) {
  std::vector<partner_row> rows(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    partner_row& row = rows[static_cast<std::size_t>(i)];
    row[0] = 0;
    for (const auto& pair : pairs) {
      row[lines[i][pair[0]]] = lines[i][pair[1]];
      row[lines[i][pair[1]]] = lines[i][pair[0]];
    }
  }
  return rows;
}

// What each idea prints, by name.
struct printed_answers {
  std::vector<std::pair<std::string_view, idea_outcome>> outcomes;
  void add(std::string_view name, std::int64_t answer) {
    outcomes.push_back({name, {idea_result::answer, answer}});
  }
  void add(std::string_view name, idea_result result) { outcomes.push_back({name, {result, 0}}); }
};

void add_bound_ideas(const case_counts& c, printed_answers& out) {
  const std::int64_t n = c.n;
  const std::int64_t m = c.m;
  out.add("more_than_m", c.from(m + 1));
  out.add("negative_m_gives_zero", m < 0 ? 0 : c.from(m));
  if (m < 0 || m > n + 1) {
    out.add("suffix_indexed_by_m", idea_result::out_of_bounds);
  } else {
    out.add("suffix_indexed_by_m", c.from(m));
  }
  out.add("zero_when_m_reaches_n", m >= n ? 0 : c.from(m));
  out.add("m_above_n_clamped", c.from(std::min(m, n)));
  out.add("m_minus_one_wraps", m == INT_MIN ? 0 : c.from(m));
  const std::int64_t kept = wrap_to_int32(n - m);
  out.add("unflipped_bound_wraps", kept < 0 ? 0 : c.from(n - kept));
  out.add("m_ignored", c.all);
}

void add_modulus_ideas(const case_counts& c, printed_answers& out) {
  out.add("no_modulus", wrap_to_int64(c.wrapped));
  out.add("int_sum_overflow", wrap_to_int32(c.int_sum) % kP);
  out.add("prime_998244353", static_cast<std::int64_t>(c.both_primes % kPrime998244353));
  out.add("prime_1000000009", static_cast<std::int64_t>(c.both_primes % kPrime1000000009));
  out.add("reduced_only_at_end", wrap_to_int64(c.wrapped) % kP);
  const std::int64_t below_m = c.m <= 0 ? 0 : reduced(c.all - c.from(c.m));
  out.add("negative_difference", c.all - below_m);
}

void add_walk_ideas(const case_counts& c, printed_answers& out) {
  const std::int64_t n = c.n;
  const std::int64_t m = c.m;
  out.add("one_start_times_six", m > n ? 0 : c.from_start_1 * kFaceCount % kP);
  out.add("five_start_labels", m > n ? 0 : reduced(c.from(m) - c.from_start_6));
  out.add("empty_set_forgotten", c.from(std::max<std::int64_t>(m, 1)));
  std::int64_t anywhere = 0;
  for (std::int64_t k = std::max<std::int64_t>(m, 0); k <= n; ++k) {
    anywhere =
        reduced(anywhere + binomials()[static_cast<std::size_t>(n)][static_cast<std::size_t>(k)]);
  }
  out.add("ending_anywhere", anywhere * kFaceCount % kP);
  out.add("at_most_m", m < 0 ? 0 : (m >= n ? c.all : reduced(c.all - c.from(m + 1))));
  out.add("exactly_m", std::max<std::int64_t>(m, 0) > n ? 0 : c.at_m);
  if (n == 1) {
    out.add("last_cube_left_out",
            m <= 0 ? kFaceCount : 0);  // no cube: the empty set closes all six
  } else {
    out.add("last_cube_left_out", m > n ? 0 : c.left_out);
  }
}

void add_cube_ideas(const exposure_build& build, const cube_line* lines, const case_counts& c,
                    printed_answers& out) {
  const int n = c.n;
  const int m = c.m;
  static constexpr position_pairs k12 = {{0, 1}, {2, 3}, {4, 5}};
  static constexpr position_pairs k7 = {{0, 5}, {1, 4}, {2, 3}};
  static constexpr position_pairs k3 = {{0, 3}, {1, 4}, {2, 5}};
  out.add("pairs_12_34_56", count_closed_flip_sets(paired_at(lines, n, k12).data(), n, m));
  out.add("pairs_i_and_7_minus_i", count_closed_flip_sets(paired_at(lines, n, k7).data(), n, m));
  out.add("pairs_i_and_i_plus_3", count_closed_flip_sets(paired_at(lines, n, k3).data(), n, m));
  out.add("opposite_sums_to_seven", count_alike_pairs(n, m));
  out.add("first_cube_for_all", count_alike_pairs(n, m));
  std::vector<partner_row> one_way(static_cast<std::size_t>(n));
  std::vector<partner_row> as_position(static_cast<std::size_t>(n));
  static constexpr int kOpposite[kFaceCount] = {5, 3, 4, 1, 2, 0};
  for (int i = 0; i < n; ++i) {
    partner_row& row = one_way[static_cast<std::size_t>(i)];
    row = {};
    row[lines[i][0]] = lines[i][5];
    row[lines[i][1]] = lines[i][3];
    row[lines[i][2]] = lines[i][4];
    partner_row& read = as_position[static_cast<std::size_t>(i)];
    read[0] = 0;
    for (label x = 1; x <= kFaceCount; ++x) read[x] = lines[i][kOpposite[x - 1]];
  }
  out.add("one_way_partners", count_one_way(build, lines, one_way, n, m));
  out.add("label_as_position", count_reading(build, as_position, n, m, true));
}

}  // namespace

namespace internal {
exposure_walks portable_exposure_walks() { return exposure_walks_of_this_build(); }
}  // namespace internal

namespace {

std::uint64_t exposed_on(const exposure_build& build, const cube_line* lines, int n, int m,
                         const idea_limits& limits) {
  if (!is_supported_cube_count(n)) throw std::invalid_argument(unsupported_cube_count(n));
  std::vector<partner_row> partners(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) partners[static_cast<std::size_t>(i)] = partners_of(lines[i]);
  const case_counts counts = counts_of(build, partners, n, m);
  const int right = static_cast<int>(counts.from(m));  // the walks of its own reading
  printed_answers answers;
  add_bound_ideas(counts, answers);
  add_modulus_ideas(counts, answers);
  add_cube_ideas(build, lines, counts, answers);
  add_walk_ideas(counts, answers);
  std::uint64_t exposed = 0;
  std::size_t bit = 0;
  for (const wrong_idea& idea : wrong_ideas()) {
    idea_outcome outcome{idea_result::answer, right};
    if (idea.cost != nullptr) {
      const idea_result result = idea.cost(n, m, limits);
      if (result != idea_result::answer) outcome = {result, 0};
    } else {
      for (const auto& [name, printed] : answers.outcomes) {
        if (name == idea.name) outcome = printed;
      }
    }
    if (is_exposed(outcome, right)) exposed |= std::uint64_t{1} << bit;
    ++bit;
  }
  return exposed;
}

}  // namespace

std::uint64_t exposed_ideas(const cube_line* lines, int n, int m, const idea_limits& limits) {
  return exposed_on(fastest_build(), lines, n, m, limits);
}

namespace internal {
std::uint64_t exposed_ideas_on(kernel_path path, const cube_line* lines, int n, int m,
                               const idea_limits& limits) {
  return exposed_on(build_of(path), lines, n, m, limits);
}
}  // namespace internal

}  // namespace cubecases

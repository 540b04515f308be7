#include "closed_flip_count.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "closed_flip_count_kernels.h"
#include "closed_flip_count_pairs.h"

// The count, by the matrix of the case: M[a][b] is the polynomial whose
// coefficient of x^k is the number of flip sets of k cubes that take a walk
// from label a to label b.  The answer is the sum of the coefficients of
// x^k, k >= m, of the trace of M.
//
// For a fixed flip set the walk is a permutation of the labels: each label b
// is reached from exactly one start.  So each column of M sums to (1 + x)^n,
// M[6][6] = (1 + x)^n - sum_{a < 6} M[a][6], and
//   tr M = (1 + x)^n + sum_{a < 6} (M[a][a] - M[a][6]).
// Row a of M is the walks from a alone: one kernel call per start label 1 to
// 5 (the parts), and a binomial tail for (1 + x)^n.
//
// For m = 1 and 2 the walks from a need not count flips at all: a single
// flip never closes a walk and the empty set closes all six, so the answer
// is the one for m = 0 less 6.

namespace cubecases {
namespace {

std::int32_t add_mod(std::int32_t x, std::int32_t y) {
  const std::int32_t sum = x + y;
  return sum >= kModulus ? sum - kModulus : sum;
}

std::int32_t mul_mod(std::int32_t x, std::int32_t y) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(x) * y % kModulus);
}

// inverses.value[i] * i = 1 modulo kModulus, for 1 <= i <= kMaxCubes.
struct inverse_table {
  std::int32_t value[kMaxCubes + 1];
};

constexpr inverse_table make_inverses() {
  inverse_table table{};
  table.value[1] = 1;
  for (int i = 2; i <= kMaxCubes; ++i) {
    // kModulus = q i + r gives q i = -r, so 1/i = -q / r.
    const std::int64_t q = kModulus / i;
    table.value[i] =
        static_cast<std::int32_t>((kModulus - q) * table.value[kModulus % i] % kModulus);
  }
  return table;
}

constexpr inverse_table kInverses = make_inverses();

// sum_{k < count} C(n, k) modulo kModulus, for 0 <= count <= n + 1.
std::int32_t binomial_prefix(int n, int count) {
  std::int32_t term = 1;  // C(n, k) = C(n, k - 1) (n - k + 1) / k
  std::int32_t sum = 0;
  for (int k = 0; k < count; ++k) {
    if (k > 0) term = mul_mod(mul_mod(term, n - k + 1), kInverses.value[k]);
    sum = add_mod(sum, term);
  }
  return sum;
}

// sum_{k >= cap} C(n, k) modulo kModulus, for 0 <= cap <= n, in
// O(min(cap, n - cap)) by the symmetry C(n, k) = C(n, n - k).
std::int32_t binomial_tail(int n, int cap) {
  if (n - cap < cap) return binomial_prefix(n, n - cap + 1);
  std::int32_t power = 1;  // 2^n, the sum of the whole row
  for (int i = 0; i < n; ++i) power = add_mod(power, power);
  const std::int32_t below = binomial_prefix(n, cap);
  return power >= below ? power - below : power - below + kModulus;
}

// The least flip count the kernels keep apart, for 0 <= m <= n.
int cap_of(int m) { return m <= 2 ? 0 : m; }

void check_cube_count(int n) {
  if (!is_supported_cube_count(n)) throw std::invalid_argument(unsupported_cube_count(n));
}

void check_part(int n, int m, int part) {
  check_cube_count(n);
  if (part < 0 || part >= closed_flip_part_count(n, m)) {
    throw std::invalid_argument("part " + std::to_string(part) + " of " +
                                std::to_string(closed_flip_part_count(n, m)));
  }
}

// The kernels of a path; kernels.wide is nullptr when this build or this
// processor lacks the path.
internal::kernel_set kernels_of(internal::kernel_path path) {
  switch (path) {
    case internal::kernel_path::portable:
      return {internal::count_walks_portable, internal::count_narrow_walks_portable,
              internal::kPortableNarrowMaxWidth, false};
#if defined(__GNUC__) && (defined(__x86_64__) || defined(_M_X64))
    case internal::kernel_path::avx2:
      __builtin_cpu_init();
      if (__builtin_cpu_supports("avx2")) return internal::avx2_kernels();
      break;
    case internal::kernel_path::avx512:
      __builtin_cpu_init();
      if (__builtin_cpu_supports("avx512f")) return internal::avx512_kernels();
      break;
#endif
    default: break;
  }
  return {nullptr, nullptr, 0, false};
}

internal::kernel_set checked_kernels_of(internal::kernel_path path) {
  const internal::kernel_set kernels = kernels_of(path);
  if (kernels.wide == nullptr) {
    throw std::invalid_argument(std::string("the ") + internal::kernel_path_name(path) +
                                " count is not supported here");
  }
  return kernels;
}

const internal::kernel_set& fastest_kernels() {
  static const internal::kernel_set kernels = kernels_of(internal::fastest_kernel_path());
  return kernels;
}

// Whether a part goes to the kernel for a narrow window.
bool is_narrow(const internal::kernel_set& kernels, int n, int m, bool in_blocks) {
  const int cap = cap_of(std::max(m, 0));
  // Few counts kept a cube (cap or n - cap small): the blocks would be
  // mostly overhead.
  return !in_blocks && std::min(cap, n - cap) < kernels.narrow_max_width;
}

// The pair plans of a case for the kernels that take them, into `plans`;
// otherwise null.
const internal::cube_pair_plan* plans_for(const internal::kernel_set& kernels,
                                          const partner_row* partners, int n,
                                          internal::cube_pair_plan* plans) {
  if (!kernels.pairs_cubes) return nullptr;
  internal::plan_cube_pairs(partners, n, plans);
  return plans;
}

// One part in blocks of counts, with `pairs` as plans_for made them.
std::int32_t run_wide_part(const internal::kernel_set& kernels, const partner_row* partners,
                           const internal::cube_pair_plan* pairs, int n, int m, int part) {
  const int cap = cap_of(std::max(m, 0));
  // An odd number of blocks, so that no two of the six rows lie a multiple
  // of 4 KB apart (loads and stores at such distances wait on each other).
  int blocks = 1 + (cap + 1 + internal::kWalkBlock - 1) / internal::kWalkBlock;
  if (blocks % 2 == 0) ++blocks;
  const int stride = blocks * internal::kWalkBlock;
  alignas(64) std::int32_t rows[kFaceCount * internal::kWalkMaxStride];
  std::memset(rows, 0, sizeof(std::int32_t) * static_cast<std::size_t>(kFaceCount * stride));
  rows[part * stride + internal::kWalkRowBase] = 1;
  return kernels.wide(partners, pairs, n, cap, part, rows, stride);
}

// One part, for 0 <= part < kClosedFlipMaxParts and m <= n: the walks from
// label part + 1.
std::int32_t run_part(const internal::kernel_set& kernels, const partner_row* partners, int n,
                      int m, int part, bool in_blocks = false) {
  if (is_narrow(kernels, n, m, in_blocks)) {
    return kernels.narrow(partners, n, cap_of(std::max(m, 0)), part);
  }
  internal::cube_pair_plan plans[internal::kMaxCubePairs];
  return run_wide_part(kernels, partners, plans_for(kernels, partners, n, plans), n, m, part);
}

// Every part, the pair plans made once for all.
int run_all(const internal::kernel_set& kernels, const partner_row* partners, int n, int m) {
  std::int32_t parts[kClosedFlipMaxParts];
  const int count = closed_flip_part_count(n, m);
  if (count > 0 && is_narrow(kernels, n, m, false)) {
    for (int part = 0; part < count; ++part) {
      parts[part] = kernels.narrow(partners, n, cap_of(std::max(m, 0)), part);
    }
  } else if (count > 0) {
    internal::cube_pair_plan plans[internal::kMaxCubePairs];
    const internal::cube_pair_plan* pairs = plans_for(kernels, partners, n, plans);
    for (int part = 0; part < count; ++part) {
      parts[part] = run_wide_part(kernels, partners, pairs, n, m, part);
    }
  }
  return combine_closed_flip_parts(n, m, parts);
}

}  // namespace

int closed_flip_part_count(int n, int m) {
  check_cube_count(n);
  return m > n ? 0 : kClosedFlipMaxParts;
}

std::int32_t count_closed_flip_part(const partner_row* partners, int n, int m, int part) {
  check_part(n, m, part);
  return run_part(fastest_kernels(), partners, n, m, part);
}

int combine_closed_flip_parts(int n, int m, const std::int32_t* parts) {
  check_cube_count(n);
  if (m > n) return 0;
  std::int32_t total = binomial_tail(n, cap_of(std::max(m, 0)));
  for (int part = 0; part < kClosedFlipMaxParts; ++part) total = add_mod(total, parts[part]);
  if (m == 1 || m == 2) total = add_mod(total, kModulus - kFaceCount);
  return total;
}

int count_closed_flip_sets(const partner_row* partners, int n, int m) {
  check_cube_count(n);
  return run_all(fastest_kernels(), partners, n, m);
}

namespace internal {

namespace {

int least_label_outside(unsigned used) {
  int x = 0;
  while ((used >> x & 1u) != 0) ++x;
  return x;
}

// The slots and shape of two cubes, by the zero-based partners p of the
// first and q of the second: follow the cycle of 0 through both.
cube_pair_plan plan_of(const int* p, const int* q) {
  const auto plan = [](int a, int b, int c, int d, int e, int f, int shape) {
    return cube_pair_plan{{static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                           static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(d),
                           static_cast<std::uint8_t>(e), static_cast<std::uint8_t>(f)},
                          static_cast<std::uint8_t>(shape)};
  };
  const int s1 = p[0];
  const int s2 = q[s1];
  if (s2 == 0) {
    // 0 and its partner are a pair of both cubes.
    const int x = least_label_outside(1u | (1u << s1));
    const int x1 = p[x];
    const int x2 = q[x1];
    if (x2 == x) {
      const int y = least_label_outside(1u | (1u << s1) | (1u << x) | (1u << x1));
      return plan(0, s1, x, x1, y, p[y], 0);
    }
    return plan(x, x1, x2, p[x2], 0, s1, 1);
  }
  const int s3 = p[s2];
  const int s4 = q[s3];
  if (s4 == 0) {
    const int y = least_label_outside(1u | (1u << s1) | (1u << s2) | (1u << s3));
    return plan(0, s1, s2, s3, y, p[y], 1);
  }
  return plan(0, s1, s2, s3, s4, p[s4], 2);
}

}  // namespace

void plan_cube_pairs(const partner_row* partners, int n, cube_pair_plan* plans) {
  for (int cube = n % 2; cube + 1 < n; cube += 2) {
    int p[kFaceCount];
    int q[kFaceCount];
    for (int b = 0; b < kFaceCount; ++b) {
      p[b] = partners[cube][b + 1] - 1;
      q[b] = partners[cube + 1][b + 1] - 1;
    }
    plans[cube / 2] = plan_of(p, q);
  }
}

const char* kernel_path_name(kernel_path path) {
  switch (path) {
    case kernel_path::portable: return "portable";
    case kernel_path::avx2: return "avx2";
    case kernel_path::avx512: return "avx512";
  }
  return "unknown";
}

bool kernel_path_supported(kernel_path path) { return kernels_of(path).wide != nullptr; }

kernel_path fastest_kernel_path() {
  if (kernel_path_supported(kernel_path::avx512)) return kernel_path::avx512;
  if (kernel_path_supported(kernel_path::avx2)) return kernel_path::avx2;
  return kernel_path::portable;
}

std::int32_t count_closed_flip_part_on(kernel_path path, const partner_row* partners, int n, int m,
                                       int part) {
  const kernel_set kernels = checked_kernels_of(path);
  check_part(n, m, part);
  return run_part(kernels, partners, n, m, part);
}

std::int32_t count_closed_flip_part_in_blocks(kernel_path path, const partner_row* partners, int n,
                                              int m, int part) {
  const kernel_set kernels = checked_kernels_of(path);
  check_part(n, m, part);
  return run_part(kernels, partners, n, m, part, true);
}

int count_closed_flip_sets_on(kernel_path path, const partner_row* partners, int n, int m) {
  const kernel_set kernels = checked_kernels_of(path);
  check_cube_count(n);
  return run_all(kernels, partners, n, m);
}

namespace {

modular_adds checked_adds_of(kernel_path path) {
  (void)checked_kernels_of(path);  // the processor runs the path
  switch (path) {
    case kernel_path::avx2: return avx2_adds();
    case kernel_path::avx512: return avx512_adds();
    case kernel_path::portable: break;
  }
  return portable_adds();
}

}  // namespace

std::int32_t add_mod_on(kernel_path path, std::int32_t x, std::int32_t y) {
  return checked_adds_of(path).one(x, y);
}

void add_mod_lanes_on(kernel_path path, const std::int32_t* x, const std::int32_t* y,
                      std::int32_t* sum) {
  checked_adds_of(path).lanes(x, y, sum);
}

}  // namespace internal
}  // namespace cubecases

// The walks of idea_exposure for AVX-512: a block of 16 or 8 counts a
// step.  Compiled with -mavx512f; run only where the processor supports it.

#include "idea_exposure_kernels.h"

#if defined(__AVX512F__)

// GCC 12 warns, wrongly, that the unused merge operand of some intrinsics
// (_mm512_undefined_epi32 in _mm512_alignr_epi32) may be used
// uninitialised (GCC bug 105593).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

namespace cubecases::internal {
namespace {

inline long long greater(long long x, long long y) { return x > y ? x : y; }
inline int lesser(int x, int y) { return x < y ? x : y; }

// The lanes of a vector of counts of 32 bits.
struct lanes_32 {
  using count = std::uint32_t;
  using mask = __mmask16;
  static constexpr int kWidth = 16;
  static __m512i add(__m512i x, __m512i y) { return _mm512_add_epi32(x, y); }
  static __m512i sub(__m512i x, __m512i y) { return _mm512_sub_epi32(x, y); }
  static __m512i least(__m512i x, __m512i y) { return _mm512_min_epu32(x, y); }
  static __m512i all(std::uint64_t x) { return _mm512_set1_epi32(static_cast<int>(x)); }
  // The counts k - 1 and k - 2 of the block `here`, the block below's top
  // counts in the lowest slots.
  static __m512i one_down(__m512i here, __m512i below) {
    return _mm512_alignr_epi32(here, below, 15);
  }
  static __m512i two_down(__m512i here, __m512i below) {
    return _mm512_alignr_epi32(here, below, 14);
  }
  static __m512i only(mask m, __m512i x) { return _mm512_maskz_mov_epi32(m, x); }
};

// The lanes of a vector of counts of 64 bits.
struct lanes_64 {
  using count = std::uint64_t;
  using mask = __mmask8;
  static constexpr int kWidth = 8;
  static __m512i add(__m512i x, __m512i y) { return _mm512_add_epi64(x, y); }
  static __m512i sub(__m512i x, __m512i y) { return _mm512_sub_epi64(x, y); }
  static __m512i least(__m512i x, __m512i y) { return _mm512_min_epu64(x, y); }
  static __m512i all(std::uint64_t x) { return _mm512_set1_epi64(static_cast<long long>(x)); }
  static __m512i one_down(__m512i here, __m512i below) {
    return _mm512_alignr_epi64(here, below, 7);
  }
  static __m512i two_down(__m512i here, __m512i below) {
    return _mm512_alignr_epi64(here, below, 6);
  }
  static __m512i only(mask m, __m512i x) { return _mm512_maskz_mov_epi64(m, x); }
};

// Counts in lanes L modulo kM, or modulo 2^bits where kM is 0.  Counts
// below kM add up below 4 kM, which fits the lanes (kM < 2^30 in 32 bits,
// kM < 2^62 in 64): the unsigned least of the sum and the sum less 2 kM
// (which wraps when the sum is smaller), then of that and it less kM, is
// the sum modulo kM.
template <class L, std::uint64_t kM>
struct arithmetic {
  using lanes = L;
  static __m512i add(__m512i x, __m512i y) {
    const __m512i sum = L::add(x, y);
    if (kM == 0) return sum;
    return L::least(sum, L::sub(sum, L::all(kM)));
  }
  static __m512i four(__m512i a, __m512i b, __m512i c, __m512i d) {
    __m512i sum = L::add(L::add(a, b), L::add(c, d));
    if (kM == 0) return sum;
    sum = L::least(sum, L::sub(sum, L::all(2 * kM)));
    return L::least(sum, L::sub(sum, L::all(kM)));
  }
};

// Where the blocks of a cube's counts lie in a row, as offsets in counts:
// from `high` (the top block) down to `low`; `top` is the block of count
// top and `top_slot` its slot there, when count top takes in every walk of
// more flips (top_slot 0 otherwise: no slot).
template <class L>
struct blocks {
  int high;
  int low;
  int top;
  typename L::mask top_slot;
};

// One cube alone: in each row, the walks that kept their label plus those
// that flipped from the partner's row one count lower.
template <class A>
void lone_cube(typename A::lanes::count* rows, int stride, const partner_row& partners,
               unsigned reach, const blocks<typename A::lanes>& at) {
  using L = typename A::lanes;
  const label* partner = reinterpret_cast<const label*>(&partners);
  int mate[kFaceCount];
  typename L::mask flips[kFaceCount];  // all slots where a flip reaches the row, else none
  for (int b = 0; b < kFaceCount; ++b) {
    mate[b] = partner[b + 1] - 1;
    flips[b] = static_cast<typename L::mask>((reach >> b & 1u) != 0 ? ~0u : 0u);
  }
  for (int block = at.high; block >= at.low; block -= L::kWidth) {
    __m512i here[kFaceCount];
    __m512i down[kFaceCount];
    for (int b = 0; b < kFaceCount; ++b) {
      const typename L::count* row = rows + b * stride + block;
      here[b] = _mm512_load_si512(row);
      down[b] = L::one_down(here[b], _mm512_load_si512(row - L::kWidth));
    }
    __m512i out[kFaceCount];
    for (int b = 0; b < kFaceCount; ++b) {
      out[b] = A::add(here[b], L::only(flips[b], down[mate[b]]));
      if (at.top_slot != 0 && block == at.top) {
        out[b] = A::add(out[b], L::only(at.top_slot & flips[b], here[mate[b]]));
      }
    }
    for (int b = 0; b < kFaceCount; ++b) _mm512_store_si512(rows + b * stride + block, out[b]);
  }
}

// Two cubes in the slots of `plan`, whose shape is kShape: a walk ends at
// a slot unflipped, flipped on either cube (from the mate's slot of that
// cube, one count lower) or on both (two counts lower).  Each block is
// loaded once, the block below it kept in registers for the next step.
//
// With kOneWay, a flip on the first cube reaches only the labels of bits
// set in first_reach (zero-based), on the second only those of
// second_reach: the walk that would flip to another is lost.
template <class A, int kShape, bool kOneWay>
void two_cubes(typename A::lanes::count* rows, int stride, const cube_pair_plan& plan,
               unsigned first_reach, unsigned second_reach, const blocks<typename A::lanes>& at) {
  using L = typename A::lanes;
  using mask = typename L::mask;
  constexpr const int* second_mate = kSecondMate[kShape];
  typename L::count* slot[kFaceCount];
  mask on_first[kFaceCount];   // where the walks flipped on the first cube arrive
  mask on_second[kFaceCount];  // on the second
  mask on_both[kFaceCount];    // on both
#pragma GCC unroll 6
  for (int s = 0; s < kFaceCount; ++s) {
    slot[s] = rows + plan.slot[s] * stride;
    const auto all_if = [](bool b) { return static_cast<mask>(b ? ~0u : 0u); };
    const bool first = (first_reach >> plan.slot[s] & 1u) != 0;
    const bool second = (second_reach >> plan.slot[s] & 1u) != 0;
    const bool before = (first_reach >> plan.slot[second_mate[s]] & 1u) != 0;
    on_first[s] = all_if(!kOneWay || first);
    on_second[s] = all_if(!kOneWay || second);
    on_both[s] = all_if(!kOneWay || (second && before));
  }
  __m512i here[kFaceCount];
#pragma GCC unroll 6
  for (int s = 0; s < kFaceCount; ++s) here[s] = _mm512_load_si512(slot[s] + at.high);
  for (int block = at.high; block >= at.low; block -= L::kWidth) {
    __m512i below[kFaceCount];
    __m512i one[kFaceCount];
    __m512i two[kFaceCount];
#pragma GCC unroll 6
    for (int s = 0; s < kFaceCount; ++s) {
      below[s] = _mm512_load_si512(slot[s] + block - L::kWidth);
      one[s] = L::one_down(here[s], below[s]);
      two[s] = L::two_down(here[s], below[s]);
    }
#pragma GCC unroll 6
    for (int s = 0; s < kFaceCount; ++s) {
      const int first = kFirstMate[s];
      const int second = second_mate[s];
      const int both = kFirstMate[second];
      __m512i out;
      if (kOneWay) {
        out = A::four(here[s], L::only(on_first[s], one[first]), L::only(on_second[s], one[second]),
                      L::only(on_both[s], two[both]));
      } else {
        out = A::four(here[s], one[first], one[second], two[both]);
      }
      if (at.top_slot != 0 && block == at.top) {  // what reaches top flips or more stays there
        const __m512i more =
            A::add(A::add(L::only(on_first[s], here[first]), L::only(on_second[s], here[second])),
                   L::only(on_both[s], A::add(here[both], one[both])));
        out = A::add(out, L::only(at.top_slot, more));
      }
      _mm512_store_si512(slot[s] + block, out);
    }
#pragma GCC unroll 6
    for (int s = 0; s < kFaceCount; ++s) here[s] = below[s];
  }
}

// The blocks a step of `more` cubes writes, `cubes` having been walked and
// the counts up to `high` kept.
template <class L>
blocks<L> blocks_of(const paired_walk_job& job, int cubes, int more, int high) {
  const long long low = greater(0, static_cast<long long>(job.m) - (job.n - cubes - more));
  const int new_high = lesser(high + more, job.top);
  const auto block_of = [](long long k) {
    return static_cast<int>(L::kWidth + k / L::kWidth * L::kWidth);
  };
  blocks<L> at{block_of(new_high), block_of(low), block_of(job.top), 0};
  if (job.top < job.n) at.top_slot = static_cast<typename L::mask>(1u << (job.top % L::kWidth));
  return at;
}

// The labels a flip on cube `cube` (zero-based) reaches: bit b - 1 for
// label b.
inline unsigned reach_of(const paired_walk_job& job, int cube) {
  return job.reach == nullptr ? 0x3fu : job.reach[cube];
}

template <class A, bool kOneWay>
void walk_all(const paired_walk_job& job, typename A::lanes::count* rows, int stride,
              typename A::lanes::count* before_last) {
  using L = typename A::lanes;
  rows[(job.start - 1) * stride + L::kWidth] = 1;
  int cubes = 0;
  int high = 0;
  if (job.lone_first) {
    lone_cube<A>(rows, stride, job.partners[0], reach_of(job, 0),
                 blocks_of<L>(job, cubes, 1, high));
    cubes = 1;
    high = lesser(1, job.top);
  }
  for (int pair = 0; pair < job.pair_count; ++pair) {
    const blocks<L> at = blocks_of<L>(job, cubes, 2, high);
    const cube_pair_plan& plan = job.plans[pair];
    const unsigned first = reach_of(job, cubes);
    const unsigned second = reach_of(job, cubes + 1);
    if (plan.shape == 0) {
      two_cubes<A, 0, kOneWay>(rows, stride, plan, first, second, at);
    } else if (plan.shape == 1) {
      two_cubes<A, 1, kOneWay>(rows, stride, plan, first, second, at);
    } else {
      two_cubes<A, 2, kOneWay>(rows, stride, plan, first, second, at);
    }
    cubes += 2;
    high = lesser(high + 2, job.top);
  }
  if (job.lone_last) {
    if (before_last != nullptr) {
      for (int i = 0; i < kFaceCount * stride; ++i) before_last[i] = rows[i];
    }
    lone_cube<A>(rows, stride, job.partners[cubes], reach_of(job, cubes),
                 blocks_of<L>(job, cubes, 1, high));
  }
}

template <class A>
void walk_any(const paired_walk_job& job, typename A::lanes::count* rows, int stride,
              typename A::lanes::count* before_last) {
  if (job.reach == nullptr) {
    walk_all<A, false>(job, rows, stride, before_last);
  } else {
    walk_all<A, true>(job, rows, stride, before_last);
  }
}

void modulo_p_walks(const paired_walk_job& job, std::uint32_t* rows, int stride,
                    std::uint32_t* before_last) {
  walk_any<arithmetic<lanes_32, kModulus>>(job, rows, stride, before_last);
}

void both_primes_walks(const paired_walk_job& job, std::uint64_t* rows, int stride) {
  walk_any<arithmetic<lanes_64, std::uint64_t{998244353} * 1000000009>>(job, rows, stride, nullptr);
}

void wrapping_walks(const paired_walk_job& job, std::uint64_t* rows, int stride) {
  walk_any<arithmetic<lanes_64, 0>>(job, rows, stride, nullptr);
}

}  // namespace

exposure_kernels avx512_exposure_kernels() {
  return {modulo_p_walks, both_primes_walks, wrapping_walks};
}

}  // namespace cubecases::internal

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#else

namespace cubecases::internal {
exposure_kernels avx512_exposure_kernels() { return {nullptr, nullptr, nullptr}; }
}  // namespace cubecases::internal

#endif

// The binomial tails that give idea_exposure the walks of start label 6
// from the other five in the 64-bit arithmetics: the walks of k flips that
// end at label 6 come from C(n, k) starts in all.
#pragma once

#include <cstdint>

namespace cubecases::internal {

// The primes a solution may take for kModulus.
inline constexpr std::uint64_t kPrime998244353 = 998244353;
inline constexpr std::uint64_t kPrime1000000009 = 1000000009;
// Both other primes at once: their product is below 2^63, so two counts
// below it add up without overflow.
inline constexpr std::uint64_t kBothPrimes = kPrime998244353 * kPrime1000000009;

// sum_{k >= t} C(n, k) modulo 2^64 (wrapped) and modulo
// 998244353 * 1000000009 (both_primes).
struct binomial_tails {
  std::uint64_t wrapped = 0;
  std::uint64_t both_primes = 0;
};

// Constraints: 0 <= t <= n <= kMaxCubes.  Complexity: O(n).
binomial_tails binomial_tails_of(int n, int t);

}  // namespace cubecases::internal

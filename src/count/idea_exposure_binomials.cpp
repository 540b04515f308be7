#include "idea_exposure_binomials.h"

#include <vector>

#include "cube.h"

namespace cubecases::internal {
namespace {

// The inverses of 1 .. kMaxCubes modulo a prime above them, once a prime:
// for prime = q i + r, q i = -r, so 1/i = -q / r.
std::vector<std::uint64_t> inverses_modulo(std::uint64_t prime) {
  std::vector<std::uint64_t> inverse(kMaxCubes + 1, 1);
  for (std::uint64_t i = 2; i <= kMaxCubes; ++i) {
    inverse[i] = (prime - prime / i) * inverse[prime % i] % prime;
  }
  return inverse;
}

// x^-1 modulo 2^64 for an odd x: Newton's step doubles the bits that hold
// (x x = 1 modulo 8 to start).
std::uint64_t odd_inverse(std::uint64_t x) {
  std::uint64_t inverse = x;
  for (int step = 0; step < 5; ++step) inverse *= 2 - x * inverse;
  return inverse;
}

}  // namespace

// Each C(n, k) from C(n, k - 1) (n - k + 1) / k: modulo each prime by the
// inverse of k, and modulo 2^64 as its odd part and its power of 2, by the
// odd part's inverse.  The two primes' sums join by the Chinese remainder
// theorem.
binomial_tails binomial_tails_of(int n, int t) {
  static const std::vector<std::uint64_t> first = inverses_modulo(kPrime998244353);
  static const std::vector<std::uint64_t> second = inverses_modulo(kPrime1000000009);
  std::uint64_t odd = 1;  // C(n, k) = odd 2^twos
  int twos = 0;
  std::uint64_t by_first = 1;
  std::uint64_t by_second = 1;
  binomial_tails sum;
  std::uint64_t sum_first = 0;
  std::uint64_t sum_second = 0;
  for (int k = 0; k <= n; ++k) {
    if (k > 0) {
      const auto up = static_cast<std::uint64_t>(n - k + 1);
      const auto down = static_cast<std::uint64_t>(k);
      by_first = by_first * up % kPrime998244353 * first[down] % kPrime998244353;
      by_second = by_second * up % kPrime1000000009 * second[down] % kPrime1000000009;
      const int up_twos = __builtin_ctzll(up);
      const int down_twos = __builtin_ctzll(down);
      odd *= (up >> up_twos) * odd_inverse(down >> down_twos);
      twos += up_twos - down_twos;
    }
    if (k < t) continue;
    sum_first = (sum_first + by_first) % kPrime998244353;
    sum_second = (sum_second + by_second) % kPrime1000000009;
    if (twos < 64) sum.wrapped += odd << twos;
  }
  // x = sum_first + 998244353 j with x = sum_second modulo 1000000009.
  static const std::uint64_t first_inverse = [] {
    std::uint64_t power = 1;  // 998244353^(1000000009 - 2), Fermat's inverse
    std::uint64_t base = kPrime998244353 % kPrime1000000009;
    for (std::uint64_t e = kPrime1000000009 - 2; e > 0; e >>= 1) {
      if ((e & 1) != 0) power = power * base % kPrime1000000009;
      base = base * base % kPrime1000000009;
    }
    return power;
  }();
  const std::uint64_t j = (sum_second + kPrime1000000009 - sum_first % kPrime1000000009) %
                          kPrime1000000009 * first_inverse % kPrime1000000009;
  sum.both_primes = sum_first + kPrime998244353 * j;
  return sum;
}

}  // namespace cubecases::internal

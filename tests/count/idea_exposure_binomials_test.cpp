#include "idea_exposure_binomials.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "cube.h"

namespace cubecases {
namespace {

using internal::kBothPrimes;

// Every tail of every row up to kMaxCubes cubes against Pascal's rule,
// which adds only, in each arithmetic: C(n, k) passes 2^64 from n = 68 and
// the product of the primes from n = 64.
TEST(IdeaExposureBinomials, GiveEveryTailAsPascalsRule) {
  std::vector<std::uint64_t> wrapped = {1};
  std::vector<std::uint64_t> both = {1};
  for (int n = 0; n <= kMaxCubes; ++n) {
    if (n > 0) {
      std::vector<std::uint64_t> next_wrapped(static_cast<std::size_t>(n) + 1, 1);
      std::vector<std::uint64_t> next_both(static_cast<std::size_t>(n) + 1, 1);
      for (std::size_t k = 1; k < static_cast<std::size_t>(n); ++k) {
        next_wrapped[k] = wrapped[k - 1] + wrapped[k];
        next_both[k] = (both[k - 1] + both[k]) % kBothPrimes;
      }
      wrapped.swap(next_wrapped);
      both.swap(next_both);
    }
    std::uint64_t tail_wrapped = 0;
    std::uint64_t tail_both = 0;
    for (int t = n; t >= 0; --t) {
      tail_wrapped += wrapped[static_cast<std::size_t>(t)];
      tail_both = (tail_both + both[static_cast<std::size_t>(t)]) % kBothPrimes;
      if (n > 80 && t % 37 != 0 && t > 3 && t < n - 3) continue;  // a sample of the long rows
      const internal::binomial_tails tails = internal::binomial_tails_of(n, t);
      ASSERT_EQ(tails.wrapped, tail_wrapped) << "n = " << n << ", t = " << t;
      ASSERT_EQ(tails.both_primes, tail_both) << "n = " << n << ", t = " << t;
    }
  }
}

}  // namespace
}  // namespace cubecases

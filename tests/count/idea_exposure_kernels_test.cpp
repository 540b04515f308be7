#include "idea_exposure_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "closed_flip_count.h"
#include "cube_draw.h"
#include "walk_table.h"

namespace cubecases {
namespace {

using internal::cube_pair_plan;
using internal::paired_walk_job;

constexpr std::uint64_t kPrime998244353 = 998244353;
constexpr std::uint64_t kPrime1000000009 = 1000000009;

bool has_kernels() {
  return internal::kernel_path_supported(internal::kernel_path::avx512) &&
         internal::avx512_exposure_kernels().modulo_p != nullptr;
}

std::vector<partner_row> random_partners(int n, std::mt19937& engine) {
  std::vector<partner_row> partners;
  for (int i = 0; i < n; ++i) {
    cube_line line = {1, 2, 3, 4, 5, 6};
    std::shuffle(line.begin(), line.end(), engine);
    partners.push_back(partners_of(line));
  }
  return partners;
}

// One start label walked by a kernel: the rows, 64-byte aligned, and the
// rows before the last cube where asked for.
template <class Count>
struct walked {
  int stride = 0;
  std::vector<Count> storage;
  std::vector<Count> copy_storage;
  Count* rows = nullptr;
  Count* before_last = nullptr;

  // Count k of the row of label b.
  Count at(const Count* of, label b, int k) const {
    return of[(b - 1) * stride + internal::kExposureBlockBytes / sizeof(Count) + k];
  }
};

template <class Count>
Count* aligned(std::vector<Count>& storage, std::size_t size) {
  storage.assign(size + 64, Count{});
  auto at = reinterpret_cast<std::uintptr_t>(storage.data());
  return reinterpret_cast<Count*>((at + 63) / 64 * 64);
}

// The job of one start label: cube 1 alone for an odd number of cubes
// walked in pairs, the last cube alone with `lone_last`.
template <class Count, class Kernel>
walked<Count> walk(Kernel kernel, const std::vector<partner_row>& partners, int m, int top,
                   int start, bool lone_last, std::vector<cube_pair_plan>& plans,
                   const std::uint8_t* reach = nullptr) {
  const int n = static_cast<int>(partners.size());
  const int paired = lone_last ? n - 1 : n;
  plans.assign(static_cast<std::size_t>(paired / 2) + 1, cube_pair_plan{});
  internal::plan_cube_pairs(partners.data(), paired, plans.data());
  const paired_walk_job job{partners.data(),
                            reach,
                            plans.data(),
                            paired / 2,
                            paired % 2 == 1,
                            lone_last,
                            n,
                            m,
                            top,
                            start};
  walked<Count> result;
  const int width = internal::kExposureBlockBytes / static_cast<int>(sizeof(Count));
  result.stride = (top / width + 3) * width;
  const std::size_t size = kFaceCount * static_cast<std::size_t>(result.stride);
  result.rows = aligned(result.storage, size);
  if (lone_last) result.before_last = aligned(result.copy_storage, size);
  kernel(job, result.rows, result.stride, result.before_last);
  return result;
}

// The cases: random cubes, and alike ones (the most walks, past every
// modulus from 62 cubes), of sizes around the blocks of 8 and 16 counts.
struct kernel_case {
  std::vector<partner_row> partners;
  std::vector<int> ms;
};

std::vector<kernel_case> kernel_cases() {
  std::mt19937 engine(2027);
  std::vector<kernel_case> cases;
  for (int n : {1, 2, 3, 4, 7, 8, 9, 15, 16, 17, 18, 33, 62, 64, 65, 100, 203}) {
    for (bool alike : {false, true}) {
      kernel_case c;
      c.partners = random_partners(n, engine);
      if (alike) c.partners.assign(c.partners.size(), partners_of({1, 2, 3, 4, 5, 6}));
      c.ms = {-5, 0, 1, 2, 3, n / 3, n / 2, n - 8, n - 1, n};
      for (int& m : c.ms) m = std::max(m, -5);
      cases.push_back(c);
    }
  }
  return cases;
}

TEST(IdeaExposureKernels, CountEachFlipCountModuloPAsTheWalkTable) {
  if (!has_kernels()) GTEST_SKIP() << "no AVX-512 here";
  const auto kernel = internal::avx512_exposure_kernels().modulo_p;
  std::vector<cube_pair_plan> plans;
  for (const kernel_case& c : kernel_cases()) {
    const int n = static_cast<int>(c.partners.size());
    const walk_table all(c.partners.data(), n);
    const std::unique_ptr<walk_table> before =
        n >= 2 ? std::make_unique<walk_table>(c.partners.data(), n - 1) : nullptr;
    for (int m : c.ms) {
      for (label start = 1; start <= kFaceCount; ++start) {
        const auto w = walk<std::uint32_t>(kernel, c.partners, m, n, start, n >= 2, plans);
        for (label b = 1; b <= kFaceCount; ++b) {
          for (int k = std::max(m, 0); k <= n; ++k) {
            ASSERT_EQ(w.at(w.rows, b, k), static_cast<std::uint32_t>(all.at(start, b, k).modulo_p))
                << "n = " << n << ", m = " << m << ", from " << start << " to " << b
                << ", k = " << k;
            if (before == nullptr || k == n) continue;
            ASSERT_EQ(w.at(w.before_last, b, k),
                      static_cast<std::uint32_t>(before->at(start, b, k).modulo_p))
                << "before the last cube: n = " << n << ", m = " << m << ", k = " << k;
          }
        }
      }
    }
  }
}

// Count top of the kernel against the walks of top flips or more of the
// table: modulo the product of the two primes (held against each prime)
// and modulo 2^64.
TEST(IdeaExposureKernels, CountTheWalksOfTopFlipsOrMoreIn64BitsAsTheWalkTable) {
  if (!has_kernels()) GTEST_SKIP() << "no AVX-512 here";
  const internal::exposure_kernels kernels = internal::avx512_exposure_kernels();
  const auto both = [&kernels](const paired_walk_job& job, std::uint64_t* rows, int stride,
                               std::uint64_t*) { kernels.both_primes(job, rows, stride); };
  const auto wrapping = [&kernels](const paired_walk_job& job, std::uint64_t* rows, int stride,
                                   std::uint64_t*) { kernels.wrapping(job, rows, stride); };
  std::vector<cube_pair_plan> plans;
  for (const kernel_case& c : kernel_cases()) {
    const int n = static_cast<int>(c.partners.size());
    const walk_table all(c.partners.data(), n);
    for (int m : c.ms) {
      const int top = std::max(m, 0);
      for (label start = 1; start <= kFaceCount; ++start) {
        const auto by_primes = walk<std::uint64_t>(both, c.partners, m, top, start, false, plans);
        const auto wrapped = walk<std::uint64_t>(wrapping, c.partners, m, top, start, false, plans);
        for (label b = 1; b <= kFaceCount; ++b) {
          std::uint64_t first = 0;
          std::uint64_t second = 0;
          std::uint64_t sum = 0;
          for (int k = top; k <= n; ++k) {
            first = (first + static_cast<std::uint64_t>(all.at(start, b, k).modulo_998244353)) %
                    kPrime998244353;
            second = (second + static_cast<std::uint64_t>(all.at(start, b, k).modulo_1000000009)) %
                     kPrime1000000009;
            sum += all.at(start, b, k).modulo_2_to_the_64;
          }
          const std::string where = "n = " + std::to_string(n) + ", m = " + std::to_string(m) +
                                    ", from " + std::to_string(start) + " to " + std::to_string(b);
          const std::uint64_t count = by_primes.at(by_primes.rows, b, top);
          EXPECT_LT(count, kPrime998244353 * kPrime1000000009) << where;
          EXPECT_EQ(count % kPrime998244353, first) << where;
          EXPECT_EQ(count % kPrime1000000009, second) << where;
          EXPECT_EQ(wrapped.at(wrapped.rows, b, top), sum) << where;
        }
      }
    }
  }
}

// A flip that reaches only some labels (one_way_partners: the labels at
// positions 4 to 6), the walks of m flips or more back at their start
// against the plain count of those partner rows, which lose the others.
TEST(IdeaExposureKernels, LoseTheWalksAFlipCannotTake) {
  if (!has_kernels()) GTEST_SKIP() << "no AVX-512 here";
  const auto kernel = internal::avx512_exposure_kernels().modulo_p;
  std::mt19937 engine(5);
  std::vector<cube_pair_plan> plans;
  for (int n : {1, 2, 3, 8, 17, 33, 64, 100, 203}) {
    std::vector<cube_line> lines(static_cast<std::size_t>(n), cube_line{1, 2, 3, 4, 5, 6});
    std::vector<partner_row> partners;
    std::vector<partner_row> one_way;
    std::vector<std::uint8_t> reach;
    for (cube_line& line : lines) {
      std::shuffle(line.begin(), line.end(), engine);
      partners.push_back(partners_of(line));
      partner_row row{};
      row[line[0]] = line[5];
      row[line[1]] = line[3];
      row[line[2]] = line[4];
      one_way.push_back(row);
      reach.push_back(static_cast<std::uint8_t>(1u << (line[3] - 1) | 1u << (line[4] - 1) |
                                                1u << (line[5] - 1)));
    }
    const std::vector<std::int32_t> closed = closed_walks_modulo_p(one_way.data(), n);
    for (int m : {-1, 0, 1, 2, 5, n / 2, n - 1, n}) {
      const int top = std::max(m, 0);
      std::uint64_t expected = 0;
      for (int k = top; k <= n; ++k) expected += static_cast<std::uint64_t>(closed[k]);
      std::uint64_t counted = 0;
      for (label start = 1; start <= kFaceCount; ++start) {
        const auto w =
            walk<std::uint32_t>(kernel, partners, m, top, start, false, plans, reach.data());
        counted += w.at(w.rows, start, top);
      }
      EXPECT_EQ(counted % kModulus, expected % kModulus) << "n = " << n << ", m = " << m;
    }
  }
}

}  // namespace
}  // namespace cubecases

// The counting loop in portable C++: correct on any processor.

#include <algorithm>

#include "closed_flip_count_kernels.h"

namespace cubecases::internal {
namespace {

// Counts are below kModulus < 2^30, so the sum of two fits in an int32 and
// one conditional subtraction reduces it.  Signed arithmetic lets the
// compiler vectorise the reduction with plain SSE2.
inline std::int32_t add_mod(std::int32_t x, std::int32_t y) {
  const std::int32_t sum = x + y;
  return sum >= kModulus ? sum - kModulus : sum;
}

}  // namespace

std::int32_t count_walks_portable(const partner_row* partners, int n, int cap, int start,
                                  std::int32_t* rows, int stride) {
  const int top = kWalkRowBase + cap;
  for (int cube = 1; cube <= n; ++cube) {
    const partner_row& partner = partners[cube - 1];
    const int low = std::max(0, cap - (n - cube));
    const int high = std::min(cube, cap);
    // A walk at label b + 1 after this cube kept its label on it, or flipped
    // from the partner of b + 1 with one flip fewer.
    std::int32_t* here[kFaceCount];
    const std::int32_t* flipped[kFaceCount];
    std::int32_t top_before[kFaceCount];
    for (int b = 0; b < kFaceCount; ++b) {
      here[b] = rows + b * stride;
      flipped[b] = rows + (partner[b + 1] - 1) * stride;
      top_before[b] = here[b][top];
    }
    // From the top block down, each block read whole before it is written:
    // count k reads count k - 1, which the blocks below still hold.
    const int low_block = (kWalkRowBase + low) / kWalkBlock * kWalkBlock;
    for (int block = (kWalkRowBase + high) / kWalkBlock * kWalkBlock; block >= low_block;
         block -= kWalkBlock) {
      std::int32_t moved[kFaceCount][kWalkBlock];
      for (int b = 0; b < kFaceCount; ++b) {
        for (int j = 0; j < kWalkBlock; ++j) {
          moved[b][j] = add_mod(here[b][block + j], flipped[b][block + j - 1]);
        }
      }
      for (int b = 0; b < kFaceCount; ++b) {
        for (int j = 0; j < kWalkBlock; ++j) here[b][block + j] = moved[b][j];
      }
    }
    if (high == cap) {
      // Count cap also takes in the walks that flip here from count cap.
      for (int b = 0; b < kFaceCount; ++b) {
        here[b][top] = add_mod(here[b][top], top_before[partner[b + 1] - 1]);
      }
    }
  }
  const std::int32_t closed = rows[start * stride + top];
  const std::int32_t to_six = rows[(kFaceCount - 1) * stride + top];
  return closed >= to_six ? closed - to_six : closed - to_six + kModulus;
}

std::int32_t count_all_walks(const partner_row* partners, int n, int start) {
  std::int32_t walks[kFaceCount] = {};
  walks[start] = 1;
  for (int cube = 0; cube < n; ++cube) {
    const partner_row& partner = partners[cube];
    std::int32_t next[kFaceCount];
    for (int b = 0; b < kFaceCount; ++b) next[b] = add_mod(walks[b], walks[partner[b + 1] - 1]);
    for (int b = 0; b < kFaceCount; ++b) walks[b] = next[b];
  }
  const std::int32_t closed = walks[start];
  const std::int32_t to_six = walks[kFaceCount - 1];
  return closed >= to_six ? closed - to_six : closed - to_six + kModulus;
}

}  // namespace cubecases::internal

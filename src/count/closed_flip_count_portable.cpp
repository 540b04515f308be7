// The counting loop in portable C++: correct on any processor.

#include <algorithm>
#include <utility>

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

std::int32_t count_walks_portable(const partner_row* partners, const cube_pair_plan* /*pairs*/,
                                  int n, int cap, int start, std::int32_t* rows, int stride) {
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

namespace {

// The narrow window of kWidth counts, by flips (kByUnflipped false) or by
// cubes left unflipped.  Row b holds label b + 1: slot 0 stays 0 and slot
// 1 + i holds count i, so count i - 1 may be read for i = 0.  Rows of more
// than two counts are padded to whole SSE2 vectors of four: a count past the
// window reads only counts below it and nothing reads it.  The new counts go to a local array
// first, which the compiler knows apart from the rows, so that it
// vectorises the loops over the counts.
template <int kWidth, bool kByUnflipped>
std::int32_t count_narrow(const partner_row* partners, int n, int start) {
  constexpr int kPadded = kWidth <= 2 ? kWidth : (kWidth + 3) / 4 * 4;
  std::int32_t rows[kFaceCount][kPadded + 1] = {};
  rows[start][1] = 1;
  for (int cube = 0; cube < n; ++cube) {
    const partner_row& partner = partners[cube];
    std::int32_t moved[kFaceCount][kPadded];
    for (int b = 0; b < kFaceCount; ++b) {
      const std::int32_t* own = rows[b];
      const std::int32_t* mate = rows[partner[b + 1] - 1];
      if (kByUnflipped) {
        // Flipped: same count, from the mate.  Kept: one more unflipped.
        for (int i = 0; i < kPadded; ++i) moved[b][i] = add_mod(mate[1 + i], own[i]);
      } else if (kWidth == 1) {
        moved[b][0] = add_mod(own[1], mate[1]);  // every walk in the one count
      } else {
        for (int i = 0; i < kPadded; ++i) moved[b][i] = add_mod(own[1 + i], mate[i]);
      }
    }
    if (!kByUnflipped && kWidth > 1) {
      // The top count also takes in the walks that flip from it.
      for (int b = 0; b < kFaceCount; ++b) {
        moved[b][kWidth - 1] = add_mod(moved[b][kWidth - 1], rows[partner[b + 1] - 1][kWidth]);
      }
    }
    for (int b = 0; b < kFaceCount; ++b) {
      for (int i = 0; i < kPadded; ++i) rows[b][1 + i] = moved[b][i];
    }
  }
  std::int32_t closed = 0;
  std::int32_t to_six = 0;
  for (int i = kByUnflipped ? 0 : kWidth - 1; i < kWidth; ++i) {
    closed = add_mod(closed, rows[start][1 + i]);
    to_six = add_mod(to_six, rows[kFaceCount - 1][1 + i]);
  }
  return closed >= to_six ? closed - to_six : closed - to_six + kModulus;
}

using narrow_count = std::int32_t (*)(const partner_row* partners, int n, int start);

// The counts of every width from 1 to kPortableNarrowMaxWidth, both ways.
struct narrow_table {
  narrow_count by_width[2][kPortableNarrowMaxWidth];
};

template <int... kLess>
constexpr narrow_table make_narrow_table(std::integer_sequence<int, kLess...>) {
  return {{{&count_narrow<kLess + 1, false>...}, {&count_narrow<kLess + 1, true>...}}};
}

constexpr narrow_table kNarrow =
    make_narrow_table(std::make_integer_sequence<int, kPortableNarrowMaxWidth>{});

}  // namespace

std::int32_t count_narrow_walks_portable(const partner_row* partners, int n, int cap, int start) {
  const bool by_unflipped = cap > n - cap;
  const int width = (by_unflipped ? n - cap : cap) + 1;
  return kNarrow.by_width[by_unflipped ? 1 : 0][width - 1](partners, n, start);
}

namespace {
std::int32_t add_one_portable(std::int32_t x, std::int32_t y) { return add_mod(x, y); }
void add_lanes_portable(const std::int32_t* x, const std::int32_t* y, std::int32_t* sum) {
  for (int lane = 0; lane < kWalkBlock; ++lane) sum[lane] = add_mod(x[lane], y[lane]);
}
}  // namespace

modular_adds portable_adds() { return {add_one_portable, add_lanes_portable}; }

}  // namespace cubecases::internal

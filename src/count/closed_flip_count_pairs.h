// The cubes of a case two by two, for the kernels that move the walks
// across two cubes in one pass (closed_flip_count_avx512.cpp).  The plan of
// a case is the same for every start label, so it is made once a case
// (closed_flip_count.cpp) rather than once a kernel call.
#pragma once

#include <cstdint>

#include "cube.h"

namespace cubecases::internal {

// The rows of the six labels go into six slots so that the first cube of a
// pair pairs the slots 0-1, 2-3, 4-5.  The pairs of both cubes then form
// cycles, which leave the second cube one of three shapes:
//   0: the same pairs          0-1 2-3 4-5
//   1: a 4-cycle and a pair    1-2 3-0 4-5
//   2: a 6-cycle               1-2 3-4 5-0
// kFirstMate[s] and kSecondMate[shape][s] are the slots paired with slot s.
inline constexpr int kPairShapes = 3;
inline constexpr int kFirstMate[kFaceCount] = {1, 0, 3, 2, 5, 4};
inline constexpr int kSecondMate[kPairShapes][kFaceCount] = {
    {1, 0, 3, 2, 5, 4}, {3, 2, 1, 0, 5, 4}, {5, 2, 1, 4, 3, 0}};

// One pair of cubes: the zero-based label of each slot, and the shape.
struct cube_pair_plan {
  std::uint8_t slot[kFaceCount];
  std::uint8_t shape;
};

// The most pairs a case has.
inline constexpr int kMaxCubePairs = kMaxCubes / 2;

// The pairs of the n cubes of `partners`: with an odd n the first cube is
// left alone, and pair i is the cubes n % 2 + 2 i + 1 and n % 2 + 2 i + 2
// (1-based).  plans receives n / 2 plans.
// Constraints: 1 <= n <= kMaxCubes; each row pairs the six labels.
// Complexity: O(n).
void plan_cube_pairs(const partner_row* partners, int n, cube_pair_plan* plans);

}  // namespace cubecases::internal

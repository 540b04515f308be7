// The cases --stress draws: small random rows, and at a fixed share of the
// tries the reaching shapes, the sizes and values that only a large or
// extreme case shows a fault at (docs/wrong-ideas.md).
#pragma once

#include <climits>
#include <cstddef>
#include <random>
#include <vector>

#include "cube.h"

namespace cubecases {

// A case of --stress: n = cubes.size() cubes and the least number of flips m.
struct stress_case {
  int m = 0;
  std::vector<cube_line> cubes;
};

// The lowest m a small row is drawn with; the highest is n + 2.  Both lie
// beyond the values that mean something different (m <= 0 sets no least
// number, m > n gives 0), so a program that reads them wrongly is caught.
inline constexpr int kLowestDrawnM = -2;

// The least and the greatest m a case may have.
inline constexpr int kLeastM = INT_MIN;
inline constexpr int kGreatestM = INT_MAX;

// Draws a small random row from `engine`: n from 1 to max_n, m from -2 to
// n + 2, and cubes that are uniform, all alike, or drawn from two or three
// distinct cubes, a third of the time each.  Only raw engine values are
// used, taken modulo each range, so a seed gives the same cases on every
// platform.  Constraint: 1 <= max_n <= kMaxCubes.  Complexity: O(max_n).
stress_case draw_stress_case(std::mt19937& engine, int max_n);

// Every kReachingEvery-th try of --stress draws a reaching shape, the next
// of the list in turn, so that the first kReachingEvery x
// reaching_shape_count() tries (112) draw each of them, whatever the seed.
inline constexpr int kReachingEvery = 8;

// How many reaching shapes there are.
std::size_t reaching_shape_count();

// Draws reaching shape `index` (0 to reaching_shape_count() - 1), its cubes
// from `engine` as draw_stress_case draws them, its n and m fixed: small
// rows (of at most max_n cubes) at the least and the greatest m; 24, 27,
// 29, 30, 62, 177 and 1009 cubes alike, where the count grows past the
// modulus, past 2^31 and 2^63, and a solution of 2^n steps or 36 n^2 steps
// for each k exceeds 2 s, at m = 0 (29 alike also at m = 15, where the
// sets of fewer flips outnumber all of them modulo 1000000007); and 1009
// cubes at m = n, m = n + 1, the least m and, drawn uniform, at a random m
// from -2 to n + 2.  Constraint: 1 <= max_n <= kMaxCubes.
stress_case draw_reaching_case(std::mt19937& engine, std::size_t index, int max_n);

// The case of try `attempt` (1, 2, ...) of --stress: a reaching shape on
// every kReachingEvery-th try, else draw_stress_case.  Every try draws from
// the one `engine`, so a seed gives the same tries on every platform.
stress_case draw_stress_try(std::mt19937& engine, int attempt, int max_n);

}  // namespace cubecases

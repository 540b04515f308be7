// The problem's own constants and types: labels, cubes, a case.
#pragma once

#include <array>
#include <string>

namespace cubecases {

// Every count is taken modulo this prime.
inline constexpr int kModulus = 1000000007;

// The supported number of cubes in one case.
inline constexpr int kMinCubes = 1;
inline constexpr int kMaxCubes = 1009;

// Whether a case of n cubes is supported, and the message when it is not.
inline bool is_supported_cube_count(int n) { return n >= kMinCubes && n <= kMaxCubes; }
inline std::string unsupported_cube_count(int n) {
  return "n must be between " + std::to_string(kMinCubes) + " and " + std::to_string(kMaxCubes) +
         ", got " + std::to_string(n);
}

inline constexpr int kFaceCount = 6;

// A label names one face of a cube: 1 to 6.
using label = int;

// The six labels of one cube in the order of its input-file line.  The
// positions (0, 5), (1, 3) and (2, 4) are opposite faces.
using cube_line = std::array<label, kFaceCount>;

// The partner row of a cube: partner[x] is the label on the face opposite
// label x, for x from 1 to 6.  Slot 0 is unused and holds 0.
using partner_row = std::array<label, kFaceCount + 1>;

// One test case: n cubes and the least number of flips m.  partners[i] is
// the partner row of cube i + 1; only the first n rows are meaningful.
struct cube_case {
  int n = 0;
  int m = 0;
  std::array<partner_row, kMaxCubes> partners{};
};

}  // namespace cubecases

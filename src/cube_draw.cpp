/*
 * Checks a cube's six labels for repeats and range, maps each label to the one opposite, and
 * prints them.
 */
#include "cube_draw.h"

namespace cubecases {

bool is_arrangement(const cube_line& line) {
  std::array<bool, kFaceCount + 1> seen{};
  for (label face : line) {
    // The range test comes first because face then indexes seen.
    if (face < 1 || face > kFaceCount || seen[face]) return false;
    seen[face] = true;
  }
  return true;
}

partner_row partners_of(const cube_line& line) {
  // Position pairs (0-based) that lie on opposite faces.
  static constexpr int kOpposite[kFaceCount] = {5, 3, 4, 1, 2, 0};
  partner_row row{};
  for (int position = 0; position < kFaceCount; ++position) {
    // From 1 2 3 4 5 6, row[2] is 4 and row[4] is 2.
    row[line[position]] = line[kOpposite[position]];
  }
  return row;
}

void append_cube_line(std::string& out, const cube_line& line) {
  for (int position = 0; position < kFaceCount; ++position) {
    out += static_cast<char>('0' + line[position]);
    out += position + 1 < kFaceCount ? ' ' : '\n';
  }
}

}  // namespace cubecases

/*
 * Draws cubes from a random engine and records each line twice, as input-file text and as a
 * partner row, so the two agree.
 */
#include "cube_draw.h"

namespace cubecases {

bool is_arrangement(const cube_line& line) {
  std::array<bool, kFaceCount + 1> seen{};
  for (label face : line) {
    // The range test comes first, so seen is not indexed outside its seven slots.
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

drawn_case draw_case(int n, int m, std::mt19937& engine) {
  drawn_case drawn;
  drawn.input_text = std::to_string(n) + " " + std::to_string(m) + "\n";
  // A cube line takes 12 bytes: six digits, each followed by a space or the line feed.
  drawn.input_text.reserve(drawn.input_text.size() + 2 * kFaceCount * static_cast<std::size_t>(n));
  drawn.partners.reserve(static_cast<std::size_t>(n));
  auto next_random = [&engine] { return static_cast<std::uint32_t>(engine()); };
  for (int cube = 0; cube < n; ++cube) {
    const cube_line line = draw_cube_line(next_random);
    append_cube_line(drawn.input_text, line);
    drawn.partners.push_back(partners_of(line));
  }
  return drawn;
}

}  // namespace cubecases

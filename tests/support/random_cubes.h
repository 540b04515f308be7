// Random cubes for tests, drawn as the tool draws them.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "cube_draw.h"

namespace cubecases::testing {

inline std::vector<partner_row> random_partner_rows(int n, std::mt19937& engine) {
  std::vector<partner_row> rows;
  auto next_random = [&engine] { return static_cast<std::uint32_t>(engine()); };
  for (int cube = 0; cube < n; ++cube) rows.push_back(partners_of(draw_cube_line(next_random)));
  return rows;
}

// n copies of one cube: every row pairs the same labels.
inline std::vector<partner_row> alike_partner_rows(int n, const cube_line& line) {
  return std::vector<partner_row>(static_cast<std::size_t>(n), partners_of(line));
}

}  // namespace cubecases::testing

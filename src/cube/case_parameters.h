// The parameters of one case: its number of cubes and its least number of
// flips, and how its cubes are drawn.
#pragma once

#include "cube_draw.h"

namespace cubecases {

struct case_parameters {
  int n = 0;
  int m = 0;
  cube_kind cubes = cube_kind::random;
};

}  // namespace cubecases

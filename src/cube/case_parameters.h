// The parameters of one case: its number of cubes and its least number of
// flips.
#pragma once

namespace cubecases {

struct case_parameters {
  int n = 0;
  int m = 0;
};

}  // namespace cubecases

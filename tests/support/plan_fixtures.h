// The plans of problems the tests share, read from their files beside this
// header, whose paths the build gives:
//   readme_plan.toml      the README's worked plan, byte for byte
//                         (tests/readme_plan_test.sh holds them equal):
//                         sample (3 and 20 cubes); small of 30 points, 1 to
//                         10 cubes, 22 cases (20 drawn); full of 70, 7 cases
//                         (1009, 1009, 29 and 30 cubes listed, the last two
//                         alike; two least_m and an m_equals_n drawn)
//   four_group_plan.toml  a scoring plan of four groups whose folders sort
//                         otherwise than the plan lists them
// The shell tests read the same files (kattis_programs.sh).
#pragma once

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "scratch_dir.h"

namespace cubecases::testing {

// The bytes of the file at `path`; throws where it cannot be read.
inline std::string plan_fixture(const std::string& path) {
  std::ifstream stream(scratch_dir::native(path), std::ios::binary);
  std::string text(std::istreambuf_iterator<char>(stream), {});
  if (!stream || text.empty()) throw std::runtime_error("cannot read the plan " + path);
  return text;
}

inline std::string readme_plan() { return plan_fixture(CUBECASES_README_PLAN); }

inline std::string four_group_plan() { return plan_fixture(CUBECASES_FOUR_GROUP_PLAN); }

}  // namespace cubecases::testing

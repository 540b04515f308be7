// --solve: the answers of case input files.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "file_system.h"

namespace cubecases {

// --solve: prints the answer of each case input file (hand-written layout,
// pipes allowed) to `out`, one line each, in the order of `paths`,
// counting on `jobs` threads with at most a few dozen files in flight.
// Throws `failure` ("FILE:LINE: why") at the first faulty file in order;
// the answers of the files before it are printed.  A write error on `out`
// ends the run with a failure ("standard output: why").
void solve_case_files(const std::vector<std::string>& paths, int jobs, file_system& files,
                      std::FILE* out);

}  // namespace cubecases

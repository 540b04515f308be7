// Reading case input files back, and checking a directory of cases.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "cubecases_types.h"
#include "platform.h"

namespace cubecases {

// Reads a case input file in the layout the generator writes: a line with
// n and m, then n cube lines, each an arrangement of 1 to 6 separated by
// white space.  A carriage return before a line feed and a missing final
// line feed are accepted.  Returns the case with the partner rows filled.
// Throws `failure` reading "<path>: <why>" or "<path>:<line>: <why>" when
// the file cannot be read or does not fit the layout (n outside kMinCubes
// to kMaxCubes, a missing, extra or malformed line, a cube line that is not
// an arrangement).  Complexity: O(file size).
cube_case read_case_file(const std::string& path);

// The result of checking the numbered cases of the current directory.
struct directory_check {
  int cases_checked = 0;
  // One line per faulty case, "case <i>: <what is wrong>".
  std::vector<std::string> faults;
};

// Checks every pair .1.in/.1.out, .2.in/.2.out, ... from 1 up to the first
// missing .i.in: each input file as read_case_file reads it, and each
// answer file holding exactly the right answer line.
directory_check check_current_directory();

// --solve: prints the answer of each case input file to `out`, one line
// each, in the order of `paths`, counting on `jobs` threads.  Throws
// `failure` ("FILE:LINE: why") at the first faulty file; the answers of the
// files before it are printed.
void solve_case_files(const std::vector<std::string>& paths, int jobs, file_system& files,
                      std::FILE* out);

// --verify: checks the test set in the current directory, prints one line
// per fault and a summary to `out`, and returns whether the set is sound.
bool verify_current_directory(int jobs, file_system& files, std::FILE* out);

}  // namespace cubecases

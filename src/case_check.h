// Reading case input files back, and checking a directory of cases.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "cubecases_types.h"
#include "platform.h"

namespace cubecases {

// The longest line a case file may hold, not counting its line end.  A
// line of the generated layout has at most 16 bytes; the bound leaves room
// for hand-written spacing and keeps the memory and the bytes read for any
// file small: a reader stops at the first longer line, and reads no more
// than kMaxCubes + 2 lines of this length (the last one to see that there
// is an extra line) plus one chunk of read-ahead.
inline constexpr std::size_t kMaxCaseLineLength = 256;

// What layouts of a case input file a reader accepts.
enum class case_layout {
  // As people write files by hand: fields separated by any run of spaces
  // and tabs (also before the first and after the last), CR LF line ends,
  // no final line feed, numbers with '+' or leading zeros.
  hand_written,
  // Only the bytes the generator writes for that n, m and those cubes:
  // single spaces, LF line ends, a final line feed, plain decimal numbers.
  // Any other layout is a fault, named with its line.
  generated,
};

struct case_reading {
  case_layout layout = case_layout::hand_written;
  // Refuse a name that is not a regular file (a FIFO, a device, a
  // directory) at once, without blocking.  Otherwise pipes are read too.
  bool regular_only = false;
};

// Reads a case input file through `files`: a line with n and m, then n cube
// lines, each an arrangement of 1 to 6.  Returns the case with the partner
// rows filled.  Throws `failure` reading "<path>: <why>" or
// "<path>:<line>: <why>" when the file cannot be read or does not fit the
// layout (n outside kMinCubes to kMaxCubes, a missing, extra, malformed or
// too long line, a cube line that is not an arrangement, a departure from
// the generated layout when that is asked for).
// `files` is used for this file only, so several threads may read files
// through one file_system that allows it (the system's does).
// Complexity: O(bytes read), no allocation but the file's own; memory
// bounded by a constant whatever the file holds.
cube_case read_case_file(file_system& files, const std::string& path, const case_reading& how);

// The same through the system's file system, in the hand-written layout,
// from a file of any kind.
cube_case read_case_file(const std::string& path);

// --solve: prints the answer of each case input file (hand-written layout,
// pipes allowed) to `out`, one line each, in the order of `paths`,
// counting on `jobs` threads with at most a few dozen files in flight.
// Throws `failure` ("FILE:LINE: why") at the first faulty file in order;
// the answers of the files before it are printed.  A write error on `out`
// ends the run with a failure ("standard output: why").
void solve_case_files(const std::vector<std::string>& paths, int jobs, file_system& files,
                      std::FILE* out);

// --verify: checks the test set in the current directory and prints one
// line per fault and a summary to `out`; returns whether the set is sound
// (it is not when it holds no case at all).  Holds the directory's lock
// shared, so it never reads a set that a generating run is publishing
// (throws failure "another cubecases run is writing cases in this
// directory" when one is).  Checks every numbered case found in the
// directory, on `jobs` threads, and reports in case order:
//   - each input file (a regular file in the generated layout) and its
//     answer file (a regular file holding exactly the right answer line);
//   - a gap: numbers below the highest case with neither file;
//   - an answer file without its input file;
// and then, by name, leftover temporary files ("<case name>.tmp.XXXXXX")
// and names like a case's with a number not written as cubecases writes
// it (".01.in", ".0.out").
bool verify_current_directory(int jobs, file_system& files, std::FILE* out);

}  // namespace cubecases

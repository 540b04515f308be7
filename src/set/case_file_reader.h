// Reading a case input file back: strictly as generated, or as written by hand.
#pragma once

#include <cstddef>
#include <string>

#include "case_input_rules.h"
#include "cube.h"
#include "failure.h"
#include "file_system.h"

namespace cubecases {

// The longest line a case file may hold, not counting its line end (see
// case_input_rules.h): a reader stops at the first longer line, and reads
// no more than kMaxCubes + 2 lines of this length (the last one to see
// that there is an extra line) plus one chunk of read-ahead.
inline constexpr std::size_t kMaxCaseLineLength = case_input::kMaxLineLength;

// What layouts of a case input file a reader accepts.
enum class case_file_format {
  // As people write files by hand: fields separated by any run of spaces
  // and tabs (also before the first and after the last), CR LF line ends,
  // no final line feed, numbers with '+' or leading zeros.
  hand_written,
  // Only the bytes the generator writes for that n, m and those cubes:
  // single spaces, LF line ends, a final line feed, plain decimal numbers.
  // Any other layout is a fault, named with its line.  The input validator
  // of a problem package reads by the same rules (case_input_rules.h).
  generated,
};

struct case_reading {
  case_file_format format = case_file_format::hand_written;
  // Refuse a name that is not a regular file (a FIFO, a device, a
  // directory) at once, without blocking.  Otherwise pipes are read too.
  bool regular_only = false;
  // When set, receives the n cube lines as they are read (room for
  // kMaxCubes), for the readers of the lines themselves rather than the
  // partner rows.
  cube_line* lines = nullptr;
};

// Reads a case input file through `files`: a line with n and m, then n cube
// lines, each an arrangement of 1 to 6.  Returns the case with the partner
// rows filled (and how.lines, when set).  Throws `failure` reading "<path>: <why>" or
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

// Reads up to `capacity` bytes from the start of the regular file `name`
// (an answer file, the start of an input file) through `files`.  On a
// failure `reason` is set to the system's reason, and what was read before
// it is returned; otherwise `reason` is left empty.
std::string read_file_start(file_system& files, const std::string& name, std::size_t capacity,
                            std::string& reason);

}  // namespace cubecases

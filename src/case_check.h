// Reading case input files back, and checking a directory of cases.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "case_layout.h"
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

// What --verify checks.
struct verify_settings {
  int jobs = 1;  // threads to count on
  // The layout of a set without a manifest (the dot layout when not
  // given).  A set with a manifest is in the manifest's layout; giving
  // another one here is an error.
  std::optional<layout> kind;
};

// --verify: checks the test set in the current directory and prints one
// line per fault and a summary to `out`; returns whether the set is sound
// (it is not when it holds no case at all).  Holds the directory's lock
// shared, so it never reads a set that a generating run is publishing
// (throws failure "another cubecases run is using this directory" when
// one is).
//
// The names of the layout are recognised with case_naming: in the kattis
// and polygon layouts with the padding the set's names show (the width
// under which most of them are case names, the wider one on a tie); in the
// cms layout in the subdirectories input/ and output/.
//
// Without a manifest it checks every numbered case found, on `jobs`
// threads, and reports in case order:
//   - each input file (a regular file in the generated layout) and its
//     answer file (a regular file holding exactly the right answer line);
//   - a gap: numbers below the highest case with neither file;
//   - an answer file without its input file.
// With a manifest (kManifestName, a regular file) the set is the one it
// describes, and for each case in order it reports instead
//   - a listed case whose files are missing, or whose answer file has no
//     input file beside it;
//   - an input file that is not the one the manifest's seed and parameters
//     give (drawn again with draw_case), naming its first departure from
//     the generated layout if it has one;
//   - a manifest answer that is not the count of the cubes drawn, and an
//     answer file that does not hold the manifest's answer line;
//   - the cases of the manifest's run that it does not list (a run that
//     was interrupted or failed), when their files are missing;
//   - a case on disk that the manifest does not list.
// In both, it then reports by name leftover temporary files ("<case
// name>.tmp.XXXXXX", "cubecases.json.tmp.XXXXXX") and names like a case's
// with a number not written as the set writes it (".01.in", "5.in" in a
// kattis set of 12 cases).  A manifest that cannot be read or is not
// valid, or that is in another layout than `settings.kind`, throws
// failure.  The set is listed by find_case_set (case_set.h).
// Complexity: O(names + cases + bytes of the files); memory: the manifest
// read as a stream into 12 bytes a listed case, 12 bytes a numbered case
// found, the names of the set's directories while they are sorted out,
// and a window of cases in flight.
bool verify_current_directory(const verify_settings& settings, file_system& files,
                              std::FILE* out);

}  // namespace cubecases

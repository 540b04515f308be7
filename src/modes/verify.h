// --verify: checking the test set of a directory.
#pragma once

#include <cstdio>
#include <optional>

#include "case_layout.h"
#include "file_system.h"

namespace cubecases {

// What --verify checks.
struct verify_settings {
  int jobs = 1;  // threads to count on
  // The layout of a set without a manifest (the dot layout when not
  // given).  A set with a manifest is in the manifest's layout; giving
  // another one here is an error.
  std::optional<set_layout> layout;
};

// --verify: checks the test set in the current directory and prints one
// line per fault and a summary to `out`; a sound set's summary ends with
// its strength in a few words ("; catches 30 of 31 wrong ideas at least
// twice (see --strength)"), after a warning line for each bound of a group
// that no case reaches (set_strength.h).  Returns whether the set is sound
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
// valid, or that is in another layout than `settings.layout`, throws
// failure.  The set is listed by find_case_set (case_set.h).  With a
// problem's manifest it then checks the package around the cases
// (check_package, package_check.h): each fault it finds is a line and
// counts as a faulty one, each note a line.  A legacy Kattis package's
// validator is built and run there on the invalid inputs and the cases
// (validator_run.h; the program launcher is forked first, while this
// process has one thread); a sound run puts its words in the summary,
// before the strength ("; the validator rejects all 40 invalid inputs
// (built with c++)").
// Complexity: O(names + cases + bytes of the files); memory: the manifest
// read as a stream into 12 bytes a listed case, 12 bytes a numbered case
// found, the names of the set's directories while they are sorted out,
// and a window of cases in flight; where a package's validator is run, the
// names of the faulty cases' inputs too.
bool verify_current_directory(const verify_settings& settings, file_system& files, std::FILE* out);

}  // namespace cubecases

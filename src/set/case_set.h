// Which cases a test set in the current directory holds, in any layout:
// from its manifest when it has one, otherwise from the names of its files.
// --verify checks what it finds; --judge runs programs on it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "case_layout.h"
#include "manifest.h"
#include "file_system.h"

namespace cubecases {

// Which of its two files a numbered case has on disk.
struct case_presence {
  int number = 0;  // 1-based, as case_naming numbers cases
  bool input = false;
  bool answer = false;
};

struct case_set {
  // The set's names: the manifest's layout and case count, or, without a
  // manifest, the layout asked for with the padding the names show.
  case_naming naming{kDefaultLayout, 1};
  bool has_manifest = false;
  // Every case number with at least one of its files, ascending.
  std::vector<case_presence> cases;
  // Names that are not sound in a set, reported by name: leftover
  // temporary files ("<case name>.tmp.XXXXXX", "cubecases.json.tmp.XXXXXX")
  // and staging folders (kStagingPrefix and six characters),
  // and names like a case's with the number written another way, each as
  // the full message ("05.in: not a case name (...)").
  std::vector<std::string> name_faults;
  // A problem's groups, from its manifest (empty for a plain set): each
  // holds case_count cases after those of the groups before it.
  std::vector<case_group> groups;
};

// Lists the set in the current directory through `files`.  `described` is
// the set's manifest when it has one (its layout and case count name the
// files; pass nullptr otherwise), else the names are read in layout `layout`.
// Throws `failure` when a directory of the set cannot be listed.
// Complexity: O(names in the set's directories); memory O(cases found).
case_set find_case_set(file_system& files, set_layout layout, const manifest* described);

// The manifest of the set in the current directory, read as a stream, when
// it has one.  Throws `failure` when it cannot be read or is not valid, and
// when `layout` is given and the manifest describes a set in another
// ("--layout dot: cubecases.json describes a set in the kattis layout").
std::optional<manifest_listing> read_set_manifest(file_system& files,
                                                  std::optional<set_layout> layout);

}  // namespace cubecases

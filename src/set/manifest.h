// The manifest of a test set, cubecases.json: what one run generated, so
// that the set can be reproduced and checked against it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "case_layout.h"
#include "cube_draw.h"
#include "file_system.h"

namespace cubecases {

// The manifest's name in the set's directory.
inline constexpr const char* kManifestName = "cubecases.json";

struct manifest_case {
  int number = 0;  // 1-based
  int n = 0;
  int m = 0;
  case_file_names files;
  int answer = 0;
  std::string group;  // a problem's: the name of the case's group
  // How its cubes were drawn: "cubes" in the manifest, absent for random.
  cube_kind cubes = cube_kind::random;
};

// A group of a problem's cases: the samples, or a group of secret cases
// that scores its points when every case in it is accepted.  Its cases
// follow those of the groups before it, in the manifest's case order.
struct case_group {
  std::string name;       // lower-case letters, digits, '_' and '-'; "sample": the samples
  int points = 0;         // 0 for the samples and in a problem without points
  int case_count = 0;     // at least 1
  std::string directory;  // the folder of its files in the set ("data/secret/small")
  // Its constraints, inclusive, as its validator flags give them.
  int n_min = 1;
  int n_max = 1009;
  int m_min = -1;
  int m_max = 1010;
};

// The points of all `groups` together: 0 for a problem without points.
// Constraint: their sum fits an int, as a plan and a manifest read check.
int points_of(const std::vector<case_group>& groups);

struct manifest {
  std::string version;  // the version of cubecases that wrote it
  std::uint32_t seed = 0;
  set_layout layout = kDefaultLayout;
  int case_count = 0;                // the number of cases the run was asked for
  std::vector<manifest_case> cases;  // the cases published, in order
  // A problem written from a plan: its short name, title and limits, and
  // its groups, which hold the case_count cases between them.  Empty for a
  // set generated from parameters.
  std::string problem;
  std::string title;
  int memory_limit_mb = 0;
  double time_limit_seconds = 0;  // 0: not set by the plan
  std::vector<case_group> groups;
};

// The names of the files of the set `header` describes: by its layout and
// case count, in its groups' folders for a problem.
case_naming naming_of(const manifest& header);

// The name of the group of case `case_number` (1-based) of the problem
// `header` describes; "" for a plain set.  Complexity: O(groups).
std::string group_of(const manifest& header, int case_number);

// The manifest as written to disk: JSON, two-space indented, keys in a
// fixed order, ending in a line feed.  It holds no time, path or user name,
// so two runs with the same seed and parameters write the same bytes.
// Complexity: O(number of cases).
std::string manifest_text(const manifest& contents);

// The same in pieces, for a writer that lists cases as it goes:
// manifest_text(header, listed) is the text of `header` (its own cases
// ignored) listing the cases whose manifest_case_text are joined by ",\n"
// in `listed` (empty for none).  Complexity: O(size of the text).
std::string manifest_case_text(const manifest_case& entry);
std::string manifest_text(const manifest& header, std::string_view listed_cases);

// The text around the list of cases: manifest_text(header, listed) is
// head + listed + tail of manifest_frame_of(header, !listed.empty()).
struct manifest_frame {
  std::string head;
  std::string tail;
};
manifest_frame manifest_frame_of(const manifest& header, bool lists_cases);

// A case of a manifest as --from and --verify hold it, in 12 bytes: its
// number is its place in the list (1, 2, ...), and its file names follow
// from the manifest's layout and case count, as the reader has checked.
struct listed_case {
  std::int32_t m = 0;
  std::int32_t answer = 0;
  std::int16_t n = 0;
  cube_kind cubes = cube_kind::random;
};

// A manifest read for its cases: the header (its `cases` left empty) and
// the cases it lists, compactly.  cases[k] is case k + 1.
struct manifest_listing {
  manifest header;
  std::deque<listed_case> cases;
};

// Reads a manifest written by manifest_text, as a stream: the text is
// never held whole, nor a tree of it, so memory is the cases' 12 bytes
// each plus a constant.  The checks, their order and the messages are
// those of parse_manifest.  Complexity: O(text size); the text is read
// twice when "cases" comes before "layout" or "case_count" in it.
manifest_listing parse_manifest_listing(std::string_view text, const std::string& source);

// The same for the manifest in the regular file `path` through `files`,
// read in chunks, whatever its size.  Throws `failure` reading "<path>:
// <why>" when it cannot be read or is not a valid manifest.
manifest_listing read_manifest_listing(file_system& files, const std::string& path);

// Reads a manifest written by manifest_text.  Throws `failure` reading
// "<source>: <why>" when the text is not JSON, misses a field or has one of
// the wrong type or range, or was written in a format this version cannot
// read.  Complexity: O(text size).
manifest parse_manifest(std::string_view text, const std::string& source);

// Reads and parses the manifest in the regular file `path` through `files`.
// Throws `failure` reading "<path>: <why>" when it cannot be read or is
// not a valid manifest.  Complexity: O(file size); memory O(cases).
manifest read_manifest_file(file_system& files, const std::string& path);

}  // namespace cubecases

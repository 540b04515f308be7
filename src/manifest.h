// The manifest of a test set, cubecases.json: what one run generated, so
// that the set can be reproduced and checked against it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "case_layout.h"

namespace cubecases {

// The manifest's name in the set's directory.
inline constexpr const char* kManifestName = "cubecases.json";

struct manifest_case {
  int number = 0;  // 1-based
  int n = 0;
  int m = 0;
  case_file_names files;
  int answer = 0;
};

struct manifest {
  std::string version;  // the version of cubecases that wrote it
  std::uint32_t seed = 0;
  layout kind = layout::dot;
  int case_count = 0;  // the number of cases the run was asked for
  std::vector<manifest_case> cases;  // the cases published, in order
};

// The manifest as written to disk: JSON, two-space indented, keys in a
// fixed order, ending in a line feed.  It holds no time, path or user name,
// so two runs with the same seed and parameters write the same bytes.
// Complexity: O(number of cases).
std::string manifest_text(const manifest& contents);

// Reads a manifest written by manifest_text.  Throws `failure` reading
// "<source>: <why>" when the text is not JSON, misses a field or has one of
// the wrong type or range, or was written in a format this version cannot
// read.  Complexity: O(text size).
manifest parse_manifest(std::string_view text, const std::string& source);

}  // namespace cubecases

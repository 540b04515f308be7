// A file of a problem's package as cubecases writes it, and what the
// writers of the layouts' package files share.
#pragma once

#include <string>
#include <vector>

#include "manifest.h"

namespace cubecases {

// A file of a package and its text.
struct package_file {
  std::string name;  // relative to the set, '/' between its parts
  std::string text;
  // Written only when the package has no such file yet (a statement to
  // start from, which the setter then writes).
  bool only_when_missing = false;
  // A YAML file that keeps, when written again, the entries a setter or
  // --judge --write-time-limit added to it (a license:, a uuid:), and
  // keeps on disk the values of keys_kept_from_disk (see merged_yaml).
  bool keeps_other_keys = false;
  std::vector<std::string> keys_kept_from_disk = {};
};

// The group of a problem's samples.
inline constexpr const char* kSampleGroup = "sample";

// `text` as a double-quoted YAML string.
std::string yaml_quoted(const std::string& text);

// The problem's title, else its name.
const std::string& display_name(const manifest& header);

// Whether the problem scores: its groups have points.
bool is_scoring(const manifest& header);

// The arguments that give a group's bounds to the validator, one a
// word: {"n_min=1", "n_max=10", "m_min=-1", "m_max=11"} (an m bound at
// the end of int is left out); as a 2025-09 test_group.yaml lists them
// in input_validator_args.
std::vector<std::string> validator_args_of(const case_group& group);

// Those arguments as input_validator_flags hold them, between spaces:
// "n_min=1 n_max=10 m_min=-1 m_max=11".
std::string validator_flags_of(const case_group& group);

}  // namespace cubecases

// A problem's package on disk read into one model: its YAML files
// (problem.yaml, every testdata.yaml, task.yaml) through yaml_document,
// gen/GEN and the time-limit file, and its case files.  The judge's time
// limit rule, the recording of a time limit and the rewriting of the files
// a plan writes all read the package through it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "case_layout.h"
#include "file_system.h"
#include "time_limit_rule.h"
#include "yaml_document.h"

namespace cubecases {

// A data folder's testdata.yaml (test_group.yaml from the 2025-09 format
// on): how its group is graded and validated.  A key the file does not
// give is empty.
struct package_group {
  std::string folder;  // "data", "data/secret/small", ... ('/' between parts)
  std::string on_reject;
  std::string range;
  std::string accept_score;
  std::string grader_flags;
  // testdata.yaml's input_validator_flags, or test_group.yaml's list
  // input_validator_args joined by spaces.
  std::string input_validator_flags;
  std::string reject_score;
  // test_group.yaml's.
  std::string max_score;
  std::string score_aggregation;
};

// A group of gen/GEN: its points ("# ST: 30") and its cases ("n m" a line).
struct gen_group {
  int points = 0;
  std::vector<std::pair<long long, long long>> cases;
};

struct package_model {
  set_layout layout = kDefaultLayout;
  // problem.yaml's type ("pass-fail" when it gives none), empty for a
  // package without problem.yaml.
  std::string type;
  // problem.yaml's name, or task.yaml's title.
  std::string name;
  // The rule the judge gives the time limit by (see time_limit_rule_of).
  time_limit_rule rule;
  std::optional<long long> memory_limit_mb;
  // A fixed time limit, from the file time_limit_file names.
  std::optional<double> time_limit_seconds;
  std::vector<package_group> groups;  // every group file of the row's, by folder
  std::vector<gen_group> gen;
  // The files of the data folders (kattis) or of the layout's case
  // folders, relative to the package, sorted.
  std::vector<std::string> case_files;
  // The YAML files read, by name (documents[i].source()).
  std::vector<yaml_document> documents;

  const yaml_document* document(std::string_view file) const;
};

// The most of a package file that is read: far more than a problem.yaml
// or task.yaml holds.
inline constexpr std::size_t kPackageFileBytes = std::size_t{1} << 20;

// How much of a package is read.
enum class package_reading {
  whole,
  rule,  // problem.yaml alone, for the time limit rule (no data folders listed)
};

// Reads the package in the current directory in `layout`.  Throws
// `failure` when a file of it cannot be read, is larger than
// kPackageFileBytes or is not YAML, and as time_limit_rule_in does.
// Complexity: O(size of its files + names in its case folders).
package_model read_package(file_system& files, set_layout layout,
                           package_reading reading = package_reading::whole);

// The YAML file `name` in the current directory, or nothing when there is
// none.  Throws `failure` as read_package does.
std::optional<yaml_document> read_yaml_file(file_system& files, const std::string& name);

// `ours` (a file as cubecases writes it) with the entries of `theirs` (the
// same file on disk, as a setter left it) that `ours` does not write kept
// word for word after its own, at the top level and within the mappings
// both have (a license:, a uuid:, a time_limit: in limits:); the comment
// lines right above an entry go with it.  The keys in `theirs_win` keep
// the value on disk.
std::string merged_yaml(const yaml_document& ours, const yaml_document& theirs,
                        const std::vector<std::string>& theirs_win);

// `text` (`source` names it) with `limit` as the value at `path` of nested
// mappings (time_limit, or limits.time_limit): an existing value replaced,
// its comment kept; else the key added, indented as its mapping's keys are,
// as the first of a mapping that the file has (a flow mapping gets it
// after its '{') and at the end of one it adds.  Every other byte is kept;
// added lines end as the file's first line does.  Throws `failure`
// ("<source>: limits: ...") when a mapping of `path` is some other value.
std::string with_yaml_value(std::string_view text, const std::vector<std::string>& path,
                            const std::string& limit, const std::string& source);

}  // namespace cubecases

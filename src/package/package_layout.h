// The package part of the layout table: for each layout of case_layout.h,
// keyed by the same set_layout, the files a problem's package holds around
// its cases, where it keeps a fixed time limit, and how its groups are
// placed.  A new layout or package format is a row here; one that writes
// files of its own adds the unit that writes them.
#pragma once

#include <string>
#include <vector>

#include "case_layout.h"
#include "manifest.h"
#include "package_file.h"

namespace cubecases {

// Where a package keeps a fixed time limit.
struct time_limit_place {
  std::string yaml_file;         // "problem.yaml", "task.yaml"; empty: nowhere
  std::vector<std::string> key;  // its key there: {"limits", "time_limit"}
  // The file of its own a package of the legacy format keeps it in
  // instead (kattis: .timelimit, as its format has no key for it); empty
  // when there is none.
  std::string legacy_file;
};

// Where a problem's groups lie.
enum class group_folders {
  named,        // a folder a group, of its name
  kattis_data,  // data/sample, data/secret/<group> (see planned_problem_of)
  none,         // none: the cases are numbered across the layout's folders
};

struct package_row {
  set_layout layout;
  time_limit_place time_limit;
  // Whether the judge's time limit rule is the one problem.yaml's
  // problem_format_version gives (else the 2023-07 rule).
  bool rule_from_problem_yaml = false;
  group_folders folders = group_folders::named;
  // The sum a scoring problem's points must have; 0 for any.
  int points_required = 0;
  // The judge reads the package's data/ folder whole: no report in it.
  bool data_folder_read_whole = false;
  // The files around the cases; nullptr for a layout of cases alone.
  std::vector<package_file> (*files_of)(const manifest& header) = nullptr;
  // The file of a data folder that says how its group is graded and
  // validated: testdata.yaml, or test_group.yaml from the 2025-09 format on.
  const char* group_file = "testdata.yaml";
};

// The row of `layout`.
const package_row& package_row_of(set_layout layout);

}  // namespace cubecases

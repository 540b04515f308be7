/*
 * Finds a layout's row by a linear search of one constant table. The table is built on the first
 * call and lives until the program ends, so the reference returned stays valid.
 */
#include "package_layout.h"

#include "cms_package.h"
#include "kattis_2025_09_package.h"
#include "kattis_package.h"

namespace cubecases {

const package_row& package_row_of(set_layout layout) {
  static const std::vector<package_row> rows = {
      {set_layout::dot, {}, false, group_folders::named, 0, false, nullptr},
      {set_layout::kattis,
       {"problem.yaml", {"limits", "time_limit"}, ".timelimit"},
       true,
       group_folders::kattis_data,
       0,
       true,
       kattis_package_files},
      {set_layout::kattis_2025_09,
       {"problem.yaml", {"limits", "time_limit"}, ""},
       true,
       group_folders::kattis_data,
       0,
       true,
       kattis_2025_09_package_files,
       "test_group.yaml"},
      {set_layout::polygon, {}, false, group_folders::named, 0, false, nullptr},
      {set_layout::cms,
       {"task.yaml", {"time_limit"}, ""},
       false,
       group_folders::none,
       100,
       false,
       cms_package_files},
  };
  for (const package_row& row : rows) {
    if (row.layout == layout) return row;
  }
  // A layout without a row gets the first, dot, which has no package files and no place for a time
  // limit; keep that row in front.
  return rows.front();
}

}  // namespace cubecases

// How the files of a test set are named: the layouts that judges expect.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cubecases {

// The layouts of a test set's files, each a row of the layout table below.
enum class set_layout { dot, kattis, kattis_2025_09, polygon, cms };

// A case file's name around its number: prefix, number, suffix.
struct case_file_shape {
  std::string_view prefix;
  std::string_view suffix;
};

// How one layout names a set's files: a row of the layout table.
//   dot      .1.in      .1.out                  (the default)
//   kattis   01.in      01.ans
//   kattis-2025-09  01.in  01.ans             (the files of that format's package)
//   polygon  01         01.a
//   cms      input/input0.txt  output/output0.txt  (numbered from 0)
// kattis and polygon pad the number with zeros to the width of the case
// count, and to at least two digits.  A new layout is a value of
// set_layout, a row here and a row of the package table
// (src/package/package_layout.cpp) for the files around its cases.
struct layout_row {
  set_layout layout;
  const char* name;  // as --layout and the manifest spell it
  case_file_shape input;
  case_file_shape answer;
  int first_number = 1;  // the number of a set's first case: 1, or 0
  bool padded = false;   // numbers padded with zeros, see padded_width
  // A problem's groups each in a folder of its own (numbered from the first
  // within it), or all numbered across the set's own folders.
  bool in_folders = true;
  // The folders the layout keeps all case files in ("input", "output"),
  // relative to the set; none when they lie in the set or in the groups'.
  std::vector<std::string> folders = {};
};

// The layout table, one row a layout, in the order --help lists them.
const std::vector<layout_row>& layout_rows();
// The row of `layout`.
const layout_row& row_of(set_layout layout);

// The layout of a plain set and of a problem's package when no --layout
// is given.
inline constexpr set_layout kDefaultLayout = set_layout::dot;
inline constexpr set_layout kDefaultPackageLayout = set_layout::kattis;

// The folder of a kattis-2025-09 package that holds the inputs its
// validator must refuse: no group's, and never judged.
inline constexpr const char* kInvalidInputFolder = "data/invalid_input";

// The layout called `name`, or nothing for an unknown name.
std::optional<set_layout> layout_named(std::string_view name);
const char* layout_name(set_layout layout);
// "dot, kattis, kattis-2025-09, polygon, cms", for a message.
const std::string& known_layout_names();

struct case_file_names {
  std::string input;
  std::string answer;
};

// A folder of a problem's set that holds a run of its cases, numbered
// from 1 within it: "data/secret/small" with 22 cases.
struct case_folder {
  std::string directory;  // relative to the set, '/' between its parts, not empty
  int case_count = 0;     // at least 1
};

// The file names of the cases of one test set.
class case_naming {
 public:
  // Constraint: case_count >= 1 (it sets the width of padded numbers).
  case_naming(set_layout layout, int case_count);
  // A problem's cases, the runs of `folders` one after another: case k of
  // the set is named in the folder that holds it, by its number there,
  // padded to the width of that folder's count.  The cms layout numbers
  // its files across the whole set in input/ and output/ and has no
  // folders of its own: there `folders` only count the cases.
  // Constraint: folders not empty, each as case_folder says.
  case_naming(set_layout layout, std::vector<case_folder> folders);

  set_layout layout() const { return row_->layout; }
  const layout_row& row() const { return *row_; }

  // The names of case `case_number` (1-based), relative to the set's
  // directory, with '/' between directory and file.
  case_file_names names_of(int case_number) const;

  // The subdirectories the layout puts files in ("input", "output"; a
  // problem's folders and their parents, "data", "data/sample", ...),
  // parents first, to be created before the first case.
  std::vector<std::string> directories() const;

  // The folders that hold case files, each listed once: those of
  // directories() without their parents.
  std::vector<std::string> case_directories() const;

  // The folders of a problem's cases (empty for a plain set).
  const std::vector<case_folder>& folders() const { return folders_; }

  // What a name found in the set's directory (or in one of its
  // subdirectories, given as "input/input0.txt") is.
  struct recognised {
    int case_number = 0;
    bool is_input = false;
  };
  // The case file `name` is, if it is written exactly as this naming
  // writes case names; names that only look alike (a number with other
  // padding, a leading zero in the dot layout) are not case files, nor are
  // numbers beyond int, which are refused without being read whole.
  // Complexity: O(length of name + folders).
  std::optional<recognised> recognise(std::string_view name) const;

 private:
  case_file_names flat_names_of(int case_number, int width) const;
  std::optional<recognised> recognise_flat(std::string_view name, int width) const;
  // The folder that holds case `case_number`, by index, and the number of
  // cases before it.
  std::pair<std::size_t, int> folder_of(int case_number) const;

  const layout_row* row_;
  int width_;
  std::vector<case_folder> folders_;
};

// The width of the padded numbers in a set of `case_count` cases:
// its decimal digits, and at least two.
int padded_width(int case_count);

}  // namespace cubecases

// How the files of a test set are named: the layouts that judges expect.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cubecases {

// The layouts of a test set's files.
//   dot      .1.in      .1.out                  (the default)
//   kattis   01.in      01.ans
//   polygon  01         01.a
//   cms      input/input0.txt  output/output0.txt  (numbered from 0)
// kattis and polygon pad the number with zeros to the width of the case
// count, and to at least two digits.
enum class set_layout { dot, kattis, polygon, cms };

// The layout called `name`, or nothing for an unknown name.
std::optional<set_layout> layout_named(std::string_view name);
const char* layout_name(set_layout layout);
// "dot, kattis, polygon, cms", for a message.
const char* known_layout_names();

struct case_file_names {
  std::string input;
  std::string answer;
};

// The file names of the cases of one test set.
class case_naming {
 public:
  // Constraint: case_count >= 1 (it sets the width of padded numbers).
  case_naming(set_layout layout, int case_count);

  set_layout layout() const { return layout_; }

  // The names of case `case_number` (1-based), relative to the set's
  // directory, with '/' between directory and file.
  case_file_names names_of(int case_number) const;

  // The subdirectories the layout puts files in ("input", "output"), to be
  // created before the first case.
  std::vector<std::string> directories() const;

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
  // Complexity: O(length of name).
  std::optional<recognised> recognise(std::string_view name) const;

 private:
  set_layout layout_;
  int width_;
};

// The width of the padded numbers in a set of `case_count` cases:
// its decimal digits, and at least two.
int padded_width(int case_count);

}  // namespace cubecases

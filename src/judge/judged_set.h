// The set a judging run runs on: its names, its cases with their answers,
// and a problem's groups and the limits its plan gives.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "case_layout.h"
#include "file_system.h"
#include "manifest.h"
#include "package_model.h"

namespace cubecases {

// A case to run: its number, its input file and its answer's text.
struct judge_case {
  int number = 0;
  std::string input;
  std::string expected;
};

struct judged_set {
  case_naming naming{kDefaultLayout, 1};
  std::vector<judge_case> cases;  // in case order
  // A problem's groups, in case order (empty for a plain set), and the
  // time limit its plan gives (0 for none).
  std::vector<case_group> groups;
  double plan_time_limit = 0;
  int plan_memory_limit = 0;  // MB, 0 for none
  std::string problem;        // a problem's short name and title, from its plan
  std::string title;
  // A kattis or cms problem as its package lies on disk (read_package):
  // whether it was read, every testdata.yaml by folder, and the fixed time
  // limit the package gives (0 for none).
  bool package_read = false;
  std::vector<package_group> testdata;
  double package_time_limit = 0;
  int package_memory_limit = 0;  // MB, 0 where the package gives none
};

// The set in the current directory: its names, and its cases in case
// order with the answers their answer files hold; in `layout` when it has
// no manifest (dot when not given).  A manifest's set is the cases it
// lists.  Throws `failure` when it holds no case, a case misses its input
// or answer file ("case 3: 3.ans is missing"), a case the manifest lists
// is missing, an answer file holds anything but one decimal number
// without leading zeros ("case 3: 03.ans: holds no answer (one decimal
// number)"), or the manifest cannot be read or is in another layout than
// `layout`.  A problem's package is read as it lies on disk: its
// testdata.yaml files, its fixed time limit, and, where the judge reads
// data/ whole, every .in under it that the manifest does not list, judged
// against its .ans in the group whose folder holds it (a folder of no
// group is a group of its own, of no points); a hand-added case missing
// its .ans fails ("data/secret/full/hand.in: data/secret/full/hand.ans is
// missing").  Complexity: O(cases + files under data/).
judged_set set_to_judge(file_system& files, std::optional<set_layout> layout);

// `set` in the order the judges of its layout run it: a kattis problem's
// groups by folder and each one's cases by input file, compared as byte
// strings, as Kattis' checker walks its test data; any other set as it is
// (a plain set in case order).  Complexity: O(c log c) for c cases.
judged_set in_judging_order(judged_set set);

// How the case at `at` is named in messages: by its number in a plain set
// ("case 3"), by its input file in a problem's ("data/secret/full/03.in").
std::string case_label(const judged_set& set, std::size_t at);

// The index of the group of each case of the problem `set`; empty for a
// plain set.
std::vector<std::size_t> group_of_cases(const judged_set& set);

}  // namespace cubecases

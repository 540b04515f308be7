// The cases a set on disk holds: which numbered cases have which files, in
// what naming, and which names are faults, with and without a manifest.

#include "case_set.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "fake_file_system.h"
#include "manifest.h"

namespace cubecases {
namespace {

using testing::add_case;
using testing::add_cases;
using testing::fake_file_system;

// The unit under --verify and --judge: which numbered cases have which
// files, in what naming, and which names are faults, with and without a
// manifest.
TEST(FindCaseSet, ListsTheCasesTheirFilesAndTheFaultyNames) {
  fake_file_system files;
  add_cases(files, 1, 3, "input/input%d.txt", "output/output%d.txt", 1);
  files.memory.erase("output/output1.txt");  // case 2 without its answer
  files.memory.erase("input/input2.txt");    // case 3 without its input
  add_case(files, "input/input9.txt", "output/output01.txt");
  files.memory["input/input4.txt.tmp.Ab12Cd"] = {"", ""};
  files.memory["notes.txt"] = {"", ""};
  const case_set set = find_case_set(files, set_layout::cms, nullptr);
  EXPECT_FALSE(set.has_manifest);
  EXPECT_EQ(set.naming.layout(), set_layout::cms);
  const std::vector<std::tuple<int, bool, bool>> expected = {
      {1, true, true}, {2, true, false}, {3, false, true}, {10, true, false}};
  std::vector<std::tuple<int, bool, bool>> found;
  for (const case_presence& c : set.cases) found.emplace_back(c.number, c.input, c.answer);
  EXPECT_EQ(found, expected);
  EXPECT_EQ(set.name_faults,
            (std::vector<std::string>{
                "input/input4.txt.tmp.Ab12Cd: a temporary file left by an interrupted run",
                "output/output01.txt: not a case name (cases are numbered 0, 1, ... without "
                "leading zeros)"}));

  // A manifest names the files by its layout and case count, whatever the
  // names show: "05.in" is case 5 of 12, "005.in" no case of it.
  fake_file_system padded;
  add_cases(padded, 5, 5, "%02d.in", "%02d.ans");
  add_case(padded, "005.in", "12.ans");
  manifest described;
  described.layout = set_layout::kattis;
  described.case_count = 12;
  const case_set listed = find_case_set(padded, set_layout::dot, &described);
  EXPECT_TRUE(listed.has_manifest);
  EXPECT_EQ(listed.naming.names_of(5).input, "05.in");
  ASSERT_EQ(listed.cases.size(), 2u);
  EXPECT_EQ(listed.cases[0].number, 5);
  EXPECT_TRUE(listed.cases[0].input && listed.cases[0].answer);
  EXPECT_EQ(listed.cases[1].number, 12);
  EXPECT_TRUE(!listed.cases[1].input && listed.cases[1].answer);
  EXPECT_EQ(listed.name_faults,
            std::vector<std::string>{
                "005.in: not a case name (cases are numbered 01, 02, ... in this set)"});
  // Without one, the padding most names show: two digits (three names)
  // rather than three (one), and "005.in" is as faulty.
  const case_set named = find_case_set(padded, set_layout::kattis, nullptr);
  EXPECT_EQ(named.naming.names_of(5).input, "05.in");
  EXPECT_EQ(named.name_faults, listed.name_faults);
  padded.memory.erase("05.in");
  padded.memory.erase("05.ans");
  add_case(padded, "100.in", "100.ans");  // now three digits: 005, 100 against 12
  EXPECT_EQ(find_case_set(padded, set_layout::kattis, nullptr).naming.names_of(5).input, "005.in");
}

}  // namespace
}  // namespace cubecases

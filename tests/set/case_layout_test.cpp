/*
 * Checks the mapping between case numbers and file names in both directions, and the mapping
 * between layouts and their own names. A case_naming is built from a layout and a case count,
 * because the count can set the padding; names_of then turns a number into two names, and
 * recognise turns a name back into a number and a role. Tables of literal names drive both, with
 * further tables of names that recognise must refuse.
 */
#include "case_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace cubecases {
namespace {

// Kattis and polygon pad to the digits of the case count but to no fewer than two: 9 cases give
// 01, 100 cases give 005. Dot never pads, and cms counts from 0 without padding, so case 100 is
// input99.txt.
TEST(CaseNaming, NamesEveryLayoutPaddedToTheCaseCount) {
  struct row {
    set_layout layout;
    int case_count;
    int case_number;
    const char* input;
    const char* answer;
  };
  const row rows[] = {
      {set_layout::dot, 100, 7, ".7.in", ".7.out"},
      {set_layout::kattis, 9, 1, "01.in", "01.ans"},
      {set_layout::kattis, 10, 10, "10.in", "10.ans"},
      {set_layout::kattis, 99, 5, "05.in", "05.ans"},
      {set_layout::kattis, 100, 5, "005.in", "005.ans"},
      {set_layout::kattis, 100, 100, "100.in", "100.ans"},
      {set_layout::polygon, 9, 9, "09", "09.a"},
      {set_layout::polygon, 10, 3, "03", "03.a"},
      {set_layout::polygon, 99, 99, "99", "99.a"},
      {set_layout::polygon, 100, 1, "001", "001.a"},
      {set_layout::cms, 9, 1, "input/input0.txt", "output/output0.txt"},
      {set_layout::cms, 100, 100, "input/input99.txt", "output/output99.txt"},
      // The widest names: ten digits, up to the largest int.
      {set_layout::kattis, 1000000000, 1, "0000000001.in", "0000000001.ans"},
      {set_layout::polygon, 2147483647, 2147483647, "2147483647", "2147483647.a"},
      {set_layout::dot, 2147483647, 2147483647, ".2147483647.in", ".2147483647.out"},
      {set_layout::cms, 2147483647, 2147483647, "input/input2147483646.txt",
       "output/output2147483646.txt"},
  };
  for (const row& r : rows) {
    const case_naming naming(r.layout, r.case_count);
    const case_file_names names = naming.names_of(r.case_number);
    EXPECT_EQ(names.input, r.input) << layout_name(r.layout) << " " << r.case_count;
    EXPECT_EQ(names.answer, r.answer) << layout_name(r.layout) << " " << r.case_count;
    // Each name is recognised as what it is, and only as that.
    const auto input = naming.recognise(r.input);
    const auto answer = naming.recognise(r.answer);
    // Both results are dereferenced below, so an empty one has to end the test here.
    ASSERT_TRUE(input && answer) << r.input << " " << r.answer;
    EXPECT_EQ(input->case_number, r.case_number);
    EXPECT_TRUE(input->is_input);
    EXPECT_EQ(answer->case_number, r.case_number);
    EXPECT_FALSE(answer->is_input);
  }
  // The cms names lie in two folders, which directories() lists, input first; kattis names have no
  // folder and give an empty list.
  EXPECT_EQ(case_naming(set_layout::cms, 5).directories(),
            (std::vector<std::string>{"input", "output"}));
  EXPECT_TRUE(case_naming(set_layout::kattis, 5).directories().empty());
}

TEST(CaseNaming, DoesNotTakeLookAlikesForCaseFiles) {
  struct row {
    set_layout layout;
    const char* name;
  };
  const row rows[] = {
      {set_layout::dot, ".01.in"},
      {set_layout::dot, ".0.in"},
      {set_layout::dot, ".1.in.tmp.Ab12Cd"},
      {set_layout::dot, "1.in"},
      {set_layout::dot, ".x.out"},
      {set_layout::kattis, "1.in"},
      {set_layout::kattis, "001.ans"},
      {set_layout::kattis, "00.in"},
      {set_layout::polygon, "1"},
      {set_layout::polygon, "01.ans"},
      {set_layout::polygon, "cubecases.json"},
      {set_layout::cms, "input/input01.txt"},
      {set_layout::cms, "output/input0.txt"},
      {set_layout::cms, "input0.txt"},
  };
  for (const row& r : rows) {
    // Twelve cases make the padded width two, so 1.in is too short and 001.ans too long, while
    // 00.in has the right width but no case 0 exists. In cms 0 is a valid number, yet input01.txt
    // has a leading zero and output/input0.txt is in the wrong folder.
    EXPECT_FALSE(case_naming(r.layout, 12).recognise(r.name))
        << layout_name(r.layout) << " " << r.name;
  }
  // Numbers beyond int name no case, whatever their length.
  const row beyond[] = {
      {set_layout::dot, ".2147483648.in"},
      {set_layout::dot, ".99999999999.out"},
      {set_layout::dot, ".4294967297.in"},
      {set_layout::kattis, "2147483648.in"},
      {set_layout::polygon, "9999999999"},
      {set_layout::cms, "input/input2147483647.txt"},
      {set_layout::cms, "output/output4294967295.txt"},
  };
  for (const row& r : beyond) {
    // The largest case count makes ten digits the right width, leaving only the value to refuse.
    // 4294967297 is 2^32 + 1 and would pass for case 1 if cut to 32 bits; cms input2147483647.txt
    // would be case 2147483648, one past int.
    EXPECT_FALSE(case_naming(r.layout, 2147483647).recognise(r.name))
        << layout_name(r.layout) << " " << r.name;
  }
}

TEST(LayoutNamed, KnowsTheFourLayoutsByName) {
  for (const char* name : {"dot", "kattis", "polygon", "cms"}) {
    const auto layout = layout_named(name);
    ASSERT_TRUE(layout) << name;
    EXPECT_STREQ(layout_name(*layout), name);
  }
  // The match is exact: capitals, a longer word and the empty string all give no layout.
  for (const char* name : {"", "Kattis", "dots", "icpc"}) EXPECT_FALSE(layout_named(name)) << name;
}

}  // namespace
}  // namespace cubecases

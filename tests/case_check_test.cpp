#include "case_check.h"

#include <gtest/gtest.h>

#include <string>

#include "scratch_dir.h"

namespace cubecases {
namespace {

using testing::scratch_dir;

TEST(ReadCaseFile, ReadsTheGeneratedLayoutAndItsVariants) {
  scratch_dir dir;
  struct row {
    const char* text;
    int n;
    int m;
  };
  const row rows[] = {
      {"2 0\n3 1 2 6 5 4\n1 6 5 4 3 2\n", 2, 0},
      {"2 -7\r\n3 1 2 6 5 4\r\n1 6 5 4 3 2\r\n", 2, -7},  // Windows line ends
      {"2 +3\n3  1 2\t6 5 4\n1 6 5 4 3 2", 2, 3},         // spacing, no final line feed
  };
  for (const row& r : rows) {
    dir.write("case.in", r.text);
    const cube_case read = read_case_file(dir.file("case.in"));
    EXPECT_EQ(read.n, r.n) << r.text;
    EXPECT_EQ(read.m, r.m) << r.text;
    EXPECT_EQ(read.partners[0], (partner_row{0, 6, 5, 4, 3, 2, 1})) << r.text;
    EXPECT_EQ(read.partners[1], (partner_row{0, 2, 1, 5, 6, 3, 4})) << r.text;
  }
}

TEST(ReadCaseFile, NamesTheFileAndLineOfEveryFault) {
  scratch_dir dir;
  struct row {
    const char* text;
    const char* message;  // after "<path>:"
  };
  const row rows[] = {
      {"", "1: expected n and m, found end of file"},
      {"2\n", "1: expected n and m, found 1 field"},
      {"2 0 1\n", "1: expected n and m, found 3 fields"},
      {"x 0\n", "1: expected n and m, found \"x\""},
      {"0 0\n", "1: n must be between 1 and 1009, got 0"},
      {"1010 0\n", "1: n must be between 1 and 1009, got 1010"},
      {"1 99999999999\n1 2 3 4 5 6\n", "1: expected n and m, found \"99999999999\", beyond the range of int"},
      {"2 0\n1 2 3 4 5 6\n", "3: expected cube 2 of 2, found end of file"},
      {"1 0\n1 2 3 4 5\n", "2: expected six labels, found 5 fields"},
      {"1 0\n1 2 3 4 5 6 7\n", "2: expected six labels, found 7 fields"},
      {"1 0\n1 2 3 4 5 x\n", "2: expected six labels, found \"x\""},
      {"1 0\n1 2 3 4 5 5\n", "2: the labels are not an arrangement of 1 to 6"},
      {"1 0\n0 1 2 3 4 5\n", "2: the labels are not an arrangement of 1 to 6"},
      {"1 0\n1 2 3 4 5 6\n\n", "3: extra line after the last cube"},
      {"1 0\n1 2 3 4 5 6\n6 5 4 3 2 1\n", "3: extra line after the last cube"},
  };
  for (const row& r : rows) {
    dir.write("case.in", r.text);
    try {
      read_case_file(dir.file("case.in"));
      ADD_FAILURE() << "accepted: " << r.text;
    } catch (const failure& error) {
      EXPECT_EQ(error.what(), dir.file("case.in") + ":" + r.message) << r.text;
    }
  }
}

TEST(ReadCaseFile, AMissingFileGivesTheSystemsReason) {
  scratch_dir dir;
  try {
    read_case_file(dir.file("none.in"));
    ADD_FAILURE() << "accepted a missing file";
  } catch (const failure& error) {
    EXPECT_EQ(error.what(), dir.file("none.in") + ": No such file or directory");
  }
}

}  // namespace
}  // namespace cubecases

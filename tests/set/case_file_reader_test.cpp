// Reading a case input file back, in the hand-written and the generated
// layout: from disk, and from a fake file system whose reads hand out a
// few bytes at a time or that never ends.

#include "case_file_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_file_system.h"
#include "scratch_dir.h"
#include "token_reader.h"

namespace cubecases {
namespace {

using testing::fake_file_system;
using testing::fake_options;
using testing::scratch_dir;

// What reading `path` gives: "" when it is read, else the failure.
std::string fault_of(fake_file_system& files, const std::string& path, case_file_format format) {
  try {
    read_case_file(files, path, {format, false});
    // An empty string can't be mistaken for a fault, since a message starts with the path. Only
    // failure is caught below, so an exception of another type ends the calling test.
    return "";
  } catch (const failure& error) {
    return error.what();
  }
}

// Each row spells a two-cube case with different spacing or line ends and must give the same
// partners. The call passes no format, so these rows also pin down that the default reading is the
// tolerant one.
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
      {" \t2 03 \n3 1 2 6 5 4\t\n1 6 5 4 3 2\r", 2, 3},   // spacing at the ends of lines
  };
  for (const row& r : rows) {
    dir.write("case.in", r.text);
    const cube_case read = read_case_file(dir.file("case.in"));
    EXPECT_EQ(read.n, r.n) << r.text;
    EXPECT_EQ(read.m, r.m) << r.text;
    // A partner row is indexed by label, slot 0 being a filler, and holds the label on the
    // opposite face. Fields 1 and 6, 2 and 4, 3 and 5 of a line are opposite: 3 1 2 6 5 4 pairs 3
    // with 4, 1 with 6 and 2 with 5.
    EXPECT_EQ(read.partners[0], (partner_row{0, 6, 5, 4, 3, 2, 1})) << r.text;
    // By the same rule 1 6 5 4 3 2 pairs 1 with 2, 6 with 4 and 5 with 3.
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
      {"1 99999999999\n1 2 3 4 5 6\n",
       "1: expected n and m, found \"99999999999\", beyond the range of int"},
      {"2 0\n1 2 3 4 5 6\n", "3: expected cube 2 of 2, found end of file"},
      {"1 0\n1 2 3 4 5\n", "2: expected six labels, found 5 fields"},
      {"1 0\n1 2 3 4 5 6 7\n", "2: expected six labels, found 7 fields"},
      {"1 0\n1 2 3 4 5 x\n", "2: expected six labels, found \"x\""},
      {"1 0\n1 2 3 4 5 5\n", "2: the labels are not an arrangement of 1 to 6"},
      {"1 0\n0 1 2 3 4 5\n", "2: the labels are not an arrangement of 1 to 6"},
      {"1 0\n1 2 3 4 5 6\n\n", "3: extra line after the last cube"},
      {"1 0\n1 2 3 4 5 6\n6 5 4 3 2 1\n", "3: extra line after the last cube"},
      {"1 0\n1 2 3 4 5 \x7f\n", "2: expected six labels, found \"\\x7f\""},
  };
  for (const row& r : rows) {
    dir.write("case.in", r.text);
    try {
      read_case_file(dir.file("case.in"));
      // Reached only when nothing was thrown. It records the failure without leaving the test, so
      // the remaining rows still run.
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
    // No line number follows the path here, because no line was ever read.
    EXPECT_EQ(error.what(), dir.file("none.in") + ": No such file or directory");
  }
}

TEST(ReadCaseFile, JudgesEachFieldWholeHoweverLong) {
  scratch_dir dir;
  // Ninety zeros and a 3 make a field of 91 digits whose value is still 3, so length alone must
  // not count as overflow.
  const std::string zeros(90, '0');
  dir.write("long.in", "2 " + zeros + "3\n3 1 2 6 5 4\n1 6 5 4 3 2\n");
  EXPECT_EQ(read_case_file(dir.file("long.in")).m, 3);
  // 2147483648 is one more than the largest int; the zeros before it must not hide that.
  dir.write("long.in", "2 " + zeros + "2147483648\n3 1 2 6 5 4\n1 6 5 4 3 2\n");
  try {
    read_case_file(dir.file("long.in"));
    ADD_FAILURE() << "accepted a value beyond int";
  } catch (const failure& error) {
    // The message quotes only the first kShownLength characters and then "...". The expected text
    // is all zeros, so it holds only while kShownLength is at most the 90 zeros written above.
    EXPECT_EQ(error.what(), dir.file("long.in") + ":1: expected n and m, found \"" +
                                std::string(int_token::kShownLength, '0') +
                                "...\", beyond the range of int");
  }
}

// The generated text of a case: n = 2, m = 1, the cubes of the README's
// --solve example.
const char kGenerated[] = "2 1\n1 2 3 5 4 6\n6 2 3 5 4 1\n";

TEST(ReadCaseFile, ReadsTheSameWhateverTheChunksTheSystemHandsOut) {
  // One byte a read parts every CR from its LF and every sign from its digits; 4096 hands over
  // either file whole. The result may not depend on where a read ends.
  for (const std::size_t chunk : {1, 2, 5, 4096}) {
    fake_file_system files(fake_options::in_memory(chunk));
    files.memory["a.in"] = {kGenerated, ""};
    files.memory["b.in"] = {"2  +1\r\n1\t2 3 5 4 6  \r\n6 2 3 5 4 1", ""};
    for (const char* name : {"a.in", "b.in"}) {
      const cube_case read = read_case_file(files, name, {});
      EXPECT_EQ(read.n, 2) << name << chunk;
      EXPECT_EQ(read.m, 1) << name << chunk;
      EXPECT_EQ(read.partners[0], (partner_row{0, 6, 5, 4, 3, 2, 1})) << name << chunk;
      EXPECT_EQ(read.partners[1], (partner_row{0, 6, 5, 4, 3, 2, 1})) << name << chunk;
    }
    // Only a.in is put to the strict format; b.in has tabs, CR LF and a plus sign, which that
    // format refuses.
    EXPECT_EQ(fault_of(files, "a.in", case_file_format::generated), "") << chunk;
    EXPECT_EQ(files.open_files(), 0u);
  }
}

// A file here is a start and a text repeated after it without end; an empty second string lets the
// file end. A reader that looked for the end before judging would never return on the endless
// rows.
TEST(ReadCaseFile, StopsAtALongLineAndReadsLittleOfAnEndlessFile) {
  const std::string longest(kMaxCaseLineLength - 2, ' ');  // with "1" and "0": the longest line
  struct row {
    fake_file_system::contents file;
    const char* fault;  // after "x.in:"
  };
  std::string cubes;
  for (int cube = 0; cube < kMaxCubes; ++cube) cubes += "1 2 3 4 5 6\n";
  const row rows[] = {
      {{"", std::string(1, '\0')}, "1: line too long"},              // /dev/zero
      {{std::string(1 << 20, '7') + "\n", ""}, "1: line too long"},  // 1 MB on one line
      {{"1 0\n", "x"}, "2: line too long"},
      {{"1009 0\n", "1 2 3 4 5 6\n"}, "1011: extra line after the last cube"},
      {{"1009 0\n" + cubes, "\n"}, "1011: extra line after the last cube"},
      {{"1" + longest + "0\n1 2 3 4 5 6\n", ""}, nullptr},
      {{"1" + longest + "0\r\n1 2 3 4 5 6\n", ""}, nullptr},
      {{"1" + longest + " 0\n1 2 3 4 5 6\n", ""}, "1: line too long"},
  };
  for (const row& r : rows) {
    fake_file_system files(fake_options::in_memory(1000));
    files.memory["x.in"] = r.file;
    // A null fault marks a row that must be read, which fault_of reports as an empty string. The
    // longest line passes with LF and with CR LF, so the line end is not part of the limit, while
    // one more space exceeds it.
    const std::string expected = r.fault ? std::string("x.in:") + r.fault : "";
    EXPECT_EQ(fault_of(files, "x.in", case_file_format::hand_written), expected)
        << r.file.start.substr(0, 20);
    // A valid file of the largest case and its next line, and one read ahead.
    EXPECT_LT(files.bytes_read(), std::size_t{40000});
    // The file must be closed on the failing paths as well as after a good read.
    EXPECT_EQ(files.open_files(), 0u);
  }
}

TEST(ReadCaseFile, TheGeneratedLayoutRefusesEveryOtherLayoutNamingTheLine) {
  struct row {
    const char* text;
    const char* fault;  // after "x.in:"
  };
  // A text ending in a lone CR is faulted for its line end, not for the missing line feed, so the
  // order of the reader's checks shows in the message.
  const row rows[] = {
      {"2 1\r\n1 2 3 5 4 6\r\n6 2 3 5 4 1\r\n", "1: CR LF line end"},
      {"2 1\n1 2 3\t5 4 6\n6 2 3 5 4 1\n", "2: tab"},
      {"2 +1\n1 2 3 5 4 6\n6 2 3 5 4 1\n", "1: '+' sign in \"+1\""},
      {"2 01\n1 2 3 5 4 6\n6 2 3 5 4 1\n", "1: leading zero in \"01\""},
      {"002 1\n1 2 3 5 4 6\n6 2 3 5 4 1\n", "1: leading zero in \"002\""},
      {"2 -0\n1 2 3 5 4 6\n6 2 3 5 4 1\n", "1: minus sign on zero in \"-0\""},
      {"2 1\n1 2 3 5 4 6\n6 2 3 5 4 1", "3: no final line feed"},
      {"2 1\n1 2 3 5 4 6\n6 2 3 5 4 1\r", "3: CR LF line end"},
      {"2  1\n1 2 3 5 4 6\n6 2 3 5 4 1\n", "1: more than one space between fields"},
      {" 2 1\n1 2 3 5 4 6\n6 2 3 5 4 1\n", "1: space at the start of the line"},
      {"2 1\n1 2 3 5 4 6 \n6 2 3 5 4 1\n", "2: space at the end of the line"},
  };
  for (const row& r : rows) {
    fake_file_system files;
    files.memory["x.in"] = {r.text, ""};
    EXPECT_EQ(fault_of(files, "x.in", case_file_format::generated), std::string("x.in:") + r.fault)
        << r.text;
    // The tolerant format must accept the same text, which proves that the layout alone was the
    // reason for the refusal and not a faulty case.
    EXPECT_EQ(fault_of(files, "x.in", case_file_format::hand_written), "") << r.text;
  }
}

}  // namespace
}  // namespace cubecases

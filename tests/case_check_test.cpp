/*
 * Tests the reading of single case files, the checking of a whole set of numbered cases and the
 * finding of the files that make up a set. Most tests fill an in-memory file system with names and
 * texts, pass it to the code under test and compare the resulting fault, report or case list word
 * for word. That file system also records open handles and bytes read, so a test can show that
 * files are closed and that endless input is given up early. The remaining reading tests use real
 * files in a scratch directory. Each test builds its own files, so their order does not matter.
 */
#include "case_file_reader.h"
#include "solve.h"
#include "verify.h"
#include "case_set.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "scratch_dir.h"
#include "token_reader.h"

namespace cubecases {
namespace {

using testing::scratch_dir;

// A file system in memory whose reads hand out at most `chunk` bytes; a
// file may go on for ever like /dev/zero, repeating `endless` after its
// start.  It counts the bytes read and keeps track of open files.
class memory_files final : public file_system {
 public:
  struct contents {
    std::string start;
    std::string endless;  // repeated for ever after `start` when not empty
  };
  // The keys are whole path names. A directory has no entry of its own and exists only as long as
  // some name begins with it and a slash.
  std::map<std::string, contents> files;
  std::size_t chunk = 1 << 20;
  // Summed over all files and never reset, so a bound on it is meaningful only with a fresh
  // object.
  std::size_t bytes_read = 0;
  // An entry lives from open to close, so an empty map after a call shows that every file opened
  // was closed again.
  std::map<os_file, std::pair<std::string, std::size_t>> open;  // name, offset

  // On failure `file` is left untouched. Each success takes a new handle with its own offset, so
  // the same name can be open twice independently.
  os_result open_for_reading(const std::string& name, bool, os_file& file) override {
    if (files.count(name) == 0) return os_result::failed("No such file or directory");
    file = next_file_++;
    open[file] = {name, 0};
    return {};
  }
  // Success with `got` at 0 means end of file. A handle that is closed or was never given out
  // makes at() throw std::out_of_range, so a read after close cannot pass unnoticed.
  os_result read(os_file file, char* buffer, std::size_t size, std::size_t& got) override {
    // Bound by reference, so that the advanced offset is still there at the next call.
    auto& [name, offset] = open.at(file);
    const contents& source = files.at(name);
    got = 0;
    // Stopping at `chunk` yields short reads, which a caller must not take for the end of the
    // file. A chunk of 0 would look like an empty file.
    while (got < std::min(size, chunk)) {
      if (offset < source.start.size()) {
        buffer[got++] = source.start[offset++];
      } else if (!source.endless.empty()) {
        // The offset keeps growing and the remainder wraps it. With a start of 7 bytes, "1009
        // 0\n", and 12 endless bytes, "1 2 3 4 5 6\n", offset 19 gives (19 - 7) % 12 = 0, the
        // first byte of the second round.
        buffer[got++] = source.endless[(offset++ - source.start.size()) % source.endless.size()];
      } else {
        break;
      }
    }
    bytes_read += got;
    return {};
  }
  os_result close(os_file file) override {
    open.erase(file);
    return {};
  }

  // Operations that would change the disk fail, so code under test that needs one of them gets an
  // error instead of a pretended success.
  os_result create_temporary(const std::string&, std::string&, os_file&) override { return no(); }
  os_result write(os_file, std::string_view) override { return no(); }
  os_result flush_file(os_file) override { return no(); }
  bool can_flush_all_files() override { return false; }
  os_result flush_all_files() override { return no(); }
  os_result replace(const std::string&, const std::string&) override { return no(); }
  os_result remove(const std::string&, bool&) override { return no(); }
  os_result flush_directory(const std::string&) override { return no(); }
  os_result make_directories(const std::string&) override { return no(); }
  os_result remove_directory(const std::string&) override { return no(); }
  file_kind kind_of(const std::string& name) override {
    if (files.count(name) > 0) return file_kind::regular;
    for (const auto& entry : files) {
      // The prefix is tested with its slash, so "input/input0.txt" makes "input" a directory but
      // not "in".
      if (entry.first.rfind(name + "/", 0) == 0) return file_kind::directory;
    }
    return file_kind::missing;
  }
  // The current directory holds the names without a '/' and the
  // directories before one; "input" holds the names after "input/".
  os_result list_directory(const std::string& directory, std::vector<std::string>& names) override {
    // A set, because many files share a directory: "input/input0.txt" and "input/input1.txt" must
    // list "input" once. It also gives the names in sorted order.
    std::set<std::string> found;
    for (const auto& entry : files) {
      const std::string& name = entry.first;
      const std::size_t slash = name.find('/');
      if (directory == ".") {
        // Without a slash the position is npos, and substr then returns the whole name.
        found.insert(name.substr(0, slash));
      } else if (slash != std::string::npos && name.substr(0, slash) == directory) {
        found.insert(name.substr(slash + 1));
      }
    }
    // A directory that no name lies in gives an empty list and success, not an error.
    names.assign(found.begin(), found.end());
    return {};
  }
  os_result change_directory(const std::string&) override { return no(); }
  os_result lock_current_directory(lock_mode, bool& busy) override {
    busy = false;
    return {};
  }

 private:
  static os_result no() { return os_result::failed("not available in memory"); }
  os_file next_file_ = 1;
};

// What reading `path` gives: "" when it is read, else the failure.
std::string fault_of(memory_files& files, const std::string& path, case_file_format format) {
  // Only failure is turned into text. Another exception, such as the std::out_of_range of a bad
  // handle, leaves this function and fails the test.
  try {
    read_case_file(files, path, {format, false});
    return "";
  } catch (const failure& error) {
    return error.what();
  }
}

TEST(ReadCaseFile, ReadsTheGeneratedLayoutAndItsVariants) {
  scratch_dir dir;
  struct row {
    const char* text;
    int n;
    int m;
  };
  // The cubes are the same in every row, so one pair of expected partner rows serves them all;
  // only the layout and the spelling of m change.
  const row rows[] = {
      {"2 0\n3 1 2 6 5 4\n1 6 5 4 3 2\n", 2, 0},
      {"2 -7\r\n3 1 2 6 5 4\r\n1 6 5 4 3 2\r\n", 2, -7},  // Windows line ends
      {"2 +3\n3  1 2\t6 5 4\n1 6 5 4 3 2", 2, 3},         // spacing, no final line feed
      {" \t2 03 \n3 1 2 6 5 4\t\n1 6 5 4 3 2\r", 2, 3},     // spacing at the ends of lines
  };
  for (const row& r : rows) {
    dir.write("case.in", r.text);
    const cube_case read = read_case_file(dir.file("case.in"));
    EXPECT_EQ(read.n, r.n) << r.text;
    EXPECT_EQ(read.m, r.m) << r.text;
    // Entry k is the label opposite label k, and entry 0 is filler. The 1st and 6th labels of a
    // line are opposite, as are the 2nd and 4th, and the 3rd and 5th: "3 1 2 6 5 4" pairs 3 with
    // 4, 1 with 6 and 2 with 5.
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
      {"1 0\n1 2 3 4 5 \x7f\n", "2: expected six labels, found \"\\x7f\""},
  };
  for (const row& r : rows) {
    dir.write("case.in", r.text);
    try {
      read_case_file(dir.file("case.in"));
      // Unlike FAIL, this does not leave the test, so the remaining rows are still tried.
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
    // There is no line number here, since no line was ever read.
    EXPECT_EQ(error.what(), dir.file("none.in") + ": No such file or directory");
  }
}

TEST(ReadCaseFile, JudgesEachFieldWholeHoweverLong) {
  scratch_dir dir;
  // Well past int_token::kShownLength, so the digits that decide the value lie beyond the part a
  // message quotes.
  const std::string zeros(90, '0');
  dir.write("long.in", "2 " + zeros + "3\n3 1 2 6 5 4\n1 6 5 4 3 2\n");
  EXPECT_EQ(read_case_file(dir.file("long.in")).m, 3);
  // 2147483648 is one above the largest 32-bit int, so the smallest overflow is tried, with zeros
  // in front that must not count.
  dir.write("long.in", "2 " + zeros + "2147483648\n3 1 2 6 5 4\n1 6 5 4 3 2\n");
  try {
    read_case_file(dir.file("long.in"));
    ADD_FAILURE() << "accepted a value beyond int";
  } catch (const failure& error) {
    // Only the first 40 zeros are quoted, yet the verdict rests on the whole field.
    EXPECT_EQ(error.what(), dir.file("long.in") + ":1: expected n and m, found \"" +
                                std::string(int_token::kShownLength, '0') +
                                "...\", beyond the range of int");
  }
}

// The generated text of a case: n = 2, m = 1, the cubes of the README's
// --solve example.
const char kGenerated[] = "2 1\n1 2 3 5 4 6\n6 2 3 5 4 1\n";

TEST(ReadCaseFile, ReadsTheSameWhateverTheChunksTheSystemHandsOut) {
  // Chunks of 1 split every field and line end between reads; 4096 delivers each file in one
  // piece.
  for (const std::size_t chunk : {1, 2, 5, 4096}) {
    memory_files files;
    files.chunk = chunk;
    files.files["a.in"] = {kGenerated, ""};
    // The same case as a.in with loose spacing, a plus sign, CR LF line ends and no final line
    // feed.
    files.files["b.in"] = {"2  +1\r\n1\t2 3 5 4 6  \r\n6 2 3 5 4 1", ""};
    for (const char* name : {"a.in", "b.in"}) {
      const cube_case read = read_case_file(files, name, {});
      EXPECT_EQ(read.n, 2) << name << chunk;
      EXPECT_EQ(read.m, 1) << name << chunk;
      EXPECT_EQ(read.partners[0], (partner_row{0, 6, 5, 4, 3, 2, 1})) << name << chunk;
      // The second cube swaps 1 and 6 against the first, but those stand in opposite places, so
      // the pairs are the same.
      EXPECT_EQ(read.partners[1], (partner_row{0, 6, 5, 4, 3, 2, 1})) << name << chunk;
    }
    // Only a.in is tried here, because the generated layout refuses the spacing and sign of b.in.
    EXPECT_EQ(fault_of(files, "a.in", case_file_format::generated), "") << chunk;
    EXPECT_TRUE(files.open.empty());
  }
}

TEST(ReadCaseFile, StopsAtALongLineAndReadsLittleOfAnEndlessFile) {
  const std::string longest(kMaxCaseLineLength - 2, ' ');  // with "1" and "0": the longest line
  struct row {
    memory_files::contents file;
    const char* fault;  // after "x.in:"
  };
  std::string cubes;
  for (int cube = 0; cube < kMaxCubes; ++cube) cubes += "1 2 3 4 5 6\n";
  const row rows[] = {
      {{"", std::string(1, '\0')}, "1: line too long"},                    // /dev/zero
      {{std::string(1 << 20, '7') + "\n", ""}, "1: line too long"},          // 1 MB on one line
      {{"1 0\n", "x"}, "2: line too long"},
      {{"1009 0\n", "1 2 3 4 5 6\n"}, "1011: extra line after the last cube"},
      {{"1009 0\n" + cubes, "\n"}, "1011: extra line after the last cube"},
      {{"1" + longest + "0\n1 2 3 4 5 6\n", ""}, nullptr},
      {{"1" + longest + "0\r\n1 2 3 4 5 6\n", ""}, nullptr},
      {{"1" + longest + " 0\n1 2 3 4 5 6\n", ""}, "1: line too long"},
  };
  for (const row& r : rows) {
    memory_files files;
    // Small enough that the total read shows how soon the reader stopped; the default chunk could
    // exceed the bound below in a single read.
    files.chunk = 1000;
    files.files["x.in"] = r.file;
    const std::string expected = r.fault ? std::string("x.in:") + r.fault : "";
    EXPECT_EQ(fault_of(files, "x.in", case_file_format::hand_written), expected)
        << r.file.start.substr(0, 20);
    // A valid file of the largest case and its next line, and one read ahead.
    EXPECT_LT(files.bytes_read, std::size_t{40000});
    EXPECT_TRUE(files.open.empty());
  }
}

TEST(ReadCaseFile, TheGeneratedLayoutRefusesEveryOtherLayoutNamingTheLine) {
  struct row {
    const char* text;
    const char* fault;  // after "x.in:"
  };
  // Each row departs from the generated layout in one way, and the first line that does so is
  // named. A CR at the very end is called a CR LF line end even though no line feed follows.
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
    memory_files files;
    files.files["x.in"] = {r.text, ""};
    EXPECT_EQ(fault_of(files, "x.in", case_file_format::generated), std::string("x.in:") + r.fault)
        << r.text;
    // The same text must pass as hand-written, which shows that the fault lies in the layout alone
    // and not in the values.
    EXPECT_EQ(fault_of(files, "x.in", case_file_format::hand_written), "") << r.text;
  }
}

// ---- --verify in the judges' layouts, without a manifest -------------------

// What --verify prints for the set in `files` checked in layout `kind`.
std::string verify_report(memory_files& files, std::optional<set_layout> kind, bool& sound) {
  scratch_dir dir;
  std::FILE* out = std::fopen(dir.file("report").c_str(), "w+b");
  // `sound` is not set on this path, so callers give it a value beforehand.
  if (out == nullptr) return "cannot open the report file";
  sound = verify_current_directory(verify_settings{1, kind}, files, out);
  // Closing flushes the buffered report; reading it back earlier could find it incomplete.
  std::fclose(out);
  return dir.read("report");
}

// A case of one cube and no least number of flips: answer 6.
void add_case(memory_files& files, const std::string& input, const std::string& answer) {
  // With one cube and m = 0, not flipping closes the walk from each of the six labels and flipping
  // never does, so the answer is 6 whatever the arrangement.
  files.files[input] = {"1 0\n4 2 6 1 3 5\n", ""};
  files.files[answer] = {"6\n", ""};
}

// Cases first..last, their names printed by `input` and `answer` from the
// number in the file name (`offset` below the case number).
void add_cases(memory_files& files, int first, int last, const char* input, const char* answer,
               int offset = 0) {
  for (int number = first; number <= last; ++number) {
    char in[64];
    char ans[64];
    // The format must take exactly one int. A name of 64 characters or more would be cut off
    // silently.
    std::snprintf(in, sizeof in, input, number - offset);
    std::snprintf(ans, sizeof ans, answer, number - offset);
    add_case(files, in, ans);
  }
}

TEST(VerifyLayouts, ReadsThePaddingFromTheSetItself) {
  struct row {
    const char* what;
    set_layout kind;
    void (*fill)(memory_files&);
    const char* report;
  };
  const row rows[] = {
      {"kattis, 100 cases", set_layout::kattis,
       [](memory_files& f) { add_cases(f, 1, 100, "%03d.in", "%03d.ans"); },
       "100 cases checked, all sound\n"},
      {"kattis, 100 cases less the last", set_layout::kattis,
       [](memory_files& f) { add_cases(f, 1, 99, "%03d.in", "%03d.ans"); },
       "99 cases checked, all sound\n"},
      {"kattis, 12 cases and names padded otherwise", set_layout::kattis,
       [](memory_files& f) {
         add_cases(f, 1, 12, "%02d.in", "%02d.ans");
         // Four digits and one digit against twelve pairs with two. Both names become stray files,
         // and these alone keep the set from being sound although no case is faulty.
         add_case(f, "0007.in", "5.ans");
       },
       "0007.in: not a case name (cases are numbered 01, 02, ... in this set)\n"
       "5.ans: not a case name (cases are numbered 01, 02, ... in this set)\n"
       "12 cases checked, 0 faulty, 2 stray files\n"},
      {"kattis, 9 cases and an old case 123", set_layout::kattis,
       [](memory_files& f) {
         add_cases(f, 1, 9, "%02d.in", "%02d.ans");
         // Three digits also fit a padding of two, so this is case 123 and not a stray file. The
         // gap from 10 to 122 makes 113 faulty cases.
         add_case(f, "123.in", "123.ans");
       },
       "cases 10 to 122: their files are missing, below case 123\n"
       "123 cases checked, 113 faulty\n"},
      {"polygon, 100 cases, an input lost, a temporary left", set_layout::polygon,
       [](memory_files& f) {
         add_cases(f, 1, 100, "%03d", "%03d.a");
         // The answer 050.a remains, so case 50 still counts among the 100 and is faulty for want
         // of its input.
         f.files.erase("050");
         f.files["007.tmp.AbC123"] = {"", ""};
       },
       "case 50: 050.a has no 050 beside it\n"
       "007.tmp.AbC123: a temporary file left by an interrupted run\n"
       "100 cases checked, 1 faulty, 1 stray file\n"},
      {"polygon, other files beside the set", set_layout::polygon,
       [](memory_files& f) {
         add_cases(f, 1, 3, "%02d", "%02d.a");
         // Neither this name nor 01.in is reported: in this layout they are ignored, not counted
         // as stray.
         f.files["README"] = {"", ""};
         f.files["01.in"] = {"", ""};
       },
       "3 cases checked, all sound\n"},
      {"cms, numbered from 0 in two directories", set_layout::cms,
       [](memory_files& f) {
         add_cases(f, 1, 3, "input/input%d.txt", "output/output%d.txt", 1);
         // File number 4 is case 5, as numbering starts at 0. It lacks its input, and it also
         // reveals that case 4 is missing altogether, hence two faulty cases.
         f.files["output/output4.txt"] = {"6\n", ""};
         f.files["input/input01.txt"] = {"", ""};
         f.files["output/output2.txt.tmp.x"] = {"", ""};
         f.files["cubecases.json.tmp.y"] = {"", ""};
       },
       "case 4: input/input3.txt and output/output3.txt are missing, below case 5\n"
       "case 5: output/output4.txt has no input/input4.txt beside it\n"
       "cubecases.json.tmp.y: a temporary file left by an interrupted run\n"
       "input/input01.txt: not a case name (cases are numbered 0, 1, ... without leading zeros)\n"
       "output/output2.txt.tmp.x: a temporary file left by an interrupted run\n"
       "5 cases checked, 2 faulty, 3 stray files\n"},
      {"kattis, nothing", set_layout::kattis, [](memory_files&) {},
       "no cases to check: 01.in is missing\n"},
      {"cms, nothing", set_layout::cms, [](memory_files&) {},
       "no cases to check: input/input0.txt is missing\n"},
  };
  for (const row& r : rows) {
    memory_files files;
    r.fill(files);
    bool sound = false;
    EXPECT_EQ(verify_report(files, r.kind, sound), r.report) << r.what;
    // Soundness must agree with the wording of the report; a set with no cases is not sound
    // either.
    EXPECT_EQ(sound, std::string(r.report).find("all sound") != std::string::npos) << r.what;
    EXPECT_TRUE(files.open.empty()) << r.what;
  }
}

TEST(VerifyLayouts, TheDotLayoutIsTheDefault) {
  memory_files files;
  add_cases(files, 1, 2, "%02d.in", "%02d.ans");
  // Starts as true so that the check below proves the call cleared it.
  bool sound = true;
  EXPECT_EQ(verify_report(files, std::nullopt, sound), "no cases to check: .1.in is missing\n");
  EXPECT_FALSE(sound);
  // The two-digit names stay beside the new ones and must not disturb the dot layout.
  add_cases(files, 1, 2, ".%d.in", ".%d.out");
  EXPECT_EQ(verify_report(files, std::nullopt, sound), "2 cases checked, all sound\n");
  EXPECT_TRUE(sound);
}

// The unit under --verify and --judge: which numbered cases have which
// files, in what naming, and which names are faults, with and without a
// manifest.
TEST(FindCaseSet, ListsTheCasesTheirFilesAndTheFaultyNames) {
  memory_files files;
  add_cases(files, 1, 3, "input/input%d.txt", "output/output%d.txt", 1);
  files.files.erase("output/output1.txt");   // case 2 without its answer
  files.files.erase("input/input2.txt");     // case 3 without its input
  // The input is case 10, but the leading zero keeps the other name from being any case's answer,
  // so case 10 is listed without one.
  add_case(files, "input/input9.txt", "output/output01.txt");
  files.files["input/input4.txt.tmp.Ab12Cd"] = {"", ""};
  files.files["notes.txt"] = {"", ""};
  const case_set set = find_case_set(files, set_layout::cms, nullptr);
  EXPECT_FALSE(set.has_manifest);
  EXPECT_EQ(set.naming.layout(), set_layout::cms);
  // Number, input present, answer present. Cases 4 to 9 have no file and are left out; the
  // temporary file of input4.txt does not bring case 5 into the list.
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
  memory_files padded;
  add_cases(padded, 5, 5, "%02d.in", "%02d.ans");
  add_case(padded, "005.in", "12.ans");
  manifest described;
  described.layout = set_layout::kattis;
  described.case_count = 12;
  // The dot layout passed here is overruled by the manifest, which says kattis; its count of 12
  // sets the padding to two digits.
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
  // Without these two, 12.ans is the only name left with two digits.
  padded.files.erase("05.in");
  padded.files.erase("05.ans");
  add_case(padded, "100.in", "100.ans");  // now three digits: 005, 100 against 12
  EXPECT_EQ(find_case_set(padded, set_layout::kattis, nullptr).naming.names_of(5).input, "005.in");
}

}  // namespace
}  // namespace cubecases

// --verify in the judges' layouts, without a manifest, on sets held by a
// fake file system.

#include "verify.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "fake_file_system.h"
#include "scratch_dir.h"
#include "verify_output.h"

namespace cubecases {
namespace {

using testing::add_case;
using testing::add_cases;
using testing::fake_file_system;
using testing::scratch_dir;

// What --verify prints for the set in `files` checked in `layout`.
std::string verify_report(fake_file_system& files, std::optional<set_layout> layout, bool& sound) {
  // The set under test lives in the fake file system, but the report is written to a real stream,
  // so it needs a real directory.
  scratch_dir dir;
  std::FILE* out = std::fopen(dir.file("report").c_str(), "w+b");
  if (out == nullptr) return "cannot open the report file";
  sound = verify_current_directory(verify_settings{1, layout}, files, out);
  // The stream is buffered: closing it first puts the whole report on disk for the read below.
  std::fclose(out);
  return dir.read("report");
}

TEST(VerifyLayouts, ReadsThePaddingFromTheSetItself) {
  struct row {
    const char* what;
    set_layout layout;
    void (*fill)(fake_file_system&);
    const char* report;
  };
  // A set of 99 cases would need only two digits. The second row names them with three and still
  // expects them sound, so the width must come from the names present, not from the count.
  const row rows[] = {
      {"kattis, 100 cases", set_layout::kattis,
       [](fake_file_system& f) { add_cases(f, 1, 100, "%03d.in", "%03d.ans"); },
       "100 cases checked, all sound\n"},
      {"kattis, 100 cases less the last", set_layout::kattis,
       [](fake_file_system& f) { add_cases(f, 1, 99, "%03d.in", "%03d.ans"); },
       "99 cases checked, all sound\n"},
      {"kattis, 12 cases and names padded otherwise", set_layout::kattis,
       [](fake_file_system& f) {
         // The twelve two-digit pairs settle the width. The four-digit and one-digit names added
         // next then count as stray files, not as faulty cases.
         add_cases(f, 1, 12, "%02d.in", "%02d.ans");
         add_case(f, "0007.in", "5.ans");
       },
       "0007.in: not a case name (cases are numbered 01, 02, ... in this set)\n"
       "5.ans: not a case name (cases are numbered 01, 02, ... in this set)\n"
       "12 cases checked, 0 faulty, 2 stray files\n"},
      {"kattis, 9 cases and an old case 123", set_layout::kattis,
       [](fake_file_system& f) {
         // The highest number sets how many cases are checked: 123 here. Only 1 to 9 and 123 have
         // files, so 10 to 122 are missing, which makes 113 faulty.
         add_cases(f, 1, 9, "%02d.in", "%02d.ans");
         add_case(f, "123.in", "123.ans");
       },
       "cases 10 to 122: their files are missing, below case 123\n"
       "123 cases checked, 113 faulty\n"},
      {"polygon, 100 cases, an input lost, a temporary left", set_layout::polygon,
       [](fake_file_system& f) {
         add_cases(f, 1, 100, "%03d", "%03d.a");
         // The answer 050.a stays behind, so case 50 is half there: one faulty case, while the
         // temporary file counts apart as a stray.
         f.memory.erase("050");
         f.memory["007.tmp.AbC123"] = {"", ""};
       },
       "case 50: 050.a has no 050 beside it\n"
       "007.tmp.AbC123: a temporary file left by an interrupted run\n"
       "100 cases checked, 1 faulty, 1 stray file\n"},
      {"polygon, other files beside the set", set_layout::polygon,
       [](fake_file_system& f) {
         add_cases(f, 1, 3, "%02d", "%02d.a");
         // Neither this file nor 01.in appears in the expected report: in this layout such names
         // are passed over, not called stray.
         f.memory["README"] = {"", ""};
         f.memory["01.in"] = {"", ""};
       },
       "3 cases checked, all sound\n"},
      {"cms, numbered from 0 in two directories", set_layout::cms,
       [](fake_file_system& f) {
         // The last argument shifts the file numbers down by one, so cases 1 to 3 are files 0 to
         // 2. With output4.txt added, the set reaches case 5, and case 4 has neither file.
         add_cases(f, 1, 3, "input/input%d.txt", "output/output%d.txt", 1);
         f.memory["output/output4.txt"] = {"6\n", ""};
         f.memory["input/input01.txt"] = {"", ""};
         f.memory["output/output2.txt.tmp.x"] = {"", ""};
         f.memory["cubecases.json.tmp.y"] = {"", ""};
       },
       "case 4: input/input3.txt and output/output3.txt are missing, below case 5\n"
       "case 5: output/output4.txt has no input/input4.txt beside it\n"
       "cubecases.json.tmp.y: a temporary file left by an interrupted run\n"
       "input/input01.txt: not a case name (cases are numbered 0, 1, ... without leading zeros)\n"
       "output/output2.txt.tmp.x: a temporary file left by an interrupted run\n"
       "5 cases checked, 2 faulty, 3 stray files\n"},
      {"kattis, nothing", set_layout::kattis, [](fake_file_system&) {},
       "no cases to check: 01.in is missing\n"},
      {"cms, nothing", set_layout::cms, [](fake_file_system&) {},
       "no cases to check: input/input0.txt is missing\n"},
  };
  for (const row& r : rows) {
    fake_file_system files;
    r.fill(files);
    bool sound = false;
    EXPECT_EQ(without_strength(verify_report(files, r.layout, sound)), r.report) << r.what;
    // The expected verdict is read from the expected text, so stray files alone, or an empty set,
    // must also give false.
    EXPECT_EQ(sound, std::string(r.report).find("all sound") != std::string::npos) << r.what;
    EXPECT_EQ(files.open_files(), 0u) << r.what;
  }
}

TEST(VerifyLayouts, TheDotLayoutIsTheDefault) {
  fake_file_system files;
  add_cases(files, 1, 2, "%02d.in", "%02d.ans");
  bool sound = true;
  // The two pairs above are named for another layout, so none counts here. The flag starts true,
  // so the check must itself set it to false.
  EXPECT_EQ(verify_report(files, std::nullopt, sound), "no cases to check: .1.in is missing\n");
  EXPECT_FALSE(sound);
  // The earlier files stay, and the report must not mention them.
  add_cases(files, 1, 2, ".%d.in", ".%d.out");
  EXPECT_EQ(without_strength(verify_report(files, std::nullopt, sound)),
            "2 cases checked, all sound\n");
  EXPECT_TRUE(sound);
}

}  // namespace
}  // namespace cubecases

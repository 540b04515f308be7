// The lines --judge prints of a program's cases that are not AC: which
// of them, the count of the rest, and the progress line cleared first.

#include "case_lines.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace cubecases {
namespace {

using testing::scratch_dir;

case_group group_of(const char* name, int cases) {
  case_group group;
  group.name = name;
  group.case_count = cases;
  return group;
}

// A problem of 2 samples, "small" (6 cases) and "full" (2), named by
// their input files, or with no groups a plain set of 10 cases.
judged_set set_of(bool problem) {
  // The groups' counts, 2, 6 and 2 in that order, must match the folders chosen below by case
  // number. The plain set gets the same input paths but no groups, so a different label in its
  // lines can only come from the missing groups.
  judged_set set;
  if (problem) set.groups = {group_of("sample", 2), group_of("small", 6), group_of("full", 2)};
  for (int number = 1; number <= 10; ++number) {
    const char* folder = number <= 2   ? "data/sample/"
                         : number <= 8 ? "data/secret/small/"
                                       : "data/secret/full/";
    set.cases.push_back({number, folder + std::to_string(number) + ".in", "12"});
  }
  return set;
}

// 'A' and any letter not listed keep the result a new judged_run starts with. The times and memory
// are the same for each letter and must stay in step with kTimes: 3 << 20 bytes is 3 * 1048576,
// printed as 3 MB.
judged_run run_of(const char letter) {
  judged_run run;
  run.cpu_seconds = 0.25;
  run.wall_seconds = 0.5;
  run.peak_memory_bytes = 3 << 20;
  switch (letter) {
    case 'A': break;
    case 'W':
      run.result = verdict::wrong_answer;
      run.detail = "expected 12, got \"13\"";
      break;
    case 'T':
      run.result = verdict::time_limit_exceeded;
      run.detail = "slow";
      break;
    case '-': run.not_run = true; break;
  }
  return run;
}

// What case_lines prints for the runs `letters` (a letter a case, as far
// as they go), finished, with out and the progress stream one file when
// `progress`.
std::string printed(const judged_set& set, const std::string& letters, bool progress) {
  scratch_dir streams;
  // Binary mode keeps each "\n" one byte on Windows too, so the text read back can be compared
  // exactly.
  std::FILE* out = std::fopen(streams.file("out").c_str(), "wb");
  {
    // The inner block destroys lines before out is closed, so it never outlives the stream it
    // holds. With progress, both streams are the same file, which shows the order of clearing and
    // printing.
    case_lines lines("p", set, out, progress ? out : nullptr);
    // Positions count from 0 but case numbers from 1: letters[2] is the run of case 3. Letters
    // shorter than the set leave its last cases unjudged, as in a run that stopped early.
    for (std::size_t at = 0; at < letters.size(); ++at) lines.judged(at, run_of(letters[at]));
    lines.finish();
  }
  std::fclose(out);
  return streams.read("out");
}

const char kTimes[] = " (0.25 s CPU, 0.50 s wall, 3 MB)\n";

// The label is the input's path in a set with groups, and "case 3" or the like in a plain one.
std::string wa(const std::string& label) {
  return "p: " + label + ": WA: expected 12, got \"13\"" + kTimes;
}

TEST(CaseLines, PrintsTheFirstThreeOfAGroupAndCountsTheRestAtItsEnd) {
  const judged_set problem = set_of(true);
  const judged_set plain = set_of(false);
  const std::string tle_full = std::string("p: data/secret/full/9.in: TLE: slow") + kTimes;
  struct row {
    const char* name;
    const judged_set& set;
    std::string letters;
    std::string lines;
  };
  // In "AAWWWWAWTA" cases 3, 4, 5, 6 and 8 of small fail: the first three are printed, 6 and 8 are
  // counted, and that count comes before the line of case 9, which is in full. "AAWWWWW" ends at
  // case 7, before small does, so its count has to come by finish().
  const row rows[] = {
      {"all accepted", problem, "AAAAAAAAAA", ""},
      {"three in a group: all printed", problem, "WAWWAWAATA",
       wa("data/sample/1.in") + wa("data/secret/small/3.in") + wa("data/secret/small/4.in") +
           wa("data/secret/small/6.in") + tle_full},
      {"five in a group: three printed, two counted before the next group", problem, "AAWWWWAWTA",
       wa("data/secret/small/3.in") + wa("data/secret/small/4.in") + wa("data/secret/small/5.in") +
           "p: 2 more cases not AC in small (see --report)\n" + tle_full},
      {"two in each of two groups", problem, "AAAAAAWWWW",
       wa("data/secret/small/7.in") + wa("data/secret/small/8.in") + wa("data/secret/full/9.in") +
           wa("data/secret/full/10.in")},
      {"a case not run is no failure", problem, "AAWWW---AA",
       wa("data/secret/small/3.in") + wa("data/secret/small/4.in") + wa("data/secret/small/5.in")},
      {"stopped inside a group", problem, "AAWWWWW",
       wa("data/secret/small/3.in") + wa("data/secret/small/4.in") + wa("data/secret/small/5.in") +
           "p: 2 more cases not AC in small (see --report)\n"},
      {"a plain set is one group", plain, "WAWWAWWAAA",
       wa("case 1") + wa("case 3") + wa("case 4") + "p: 2 more cases not AC (see --report)\n"},
      {"one more is one case", plain, "WWWWAAAAAA",
       wa("case 1") + wa("case 2") + wa("case 3") + "p: 1 more case not AC (see --report)\n"},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.name);
    EXPECT_EQ(printed(each.set, each.letters, false), each.lines);
  }
}

TEST(CaseLines, ClearsTheProgressLineBeforeEachLine) {
  // Carriage return, then the terminal sequence that erases from the cursor to the end of the
  // line.
  const std::string clear = "\r\033[K";
  // Cases 2, 4, 5 and 6 fail, so the clearing comes four times: before three case lines and before
  // the count.
  EXPECT_EQ(printed(set_of(false), "AWAWWWAAAA", true),
            clear + wa("case 2") + clear + wa("case 4") + clear + wa("case 5") + clear +
                "p: 1 more case not AC (see --report)\n");
  // With nothing to print, the progress line is not cleared either.
  EXPECT_EQ(printed(set_of(false), "AAAAAAAAAA", true), "");
}

}  // namespace
}  // namespace cubecases

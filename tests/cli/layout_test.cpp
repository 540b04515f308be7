// End-to-end tests of the judges' layouts, the manifest and --from.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli_support.h"
#include "manifest.h"
#include "test_platform.h"

namespace cubecases {
namespace {

using testing::lines_of;
using testing::run_cubecases;
using testing::run_result;
using testing::scratch_dir;

// Every file below `dir`, by its path relative to it with '/' between
// directories, and its contents.
std::map<std::string, std::string> files_below(const scratch_dir& dir,
                                               const std::string& below = "") {
  namespace fs = std::filesystem;
  const fs::path base = scratch_dir::native(below.empty() ? dir.path() : dir.file(below));
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(base)) {
    if (!entry.is_regular_file()) continue;
    // The generic form uses '/' on Windows too, so the keys match the names written in the tests.
    // Only regular files get this far, so an empty directory leaves no trace in the map.
    const std::string name = fs::relative(entry.path(), base).generic_u8string();
    // The key is relative to `base`, but `dir.read` takes a path from the scratch directory's
    // root, so `below` has to be put back in front.
    files[name] = dir.read(below.empty() ? name : below + "/" + name);
  }
  return files;
}

// printf with one int.
std::string formatted(const char* format, int number) {
  // snprintf cuts a longer result off at 63 characters; the longest form used here,
  // "output/output%d.txt", stays far below that.
  char text[64];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

// `count` cases of a few sizes.
std::string parameters(int count) {
  // The first line is the count, then comes one line per case. `i * 7 % 40` groups as `(i * 7) %
  // 40`, so the first number runs from 1 to 40 and the second from -2 to 6. Case 1 gives "8 -1";
  // case 6 gives 42 % 40 + 1 = 3 and 6 - 2 = 4, so "3 4". The text depends on `count` alone, so
  // two runs with the same count get identical input.
  std::string input = std::to_string(count) + "\n";
  for (int i = 1; i <= count; ++i) {
    input += std::to_string(1 + i * 7 % 40) + " " + std::to_string(i % 9 - 2) + "\n";
  }
  return input;
}

// The version the built program reports.
std::string program_version() {
  scratch_dir dir;
  const run_result run = run_cubecases(dir.path(), {{"--version"}, ""});
  const std::string prefix = "cubecases ";
  // `rfind(prefix, 0)` can match only at position 0, so this is a starts-with test. It also guards
  // `back()`: empty output fails the first half, and `back()` is not reached.
  if (run.out.rfind(prefix, 0) != 0 || run.out.back() != '\n') return "?";
  // Drops the prefix in front and the one newline at the end.
  return run.out.substr(prefix.size(), run.out.size() - prefix.size() - 1);
}

TEST(Layout, NamesTheFilesAsTheJudgeExpectsWithTheSameContents) {
  struct row {
    const char* layout;
    int cases;
    // printf forms of the input and answer names of case i; cms counts from 0.
    const char* input_name;
    const char* answer_name;
    // The number that case 1 carries in the file names.
    int first_number;
  };
  // The counts sit around the change of width: with 9 or 10 cases the numbers have two digits,
  // with 100 they have three, and then for every case, so case 1 becomes "001.in". The cms names
  // are not padded: 11 cases run from input0.txt to input10.txt.
  const row rows[] = {
      {"dot", 3, ".%d.in", ".%d.out", 1},
      {"kattis", 9, "%02d.in", "%02d.ans", 1},
      {"kattis", 10, "%02d.in", "%02d.ans", 1},
      {"kattis", 100, "%03d.in", "%03d.ans", 1},
      {"polygon", 3, "%02d", "%02d.a", 1},
      {"polygon", 100, "%03d", "%03d.a", 1},
      {"cms", 3, "input/input%d.txt", "output/output%d.txt", 0},
      {"cms", 11, "input/input%d.txt", "output/output%d.txt", 0},
  };
  // The same seed and parameters in the dot layout, the default.
  std::map<int, std::unique_ptr<scratch_dir>> dot;
  for (const row& r : rows) {
    // Several layouts share a count, and one dot run per count serves them all. The directories
    // stay in the map because the loop below reads them again for each row.
    if (dot.count(r.cases) != 0) continue;
    dot[r.cases] = std::make_unique<scratch_dir>();
    ASSERT_EQ(run_cubecases(dot[r.cases]->path(), {{"--seed", "8"}, parameters(r.cases)}).exit_code,
              0);
  }
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.layout) + ", " + std::to_string(r.cases) + " cases");
    scratch_dir dir;
    const run_result run =
        run_cubecases(dir.path(), {{"--layout", r.layout, "--seed", "8"}, parameters(r.cases)});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "");
    const std::map<std::string, std::string> files = files_below(dir);
    const std::map<std::string, std::string> dot_files = files_below(*dot[r.cases]);
    std::map<std::string, std::string> expected;
    for (int i = 1; i <= r.cases; ++i) {
      // Case 1 becomes 0 for cms and stays 1 for the others.
      const int number = i - 1 + r.first_number;
      // Contents are paired by case, not by name: for cms, input/input0.txt must equal .1.in. `at`
      // throws if the dot run lacks the file, which fails the test.
      expected[formatted(r.input_name, number)] = dot_files.at(formatted(".%d.in", i));
      expected[formatted(r.answer_name, number)] = dot_files.at(formatted(".%d.out", i));
    }
    // The manifest's own text is copied over, so the comparison below asks only that it exists; an
    // absent one shows up as an extra expected entry. Its contents are checked after that.
    expected[kManifestName] = files.count(kManifestName) ? files.at(kManifestName) : "missing";
    // Comparing whole maps also catches a file too many, such as a leftover temporary one.
    EXPECT_EQ(files, expected);

    // The manifest differs from the dot layout's only in the names.
    const manifest listed = parse_manifest(files.at(kManifestName), kManifestName);
    const manifest dot_listed = parse_manifest(dot_files.at(kManifestName), kManifestName);
    EXPECT_EQ(std::string(layout_name(listed.layout)), r.layout);
    // Fatal, because the loop indexes `listed.cases` up to this size.
    ASSERT_EQ(listed.cases.size(), static_cast<std::size_t>(r.cases));
    for (int i = 1; i <= r.cases; ++i) {
      const manifest_case& entry = listed.cases[static_cast<std::size_t>(i) - 1];
      const manifest_case& dot_entry = dot_listed.cases[static_cast<std::size_t>(i) - 1];
      EXPECT_EQ(entry.files.input, formatted(r.input_name, i - 1 + r.first_number));
      EXPECT_EQ(entry.files.answer, formatted(r.answer_name, i - 1 + r.first_number));
      EXPECT_EQ(entry.n, dot_entry.n);
      EXPECT_EQ(entry.m, dot_entry.m);
      EXPECT_EQ(entry.answer, dot_entry.answer);
    }
  }
}

TEST(Manifest, RecordsTheRunInAFixedForm) {
  // The text is compared as a whole, so a change in key order, indentation or the final newline
  // fails here. Only the version is taken from the program itself.
  scratch_dir dir;
  const run_result run = run_cubecases(dir.path(), {{"--seed", "1"}, "2\n3 0\n2 5\n"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The README's worked example: answers 10 and 0.
  EXPECT_EQ(dir.read(kManifestName), "{\n"
                                     "  \"tool\": \"cubecases\",\n"
                                     "  \"version\": \"" +
                                         program_version() +
                                         "\",\n"
                                         "  \"format\": 1,\n"
                                         "  \"seed\": 1,\n"
                                         "  \"layout\": \"dot\",\n"
                                         "  \"case_count\": 2,\n"
                                         "  \"cases\": [\n"
                                         "    {\n"
                                         "      \"number\": 1,\n"
                                         "      \"n\": 3,\n"
                                         "      \"m\": 0,\n"
                                         "      \"input\": \".1.in\",\n"
                                         "      \"answer_file\": \".1.out\",\n"
                                         "      \"answer\": 10\n"
                                         "    },\n"
                                         "    {\n"
                                         "      \"number\": 2,\n"
                                         "      \"n\": 2,\n"
                                         "      \"m\": 5,\n"
                                         "      \"input\": \".2.in\",\n"
                                         "      \"answer_file\": \".2.out\",\n"
                                         "      \"answer\": 0\n"
                                         "    }\n"
                                         "  ]\n"
                                         "}\n");
}

TEST(Manifest, NoManifestWritesNoneAndRemovesAnOlderOne) {
  scratch_dir dir;
  ASSERT_EQ(run_cubecases(dir.path(), {{"--seed", "1"}, "3\n1 0\n2 0\n3 0\n"}).exit_code, 0);
  ASSERT_TRUE(dir.exists(kManifestName));
  // One case fewer than before, so that case 3 shows what happens to files the second run does not
  // replace.
  const run_result run = run_cubecases(dir.path(), {{"--no-manifest"}, "2\n4 0\n5 1\n"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The older manifest described case 1 and 2 as they were.
  EXPECT_FALSE(dir.exists(kManifestName));
  EXPECT_EQ(lines_of(dir.read(".1.in")).at(0), "4 0");
  // Case 3 is still the first run's: the shorter run overwrites its own two cases and leaves the
  // rest.
  EXPECT_EQ(lines_of(dir.read(".3.in")).at(0), "3 0");
}

TEST(From, ReproducesAClockSeededSetByteForByte) {
  // Complete runs, and one that ended at an input error: its manifest
  // lists the cases it published, out of the count it was asked for.  A
  // clock-seeded run and its copy may well start in the same second: the
  // seeded row shows that the copy takes the seed from the manifest.
  struct row {
    std::vector<std::string> args;
    std::string input;
    int exit_code;
  };
  const row rows[] = {
      {{"--layout", "kattis"}, parameters(12), 0},
      {{"--layout", "cms"}, parameters(3), 0},
      {{"--seed", "4000000000"}, "4\n5 1\n9 3\n0 0\n", 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.input);
    scratch_dir root;
    // -C creates the directory and its parents, and the manifest's name
    // is taken from there.
    std::vector<std::string> args = {"-C", "sets/first"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    const run_result first = run_cubecases(root.path(), {args, r.input});
    ASSERT_EQ(first.exit_code, r.exit_code) << first.err;
    EXPECT_EQ(testing::entries(root), std::set<std::string>{"sets"});

    // The --from path is resolved after -C: three steps up from copies/a/b lead back to the root.
    // The input "unread" is no case count, so a run that parsed it could not succeed.
    const run_result again = run_cubecases(
        root.path(),
        {{"-C", "copies/a/b", "--from", "../../../sets/first/cubecases.json"}, "unread"});
    // The copy succeeds even when the first run ended with 1, since it has only the listed cases
    // to make.
    ASSERT_EQ(again.exit_code, 0) << again.err;
    EXPECT_EQ(again.out, "");
    const std::map<std::string, std::string> original = files_below(root, "sets/first");
    // At least one file besides the manifest must exist, or the comparison below would prove
    // little.
    ASSERT_GT(original.size(), 1u);
    // The maps include both manifests, so these must match byte for byte as well.
    EXPECT_EQ(files_below(root, "copies/a/b"), original);
  }
}

TEST(From, RefusesABadManifestAndWritesNothing) {
  const std::pair<std::string, std::string> rows[] = {
      {"{\"tool\": \"cubecases\"", "cubecases: bad.json: not a valid JSON document\n"},
      {"[1, 2]", "cubecases: bad.json: not a cubecases manifest: expected a JSON object\n"},
      {"{\"tool\": \"cubecases\", \"format\": 2}",
       "cubecases: bad.json: manifest format 2 is not supported (this version reads format 1)\n"},
  };
  for (const auto& [text, message] : rows) {
    scratch_dir dir;
    dir.write("bad.json", text);
    // The input is a valid set of one case, so falling back to it would show up as written files.
    const run_result run = run_cubecases(dir.path(), {{"--from", "bad.json"}, "1\n1 0\n"});
    EXPECT_EQ(run.exit_code, 1) << message;
    EXPECT_EQ(run.err, message);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(testing::entries(dir), std::set<std::string>{"bad.json"});
  }
  // A name that is no manifest file at all.
  scratch_dir dir;
  std::filesystem::create_directory(scratch_dir::native(dir.file("sub")));
  for (const char* name : {"missing.json", "sub"}) {
    const run_result run = run_cubecases(dir.path(), {{"--from", name}, "1\n1 0\n"});
    EXPECT_EQ(run.exit_code, 1) << name;
    // Only the start of the message, with the name as given, is fixed; the reason after it is left
    // open.
    EXPECT_EQ(run.err.rfind(std::string("cubecases: ") + name + ": ", 0), 0u) << run.err;
    EXPECT_EQ(testing::entries(dir), std::set<std::string>{"sub"});
  }
}

TEST(From, RefusesAManifestOfNoCases) {
  scratch_dir dir;
  ASSERT_EQ(run_cubecases(dir.path(), {{"-C", "set", "--seed", "3"}, "1\n2 0\n"}).exit_code, 0);
  std::string text = dir.read("set/cubecases.json");
  const std::string count = "\"case_count\": 1,";
  // Without this check a changed manifest format would make `replace` throw on npos instead of
  // showing the text.
  ASSERT_NE(text.find(count), std::string::npos) << text;
  text.replace(text.find(count), count.size(), "\"case_count\": 0,");
  dir.write("none.json", text);
  // --verify takes no path here and reads the set's own manifest, so that one is replaced too.
  dir.write("set/cubecases.json", text);
  // The second member is the name the message must show: the --from argument as typed, or the
  // plain manifest name for --verify.
  const std::pair<std::vector<std::string>, std::string> rows[] = {
      {{"-C", "copy", "--from", "../none.json"}, "../none.json"},
      {{"--from", "none.json"}, "none.json"},
      {{"-C", "set", "--verify"}, "cubecases.json"},
  };
  for (const auto& [args, name] : rows) {
    const run_result run = run_cubecases(dir.path(), {args, ""});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err,
              "cubecases: " + name + ": \"case_count\" must be between 1 and 2147483647\n");
  }
  // "copy" must be absent, although -C named it.
  EXPECT_EQ(testing::entries(dir), (std::set<std::string>{"set", "none.json"}));
}

// -C makes the directory for a generating run only; a run that fails
// before it writes a case takes the directories it made away again, and
// leaves those that were there.
TEST(Directory, ARunThatFailsBeforeItWritesLeavesNoDirectoryBehind) {
  struct row {
    std::vector<std::string> args;
    std::string input;
    bool locked;  // fails once the run holds the directory's lock
  };
  const row rows[] = {
      {{"--from", "missing.json"}, "", false},
      {{"--from", "../../../elsewhere/cubecases.json"}, "", false},
      {{"--solve", "x.in"}, "", false},
      {{"--verify"}, "", false},
      {{"--layout", "cms"}, "abc\n", true},
      {{}, "-", true},
  };
  for (const row& r : rows) {
    // The last row has no arguments, so its input labels it instead.
    SCOPED_TRACE(r.args.empty() ? r.input : r.args[0]);
    // On Windows the lock is an open handle of the directory, which keeps
    // it until the process ends.
    if (testing::kWindows && r.locked) continue;
    scratch_dir root;
    std::filesystem::create_directory(scratch_dir::native(root.file("kept")));
    // "kept" exists beforehand; "new" and "dir" would be made by the run.
    std::vector<std::string> args = {"-C", "kept/new/dir"};
    args.insert(args.end(), r.args.begin(), r.args.end());
    const run_result run = run_cubecases(root.path(), {args, r.input});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_EQ(run.err.rfind("cubecases: ", 0), 0u) << run.err;
    EXPECT_EQ(testing::entries(root), std::set<std::string>{"kept"});
    // The check above shows that "kept" survived; this one shows that "new" went along with "dir".
    EXPECT_TRUE(std::filesystem::is_empty(scratch_dir::native(root.file("kept"))));
  }
}

TEST(Layout, AnUnknownNameIsAUsageErrorListingTheKnownOnes) {
  // Names are matched exactly.
  for (const char* name : {"Kattis", "", "dot "}) {
    scratch_dir dir;
    const run_result run = run_cubecases(dir.path(), {{"--layout", name}, "1\n1 0\n"});
    // Usage errors exit with 2, unlike the 1 expected for bad input or a bad manifest.
    EXPECT_EQ(run.exit_code, 2) << name;
    // This fixes the order of the list too, so a new layout has to be added here.
    EXPECT_NE(run.err.find("(known layouts: dot, kattis, kattis-2025-09, polygon, cms)"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(testing::entries(dir).empty());
  }
}

}  // namespace
}  // namespace cubecases

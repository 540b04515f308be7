#include "manifest.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cube.h"
#include "failure.h"
#include "fake_file_system.h"
#include "scratch_dir.h"

namespace cubecases {
namespace {

manifest two_case_manifest() {
  manifest contents;
  contents.version = "9.9.9";
  contents.seed = 4294967295u;
  contents.layout = set_layout::kattis;
  contents.case_count = 3;
  contents.cases = {{1, 3, 0, {"01.in", "01.ans"}, 10, ""}, {2, 2, -5, {"02.in", "02.ans"}, 0, ""}};
  return contents;
}

TEST(Manifest, IsWrittenInAFixedFormAndReadsBack) {
  const std::string text = manifest_text(two_case_manifest());
  EXPECT_EQ(text, "{\n"
                  "  \"tool\": \"cubecases\",\n"
                  "  \"version\": \"9.9.9\",\n"
                  "  \"format\": 1,\n"
                  "  \"seed\": 4294967295,\n"
                  "  \"layout\": \"kattis\",\n"
                  "  \"case_count\": 3,\n"
                  "  \"cases\": [\n"
                  "    {\n"
                  "      \"number\": 1,\n"
                  "      \"n\": 3,\n"
                  "      \"m\": 0,\n"
                  "      \"input\": \"01.in\",\n"
                  "      \"answer_file\": \"01.ans\",\n"
                  "      \"answer\": 10\n"
                  "    },\n"
                  "    {\n"
                  "      \"number\": 2,\n"
                  "      \"n\": 2,\n"
                  "      \"m\": -5,\n"
                  "      \"input\": \"02.in\",\n"
                  "      \"answer_file\": \"02.ans\",\n"
                  "      \"answer\": 0\n"
                  "    }\n"
                  "  ]\n"
                  "}\n");
  const manifest read = parse_manifest(text, "cubecases.json");
  EXPECT_EQ(read.version, "9.9.9");
  EXPECT_EQ(read.seed, 4294967295u);
  EXPECT_EQ(read.layout, set_layout::kattis);
  EXPECT_EQ(read.case_count, 3);
  ASSERT_EQ(read.cases.size(), 2u);
  EXPECT_EQ(read.cases[1].m, -5);
  EXPECT_EQ(read.cases[1].files.answer, "02.ans");
  EXPECT_EQ(read.cases[0].answer, 10);
  EXPECT_EQ(manifest_text(read), text);
}

TEST(Manifest, RecordsAKindOfCubesOnlyWhenTheCubesAreNotRandom) {
  manifest contents = two_case_manifest();
  contents.cases[1].cubes = cube_kind::reordered;
  const std::string text = manifest_text(contents);
  // The random case reads as before; the other gains one member, last.
  EXPECT_NE(text.find("      \"answer\": 10\n    },"), std::string::npos) << text;
  EXPECT_NE(text.find("      \"answer\": 0,\n      \"cubes\": \"reordered\"\n    }"),
            std::string::npos)
      << text;
  const manifest read = parse_manifest(text, "cubecases.json");
  EXPECT_EQ(read.cases[0].cubes, cube_kind::random);
  EXPECT_EQ(read.cases[1].cubes, cube_kind::reordered);
  EXPECT_EQ(manifest_text(read), text);
  EXPECT_EQ(parse_manifest_listing(text, "cubecases.json").cases[1].cubes, cube_kind::reordered);
  for (const char* bad : {"\"cubes\": 3", "\"cubes\": \"Alike\""}) {
    std::string wrong = text;
    wrong.replace(wrong.find("\"cubes\": \"reordered\""), 21, bad);
    EXPECT_THROW(parse_manifest(wrong, "cubecases.json"), failure) << wrong;
  }
}

// `text` with its first `from` replaced by `to`.
std::string edited_text(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// A manifest's text and the message it must be refused with.
struct refused_text {
  std::string text;
  std::string message;  // after "m.json: "
};

void expect_each_refused(const std::vector<refused_text>& rows) {
  for (const refused_text& r : rows) {
    try {
      parse_manifest(r.text, "m.json");
      ADD_FAILURE() << "accepted: " << r.text;
    } catch (const failure& error) {
      EXPECT_EQ(error.what(), "m.json: " + r.message) << r.text;
    }
  }
}

TEST(Manifest, RefusesWhatIsNotAManifestOfThisFormat) {
  const std::string good = manifest_text(two_case_manifest());
  const auto edited = [&good](const std::string& from, const std::string& to) {
    return edited_text(good, from, to);
  };
  expect_each_refused({
      {"", "not a valid JSON document"},
      {"{\"tool\": \"cubecases\",", "not a valid JSON document"},
      {"[1, 2]", "not a cubecases manifest: expected a JSON object"},
      {edited("\"tool\": \"cubecases\"", "\"tool\": \"other\""),
       "not a cubecases manifest: \"tool\" must be \"cubecases\""},
      // Format 1 is the only one there is: neither a later one nor 0.
      {edited("\"format\": 1", "\"format\": 2"),
       "manifest format 2 is not supported (this version reads format 1)"},
      {edited("\"format\": 1", "\"format\": 0"),
       "manifest format 0 is not supported (this version reads format 1)"},
      {edited("\"seed\": 4294967295", "\"seed\": 4294967296"),
       "\"seed\" must be between 0 and 4294967295"},
      {edited("\"seed\": 4294967295", "\"seed\": \"7\""), "\"seed\" must be a whole number"},
      {edited("\"layout\": \"kattis\"", "\"layout\": \"icpc\""),
       "unknown layout \"icpc\" (known layouts: dot, kattis, kattis-2025-09, polygon, cms)"},
      {edited("\"case_count\": 3,\n", ""), "\"case_count\" is missing"},
      {edited("\"n\": 3", "\"n\": 1010"), "case 1 of \"cases\": \"n\" must be between 1 and 1009"},
      {edited("\"n\": 3", "\"n\": 2.5"), "case 1 of \"cases\": \"n\" must be a whole number"},
      {edited("\"number\": 2", "\"number\": 3"), "case 2 of \"cases\": \"number\" must be 2"},
      {edited("\"answer\": 10", "\"answer\": 1000000007"),
       "case 1 of \"cases\": \"answer\" must be between 0 and 1000000006"},
      // A name that does not follow from the layout could point anywhere.
      {edited("\"input\": \"01.in\"", "\"input\": \"../01.in\""),
       "case 1 of \"cases\": the file names must be \"01.in\" and \"01.ans\" in the kattis layout"},
      // Read as a stream, the text is still judged whole first: a fault
      // that comes before the text stops being JSON is not the one named.
      {edited("\"tool\": \"cubecases\"", "\"tool\": 5") + "]", "not a valid JSON document"},
      {edited("\"n\": 3", "\"n\": 0").substr(0, good.size() - 8), "not a valid JSON document"},
      // The header's faults before the cases', and the first faulty case.
      {edited("\"n\": 3", "\"n\": 0").replace(good.find("\"seed\""), 6, "\"seeds\""),
       "\"seed\" is missing"},
      {edited("\"m\": -5", "\"m\": []").replace(good.find("\"n\": 3"), 6, "\"n\": 0"),
       "case 1 of \"cases\": \"n\" must be between 1 and 1009"},
      {edited("\"m\": -5", "\"m\": {\"a\": [1]}"),
       "case 2 of \"cases\": \"m\" must be a whole number"},
      // Whole numbers beyond int64 are out of range, not taken modulo 2^64
      // (2^64 - 1 is not -1, 2^63 not -2^63).
      {edited("\"m\": -5", "\"m\": 18446744073709551615"),
       "case 2 of \"cases\": \"m\" must be between -2147483648 and 2147483647"},
      {edited("\"m\": -5", "\"m\": 9223372036854775808"),
       "case 2 of \"cases\": \"m\" must be between -2147483648 and 2147483647"},
      {edited("\"m\": -5", "\"m\": 2147483648"),
       "case 2 of \"cases\": \"m\" must be between -2147483648 and 2147483647"},
      {edited("\"m\": -5", "\"m\": -2147483649"),
       "case 2 of \"cases\": \"m\" must be between -2147483648 and 2147483647"},
      {edited("\"number\": 2", "\"number\": 18446744073709551614"),
       "case 2 of \"cases\": \"number\" must be between 1 and 3"},
      {edited("\"cases\": [", "\"cases\": [7, "), "case 1 of \"cases\": must be an object"},
      {edited("\"cases\": [", "\"cases\": {\"x\": [") + "}", "\"cases\" must be an array"},
      {edited("\"case_count\": 3", "\"case_count\": 0"),
       "\"case_count\" must be between 1 and 2147483647"},
      {edited("\"case_count\": 3", "\"case_count\": 1"),
       "case 2 of \"cases\": \"number\" must be between 1 and 1"},
  });
}

// The listing holds what a tree of the same text holds (nlohmann/json's
// own reading of it), in any order of the members and with members it
// does not know, nested or not.
TEST(ManifestListing, HoldsWhatTheTextListsInAnyOrderOfItsMembers) {
  const std::string cases =
      "[{\"answer\": 10, \"extra\": {\"a\": [1, {\"b\": null}]}, \"number\": 1, \"n\": 3, "
      "\"m\": 0, \"input\": \"01.in\", \"answer_file\": \"01.ans\"},"
      " {\"number\": 2, \"n\": 1009, \"m\": -2147483648, \"input\": \"02.in\", "
      "\"answer_file\": \"02.ans\", \"answer\": 1000000006}]";
  const std::string header =
      "\"tool\": \"cubecases\", \"version\": \"1.0\", \"format\": 1, \"seed\": 4294967295";
  const std::string texts[] = {
      // As written: the cases last.
      "{" + header + ", \"layout\": \"kattis\", \"case_count\": 12, \"cases\": " + cases + "}",
      // The cases before what names their files, and extra members.
      "{\"cases\": " + cases + ", \"note\": [[]], " + header +
          ", \"case_count\": 12, \"layout\": \"kattis\"}",
      "{\"case_count\": 12, \"cases\": " + cases + ", " + header + ", \"layout\": \"kattis\"}",
  };
  for (const std::string& text : texts) {
    const manifest_listing read = parse_manifest_listing(text, "m.json");
    const auto tree = nlohmann::json::parse(text);
    EXPECT_EQ(read.header.version, tree["version"].get<std::string>());
    EXPECT_EQ(read.header.seed, tree["seed"].get<std::uint32_t>());
    EXPECT_EQ(read.header.layout, set_layout::kattis);
    EXPECT_EQ(read.header.case_count, tree["case_count"].get<int>());
    EXPECT_TRUE(read.header.cases.empty());
    ASSERT_EQ(read.cases.size(), tree["cases"].size()) << text;
    for (std::size_t at = 0; at < read.cases.size(); ++at) {
      const auto& listed = tree["cases"][at];
      EXPECT_EQ(read.cases[at].n, listed["n"].get<int>());
      EXPECT_EQ(read.cases[at].m, listed["m"].get<int>());
      EXPECT_EQ(read.cases[at].answer, listed["answer"].get<int>());
    }
    // The full form gives each case its number and names back.
    const manifest full = parse_manifest(text, "m.json");
    ASSERT_EQ(full.cases.size(), 2u);
    EXPECT_EQ(full.cases[1].number, 2);
    EXPECT_EQ(full.cases[1].files.input, "02.in");
    EXPECT_EQ(full.cases[1].files.answer, "02.ans");
  }
  // With the cases first, their faults still come after the header's.
  try {
    parse_manifest_listing("{\"cases\": [{\"number\": 5}], \"tool\": \"cubecases\", \"format\": 1, "
                           "\"version\": \"1\", \"seed\": 1, \"case_count\": 3}",
                           "m.json");
    ADD_FAILURE() << "accepted";
  } catch (const failure& error) {
    EXPECT_STREQ(error.what(), "m.json: \"layout\" is missing");
  }
}

// A manifest made by hand, member by member: the seven members of its top
// level in the order given (6 stands for the cases), one a line.  Kattis
// names pad to the width of the case count: 100 cases give "001.in", so
// the names check only with the case count known.  With `faulty_case`,
// case 3 has no cube.
std::string hand_made_manifest(const std::vector<int>& order, bool faulty_case) {
  const std::string header_members[] = {"\"tool\": \"cubecases\"", "\"version\": \"2.0\"",
                                        "\"format\": 1",           "\"seed\": 4294967295",
                                        "\"layout\": \"kattis\"",  "\"case_count\": 100"};
  const std::string cases =
      "\"cases\": [{\"number\": 1, \"n\": 3, \"m\": 0, \"input\": \"001.in\", "
      "\"answer_file\": \"001.ans\", \"answer\": 10}, "
      "{\"number\": 2, \"n\": 1009, \"m\": -2147483648, \"input\": \"002.in\", "
      "\"answer_file\": \"002.ans\", \"answer\": 1000000006}, "
      "{\"number\": 3, \"n\": " +
      std::string(faulty_case ? "0" : "1") +
      ", \"m\": 2147483647, \"input\": \"003.in\", \"answer_file\": \"003.ans\", "
      "\"answer\": 0}]";
  std::string text = "{";
  for (const int member : order) {
    if (text.size() > 1) text += ",\n";
    text += member == 6 ? cases : header_members[member];
  }
  return text + "}";
}

// What the hand-made manifest says, checked in what a reader gave.
void expect_the_hand_made_header(const manifest& header) {
  EXPECT_EQ(header.version, "2.0");
  EXPECT_EQ(header.seed, 4294967295u);
  EXPECT_EQ(header.layout, set_layout::kattis);
  EXPECT_EQ(header.case_count, 100);
}
struct hand_made_case {
  int n, m, answer;
};
const hand_made_case kHandMadeCases[] = {
    {3, 0, 10}, {1009, -2147483647 - 1, 1000000006}, {1, 2147483647, 0}};

// The hand-made manifest's text as a file in memory, handed out 7 bytes a
// read.
std::unique_ptr<testing::fake_file_system> manifest_file(const std::string& text) {
  auto files = std::make_unique<testing::fake_file_system>(testing::fake_options::in_memory(7));
  files->memory[kManifestName] = {text, ""};
  return files;
}

// In every order of the members of its top level the hand-made manifest
// is the same manifest, read from a text or from a file in small chunks,
// whether the cases come before, between or after the layout and the case
// count that name their files; its fault is the same in every order too.
TEST(ManifestListing, EveryOrderOfTheMembersGivesTheSameManifestToEveryReader) {
  std::vector<int> order = {0, 1, 2, 3, 4, 5, 6};
  do {
    const std::string text = hand_made_manifest(order, false);
    SCOPED_TRACE(text);
    const manifest full = parse_manifest(text, "m.json");
    expect_the_hand_made_header(full);
    ASSERT_EQ(full.cases.size(), 3u);
    for (int at = 0; at < 3; ++at) {
      const manifest_case& entry = full.cases[static_cast<std::size_t>(at)];
      const std::string number = "00" + std::to_string(at + 1);
      EXPECT_EQ(entry.number, at + 1);
      EXPECT_EQ(entry.n, kHandMadeCases[at].n);
      EXPECT_EQ(entry.m, kHandMadeCases[at].m);
      EXPECT_EQ(entry.answer, kHandMadeCases[at].answer);
      EXPECT_EQ(entry.files.input, number + ".in");
      EXPECT_EQ(entry.files.answer, number + ".ans");
    }
    // The reader --from and --verify use, on a file.
    const auto files = manifest_file(text);
    const manifest_listing streamed = read_manifest_listing(*files, kManifestName);
    expect_the_hand_made_header(streamed.header);
    ASSERT_EQ(streamed.cases.size(), 3u);
    for (int at = 0; at < 3; ++at) {
      const listed_case& entry = streamed.cases[static_cast<std::size_t>(at)];
      EXPECT_EQ(entry.n, kHandMadeCases[at].n);
      EXPECT_EQ(entry.m, kHandMadeCases[at].m);
      EXPECT_EQ(entry.answer, kHandMadeCases[at].answer);
    }
    EXPECT_EQ(files->open_files(), 0u);

    const std::string faulty = hand_made_manifest(order, true);
    const std::string message = "case 3 of \"cases\": \"n\" must be between 1 and 1009";
    try {
      parse_manifest(faulty, "m.json");
      ADD_FAILURE() << "accepted: " << faulty;
    } catch (const failure& error) {
      EXPECT_EQ(error.what(), "m.json: " + message);
    }
    try {
      read_manifest_listing(*manifest_file(faulty), kManifestName);
      ADD_FAILURE() << "accepted: " << faulty;
    } catch (const failure& error) {
      EXPECT_EQ(error.what(), std::string(kManifestName) + ": " + message);
    }
    if (::testing::Test::HasFailure()) break;  // one order's failures are enough to read
  } while (std::next_permutation(order.begin(), order.end()));
}

}  // namespace
}  // namespace cubecases

namespace cubecases {
namespace {

// A problem of three groups in the kattis layout, its cases in their folders.
manifest problem_manifest() {
  manifest contents;
  contents.version = "9.9.9";
  contents.seed = 7;
  contents.layout = set_layout::kattis;
  contents.problem = "walk";
  contents.title = "A \"walk\"";
  contents.memory_limit_mb = 512;
  contents.time_limit_seconds = 1.5;
  contents.groups = {{"sample", 0, 1, "data/sample", 1, 1009, -1, 1010},
                     {"small", 30, 2, "data/secret/small", 1, 10, -1, 11},
                     {"full", 70, 1, "data/secret/full", 1, 1009, -2147483647 - 1, 2147483647}};
  contents.case_count = 4;
  const char* const groups[] = {"sample", "small", "small", "full"};
  const char* const files[][2] = {{"data/sample/01.in", "data/sample/01.ans"},
                                  {"data/secret/small/01.in", "data/secret/small/01.ans"},
                                  {"data/secret/small/02.in", "data/secret/small/02.ans"},
                                  {"data/secret/full/01.in", "data/secret/full/01.ans"}};
  for (int at = 0; at < 4; ++at) {
    contents.cases.push_back(
        {at + 1, 3 + at, at, {files[at][0], files[at][1]}, 10 + at, groups[at]});
  }
  return contents;
}

TEST(ManifestListing, AManifestOfAMillionCasesReadsBackWhole) {
  // Larger than any cap a reader might keep (some 140 MB), written by the
  // writer's own pieces as a run writes it, a chunk at a time.
  constexpr int kCases = 1000000;
  const auto answer_of = [](int number) {
    return static_cast<int>(std::int64_t{number} * 7919 % kModulus);
  };
  manifest header;
  header.version = "0.0-test";
  header.seed = 9;
  header.case_count = kCases;
  const case_naming naming = naming_of(header);
  const manifest_frame frame = manifest_frame_of(header, true);
  testing::scratch_dir dir;
  {
    std::ofstream out(testing::scratch_dir::native(dir.file(kManifestName)), std::ios::binary);
    out << frame.head;
    std::string chunk;
    for (int number = 1; number <= kCases; ++number) {
      if (number > 1) chunk += ",\n";
      // n runs 1 to 1009, m from -1 to n + 1, the answer through the modulus.
      const int n = 1 + (number - 1) % kMaxCubes;
      chunk += manifest_case_text(
          {number, n, number % (n + 3) - 1, naming.names_of(number), answer_of(number), ""});
      if (chunk.size() > (1 << 20)) {
        out << chunk;
        chunk.clear();
      }
    }
    out << chunk << frame.tail;
  }
  testing::inside here(dir.path());
  const manifest_listing read = read_manifest_listing(system_file_system(), kManifestName);
  EXPECT_EQ(read.header.case_count, kCases);
  ASSERT_EQ(read.cases.size(), static_cast<std::size_t>(kCases));
  for (const int number : {1, 2, 1009, 1010, 500000, kCases}) {
    const listed_case& entry = read.cases[number - 1];
    const int n = 1 + (number - 1) % kMaxCubes;
    EXPECT_EQ(entry.n, n) << number;
    EXPECT_EQ(entry.m, number % (n + 3) - 1) << number;
    EXPECT_EQ(entry.answer, answer_of(number)) << number;
  }
}

TEST(ManifestProblem, ReadsBackItsGroupsAndTheirFoldersInAnyOrder) {
  const manifest written = problem_manifest();
  const std::string text = manifest_text(written);
  // "problem" after "cases" too: the cases are read again with its folders.
  const std::size_t problem_at = text.find("  \"problem\"");
  const std::size_t cases_at = text.find("  \"cases\"");
  ASSERT_LT(problem_at, cases_at);
  std::string moved = text.substr(0, problem_at) + text.substr(cases_at);
  moved.insert(moved.size() - 2, ",\n" + text.substr(problem_at, cases_at - problem_at - 2));
  for (const std::string& each : {text, moved}) {
    const manifest read = parse_manifest(each, "m.json");
    EXPECT_EQ(read.problem, "walk");
    EXPECT_EQ(read.title, "A \"walk\"");
    EXPECT_EQ(read.memory_limit_mb, 512);
    EXPECT_EQ(read.time_limit_seconds, 1.5);
    ASSERT_EQ(read.groups.size(), 3u);
    EXPECT_EQ(read.groups[1].directory, "data/secret/small");
    EXPECT_EQ(read.groups[1].points, 30);
    EXPECT_EQ(read.groups[1].n_max, 10);
    EXPECT_EQ(read.groups[2].m_min, -2147483647 - 1);
    ASSERT_EQ(read.cases.size(), 4u);
    EXPECT_EQ(read.cases[2].files.input, "data/secret/small/02.in");
    EXPECT_EQ(read.cases[2].group, "small");
    EXPECT_EQ(read.cases[3].files.answer, "data/secret/full/01.ans");
    EXPECT_EQ(manifest_text(read), text);
  }
}

TEST(ManifestProblem, RefusesGroupsThatCouldSendARunElsewhereOrCountWrongly) {
  const std::string good = manifest_text(problem_manifest());
  const auto edited = [&good](const std::string& from, const std::string& to) {
    return edited_text(good, from, to);
  };
  const std::string folder = "must be a relative folder of lower-case letters, digits, '_' and '-'";
  expect_each_refused({
      {edited("\"directory\": \"data/secret/full\"", "\"directory\": \"../x\""),
       "\"problem\": group 3: \"directory\" " + folder},
      {edited("\"directory\": \"data/secret/full\"", "\"directory\": \"/tmp/x\""),
       "\"problem\": group 3: \"directory\" " + folder},
      {edited("\"directory\": \"data/secret/full\"", "\"directory\": \"data//full\""),
       "\"problem\": group 3: \"directory\" " + folder},
      {edited("\"directory\": \"data/secret/full\"", "\"directory\": \"data/secret/small\""),
       "\"problem\": group 3: its directory is another group's"},
      {edited("\"name\": \"full\"", "\"name\": \"small\""),
       "\"problem\": group 3: its name is taken"},
      {edited("\"name\": \"full\"", "\"name\": \"sample\""),
       "\"problem\": group 3: \"sample\" must be the first"},
      {edited("\"name\": \"full\"", "\"name\": \"Full\""),
       "\"problem\": group 3: \"name\" must be lower-case letters, digits, '_' and '-'"},
      {[&] {
         std::string text = edited("\"points\": 30", "\"points\": 2147483647");
         return text.replace(text.find("\"points\": 70"), 12, "\"points\": 2147483647");
       }(),
       "\"problem\": the groups' points add up to more than an int holds"},
      {edited("\"time_limit_seconds\": 1.5", "\"time_limit_seconds\": 1e300"),
       "\"problem\": \"time_limit_seconds\" must be a number from 0 (not set) to 3600"},
      {edited("\"name\": \"walk\"", "\"name\": \"walk\\n\""),
       "\"problem\": \"name\" must be lower-case letters and digits"},
      {edited("\"title\": \"A \\\"walk\\\"\"", "\"title\": \"A\\nB\""),
       "\"problem\": \"title\" must hold no control character"},
      {edited("\"case_count\": 2,", "\"case_count\": 3,"),
       "\"problem\": the groups hold 5 cases, \"case_count\" says 4"},
      {edited("\"group\": \"full\"", "\"group\": \"small\""),
       "case 4 of \"cases\": \"group\" must be \"full\""},
  });
}

}  // namespace
}  // namespace cubecases

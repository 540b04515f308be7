/*
 * Pins down the manifest's text form in both directions. One sample manifest is written out,
 * compared with its exact text and parsed back. Copies of that text with one edit each must then
 * be refused with an exact message. Both tests build on the same sample, so a change to it has to
 * be carried into the expected text and into the strings the edits search for.
 */
#include "manifest.h"

#include <gtest/gtest.h>

#include <string>

#include "cubecases_types.h"

namespace cubecases {
namespace {

manifest two_case_manifest() {
  manifest contents;
  contents.version = "9.9.9";
  // The largest value 32 unsigned bits hold, so the refusal test needs only one more, 4294967296,
  // to step out of range.
  contents.seed = 4294967295u;
  contents.kind = layout::kattis;
  // One more than the cases listed below: a manifest may list fewer cases than it declares, and
  // reading it back must keep the 3.
  contents.case_count = 3;
  contents.cases = {{1, 3, 0, {"01.in", "01.ans"}, 10}, {2, 2, -5, {"02.in", "02.ans"}, 0}};
  return contents;
}

TEST(Manifest, IsWrittenInAFixedFormAndReadsBack) {
  const std::string text = manifest_text(two_case_manifest());
  EXPECT_EQ(text,
            "{\n"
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
  EXPECT_EQ(read.kind, layout::kattis);
  EXPECT_EQ(read.case_count, 3);
  // Fatal on a mismatch, because the lines below index the second case.
  ASSERT_EQ(read.cases.size(), 2u);
  EXPECT_EQ(read.cases[1].m, -5);
  EXPECT_EQ(read.cases[1].files.answer, "02.ans");
  EXPECT_EQ(read.cases[0].answer, 10);
  // Writing the parsed manifest again also covers the fields not compared above, such as each
  // case's n and input name.
  EXPECT_EQ(manifest_text(read), text);
}

TEST(Manifest, RefusesWhatIsNotAManifestOfThisFormat) {
  const std::string good = manifest_text(two_case_manifest());
  // Replaces the first match only, in a fresh copy, so the good text stays intact for the next
  // row. The "n": 3 edit therefore lands in case 1, and its message must name that case.
  const auto edited = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  struct row {
    std::string text;
    std::string message;  // after "m.json: "
  };
  // Each edited row differs from the accepted text in one place, which ties the expected message
  // to that edit.
  const row rows[] = {
      {"", "not a valid JSON document"},
      {"{\"tool\": \"cubecases\",", "not a valid JSON document"},
      {"[1, 2]", "not a cubecases manifest: expected a JSON object"},
      {edited("\"tool\": \"cubecases\"", "\"tool\": \"other\""),
       "not a cubecases manifest: \"tool\" must be \"cubecases\""},
      {edited("\"format\": 1", "\"format\": 2"),
       "manifest format 2 is not supported (this version reads format 1)"},
      {edited("\"seed\": 4294967295", "\"seed\": 4294967296"),
       "\"seed\" must be between 0 and 4294967295"},
      {edited("\"seed\": 4294967295", "\"seed\": \"7\""), "\"seed\" must be a whole number"},
      {edited("\"layout\": \"kattis\"", "\"layout\": \"icpc\""),
       "unknown layout \"icpc\" (known layouts: dot, kattis, polygon, cms)"},
      {edited("\"case_count\": 3,\n", ""), "\"case_count\" is missing"},
      {edited("\"n\": 3", "\"n\": 1010"), "case 1 of \"cases\": \"n\" must be between 1 and 1009"},
      {edited("\"n\": 3", "\"n\": 2.5"), "case 1 of \"cases\": \"n\" must be a whole number"},
      {edited("\"number\": 2", "\"number\": 3"), "case 2 of \"cases\": \"number\" must be 2"},
      {edited("\"answer\": 10", "\"answer\": 1000000007"),
       "case 1 of \"cases\": \"answer\" must be between 0 and 1000000006"},
      // A name that does not follow from the layout could point anywhere.
      {edited("\"input\": \"01.in\"", "\"input\": \"../01.in\""),
       "case 1 of \"cases\": the file names must be \"01.in\" and \"01.ans\" in the kattis layout"},
  };
  for (const row& r : rows) {
    try {
      parse_manifest(r.text, "m.json");
      // Reached only when parsing did not throw; it is not fatal, so the remaining rows still run.
      ADD_FAILURE() << "accepted: " << r.text;
    } catch (const failure& error) {
      EXPECT_EQ(error.what(), "m.json: " + r.message) << r.text;
    }
  }
}

}  // namespace
}  // namespace cubecases

// A package's YAML read in every form, and written back with a setter's
// lines and comments kept word for word.

#include "yaml_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "failure.h"
#include "package_model.h"

namespace cubecases {
namespace {

// Each text holds the same two values, so one set of expectations serves them all. The values are
// compared as text, which is why the quoted "1024" and the bare one are equal.
TEST(YamlDocument, ReadsEveryFormOfTheSameFile) {
  struct row {
    const char* name;
    const char* text;
  };
  const row rows[] = {
      {"block", "name: Cube walk\nlimits:\n  memory: 1024\n"},
      {"flow", "{name: Cube walk, limits: {memory: 1024}}\n"},
      {"flow inside block", "name: Cube walk\nlimits: {memory: 1024}\n"},
      {"quoted keys and values", "\"name\": 'Cube walk'\n'limits':\n  \"memory\": \"1024\"\n"},
      {"comments", "# top\nname: Cube walk # the title\nlimits: # block\n  # inside\n"
                   "  memory: 1024  # MB\n"},
      {"CR LF", "name: Cube walk\r\nlimits:\r\n  memory: 1024\r\n"},
      {"document markers", "---\nname: Cube walk\nlimits:\n    memory: 1024\n...\n"},
      {"no final line feed", "name: Cube walk\nlimits: {memory: 1024}"},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.name);
    const yaml_document document(each.text, "problem.yaml");
    EXPECT_EQ(document.scalar({"name"}), "Cube walk");
    EXPECT_EQ(document.scalar({"limits", "memory"}), "1024");
    EXPECT_EQ(document.scalar({"limits"}), std::nullopt);  // a mapping, no scalar
    EXPECT_EQ(document.scalar({"limits", "time_limit"}), std::nullopt);
    // The path steps into "Cube walk", which is a plain value. That gives no result, the same as a
    // missing key, so callers need not test each level first.
    EXPECT_EQ(document.scalar({"name", "memory"}), std::nullopt);
  }
  // An empty value is no scalar; an empty file or comments alone no mapping.
  EXPECT_EQ(yaml_document("limits:\n  time_limit:\n", "p").scalar({"limits", "time_limit"}),
            std::nullopt);
  EXPECT_FALSE(yaml_document("", "p").root().is_mapping());
  EXPECT_FALSE(yaml_document("# nothing yet\n", "p").root().is_mapping());
}

TEST(YamlDocument, NamesTheLineAndColumnOfWhatIsNotYaml) {
  const std::pair<const char*, const char*> rows[] = {
      {"limits: {memory: 1\n", "problem.yaml: line 2, column 1: end of map flow not found"},
      {"a: [1\nb: 2\n", "problem.yaml: line 2, column 2: end of sequence flow not found"},
      {"a: b: c\n", "problem.yaml: line 1, column 5: illegal map value"},
  };
  for (const auto& [text, message] : rows) {
    try {
      // The text is parsed in the constructor, so the unnamed object is enough to cause the
      // failure.
      yaml_document(text, "problem.yaml");
      ADD_FAILURE() << text << " was read";
    } catch (const failure& error) {
      EXPECT_STREQ(error.what(), message);
    }
  }
}

// problem.yaml as cubecases writes it for a pass-fail problem.
constexpr const char* kOurs = "# Written by cubecases from the problem's plan.  Add the license\n"
                              "# (license:, rights_owner:) and a uuid: before you publish it.\n"
                              "name: \"Cube walk\"\n"
                              "limits:\n"
                              "  memory: 1024\n";
// These are the opening comment lines of kOurs and must match them word for word. They let a row
// put the same head on disk and expect it once in the result, not twice.
constexpr const char* kHead = "# Written by cubecases from the problem's plan.  Add the license\n"
                              "# (license:, rights_owner:) and a uuid: before you publish it.\n";

// For a key in both files our value wins: "Old name" gives way to "Cube walk" and 2048 to 1024. A
// key found only on disk is added at the end of the mapping it belongs to, so time_limit stays
// inside limits, while license and uuid follow after it.
TEST(MergedYaml, KeepsTheEntriesASetterAddedWithTheirCommentsWordForWord) {
  struct row {
    const char* name;
    std::string on_disk;
    std::string merged;
  };
  // Comments above a kept entry move with it, and its quotes and spacing stay. Entries from a flow
  // mapping are written out as block lines with the indent of our file. A last line without an
  // ending gets the CR LF of its own file, and a file that is no mapping adds nothing.
  const row rows[] = {
      {"as written", kOurs, kOurs},
      {"entries and comments added",
       std::string(kHead) + "name: \"Old name\"\n"
                            "# The license, as the school asked:\n"
                            "license: cc by-sa   # see LICENSE\n"
                            "limits:\n"
                            "  memory: 2048\n"
                            "  # raised for Java\n"
                            "  time_limit: 3\n"
                            "uuid: 'a-b'\n",
       std::string(kOurs) + "  # raised for Java\n"
                            "  time_limit: 3\n"
                            "# The license, as the school asked:\n"
                            "license: cc by-sa   # see LICENSE\n"
                            "uuid: 'a-b'\n"},
      {"flow style on disk", "{name: x, limits: {memory: 2048, time_limit: 3}, uuid: \"u\"}\n",
       std::string(kOurs) + "  time_limit: 3\nuuid: \"u\"\n"},
      {"CR LF and no final line feed", "name: x\r\nlicense: mit",
       std::string(kOurs) + "license: mit\r\n"},
      {"not a mapping", "just text\n", kOurs},
  };
  for (const row& each : rows) {
    EXPECT_EQ(merged_yaml(yaml_document(kOurs, "problem.yaml"),
                          yaml_document(each.on_disk, "problem.yaml"), {}),
              each.merged)
        << each.name;
  }
}

// A measured time limit has to survive when the package is written again. The whole line is kept
// with its comment, but only for the keys named: memory_limit is not in the list, so 512 is
// replaced by 256.
TEST(MergedYaml, KeepsTheValueOnDiskOfTheKeysItIsToldTo) {
  const yaml_document ours("name: t\ntime_limit: 2\nmemory_limit: 256\n", "task.yaml");
  const yaml_document theirs("name: old\ntime_limit: 1.5 # measured\nmemory_limit: 512\n",
                             "task.yaml");
  EXPECT_EQ(merged_yaml(ours, theirs, {"time_limit"}),
            "name: t\ntime_limit: 1.5 # measured\nmemory_limit: 256\n");
  // With no keys named and none on disk that ours lacks, the result is our text unchanged.
  EXPECT_EQ(merged_yaml(ours, theirs, {}), ours.text());
}

TEST(YamlValue, SetsANestedKeyInBlockAndFlowMappings) {
  struct row {
    const char* name;
    const char* before;
    const char* after;
  };
  // Three levels deep, so that the rows can break off at each level: nothing there, an empty
  // time_multipliers, or a limits without it.
  const std::vector<std::string> path = {"limits", "time_multipliers", "ac_to_time_limit"};
  // Missing levels are created in the style around them: block mappings get two more spaces a
  // level, and a flow mapping gets nested braces with the new key in front. A replaced value loses
  // its old quotes, but the comment after it stays.
  const row rows[] = {
      {"nothing there", "name: x\n",
       "name: x\nlimits:\n  time_multipliers:\n    ac_to_time_limit: 3\n"},
      {"an empty mapping of the path", "limits:\n  time_multipliers:\nname: x\n",
       "limits:\n  time_multipliers:\n    ac_to_time_limit: 3\nname: x\n"},
      {"in flow", "limits: {time_multipliers: {time_limit_to_tle: 2}}\n",
       "limits: {time_multipliers: {ac_to_time_limit: 3, time_limit_to_tle: 2}}\n"},
      {"a quoted value replaced", "limits:\n  time_multipliers:\n    ac_to_time_limit: \"2\" # x\n",
       "limits:\n  time_multipliers:\n    ac_to_time_limit: 3 # x\n"},
      {"into flow from the middle", "limits: {memory: 1}\n",
       "limits: {time_multipliers: {ac_to_time_limit: 3}, memory: 1}\n"},
  };
  for (const row& each : rows) {
    EXPECT_EQ(with_yaml_value(each.before, path, "3", "problem.yaml"), each.after) << each.name;
  }
  // A sequence has no place for a key, whether it is the whole document or the value of limits
  // halfway down the path. Both are refused, since going on would mean overwriting the list.
  EXPECT_THROW(with_yaml_value("- a\n- b\n", path, "3", "problem.yaml"), failure);
  EXPECT_THROW(with_yaml_value("limits: [1]\n", path, "3", "problem.yaml"), failure);
}

}  // namespace
}  // namespace cubecases

// The files each layout writes around a problem's cases, read back as its
// judge reads them: written by write_package_files from a plan, then read
// through the package model and YAML, key by key.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "case_layout.h"
#include "name_based_uuid.h"
#include "package_model.h"
#include "problem_package.h"
#include "problem_plan.h"
#include "scratch_dir.h"
#include "test_platform.h"
#include "yaml_document.h"

namespace cubecases {
namespace {

using testing::inside;
using testing::scratch_dir;

// A scoring plan of a sample and one group of points, of 768 MB.
const char kOneGroupScoring[] = R"(name = "cubes007"
memory_limit_mb = 768
seed = 5
[[group]]
name = "sample"
cases = [[2, 0], [3, 1]]
[[group]]
name = "all"
points = 100
m = [-3, 40]
cases = [[30, 30], [1, -3]]
)";

// The same plan pass-fail.
const char kPassFail[] = R"(name = "cubes007"
memory_limit_mb = 768
seed = 5
[[group]]
name = "sample"
cases = [[2, 0], [3, 1]]
[[group]]
name = "all"
m = [-3, 40]
cases = [[30, 30], [1, -3]]
)";

// The package of `plan` in `layout` written into `dir` and read back.
package_model written_package(const scratch_dir& dir, const char* plan, set_layout layout) {
  // The manifest is held by value, so it outlives the planned problem it is taken from. The header
  // is all that write_package_files needs, which is why no cases are written by this helper.
  const manifest header =
      planned_problem_of(parse_problem_plan(plan, "problem.toml", 1), layout).header;
  // Neither write_package_files nor read_package is given a folder, so this guard has to stand
  // before both calls. It also covers the read in the return statement, because locals are
  // destroyed only after the returned model is built.
  const inside here(dir.path());
  // With no case files written, the folders they would lie in are made by hand. A group without a
  // directory is skipped. create_directories makes missing parents and accepts a folder that is
  // already there, so groups may share one.
  for (const case_group& group : header.groups) {
    if (!group.directory.empty()) {
      std::filesystem::create_directories(scratch_dir::native(dir.file(group.directory)));
    }
  }
  write_package_files(system_file_system(), header);
  return read_package(system_file_system(), layout);
}

// Compares the whole folder path and returns the first match, or nullptr if the package has no
// such group. The pointer reaches into model.groups, so the model must outlive it. Callers check
// it with ASSERT_NE, which leaves the test before a null pointer is followed.
const package_group* group_in(const package_model& model, const std::string& folder) {
  for (const package_group& group : model.groups) {
    if (group.folder == folder) return &group;
  }
  return nullptr;
}

TEST(PackageFiles, WriteThePlansMemoryLimitWhereEachJudgeReadsIt) {
  for (const set_layout layout :
       {set_layout::kattis, set_layout::kattis_2025_09, set_layout::cms}) {
    SCOPED_TRACE(layout_name(layout));
    // A new folder for each layout keeps the files of one from being read back as those of the
    // next.
    scratch_dir dir;
    EXPECT_EQ(written_package(dir, kPassFail, layout).memory_limit_mb, 768);
  }
}

TEST(PackageFiles, KeepAOneGroupScoringProblemInAFolderOfItsGroup) {
  for (const set_layout layout : {set_layout::kattis, set_layout::kattis_2025_09}) {
    SCOPED_TRACE(layout_name(layout));
    scratch_dir dir;
    const package_model model = written_package(dir, kOneGroupScoring, layout);
    EXPECT_EQ(model.type, "scoring");
    // data/secret holds groups or cases, never both: its cases lie in
    // data/secret/all, which scores its 100 points.
    const package_group* all = group_in(model, "data/secret/all");
    ASSERT_NE(all, nullptr);
    // The bounds on m come from the group's own m line, not from its cases: the largest m among
    // the cases is 30, yet the flag says 40. The plan gives no range for n, so 1 to 1009 is filled
    // in for it.
    EXPECT_EQ(all->input_validator_flags, "n_min=1 n_max=1009 m_min=-3 m_max=40");
    // The same 100 points go under a different key in each format, so only the key of the layout
    // at hand is compared.
    if (layout == set_layout::kattis) {
      EXPECT_EQ(all->accept_score, "100");
    } else {
      EXPECT_EQ(all->max_score, "100");
    }
  }
}

TEST(PackageFiles, GradeKattisDataAndSecretByTheirFlags) {
  scratch_dir dir;
  const package_model model = written_package(dir, kOneGroupScoring, set_layout::kattis);
  const package_group* secret = group_in(model, "data/secret");
  ASSERT_NE(secret, nullptr);
  // In the legacy grader, accept_if_any_accepted lets a submission that solves only some groups be
  // accepted with a partial score, while first_error picks the verdict when none is accepted.
  EXPECT_EQ(secret->grader_flags, "first_error accept_if_any_accepted");
  const package_group* data = group_in(model, "data");
  ASSERT_NE(data, nullptr);
  // This flag belongs at the top of the data tree, where it leaves the sample group out of the
  // result.
  EXPECT_EQ(data->grader_flags, "ignore_sample");
}

TEST(PackageFiles, Score2025FormatGroupsAsItsAggregationSays) {
  scratch_dir dir;
  const package_model scoring = written_package(dir, kOneGroupScoring, set_layout::kattis_2025_09);
  EXPECT_EQ(scoring.rule.version, "2025-09");
  const package_group* secret = group_in(scoring, "data/secret");
  ASSERT_NE(secret, nullptr);
  EXPECT_EQ(secret->score_aggregation, "sum");
  // The maximum of data/secret has to agree with the sum of its groups: here one group of 100
  // points, so 100.
  EXPECT_EQ(secret->max_score, "100");
  const package_group* sample = group_in(scoring, "data/sample");
  ASSERT_NE(sample, nullptr);  // no scoring keys: the format refuses them in sample
  EXPECT_EQ(sample->max_score, "");
  EXPECT_EQ(sample->score_aggregation, "");
  // The sample group has no m line in the plan, so the flags carry no m bounds at all, instead of
  // wide ones.
  EXPECT_EQ(sample->input_validator_flags, "n_min=1 n_max=1009");

  // The pass-fail package gets its own folder, so that no group file of the scoring package can be
  // counted among its two groups.
  scratch_dir other;
  const package_model pass_fail = written_package(other, kPassFail, set_layout::kattis_2025_09);
  EXPECT_EQ(pass_fail.type, "pass-fail");
  ASSERT_EQ(pass_fail.groups.size(), 2u);
  for (const package_group& group : pass_fail.groups) {
    SCOPED_TRACE(group.folder);
    EXPECT_EQ(group.max_score, "");  // a pass-fail problem takes none
    EXPECT_FALSE(group.input_validator_flags.empty());
  }
  // Without points the group gets no folder of its own: its cases and its bounds on m belong to
  // data/secret itself, where the scoring plan had data/secret/all.
  EXPECT_EQ(pass_fail.groups[1].folder, "data/secret");
  EXPECT_EQ(pass_fail.groups[1].input_validator_flags, "n_min=1 n_max=1009 m_min=-3 m_max=40");
}

TEST(PackageFiles, LeaveNoGroupFileEmpty) {
  // DOMjudge stops its import at an empty testdata.yaml or test_group.yaml.
  for (const set_layout layout : {set_layout::kattis, set_layout::kattis_2025_09}) {
    for (const char* plan : {kPassFail, kOneGroupScoring}) {
      scratch_dir dir;
      const package_model model = written_package(dir, plan, layout);
      // The loop takes in every YAML document the model read, so problem.yaml is held to the same
      // rule as the group files.
      for (const yaml_document& document : model.documents) {
        SCOPED_TRACE(document.source());
        // An empty file has a root that is no mapping, so this assertion already catches it. The
        // next one catches a mapping written without keys.
        ASSERT_TRUE(document.root().is_mapping());
        EXPECT_FALSE(document.root().entries.empty());
      }
    }
  }
}

TEST(PackageFiles, QuoteEveryStringOfTaskYamlAndNumberThePublicCasesFromZero) {
  scratch_dir dir;
  const package_model model = written_package(dir, kPassFail, set_layout::cms);
  const yaml_document* task = model.document("task.yaml");
  ASSERT_NE(task, nullptr);
  // CMS's loader reads YAML's own types: an unquoted 007 is a number.
  for (const yaml_entry& entry : task->root().entries) {
    SCOPED_TRACE(entry.key);
    // The value is taken as it stands in the file, quotes included. scalar() would not do here,
    // because it gives the text with its quotes removed.
    const std::string written(task->written(entry.value, false));
    // This must come before the two checks below: an empty text would pass for a number, since
    // nothing in it is not a digit, and front() on an empty string is undefined.
    ASSERT_FALSE(written.empty());
    const bool number = written.find_first_not_of("0123456789.") == std::string::npos;
    EXPECT_TRUE(number || written.front() == '"') << written;
  }
  EXPECT_EQ(task->scalar({"name"}), "cubes007");
  EXPECT_EQ(task->scalar({"public_testcases"}), "0,1");
  EXPECT_EQ(task->scalar({"infile"}), "");
  EXPECT_EQ(task->scalar({"outfile"}), "");
  // Two samples and two cases of the group "all" make 4 inputs, of which the first two, 0 and 1,
  // are public.
  EXPECT_EQ(task->scalar({"n_input"}), "4");
  // One group of 100 points after the samples at 0.
  ASSERT_EQ(model.gen.size(), 2u);
  EXPECT_EQ(model.gen[0].points, 0);
  // The pass-fail plan names no points, so the 100 is supplied when the CMS files are written.
  EXPECT_EQ(model.gen[1].points, 100);
}

TEST(NameBasedUuid, IsSha1OfTheUrlNamespaceAndTheName) {
  // Expected values from Python's hashlib.sha1 and uuid.uuid5(uuid.NAMESPACE_URL, ...).
  const auto hex = [](const std::array<std::uint8_t, 20>& digest) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // The high four bits come first, so the byte 0xa9 becomes "a9".
    for (std::uint8_t byte : digest) text += {digits[byte >> 4], digits[byte & 15]};
    return text;
  };
  EXPECT_EQ(hex(sha1_of("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // The lengths sit at the edges of SHA-1's padding, which adds one byte and an 8-byte length to
  // fill blocks of 64. 55 + 9 is exactly one block, 56 needs a second, and 64 fills a block before
  // any padding. 1000 bytes run through 16 blocks.
  EXPECT_EQ(hex(sha1_of(std::string(55, 'a'))), "c1c8bbdc22796e28c0e15163d20899b65621d65a");
  EXPECT_EQ(hex(sha1_of(std::string(56, 'a'))), "c2db330f6083854c99d4b5bfb6e8f29f201be699");
  EXPECT_EQ(hex(sha1_of(std::string(64, 'a'))), "0098ba824b5c16427bd7a1122a5a442a25ec644d");
  EXPECT_EQ(hex(sha1_of(std::string(1000, 'a'))), "291e9a6c66994949b57ba5e650361e98fc36b1ba");
  // A version 5 UUID keeps the first 16 of the 20 digest bytes and overwrites a few bits with the
  // version and variant. That is why the third field starts with 5 and the fourth with 8, 9, a or
  // b, as in 5ddf and 91e0.
  EXPECT_EQ(name_based_uuid(""), "1b4db7eb-4057-5ddf-91e0-36dec72071f5");
  EXPECT_EQ(name_based_uuid("cubecases:cubes007:7"), "2a6d184a-9650-540a-bf5c-139929302719");
}

}  // namespace
}  // namespace cubecases

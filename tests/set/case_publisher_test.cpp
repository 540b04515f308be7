// The batch publisher on the real file system, in a scratch directory.

#include "case_publisher.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "manifest.h"
#include "scratch_dir.h"

namespace cubecases {
namespace {

using testing::answer_file_name;
using testing::entries;
using testing::input_file_name;
using testing::inside;
using testing::scratch_dir;

// One cube and no least number of flips: not flipping closes the walk from
// each of the six labels, flipping never does.
const char kInput[] = "1 0\n1 2 3 4 5 6\n";
const char kAnswer[] = "6\n";
const int kAnswerValue = 6;

const case_naming kDot(set_layout::dot, 4);

const batch_limits kTwoAtATime{2, std::chrono::hours(1), false};

// The names in the directory but the staging directory of the publisher
// still at work.
std::set<std::string> set_entries(const scratch_dir& dir) {
  std::set<std::string> names = entries(dir);
  for (auto name = names.begin(); name != names.end();) {
    name = name->rfind(kStagingPrefix, 0) == 0 ? names.erase(name) : std::next(name);
  }
  return names;
}

TEST(CasePublisher, ABatchThatFailsPartWayLeavesNothingOfItsCases) {
  scratch_dir dir;
  // An older set of four cases, and a directory in the way of the new .4.in.
  for (int i = 1; i <= 4; ++i) {
    dir.write(input_file_name(i), "old input\n");
    dir.write(answer_file_name(i), "old answer\n");
  }
  std::filesystem::remove(dir.file(".4.in"));
  std::filesystem::create_directories(dir.file(".4.in/inside"));

  inside here(dir.path());
  case_publisher publisher(system_file_system(), kDot, kTwoAtATime, std::nullopt);
  publisher.stage(1, 1, 0, kInput, kAnswerValue);
  publisher.stage(2, 1, 0, kInput, kAnswerValue);  // the first batch is published
  publisher.stage(3, 1, 0, kInput, kAnswerValue);
  try {
    publisher.stage(4, 1, 0, kInput, kAnswerValue);
    FAIL() << "the second batch was published";
  } catch (const failure& error) {
    EXPECT_STREQ(error.what(), "cannot create .4.in: Is a directory");
  }
  // Case 3's new files had been renamed into place before .4.in failed;
  // they are gone again, as are the old answers of the batch.
  EXPECT_EQ(set_entries(dir),
            (std::set<std::string>{".1.in", ".1.out", ".2.in", ".2.out", ".4.in"}));
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(dir.read(input_file_name(i)), kInput);
    EXPECT_EQ(dir.read(answer_file_name(i)), kAnswer);
  }
}

TEST(CasePublisher, CasesNotPublishedLeaveNoFileBehind) {
  scratch_dir dir;
  inside here(dir.path());
  {
    case_publisher publisher(system_file_system(), kDot, {10, std::chrono::hours(1)}, std::nullopt);
    for (int i = 1; i <= 3; ++i) publisher.stage(i, 1, 0, kInput, kAnswerValue);
    // The staging directory, and the six files in its first folder.
    const std::set<std::string> staging = entries(dir);
    ASSERT_EQ(staging.size(), 1u);
    EXPECT_EQ(staging.begin()->rfind(kStagingPrefix, 0), 0u);
    const auto files = std::filesystem::directory_iterator(dir.file(*staging.begin() + "/0"));
    EXPECT_EQ(std::distance(std::filesystem::begin(files), std::filesystem::end(files)), 6);
  }
  EXPECT_TRUE(entries(dir).empty());
}

TEST(CasePublisher, ABatchIsPublishedAtItsDeadlineAndNotBefore) {
  // The publisher's own timer waits an hour; the test says what time it is.
  scratch_dir dir;
  inside here(dir.path());
  const auto hour = std::chrono::hours(1);
  case_publisher publisher(system_file_system(), kDot, {10, hour}, std::nullopt);
  publisher.start();
  const auto staged_at = std::chrono::steady_clock::now();
  for (int i = 1; i <= 3; ++i) publisher.stage(i, 1, 0, kInput, kAnswerValue);
  publisher.publish_if_due(staged_at + hour - std::chrono::seconds(1));
  EXPECT_FALSE(dir.exists(".1.in"));
  publisher.publish_if_due(staged_at + hour + std::chrono::seconds(1));
  EXPECT_EQ(set_entries(dir),
            (std::set<std::string>{".1.in", ".1.out", ".2.in", ".2.out", ".3.in", ".3.out"}));
}

TEST(CasePublisher, WithAManifestLaterBatchesGrowWithThePublishedOnes) {
  // Every case is staged past its deadline, so a batch waits only for the
  // manifest's sake: the first case at once, then fewer and fewer
  // rewrites, never beyond 3 times the bytes of the last manifest.
  scratch_dir dir;
  inside here(dir.path());
  manifest header;
  header.version = "0.0-test";
  header.case_count = 64;
  const case_naming naming(set_layout::dot, 64);
  case_publisher publisher(system_file_system(), naming, {1, std::chrono::hours(1)}, header);
  publisher.start();
  const auto late = std::chrono::steady_clock::now() + std::chrono::hours(2);
  std::vector<std::size_t> listed_after;  // cases the manifest lists after each case
  std::size_t written = 0;
  std::string last;
  for (int i = 1; i <= 64; ++i) {
    publisher.stage(i, 1, 0, kInput, kAnswerValue);
    publisher.publish_if_due(late);
    const std::string text = dir.exists(kManifestName) ? dir.read(kManifestName) : "";
    if (text != last) written += text.size();
    last = text;
    listed_after.push_back(text.empty() ? 0 : parse_manifest(text, kManifestName).cases.size());
  }
  publisher.publish();
  const std::string final_text = dir.read(kManifestName);
  if (final_text != last) written += final_text.size();
  EXPECT_EQ(parse_manifest(final_text, kManifestName).cases.size(), 64u);
  EXPECT_EQ(listed_after.front(), 1u);
  const std::set<std::size_t> rewrites(listed_after.begin(), listed_after.end());
  EXPECT_LE(rewrites.size(), 8u);  // about log2(64) batches, not 64
  EXPECT_LE(written, 3 * final_text.size());
}

TEST(CasePublisher, AbandonPublishesTheStagedCasesWithTheManifest) {
  // The cases the deadline has not published yet, as on Ctrl-C.  An
  // abandoned publisher stays locked for good: it is never destroyed.
  scratch_dir dir;
  inside here(dir.path());
  manifest header;
  header.version = "0.0-test";
  header.case_count = 4;
  static case_publisher* abandoned = nullptr;
  abandoned = new case_publisher(system_file_system(), kDot, {10, std::chrono::hours(1)}, header);
  abandoned->start();
  for (int i = 1; i <= 3; ++i) abandoned->stage(i, 1, 0, kInput, kAnswerValue);
  abandoned->abandon();
  EXPECT_EQ(entries(dir), (std::set<std::string>{".1.in", ".1.out", ".2.in", ".2.out", ".3.in",
                                                 ".3.out", kManifestName}));
  EXPECT_EQ(parse_manifest(dir.read(kManifestName), kManifestName).cases.size(), 3u);
}

}  // namespace
}  // namespace cubecases

// The batch publisher on the real file system, in a scratch directory.

#include "case_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "scratch_dir.h"

namespace cubecases {
namespace {

using testing::entries;
using testing::inside;
using testing::answer_file_name;
using testing::input_file_name;
using testing::scratch_dir;

// One cube and no least number of flips: not flipping closes the walk from
// each of the six labels, flipping never does.
const char kInput[] = "1 0\n1 2 3 4 5 6\n";
const char kAnswer[] = "6\n";
const int kAnswerValue = 6;

const case_naming kDot(layout::dot, 4);

const batch_limits kTwoAtATime{2, std::chrono::hours(1)};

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
  EXPECT_EQ(entries(dir), (std::set<std::string>{".1.in", ".1.out", ".2.in", ".2.out", ".4.in"}));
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
    EXPECT_EQ(entries(dir).size(), 6u);  // the temporary files
  }
  EXPECT_TRUE(entries(dir).empty());
}

}  // namespace
}  // namespace cubecases

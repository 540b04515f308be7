// --strength on sets held by a fake file system: what it prints of the
// cases that catch each wrong idea (worked out by hand from
// docs/wrong-ideas.md; the strength itself: tests/judge/set_strength_test.cpp),
// the status at the threshold, and the bounds no case reaches.

#include "strength.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "exposing_cases.h"
#include "fake_file_system.h"
#include "scratch_dir.h"

namespace cubecases {
namespace {

using testing::add_set;
using testing::alike;
using testing::fake_file_system;
using testing::kSmallest;
using testing::scratch_dir;

// What --strength prints, and its status.
std::string strength_report(fake_file_system& files, long long at_least, bool& strong) {
  scratch_dir dir;
  std::FILE* out = std::fopen(dir.file("report").c_str(), "w+b");
  if (out == nullptr) return "cannot open the report file";
  strength_settings settings;
  settings.at_least = at_least;
  strong = print_set_strength(settings, files, out);
  std::fclose(out);
  return dir.read("report");
}

TEST(Strength, FailsASetBelowTheThresholdAndPassesOneAtIt) {
  std::vector<std::string> twice = kSmallest;
  twice.insert(twice.end(), kSmallest.begin(), kSmallest.end());
  fake_file_system files;
  add_set(files, twice);
  bool strong = false;
  const std::string at_two = strength_report(files, 2, strong);
  EXPECT_TRUE(strong) << at_two;
  EXPECT_NE(at_two.find("\n30 cases read: catches 31 of 31 wrong ideas at least twice; "
                        "cannot be caught: dense_table\n"),
            std::string::npos)
      << at_two;
  // m_minus_one_wraps: cases 5 and 20 alone.
  EXPECT_NE(at_two.find("\nm_minus_one_wraps       bound    2, case 5\n"), std::string::npos)
      << at_two;
  const std::string at_three = strength_report(files, 3, strong);
  EXPECT_FALSE(strong);
  EXPECT_NE(at_three.find("fewer than 3 cases: "), std::string::npos) << at_three;
}

TEST(Strength, WarnsOfEachBoundNoCaseReaches) {
  // n = 1 and m = 0 are reached; n = 1009, m < 0, m = n and m > n are not.
  fake_file_system files;
  add_set(files, {alike(1, 0)});
  bool strong = true;
  const std::string report = strength_report(files, 1, strong);
  EXPECT_FALSE(strong);
  EXPECT_NE(report.find("\nwarning: no case has n = 1009\nwarning: no case has m < 0\n"
                        "warning: no case has m = n\nwarning: no case has m > n\n1 case read: "),
            std::string::npos)
      << report;
  // A case of m = n = 1009 and one of m = -1 > ... leave only m > n.
  add_set(files, {alike(1, 0), alike(1009, 1009), alike(1, -1)});
  const std::string fewer = strength_report(files, 1, strong);
  EXPECT_EQ(fewer.find("warning: no case has n"), std::string::npos) << fewer;
  EXPECT_EQ(fewer.find("warning: no case has m = n"), std::string::npos) << fewer;
  EXPECT_NE(fewer.find("\nwarning: no case has m > n\n3 cases read: "), std::string::npos) << fewer;
}

TEST(Strength, NamesACaseItCannotReadAndASetWithoutCases) {
  fake_file_system files;
  add_set(files, {alike(1, 0), "2 0\n1 2 3 4 5 6\n"});
  bool strong = true;
  const std::string report = strength_report(files, 1, strong);
  EXPECT_FALSE(strong);
  EXPECT_EQ(report.rfind("case 2: .2.in:3: expected cube 2 of 2, found end of file\n", 0), 0u)
      << report;
  fake_file_system empty;
  EXPECT_EQ(strength_report(empty, 1, strong), "no cases to read: .1.in is missing\n");
  EXPECT_FALSE(strong);
}

}  // namespace
}  // namespace cubecases

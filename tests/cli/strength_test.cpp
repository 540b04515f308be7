// End-to-end tests of --strength: the built program reading a problem in
// every layout and plain sets with and without a manifest, and its options.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.h"

namespace cubecases {
namespace {

using testing::lines_of;
using testing::run_cubecases;
using testing::run_result;
using testing::scratch_dir;

// Two groups: the small one cannot reach the moduli (n <= 10).
const char kPlan[] = R"(name = "cubewalk"
seed = 2026

[[group]]
name = "small"
n = [1, 10]
cases = [[1, 0], [2, 2], [10, -1]]   # cases 1 to 3

[[group]]
name = "large"
n = [29, 62]
cases = [[29, 15], [62, 0]]         # cases 4 and 5
)";

TEST(Strength, ReadsAProblemInEveryLayoutTheSameWay) {
  std::string first;
  for (const char* layout : {"kattis", "cms", "dot", "polygon"}) {
    SCOPED_TRACE(layout);
    scratch_dir dir;
    dir.write("problem.toml", kPlan);
    ASSERT_EQ(run_cubecases(dir.path(), {{"--plan", "problem.toml", "--layout", layout, "-C", "p"}})
                  .exit_code,
              0);
    const run_result run = run_cubecases(dir.file("p"), {{"--strength", "--at-least", "1"}});
    EXPECT_EQ(run.err, "");
    // The cubes are drawn, so only what holds for any cubes is checked.
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_EQ(lines.size(), 1u + 32u + 4u + 1u) << run.out;  // header, ideas, warnings, summary
    EXPECT_EQ(lines[0], "idea                    kind     small      large      all groups");
    // Only the least m catches it, and neither group has it.
    EXPECT_EQ(lines[6], "m_minus_one_wraps       bound    0          0          missed");
    // No answer of 10 cubes or fewer reaches the modulus.
    EXPECT_EQ(lines[9].substr(0, 44), "no_modulus              modulus  -          ");
    // 2^n n steps pass 2 s from 24 cubes: both large cases, no small one.
    EXPECT_EQ(lines[29], "every_flip_set          cost     -          2, case 4  2, case 4");
    // 36 n^2 (n + 1) steps pass 2 s from 177 cubes; the dense table never
    // passes 1024 MB.
    EXPECT_EQ(lines[31], "dp_per_flip_count       cost     -          -          "
                         "cannot be caught at 2 s");
    EXPECT_EQ(lines[32], "dense_table             cost     -          -          "
                         "cannot be caught at 1024 MB");
    // small reaches n = 1, n = 10, m = 0, m < 0 and m = n (case 2); large
    // n = 29, n = 62 and m = 0 alone.
    EXPECT_EQ(lines[33], "warning: group small: no case has m > n");
    EXPECT_EQ(lines[34], "warning: group large: no case has m < 0");
    EXPECT_EQ(lines[35], "warning: group large: no case has m = n");
    EXPECT_EQ(lines[36], "warning: group large: no case has m > n");
    EXPECT_EQ(lines[37].rfind("5 cases read: catches ", 0), 0u) << lines[37];
    EXPECT_EQ(run.exit_code, 1);  // m_minus_one_wraps is missed
    if (first.empty()) first = run.out;
    EXPECT_EQ(run.out, first);
  }
}

TEST(Strength, ReadsAPlainSetInItsLayoutWithoutAManifest) {
  for (const char* layout : {"kattis", "cms", "dot", "polygon"}) {
    SCOPED_TRACE(layout);
    scratch_dir dir;
    ASSERT_EQ(
        run_cubecases(dir.path(), {{"--no-manifest", "--layout", layout}, "1\n1 0\n"}).exit_code,
        0);
    const run_result run = run_cubecases(dir.path(), {{"--strength", "--layout", layout}});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(lines_of(run.out).back().rfind("1 case read: catches 0 of 31 wrong ideas at least "
                                             "twice; missed: ",
                                             0),
              0u)
        << run.out;
  }
}

TEST(Strength, TakesItsOptionsFromTheTable) {
  scratch_dir dir;
  const run_result other = run_cubecases(dir.path(), {{"--verify", "--at-least", "2"}});
  EXPECT_EQ(other.exit_code, 2);
  EXPECT_NE(other.err.find("--at-least applies only to --strength"), std::string::npos)
      << other.err;
  const run_result both = run_cubecases(dir.path(), {{"--verify", "--strength"}});
  EXPECT_EQ(both.exit_code, 2);
  EXPECT_NE(both.err.find("--verify and --strength cannot be combined"), std::string::npos)
      << both.err;
  const run_result zero = run_cubecases(dir.path(), {{"--strength", "--at-least", "0"}});
  EXPECT_EQ(zero.exit_code, 2);
  EXPECT_NE(zero.err.find("--at-least takes a whole number from 1 to 2147483647, got \"0\""),
            std::string::npos)
      << zero.err;
  const run_result help = run_cubecases(dir.path(), {{"--help"}});
  EXPECT_NE(help.out.find("--at-least K"), std::string::npos);
  EXPECT_NE(help.out.find("--strength"), std::string::npos);
}

}  // namespace
}  // namespace cubecases

// End-to-end tests of --init: the starter plan it writes, what that plan's
// secret cases catch, and what it refuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cli_support.h"
#include "wrong_ideas.h"

namespace cubecases {
namespace {

using testing::contains;
using testing::lines_of;
using testing::run_cubecases;
using testing::run_result;
using testing::scratch_dir;

// A case file's cube lines and m, read by hand.
struct secret_case {
  std::string name;
  // One entry per cube in file order, so its size stands for the n of the first line.
  std::vector<cube_line> lines;
  int m = 0;
  int answer = 0;
};

// Walks data/secret at any depth and pairs each .in file with the .ans file beside it. The
// directory iterator promises no order, so callers must not rely on the order of the result.
std::vector<secret_case> secret_cases_of(const scratch_dir& dir, const std::string& package) {
  namespace fs = std::filesystem;
  std::vector<secret_case> cases;
  const fs::path secret = scratch_dir::native(dir.file(package + "/data/secret"));
  for (const auto& entry : fs::recursive_directory_iterator(secret)) {
    if (entry.path().extension() != ".in") continue;
    // Relative to data/secret and with forward slashes on every platform, so that a case in a
    // subfolder keeps its folder and the name can be joined to the path again below.
    const std::string name = fs::relative(entry.path(), secret).generic_u8string();
    const std::vector<std::string> input = lines_of(dir.read(package + "/data/secret/" + name));
    secret_case one;
    one.name = name;
    int n = 0;
    // EXPECT and not ASSERT, since ASSERT returns without a value and this function returns one.
    // If nothing parses, n stays 0 and no cube line is read.
    EXPECT_EQ(std::sscanf(input.at(0).c_str(), "%d %d", &n, &one.m), 2);
    for (int cube = 1; cube <= n; ++cube) {
      cube_line line{};
      EXPECT_EQ(std::sscanf(input.at(static_cast<std::size_t>(cube)).c_str(), "%d %d %d %d %d %d",
                            &line[0], &line[1], &line[2], &line[3], &line[4], &line[5]),
                6);
      one.lines.push_back(line);
    }
    // Drops the three characters of ".in": "a/01.in" becomes "a/01.ans".
    const std::string answer_name = name.substr(0, name.size() - 3) + ".ans";
    one.answer = std::stoi(dir.read(package + "/data/secret/" + answer_name));
    cases.push_back(one);
  }
  return cases;
}

// Takes the whole path a user would: --init writes the plan, --plan builds the package from it,
// --verify accepts the package. Then every wrong idea is run here on every secret case and
// compared with the stored answer, so the count of catches does not rest on what the tool reports.
TEST(Init, ItsPlanCatchesEveryIdeaTwiceButTheOneNoCaseCanCatch) {
  scratch_dir dir;
  const run_result init = run_cubecases(dir.path(), {{"--init", "cubewalk"}});
  ASSERT_EQ(init.exit_code, 0) << init.err;
  EXPECT_EQ(init.out + init.err, "");
  const std::string plan = dir.read("problem.toml");
  EXPECT_TRUE(contains(plan, "name = \"cubewalk\"\n"));
  // The idea it cannot catch is named in a comment.
  EXPECT_TRUE(contains(plan, "# can catch under these limits: dense_table")) << plan;
  const run_result planned =
      run_cubecases(dir.path(), {{"--plan", "problem.toml", "-C", "cubewalk"}});
  ASSERT_EQ(planned.exit_code, 0) << planned.err;
  EXPECT_EQ(planned.err, "");  // no warning
  const run_result verified = run_cubecases(dir.file("cubewalk"), {{"--verify"}});
  EXPECT_EQ(verified.exit_code, 0) << verified.out << verified.err;

  const std::vector<secret_case> cases = secret_cases_of(dir, "cubewalk");
  ASSERT_GE(cases.size(), 30u);
  // The plan's limits: 1024 MB and no time limit, judged at 2 s.
  const idea_limits limits;
  // From an idea's name to the names of the cases that expose it.
  std::map<std::string, std::vector<std::string>> catchers;
  for (const secret_case& one : cases) {
    const idea_case c(one.lines.data(), static_cast<int>(one.lines.size()), one.m);
    for (const wrong_idea& idea : wrong_ideas()) {
      if (is_exposed(run_wrong_idea(idea, c, limits), one.answer))
        catchers[idea.name].push_back(one.name);
    }
  }
  for (const wrong_idea& idea : wrong_ideas()) {
    SCOPED_TRACE(idea.name);
    // For an idea that no case caught, operator[] makes an empty list, so the idea is still
    // checked below and not passed over.
    const std::vector<std::string>& caught_by = catchers[idea.name];
    if (std::string(idea.name) == "dense_table") {
      EXPECT_TRUE(caught_by.empty());
    } else {
      // With two catchers, dropping any one case still leaves the idea caught.
      EXPECT_GE(caught_by.size(), 2u);
    }
  }
}

TEST(Init, RefusesAnExistingPlanAndABadName) {
  struct row {
    std::vector<std::string> args;
    int status;
    // The start of standard error, not all of it: the last row stops before the reason that
    // follows the colon.
    std::string message;
  };
  const std::vector<row> rows = {
      {{"--init", "Cube"},
       2,
       "cubecases: --init takes the problem's short name, one or more of a-z and 0-9, got "
       "\"Cube\"\n"
       "Try 'cubecases --help' for more information.\n"},
      {{"--init", ""},
       2,
       "cubecases: --init takes the problem's short name, one or more of a-z and 0-9, got \"\"\n"
       "Try 'cubecases --help' for more information.\n"},
      {{"--init", "cube_walk"},
       2,
       "cubecases: --init takes the problem's short name, one or more of a-z and 0-9, got "
       "\"cube_walk\"\nTry 'cubecases --help' for more information.\n"},
      {{"--init", "cubewalk", "--seed", "3"},
       2,
       "cubecases: --seed does not apply to --init\nTry 'cubecases --help' for more "
       "information.\n"},
      {{"-C", "missing", "--init", "cubewalk"}, 1, "cubecases: cannot work in missing: "},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.message);
    // A new directory for each row, so that a plan wrongly written by one row cannot affect the
    // next.
    scratch_dir dir;
    const run_result run = run_cubecases(dir.path(), {each.args});
    EXPECT_EQ(run.exit_code, each.status);
    EXPECT_EQ(run.err.substr(0, each.message.size()), each.message);
    EXPECT_FALSE(dir.exists("problem.toml"));
  }
  // A plan there already stays as it is, in -C DIR as in the current one.
  scratch_dir dir;
  std::filesystem::create_directories(scratch_dir::native(dir.file("mine")));
  // A name other than the one asked for below, so that an overwritten plan would show.
  dir.write("mine/problem.toml", "name = \"mine\"\n");
  const run_result again = run_cubecases(dir.path(), {{"-C", "mine", "--init", "cubewalk"}});
  EXPECT_EQ(again.exit_code, 1);
  EXPECT_EQ(again.err,
            "cubecases: problem.toml: exists already; --init writes a new plan and leaves this one "
            "as it is\n");
  EXPECT_EQ(dir.read("mine/problem.toml"), "name = \"mine\"\n");
  // The directory mine/new does not exist yet, and --init does not create it: the same command
  // succeeds only once it is made. The plan in its parent does not stand in the way.
  const run_result fresh = run_cubecases(dir.path(), {{"-C", "mine/new", "--init", "cubewalk"}});
  EXPECT_EQ(fresh.exit_code, 1);
  std::filesystem::create_directories(scratch_dir::native(dir.file("mine/new")));
  const run_result made = run_cubecases(dir.path(), {{"-C", "mine/new", "--init", "cubewalk"}});
  EXPECT_EQ(made.exit_code, 0) << made.err;
  EXPECT_TRUE(contains(dir.read("mine/new/problem.toml"), "name = \"cubewalk\"\n"));
}

}  // namespace
}  // namespace cubecases

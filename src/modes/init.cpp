/*
 * Builds the text of a commented example plan for a named problem and writes it to
 * kStarterPlanName, for --init. The text is one template with the name spliced in. The writer
 * checks the name and then the target before it builds any text, so a refused call throws
 * `failure` and writes nothing.
 */
#include "init.h"

#include "case_publisher.h"
#include "failure.h"
#include "problem_rules.h"
#include "token_reader.h"

namespace cubecases {

// Splices `name` in unescaped at three places: the title comment, the -C argument and the quoted
// TOML value, so "cubes" gives `name = "cubes"`. It checks nothing itself; a quote in the name
// would break that value, so callers check it first.
std::string starter_plan_text(const std::string& name) {
  // The pieces are plain raw strings: a parenthesis directly followed by a double quote in the
  // plan's text would end the literal early.
  return R"(# The plan of the problem )" + name + R"(, written by cubecases --init: its cases, in
# groups; `cubecases --plan problem.toml -C )" +
         name + R"(` writes the problem.
# Its secret cases (every group but the samples) catch each wrong idea of
# cubecases' catalogue at least twice (docs/wrong-ideas.md), and --plan
# warns when a change leaves one caught fewer than twice.  One idea no case
# can catch under these limits: dense_table, a table of 1009 cubes that
# holds 140 MB, within the memory limit of 1024 MB (a limit of 128 MB with
# a case of 922 cubes or more catches it).
name = ")" +
         name + R"("
memory_limit_mb = 1024
seed = 1

[[group]]
name = "sample"
cases = [[3, 0], [20, 5]]    # [n, m], in order

# Small cases: the misread cubes, the bound on m and the walk's slips.
[[group]]
name = "small"
points = 30
n = [1, 10]
cases = [{ n = 2, m = 0, cubes = "reordered" }, { n = 6, m = 0, cubes = "reordered" },
         { n = 2, m = 0, cubes = "alternating" }, { n = 7, m = 1, cubes = "alternating" }]
kinds = ["n_min", "n_max", "m_zero", "m_negative", "least_m", "m_equals_n", "m_above_n", "zero"]
random = { count = 12, m = [-1, 11] }

# Large cases: the cost of a count, and answers past the modulus (29 and 30
# alike cubes at m = 15 and 13 catch a difference left negative).
[[group]]
name = "full"
points = 70
cases = [[1009, 0], [1009, 505], { n = 29, m = 15, cubes = "alike" },
         { n = 30, m = 13, cubes = "alike" }]
kinds = ["least_m", "m_equals_n", "m_above_n", "zero", "past_modulus", "past_modulus"]
random = { count = 4 }
)";
}

void write_starter_plan(const std::string& name, file_system& files) {
  if (!is_problem_name(name)) {
    throw failure("--init: " + quote_for_message(name) +
                  " is not a short name: one or more of a-z and 0-9");
  }
  // Anything but `missing` refuses, a directory of that name included.
  if (files.kind_of(kStarterPlanName) != file_kind::missing) {
    throw failure(std::string(kStarterPlanName) +
                  ": exists already; --init writes a new plan and leaves this one as it is");
  }
  write_file_staged(files, kStarterPlanName, starter_plan_text(name));
}

}  // namespace cubecases

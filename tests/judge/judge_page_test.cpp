// The page of a judging: built from a hand-made judging, it holds every
// program and case, escapes what it shows, reaches for nothing outside
// itself, warns where one case alone catches a program, and stays small.

#include "judge_page.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace cubecases {
namespace {

const verdict ac = verdict::accepted;
const verdict wa = verdict::wrong_answer;
const verdict tle = verdict::time_limit_exceeded;
const verdict re = verdict::run_time_error;

// The name carries all five characters that HTML escaping has to deal with (<, >, both quotes and
// &), so one program path exercises each of them.
const char kHostile[] = "wrong_answer/<b>\"x'&y</b>";

// The met and why fields stay at their defaults here; a test that needs a failed expectation sets
// them on the program afterwards, as small_judging does for its second one.
page_program program_of(const std::string& path, const std::string& expected,
                        const std::vector<page_run>& runs, bool should_be_caught) {
  page_program program;
  program.program = path;
  program.expected = expected;
  program.runs = runs;
  program.should_be_caught = should_be_caught;
  return program;
}

// A problem of a sample and three secret cases; a right program, a wrong
// one (the hostile name) caught by case 3 alone, a slow one caught by 3
// and 4, and a wrong_answer/ program that every case accepts.
judge_page small_judging() {
  judge_page page;
  page.title = "Cube walk (cubewalk)";
  page.layout = "kattis";
  page.version = "9.9.9";
  page.date = "2026-03-01T12:00:00Z";
  page.time_limit = 1;
  page.tle_margin = 2;
  page.time_limit_how = "found by the legacy rule";
  page.memory_limit_mb = 1024;
  page.max_score = 100;
  page.groups = {{"sample", 0}, {"secret", 100}};
  // The last field of a case is an index into page.groups, so the first case is in sample and the
  // other three are in secret. The order of this list also matters: runs[i] of each program
  // belongs to cases[i], and catching refers to cases by the same position.
  page.cases = {{"data/sample/01.in", "cubewalk/data/sample/01.in", 0},
                {"data/secret/01.in", "cubewalk/data/secret/01.in", 1},
                {"data/secret/02.in", "cubewalk/data/secret/02.in", 1},
                {"data/secret/03.in", "cubewalk/data/secret/03.in", 1}};
  page.programs = {
      program_of("accepted/right", "AC", {{ac, 0.004}, {ac, 0.012}, {ac, 0.2}, {ac, 0.19}}, false),
      program_of(kHostile, "WA", {{ac, 0.003}, {ac, 0.01}, {wa, 0.25}, {ac, 0.18}}, true),
      program_of("time_limit_exceeded/slow", "TLE",
                 {{ac, 0.005}, {ac, 0.3}, {tle, 2.002}, {tle, 2.001}}, true),
      program_of("wrong_answer/lucky", "WA", {{ac, 0.002}, {ac, 0.01}, {ac, 0.2}, {ac, 0.2}}, true),
  };
  // Only the program at index 1 misses its expectation. Its reason holds < and & so that the
  // escaping test can look for this text too.
  page.programs[1].met = false;
  page.programs[1].why = "expected WA on a case, got <RE> & more";
  // Written by hand rather than worked out from the runs, so a change to a verdict above has to be
  // repeated here. Indices count from 0: the second program has its only non-AC run at index 2,
  // the third at 2 and 3, and the first and last have none.
  page.catching.catchers = {{}, {2}, {2, 3}, {}};
  page.catching.single_catcher_programs = {1};
  // Case 2 catches both programs that are caught at all, and case 0 is there to keep one case of
  // the sample group.
  page.catching.smallest_set = {0, 2};
  page.catching.exact = true;
  return page;
}

// A plain, case-sensitive substring search, so the expected strings below have to match the page's
// markup to the character, including attribute order and spacing.
bool holds(const std::string& page, const std::string& text) {
  return page.find(text) != std::string::npos;
}

TEST(JudgePage, HoldsEveryProgramCaseAndCellAndNothingFromOutside) {
  const std::string page = judge_page_html(small_judging());
  // The program with the hostile name is left out, since its path must not appear in this raw
  // form; the escaping test looks for it.
  for (const char* program : {"accepted/right", "time_limit_exceeded/slow", "wrong_answer/lucky"}) {
    EXPECT_TRUE(holds(page, std::string("<code>") + program + "</code>")) << program;
  }
  for (const char* input : {"sample/01.in", "secret/01.in", "secret/02.in", "secret/03.in"}) {
    const std::string name = std::string("data/") + input;
    EXPECT_TRUE(holds(page, "<a href=\"cubewalk/" + name + "\">" + name + "</a>")) << input;
  }
  // Each cell: its verdict as a class (the colour) and in letters, and its time.
  for (const char* cell : {"<td class=\"ac\">AC 0.004</td>", "<td class=\"wa\">WA 0.250</td>",
                           "<td class=\"tle\">TLE 2.002</td>"}) {
    // Times are shown with three decimals: the run given as 0.25 has to appear as 0.250.
    EXPECT_TRUE(holds(page, cell)) << cell;
  }
  EXPECT_TRUE(holds(page, "2026-03-01T12:00:00Z"));
  EXPECT_TRUE(holds(page, "cubecases 9.9.9"));
  // With this policy a browser refuses to load what the page does not explicitly allow, a second
  // barrier beside the search for outside references below.
  EXPECT_TRUE(holds(page, "Content-Security-Policy\" content=\"default-src 'none'"));
  EXPECT_TRUE(holds(page, "TLE margin 2 s"));
  // Nothing that could fetch a file: no URL with a scheme, no script,
  // style sheet, font or image from elsewhere.
  for (const char* outside :
       {"http:", "https:", "//", " src=", "<link", "@import", "url(", "@font-face"}) {
    // The bare // also rules out addresses that leave out the scheme. It covers the whole text, so
    // a path with a doubled slash in small_judging, or an XML namespace address on an inline
    // drawing, would fail here as well.
    EXPECT_FALSE(holds(page, outside)) << outside;
  }
}

TEST(JudgePage, EscapesEveryTextItShows) {
  judge_page judging = small_judging();
  judging.title = "<i>t</i>";
  // A space, # and % would each change or break the link if left as they are: # starts a fragment
  // and % an escape. The slash has to survive, as it separates folders.
  judging.cases[1].href = "a b/#1%.in";
  const std::string page = judge_page_html(judging);
  // The search goes on past the tag to the quote and x, because the page uses <b> itself, as in
  // <b>exact</b>. The absence checks would also pass if the text were dropped, so the checks after
  // them ask for the escaped form.
  EXPECT_FALSE(holds(page, "<b>\"x"));
  EXPECT_FALSE(holds(page, "<i>t"));
  EXPECT_FALSE(holds(page, "<RE>"));
  EXPECT_TRUE(holds(page, "wrong_answer/&lt;b&gt;&quot;x&#39;&amp;y&lt;/b&gt;"));
  EXPECT_TRUE(holds(page, "<title>Judging of &lt;i&gt;t&lt;/i&gt;</title>"));
  EXPECT_TRUE(holds(page, "got &lt;RE&gt; &amp; more"));
  EXPECT_TRUE(holds(page, "href=\"a%20b/%231%25.in\""));
}

TEST(JudgePage, WarnsWhereOneCaseAloneOrNoCaseCatchesAProgram) {
  judge_page judging = small_judging();
  std::string page = judge_page_html(judging);
  // The hostile program, P2, is caught by data/secret/02.in alone.
  const std::size_t single = page.find("<li id=\"c2\" class=\"single\">");
  // Stops the test when the item is missing; substr would otherwise throw on a start of npos.
  ASSERT_NE(single, std::string::npos);
  // Cut down to this one list item, so that the two phrases looked for next cannot be met by
  // another program's entry.
  const std::string line = page.substr(single, page.find("</li>", single) - single);
  EXPECT_TRUE(holds(line, "data/secret/02.in</a> alone"));
  EXPECT_TRUE(holds(line, "only one case catches it"));
  // The bracket right after the id shows that the item has no single class: two cases catch this
  // program. Item ids count programs from 1, so c3 is the one at index 2.
  EXPECT_TRUE(holds(page, "<li id=\"c3\">"));
  EXPECT_TRUE(holds(page, "caught by 2 of 4 cases: data/secret/02.in, data/secret/03.in"));
  EXPECT_TRUE(holds(page, "no case catches it"));  // the lucky wrong_answer/ program
  // Left open after the id, so it would find the item with or without a class.
  EXPECT_FALSE(holds(page, "<li id=\"c1\""));      // the right program is caught by none
  // The 2 of 4 comes from smallest_set {0, 2} against the four cases.
  EXPECT_TRUE(holds(page, "2 of 4 cases catch every program the whole set catches (2)"));
  EXPECT_TRUE(holds(page, "<b>exact</b>"));
  judging.catching.exact = false;
  page = judge_page_html(judging);
  EXPECT_TRUE(holds(page, "<b>greedy</b>"));
}

// The row of the table of ideas that shows `idea`.
std::string idea_row(const std::string& page, const std::string& idea) {
  // Finds the cell with the idea's name, then searches back for the start of its row and forward
  // for the end. The result includes the opening tr tag, so a caller can check the row's class,
  // and is empty when the idea is not shown.
  const std::size_t name = page.find("<td><code>" + idea + "</code>");
  if (name == std::string::npos) return "";
  const std::size_t start = page.rfind("<tr", name);
  return page.substr(start, page.find("</tr>", name) - start);
}

TEST(JudgePage, ShowsTheWrongIdeasTheSetCatchesBesideWhatCatchesWhat) {
  // Every idea caught by two cases, the first data/secret/01.in, but
  // more_than_m (first data/sample/01.in), negative_m_gives_zero (once),
  // no_modulus (by none) and dense_table (by no case within the limits):
  // 29 of the 31 that can be caught are caught twice.
  judge_page judging = small_judging();
  // Has to equal the name of the second group in strength.groups below; the markup in it tests the
  // escaping of column headings.
  judging.groups[1].name = "<q>";
  set_strength strength;
  strength.cases_read = 4;
  strength.faults = {"case 9: <x>.in: expected m"};
  // An entry holds how many cases catch the idea, the first of them, and whether it can be caught
  // at all. The first case counts from 1 here, unlike in catching: 2 stands for data/secret/01.in,
  // and 0 goes with no case.
  strength.ideas.resize(wrong_ideas().size, idea_catching{2, 2, true});
  strength.groups = {{"sample", {}, {}, {}}, {"<q>", {}, {}, {}}};
  strength.groups[0].ideas.resize(wrong_ideas().size, idea_catching{0, 0, true});
  // Copied before the exceptions are set, so by default sample catches nothing and the second
  // group accounts for both catches. The totals keep to the sum of the groups, as 1 + 1 = 2 for
  // more_than_m.
  strength.groups[1].ideas = strength.ideas;
  const auto set = [&](const char* name, idea_catching sample, idea_catching secret,
                       idea_catching all) {
    // The ideas vectors run parallel to wrong_ideas(), so an idea's offset in that table is its
    // index in each of them.
    const auto at = static_cast<std::size_t>(find_wrong_idea(name) - wrong_ideas().begin());
    strength.groups[0].ideas[at] = sample;
    strength.groups[1].ideas[at] = secret;
    strength.ideas[at] = all;
  };
  set("more_than_m", {1, 1, true}, {1, 3, true}, {2, 1, true});
  set("negative_m_gives_zero", {0, 0, true}, {1, 4, true}, {1, 4, true});
  set("no_modulus", {0, 0, true}, {0, 0, true}, {0, 0, true});
  set("dense_table", {0, 0, false}, {0, 0, false}, {0, 0, false});
  judging.strength = strength;
  const std::string page = judge_page_html(judging);
  const std::size_t block = page.find("<section id=\"strength\"><h2>Wrong ideas the set catches");
  ASSERT_NE(block, std::string::npos);
  // The strength section has to come after the catching section.
  EXPECT_LT(page.find("<section id=\"catching\">"), block);
  EXPECT_TRUE(holds(page, "The set catches 29 of 31 wrong ideas at least twice; "
                          "<span class=\"warn\">missed: no_modulus</span>; "
                          "<span class=\"warn\">caught once: negative_m_gives_zero</span>."));
  EXPECT_TRUE(holds(page, "judged at 2 s and 1024 MB. 4 cases read."));
  EXPECT_TRUE(holds(page, "Not read: case 9: &lt;x&gt;.in: expected m"));
  EXPECT_TRUE(holds(page, "<th>sample</th><th>&lt;q&gt;</th><th>all cases</th>"));
  EXPECT_FALSE(holds(page, "<q>"));
  const std::string sample_link = "<a href=\"cubewalk/data/sample/01.in\">data/sample/01.in</a>";
  struct row {
    const char* idea;
    std::vector<std::string> shown;
    bool marked;
  };
  // The mark goes by the total over all cases: more_than_m is caught once in each group but twice
  // in all, so it is not marked. Nor is dense_table, which cannot be caught and so is not counted
  // as missed.
  const row rows[] = {
      {"more_than_m",
       {"<td>bound</td>", "<td class=\"n\">1, first " + sample_link + "</td>",
        "<td class=\"n\">2, first " + sample_link + "</td>"},
       false},
      {"negative_m_gives_zero", {"1, first <a href=\"cubewalk/data/secret/03.in\">"}, true},
      {"no_modulus", {"<td>modulus</td>", "<td class=\"n\">0</td>", ">missed</td>"}, true},
      {"dense_table", {"<td class=\"nr\">-</td>", ">cannot be caught</td>"}, false},
      {"m_ignored", {"2, first <a href=\"cubewalk/data/secret/01.in\">"}, false},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.idea);
    const std::string shown = idea_row(page, each.idea);
    ASSERT_FALSE(shown.empty());
    for (const std::string& text : each.shown) EXPECT_TRUE(holds(shown, text)) << shown;
    // The row's class and its wording have to agree, both present or both absent.
    EXPECT_EQ(holds(shown, "<tr class=\"few\">"), each.marked) << shown;
    EXPECT_EQ(holds(shown, "fewer than twice"), each.marked) << shown;
  }
  // Without a measurement the page still has to say so rather than leave the section out silently.
  judging.strength.reset();
  EXPECT_TRUE(holds(judge_page_html(judging), "Not measured: the run was interrupted."));
}

TEST(JudgePage, ScalesTheChartByLogOnlyWhenItSpansMoreThanAHundredfold) {
  struct row {
    double least, most, limit;
    bool log;
  };
  // The limit counts towards the span: in the third row the runs lie between 0.1 and 0.3, and only
  // the limit of 30 takes it past a hundredfold. The first row spans 1 / 0.05 = 20 and stays
  // linear. Zero has no logarithm, yet a run of 0 must not decide the scale alone: linear up to
  // 0.1, log up to 1.
  const row rows[] = {{0.05, 0.4, 1, false},
                      {0.002, 0.4, 1, true},
                      {0.2, 0.3, 30, true},
                      {0, 0.05, 0.1, false},
                      {0, 0.5, 1, true}};
  for (const row& each : rows) {
    SCOPED_TRACE(each.least);
    judge_page judging = small_judging();
    // No margin, so the limit is the only mark beside the runs, and the page must not mention a
    // margin at all.
    judging.tle_margin = 0;
    judging.time_limit = each.limit;
    judging.programs.resize(1);
    // One run for each of the four cases. The fixed 0.1 takes part in the span too, as the least
    // time in the third row.
    judging.programs[0].runs = {{ac, each.least}, {ac, each.most}, {ac, each.most}, {ac, 0.1}};
    const std::string page = judge_page_html(judging);
    EXPECT_EQ(holds(page, "CPU time (s, log scale)"), each.log);
    EXPECT_EQ(holds(page, "CPU time (s)</text>"), !each.log);
    EXPECT_FALSE(holds(page, "TLE margin"));
  }
}

TEST(JudgePage, OfAThousandCasesByTenProgramsStaysUnderTwoMegabytes) {
  judge_page judging;
  judging.title = "big";
  judging.time_limit = 2;
  judging.groups = {{"sample", 0}, {"secret", 100}};
  for (int at = 0; at < 1000; ++at) {
    const std::string name =
        "data/secret/group_" + std::to_string(at / 100) + "/" + std::to_string(1000 + at) + ".in";
    // The first two cases go to the sample group whatever their path says, so that neither group
    // is empty.
    judging.cases.push_back({name, "../problem/" + name, at < 2 ? 0u : 1u});
  }
  const verdict kinds[] = {ac, wa, tle, re};
  // Sized up front because the loop below appends to the list of each program by index.
  judging.catching.catchers.resize(10);
  for (int program = 0; program < 10; ++program) {
    page_program shown = program_of(
        "../submissions/wrong_answer/solution_" + std::to_string(program), "WA", {}, true);
    for (int at = 0; at < 1000; ++at) {
      // As 7 and 4 share no factor, any four cases in a row go through all four verdicts: program
      // 0 gets AC, RTE, TLE, WA. Each program is thus caught by 750 cases, which makes its list of
      // catchers long.
      const verdict result = kinds[(at * 7 + program) % 4];
      // Spreads the times from 0 to 1.998 s, within the limit of 2; case 1 of program 0 gets
      // 0.037.
      shown.runs.push_back({result, 0.001 * ((at * 37 + program * 11) % 1999)});
      if (result != ac) judging.catching.catchers[program].push_back(at);
    }
    judging.programs.push_back(shown);
  }
  // A hundred evenly spaced cases to give the list a realistic bulk, not a computed smallest set.
  for (int at = 0; at < 1000; at += 10) judging.catching.smallest_set.push_back(at);
  const std::string page = judge_page_html(judging);
  // 2 << 20 is 2,097,152 bytes, which leaves about 200 bytes for each of the 10,000 cells,
  // everything else on the page included.
  EXPECT_LT(page.size(), std::size_t{2} << 20);
  // The last program and the last case (at = 999 gives group_9/1999) have to be there, so the size
  // is not kept down by cutting the page short.
  EXPECT_TRUE(holds(page, "solution_9"));
  EXPECT_TRUE(holds(page, "data/secret/group_9/1999.in"));
}

}  // namespace
}  // namespace cubecases

/*
 * Turns the result of a judging into one HTML page that carries its own style and script.
 * judge_page_html passes a single string from writer to writer, and each appends its section to
 * the end, so the order of the calls is the order on the page. A program's runs are joined to the
 * cases by position: runs[i] is the run on cases[i]. The sections and the script are tied by
 * element ids, class names and column numbers, so a change to the markup often needs one in
 * kScript or kStyle too. Names and paths go through html_escaped before they enter the markup.
 */
#include "judge_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace cubecases {
namespace {

// The colours of the programs' lines in the chart, in turn (s1 to s10).
constexpr std::size_t kSeriesColours = 10;

// The style: the verdicts' colours, the matrix, the chart.  Classes, not
// inline styles, keep the cells short.
constexpr const char* kStyle = R"(
body{font:14px/1.4 system-ui,sans-serif;margin:16px 24px;color:#1a1a1a;background:#fff}
h1{font-size:22px;margin:0 0 4px}h2{font-size:17px;margin:24px 0 8px;border-bottom:1px solid #ccc}
h3{font-size:15px;margin:14px 0 6px}.meta,.note{color:#555}
dl.limits{display:grid;grid-template-columns:max-content 1fr;gap:2px 12px;margin:8px 0}
dl.limits dt{font-weight:600}dl.limits dd{margin:0}
.banner{background:#fde5b5;border:1px solid #d9a400;padding:6px 10px;font-weight:600}
table{border-collapse:collapse}
th,td{padding:2px 6px;border:1px solid #ddd;text-align:left;vertical-align:top}
th{background:#f3f3f3}td.n{text-align:right;font-variant-numeric:tabular-nums}
table.m{font-variant-numeric:tabular-nums;font-size:13px}
table.m thead th{position:sticky;top:0;z-index:1;cursor:pointer}table.m td{white-space:nowrap}
table.m tr.gs td{border-top:2px solid #777}table.m.sorted tr.gs td{border-top:1px solid #ddd}
.pn{display:block;max-width:9em;overflow:hidden;text-overflow:ellipsis;font-weight:400;
font-size:11px}.ac{background:#d6f0d6}.wa{background:#f6c9c9}.tle{background:#fcdca0}
.mle{background:#e3cdf5}.re{background:#c9d9f2}.nr{background:#eee;color:#777}
td.hi,th.hi{outline:2px solid #222;outline-offset:-2px}tr.hi td{font-weight:600}.ok{color:#176117}
.bad{color:#a11;font-weight:600}.single{background:#fff4d6}.warn{color:#8a4b00;font-weight:600}
.tools{margin:6px 0;display:flex;gap:16px;flex-wrap:wrap}
svg{max-width:100%;height:auto;font-size:12px}svg .ax{stroke:#444;fill:none}
svg .gl{stroke:#e2e2e2}svg .gd{stroke:#999;stroke-dasharray:2 3}
svg .tl{stroke:#c00;stroke-width:1.5;stroke-dasharray:6 4}
svg .tm{stroke:#e07000;stroke-width:1.5;stroke-dasharray:2 3}svg .ln{fill:none;stroke-width:1.3}
svg .mk{fill:none;stroke-width:5;stroke-linecap:round}svg .ln.hi{stroke-width:3.5}
svg text{fill:#333}svg .tlt{fill:#c00}svg .tmt{fill:#e07000}
ul.legend{list-style:none;padding:0;display:flex;flex-wrap:wrap;gap:4px 16px}
.key{display:inline-block;width:18px;height:4px;background:currentColor;vertical-align:middle;
margin-right:4px}.s1{stroke:#1f77b4;color:#1f77b4}.s2{stroke:#d62728;color:#d62728}
.s3{stroke:#2ca02c;color:#2ca02c}.s4{stroke:#9467bd;color:#9467bd}
.s5{stroke:#ff7f0e;color:#ff7f0e}.s6{stroke:#8c564b;color:#8c564b}
.s7{stroke:#e377c2;color:#e377c2}.s8{stroke:#7f7f7f;color:#7f7f7f}
.s9{stroke:#bcbd22;color:#bcbd22}.s10{stroke:#17becf;color:#17becf}.lt{color:#1a1a1a}
li.hi{font-weight:600}code{font-size:12px}tr.few td{background:#fff4d6}
)";

// The script: sorting the matrix by a column (its header, or the select),
// showing only the rows of a verdict, highlighting a program.  The page
// holds everything without it; it only rearranges.  At the end it records
// the time the page took to get there as data-ready on the root element.
constexpr const char* kScript = R"(
(function(){
var t=document.getElementById('m');if(!t)return;
var b=t.tBodies[0],rows=[].slice.call(b.rows),first=+t.dataset.first;
var sort=document.getElementById('sort'),show=document.getElementById('show'),
mark=document.getElementById('mark');
function num(r,c){var v=parseFloat(r.cells[c].textContent.split(' ').pop());return isNaN(v)?-1:v;}
function sortBy(){var c=+sort.value,o=rows.slice();
if(c>0)o.sort(function(x,y){return num(y,c)-num(x,c);});
t.classList.toggle('sorted',c>0);o.forEach(function(r){b.appendChild(r);});}
function filter(){var v=show.value;rows.forEach(function(r){var s=!v;
for(var c=first;!s&&c<r.cells.length;++c){var k=r.cells[c].className.split(' ')[0];
s=v==='fail'?(k!=='ac'&&k!=='nr'):k===v;}r.hidden=!s;});}
function highlight(){var p=+mark.value;
[].forEach.call(document.querySelectorAll('.hi'),function(e){e.classList.remove('hi');});
if(!p)return;var c=first+p-1;
[].forEach.call(t.rows,function(r){if(r.cells[c])r.cells[c].classList.add('hi');});
['l','p','c'].forEach(function(k){var e=document.getElementById(k+p);if(e)e.classList.add('hi');});}
sort.onchange=sortBy;show.onchange=filter;mark.onchange=highlight;
[].forEach.call(t.tHead.rows[0].cells,function(h,c){h.onclick=function(){
var o=sort.querySelector('option[value="'+c+'"]');sort.value=o?c:0;sortBy();
if(c>=first){mark.value=c-first+1;highlight();}};});
document.getElementById('tools').hidden=false;
document.documentElement.dataset.ready=performance.now().toFixed(1);
})();
)";

// These strings are shared three ways: kStyle colours by them, write_tools uses them as option
// values, and the script's filter compares them with a cell's first class. Rename one and all
// three must follow. A value outside the five cases gets "nr", the class of a case that was not
// run.
const char* verdict_class(verdict result) {
  switch (result) {
    case verdict::accepted: return "ac";
    case verdict::wrong_answer: return "wa";
    case verdict::time_limit_exceeded: return "tle";
    case verdict::memory_limit_exceeded: return "mle";
    case verdict::run_time_error: return "re";
  }
  return "nr";
}

// `format` must hold exactly one conversion for a double, as snprintf cannot check it against the
// argument. A text over 47 characters is cut.
std::string formatted(const char* format, double value) {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// A CPU time in the matrix: seconds to the millisecond.
std::string cpu_text(double seconds) { return formatted("%.3f", seconds); }

// %g keeps six significant digits and drops trailing zeros: 2.0 gives "2", and a chart tick that
// adding steps has left at 0.30000000000000004 still reads "0.3".
std::string number_text(double value) { return formatted("%g", value); }

// "P3": how the page names program `at` (0-based) where its path is too long.
std::string label(std::size_t at) { return "P" + std::to_string(at + 1); }

// The last part of a program's path, its own name.
std::string own_name(const std::string& path) {
  // Both separators count, so "wrong/slow.cpp" and "wrong\slow.cpp" both give "slow.cpp". A path
  // with neither is returned whole.
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What a program's runs add up to.
struct run_totals {
  std::optional<verdict> overall;  // that of its first case not AC; none before its first run
  int accepted = 0;
  std::optional<std::size_t> slowest_accepted;  // its AC case of the most CPU time
};

// One pass over the runs in case order, passing over those that did not run. Runs of AC, WA, TLE
// give an overall verdict of WA and one accepted case.
run_totals totals_of(const page_program& program) {
  run_totals totals;
  for (std::size_t at = 0; at < program.runs.size(); ++at) {
    const page_run& run = program.runs[at];
    if (!run.ran) continue;
    if (run.result == verdict::accepted) ++totals.accepted;
    // Only an overall verdict still at AC can be replaced, and only by a failure, so the first
    // failure stays whatever follows. An empty optional never equals AC, so the first run is taken
    // by the !totals.overall test below instead.
    const bool first_failure =
        totals.overall == verdict::accepted && run.result != verdict::accepted;
    if (!totals.overall || first_failure) totals.overall = run.result;
    // The strict > keeps the earlier case when two accepted runs took the same time.
    if (run.result == verdict::accepted &&
        (!totals.slowest_accepted ||
         run.cpu_seconds > program.runs[*totals.slowest_accepted].cpu_seconds)) {
      totals.slowest_accepted = at;
    }
  }
  return totals;
}

// A link to a case's input file, named as the run names the case.
std::string case_link(const page_case& one) {
  // Percent-encoding comes first, so that a '?' or '#' in a file name stays part of the path
  // instead of starting a query or a fragment: "a b#1.in" links to "a%20b%231.in". The visible
  // name is only escaped for HTML.
  return "<a href=\"" + html_escaped(url_escaped_path(one.href)) + "\">" + html_escaped(one.name) +
         "</a>";
}

// ---- The header and the programs ---------------------------------------------

void write_header(std::string& out, const judge_page& page) {
  // The first paragraph is put together from optional parts, for example "12 cases in 2 groups
  // (small 30, large 70; 100 points); judged ...".
  out += "<header><h1>" + html_escaped(page.title) + "</h1>\n<p class=\"meta\">";
  out += html_escaped(page.layout) + " layout, " + std::to_string(page.cases.size()) +
         (page.cases.size() == 1 ? " case" : " cases");
  if (!page.groups.empty()) {
    out += " in " + std::to_string(page.groups.size()) + " groups (";
    for (std::size_t at = 0; at < page.groups.size(); ++at) {
      out += (at == 0 ? "" : ", ") + html_escaped(page.groups[at].name);
      // A group worth no points, such as one of samples, shows its name alone.
      if (page.groups[at].points > 0) out += " " + std::to_string(page.groups[at].points);
    }
    // Both branches must close the parenthesis opened before the loop.
    out += page.max_score > 0 ? "; " + std::to_string(page.max_score) + " points)" : ")";
  }
  out += "; judged <time>" + html_escaped(page.date) + "</time> by cubecases " +
         html_escaped(page.version) + "</p>\n";
  if (page.interrupted) {
    out += "<p class=\"banner\">Interrupted: the page shows the cases judged before the run "
           "was ended.</p>\n";
  }
  out += "<dl class=\"limits\"><dt>Time limit</dt><dd>";
  // A limit of 0 stands for no limit. The programs table and the chart make the same test before
  // they divide by it or draw its line.
  out += page.time_limit > 0 ? number_text(page.time_limit) + " s" : std::string("none yet");
  if (!page.time_limit_how.empty()) out += ", " + html_escaped(page.time_limit_how);
  out += "</dd>";
  if (page.tle_margin > 0) {
    out += "<dt>TLE margin</dt><dd>" + number_text(page.tle_margin) +
           " s: the programs not accepted ran under it, and each time_limit_exceeded program "
           "must exceed it on some case</dd>";
  }
  out += "<dt>Memory limit</dt><dd>" + std::to_string(page.memory_limit_mb) + " MB</dd></dl>\n";
  // At most one of the two notes is printed. When both flags are set, the one about on_reject
  // wins.
  if (page.stopped_at_break) {
    out += "<p class=\"note\">As the judges do, each program left a folder at its first case "
           "that is not AC where the folder's on_reject is break; the cases after it were not "
           "run and catch nothing here (--all-cases runs them all).</p>\n";
  } else if (page.first_failure) {
    out += "<p class=\"note\">--first-failure: each program stopped at its first case that is "
           "not AC; the cases after it were not run and catch nothing here.</p>\n";
  }
  out += "</header>\n";
}

// The expectation cell of a program: met, or not and why.
std::string expectation_cell(const page_program& program) {
  if (program.met) return "<td class=\"ok\">met</td>";
  return "<td class=\"bad\">NOT met: " + html_escaped(program.why) + "</td>";
}

void write_programs(std::string& out, const judge_page& page) {
  // Decides the score column for the heading and for every row alike; the two tests below must
  // agree or the cells shift under the wrong headings.
  const bool points = page.max_score > 0;
  out += "<section id=\"programs\"><h2>Programs</h2>\n<table><thead><tr><th>#</th>"
         "<th>program</th><th>expected</th><th>verdict</th><th>AC</th>";
  if (points) out += "<th>score</th>";
  out += "<th>slowest AC case (CPU)</th><th>peak</th><th>expectation</th></tr></thead>"
         "<tbody>\n";
  for (std::size_t at = 0; at < page.programs.size(); ++at) {
    const page_program& program = page.programs[at];
    const run_totals totals = totals_of(program);
    // The id "p1" is what the script's highlight looks up, from the 1-based number of the program,
    // along with "l1" in the chart and "c1" in the list of catches.
    out += "<tr id=\"p" + std::to_string(at + 1) + "\"><td>" + label(at) + "</td><td><code>" +
           html_escaped(program.program) + "</code></td><td>" + html_escaped(program.expected) +
           "</td>";
    out += totals.overall ? std::string("<td class=\"") + verdict_class(*totals.overall) + "\">" +
                                verdict_name(*totals.overall) + "</td>"
                          : std::string("<td class=\"nr\">not run</td>");
    // Counted against all the cases of the set, not those run: a program that stopped after 3
    // accepted cases of 20 shows 3/20.
    out += "<td class=\"n\">" + std::to_string(totals.accepted) + "/" +
           std::to_string(page.cases.size()) + "</td>";
    if (points) {
      // A program without a score shows "-/100", which keeps it apart from one that scored 0.
      out += "<td class=\"n\">" + (program.score ? std::to_string(*program.score) : "-") + "/" +
             std::to_string(page.max_score) + "</td>";
    }
    out += "<td>";
    // With no accepted run the cell stays empty, as there is no case to name.
    if (totals.slowest_accepted) {
      const double seconds = program.runs[*totals.slowest_accepted].cpu_seconds;
      out += cpu_text(seconds) + " s";
      if (page.time_limit > 0) {
        // A share below 10 keeps one decimal, so that small ones stay distinct: 0.05 s of a 2 s
        // limit reads 2.5%, while 0.5 s reads 25%.
        const double share = 100 * seconds / page.time_limit;
        out += " (" + formatted(share < 10 ? "%.1f" : "%.0f", share) + "% of the limit)";
      }
      out += ", " + html_escaped(page.cases[*totals.slowest_accepted].name);
    }
    // Rounded up, so a peak of 12.1 MB shows as 13 MB and any use above 0 shows at least 1 MB.
    out += "</td><td class=\"n\">" + formatted("%.0f", std::ceil(program.peak_memory_mb)) +
           " MB</td>" + expectation_cell(program) + "</tr>\n";
  }
  out += "</tbody></table></section>\n";
}

// ---- The matrix ---------------------------------------------------------------

// The tools the script works, hidden until it runs: a page without it
// shows no control that does nothing.
void write_tools(std::string& out, const judge_page& page, std::size_t first) {
  // The sort options carry column numbers of the matrix, which the script uses directly as cell
  // indexes. With groups `first` is 4, so 3 is the slowest AC time, 4 is P1 and 5 is P2. 0 is the
  // number column and means the case order.
  out += "<div class=\"tools\" id=\"tools\" hidden><label>Sort by <select id=\"sort\">"
         "<option value=\"0\">case order</option><option value=\"" +
         std::to_string(first - 1) + "\">slowest AC time</option>";
  for (std::size_t at = 0; at < page.programs.size(); ++at) {
    out += "<option value=\"" + std::to_string(first + at) + "\">" + label(at) + " time</option>";
  }
  out += "</select></label><label>Show <select id=\"show\"><option value=\"\">every case"
         "</option><option value=\"fail\">cases some program fails</option>";
  // AC has no option here. The "fail" option above is no verdict class: the script treats it
  // apart, as any cell that is neither "ac" nor "nr".
  for (const verdict result : {verdict::wrong_answer, verdict::time_limit_exceeded,
                               verdict::memory_limit_exceeded, verdict::run_time_error}) {
    out += std::string("<option value=\"") + verdict_class(result) + "\">cases with " +
           verdict_name(result) + "</option>";
  }
  out += "</select></label><label>Highlight <select id=\"mark\"><option value=\"0\">no "
         "program</option>";
  // Numbered from 1, since 0 is the choice of no program. The script adds the number to first - 1
  // to get the column.
  for (std::size_t at = 0; at < page.programs.size(); ++at) {
    out += "<option value=\"" + std::to_string(at + 1) + "\">" + label(at) + " " +
           html_escaped(own_name(page.programs[at].program)) + "</option>";
  }
  out += "</select></label></div>\n";
}

// A row of the matrix: the case, the slowest AC time on it, and a cell for
// each program (its verdict and CPU time; "-" where it did not run).
void write_matrix_row(std::string& out, const judge_page& page, std::size_t at) {
  const page_case& one = page.cases[at];
  // Compares neighbours only, so it relies on a group's cases standing together; a group split in
  // two would count as starting twice.
  const bool group_start = at == 0 || page.cases[at - 1].group != one.group;
  // The first row starts a group too but gets no thick border, as the table's heading is right
  // above it.
  out += group_start && at > 0 ? "<tr class=\"gs\"><td class=\"n\">" : "<tr><td class=\"n\">";
  out += std::to_string(at + 1) + "</td>";
  if (!page.groups.empty()) out += "<td>" + html_escaped(page.groups[one.group].name) + "</td>";
  out += "<td>" + case_link(one) + "</td>";
  // Below any real time, so it marks that no program was accepted: a run of 0 s still prints
  // "0.000", and only a case without an accepted run prints "-".
  double slowest_accepted = -1;
  for (const page_program& program : page.programs) {
    // The bound is tested before the access because a program's runs may be fewer than the cases.
    if (at < program.runs.size() && program.runs[at].ran &&
        program.runs[at].result == verdict::accepted) {
      slowest_accepted = std::max(slowest_accepted, program.runs[at].cpu_seconds);
    }
  }
  out += "<td class=\"n\">" + (slowest_accepted < 0 ? "-" : cpu_text(slowest_accepted)) + "</td>";
  for (const page_program& program : page.programs) {
    // A program that did not reach the case still gets a cell. Leaving it out would move the later
    // programs one column to the left, and the script finds programs by column.
    if (at >= program.runs.size() || !program.runs[at].ran) {
      out += "<td class=\"nr\">-</td>";
      continue;
    }
    const page_run& run = program.runs[at];
    // The script depends on this layout. Its filter reads the first class of the cell, and its
    // sort reads the number after the last space: "WA 0.120" sorts as 0.12, and a "-" cell, which
    // is no number, sorts as -1, after all the times.
    out += std::string("<td class=\"") + verdict_class(run.result) + "\">" +
           verdict_name(run.result) + " " + cpu_text(run.cpu_seconds) + "</td>";
  }
  out += "</tr>\n";
}

void write_matrix(std::string& out, const judge_page& page) {
  // The columns before the programs': #, the group (a problem's), the
  // case, the slowest AC time.
  const std::size_t first = page.groups.empty() ? 3 : 4;
  out += "<section id=\"matrix\"><h2>Verdicts and CPU seconds by case</h2>\n"
         "<p class=\"note\">Each cell is a program's verdict on the case (AC, WA, TLE, MLE, RE; "
         "- where it did not run) and its CPU time in seconds. \"slowest AC\" is the most CPU "
         "time an accepted run took on the case.</p>\n";
  write_tools(out, page, first);
  // data-first tells the script where the programs' columns start, so it need not know whether
  // there is a group column.
  out += "<table class=\"m\" id=\"m\" data-first=\"" + std::to_string(first) +
         "\"><thead><tr><th>#</th>";
  if (!page.groups.empty()) out += "<th>group</th>";
  out += "<th>case input</th><th>slowest AC</th>";
  for (std::size_t at = 0; at < page.programs.size(); ++at) {
    // The style cuts a long name short, so the full path is kept in the title, which browsers show
    // as a tooltip.
    out += "<th title=\"" + html_escaped(page.programs[at].program) + "\">" + label(at) +
           "<span class=\"pn\">" + html_escaped(own_name(page.programs[at].program)) +
           "</span></th>";
  }
  out += "</tr></thead><tbody>\n";
  for (std::size_t at = 0; at < page.cases.size(); ++at) write_matrix_row(out, page, at);
  out += "</tbody></table></section>\n";
}

// ---- The time chart -------------------------------------------------------------

// The chart's frame and its vertical scale.
struct chart_scale {
  // Lengths are in the units of the SVG's viewBox, where y grows downwards. The margins make room
  // for the tick labels on the left and for the caption below, and leave a plot of 880 by 280.
  double width = 960, height = 340;
  double left = 64, right = 16, top = 14, bottom = 46;
  bool log = false;
  double low = 0, high = 1;  // the seconds at the bottom and the top
  // Must stay at least 1, because x divides by it.
  std::size_t cases = 1;

  // The plot is cut into equal slots and a case sits in the middle of its own. With 4 cases a slot
  // is 220 wide, so case 0 is at 64 + 110 = 174 and case 1 at 394.
  double x(std::size_t at) const {
    return left +
           (static_cast<double>(at) + 0.5) * (width - left - right) / static_cast<double>(cases);
  }
  // Turns seconds into a share of the plot's height and measures it from the top. On a linear
  // scale up to 2 s, 0.5 s is a share of 0.25, so y is 14 + 280 * 0.75 = 224. The share is held
  // between 0 and 1, which keeps a time off the scale on the frame's edge.
  double y(double seconds) const {
    const double plot = height - top - bottom;
    double share = 0;
    if (log) {
      // Raising the time to `low` first keeps a run of 0 s from reaching log10, which would give
      // minus infinity. From 0.01 to 10 s, a time of 0.1 s lies a third of the way up.
      share = (std::log10(std::max(seconds, low)) - std::log10(low)) /
              (std::log10(high) - std::log10(low));
    } else {
      share = seconds / high;
    }
    return top + plot * (1 - std::min(1.0, std::max(0.0, share)));
  }
};

// The least time a log scale draws apart from 0: CPU times are measured to
// about a millisecond.
constexpr double kLeastSeconds = 0.001;

// A step of 1, 2 or 5 times a power of 10 that cuts `span` into about 5.
double tick_step(double span) {
  // `span` must be above 0 for the logarithm. A span of 2.1 gives a rough step of 0.42 and a power
  // of 0.1; 0.1 and 0.2 are too small, so the step is 0.5.
  const double rough = span / 5;
  const double power = std::pow(10, std::floor(std::log10(rough)));
  for (const double step : {1.0, 2.0, 5.0}) {
    if (step * power >= rough) return step * power;
  }
  // Reached when the rough step is over 5 times the power: a span of 40 asks for 8, and gets 10.
  return 10 * power;
}

// The scale of the chart of `page`: log when its times and lines span more
// than two orders of magnitude (from their least above 0, at least
// kLeastSeconds), from decade to decade; else linear from 0.
chart_scale scale_of(const judge_page& page) {
  chart_scale scale;
  scale.cases = std::max<std::size_t>(1, page.cases.size());
  // 0 means that nothing has been seen yet; the loop below tests for it before it takes a minimum.
  double least = 0;
  // The limit and the margin count along with the times, so that their lines fall inside the chart
  // even when every run was far quicker.
  double most = std::max(page.time_limit, page.tle_margin);
  if (page.time_limit > 0) least = page.time_limit;
  for (const page_program& program : page.programs) {
    for (const page_run& run : program.runs) {
      most = std::max(most, run.cpu_seconds);
      const double seen = std::max(run.cpu_seconds, kLeastSeconds);
      least = least == 0 ? seen : std::min(least, seen);
    }
  }
  // With no times and no limits at all, a height of 1 s keeps the divisions here and in
  // chart_scale::y away from 0.
  if (most <= 0) most = 1;
  if (least <= 0) least = most;
  // Times from 0.02 to 10 s have a ratio of 500 and get a log scale from 0.01 to 10; from 0.05 to
  // 2 s the ratio is 40 and the scale is linear. A ratio over 100 also ensures that low and high
  // differ, as y divides by the distance between their logarithms.
  scale.log = most / least > 100;
  if (scale.log) {
    scale.low = std::pow(10, std::floor(std::log10(least)));
    scale.high = std::pow(10, std::ceil(std::log10(most)));
  } else {
    // Leaves at least 5% free above the highest value, then rounds up to a whole step: for 2 s
    // that is 2.1, with a step of 0.5, so the top is 2.5.
    const double step = tick_step(most * 1.05);
    scale.high = std::ceil(most * 1.05 / step) * step;
  }
  return scale;
}

// One decimal is enough at this size and keeps the long lists of points short.
std::string coordinate(double value) { return formatted("%.1f", value); }

// The name of each group at the top of the chart, where the group starts:
// on the first of three lines where it does not run into the name before
// it (about 7 units a character), left out where none has room.
void write_group_labels(std::string& out, const judge_page& page, const chart_scale& scale) {
  // For each of the three lines, the x from which it is free again. A group "small" at x = 100
  // fills the first line up to 100 + 7 * 5 + 6 = 141, so a group starting at 120 goes on the
  // second.
  double free_from[3] = {0, 0, 0};
  // The test for no groups stands in the loop's condition, so that a set without groups never
  // indexes page.groups.
  for (std::size_t at = 0; at < page.cases.size() && !page.groups.empty(); ++at) {
    if (at > 0 && page.cases[at].group == page.cases[at - 1].group) continue;
    const std::string& name = page.groups[page.cases[at].group].name;
    const double x = scale.x(at) + 2;
    for (int line = 0; line < 3; ++line) {
      if (x < free_from[line]) continue;
      free_from[line] = x + 7 * static_cast<double>(name.size()) + 6;
      out += "<text x=\"" + coordinate(x) + "\" y=\"" + coordinate(scale.top + 11 + 13 * line) +
             "\">" + html_escaped(name) + "</text>";
      // Without this the name would be written again on each further line that has room.
      break;
    }
  }
}

// The axes, their ticks and labels, and a dotted line where each group starts.
void write_chart_axes(std::string& out, const judge_page& page, const chart_scale& scale) {
  const std::string x0 = coordinate(scale.left);
  const std::string x1 = coordinate(scale.width - scale.right);
  const double bottom = scale.height - scale.bottom;
  std::vector<double> ticks;
  if (scale.log) {
    // The small allowance over `high` is for rounding: repeated multiplying or adding may land
    // just above the top, and the last tick would be lost. From 0.01 to 10 the ticks are 0.01,
    // 0.1, 1 and 10.
    for (double at = scale.low; at <= scale.high * 1.0001; at *= 10) ticks.push_back(at);
  } else {
    // The step is worked out afresh from the rounded top: 2.5 gives steps of 0.5 and six ticks, 0
    // included.
    const double step = tick_step(scale.high);
    for (double at = 0; at <= scale.high * 1.0001; at += step) ticks.push_back(at);
  }
  for (const double tick : ticks) {
    // The grid line and its label share one y; dy="4" then lowers the text so that its middle, not
    // its foot, is level with the line.
    const std::string y = coordinate(scale.y(tick));
    out += "<line class=\"gl\" x1=\"" + x0 + "\" x2=\"" + x1 + "\" y1=\"" + y + "\" y2=\"" + y +
           "\"/><text x=\"" + coordinate(scale.left - 6) + "\" y=\"" + y +
           "\" text-anchor=\"end\" dy=\"4\">" + number_text(tick) + "</text>\n";
  }
  // Begins at 1, so no dotted line is drawn before the first group.
  for (std::size_t at = 1; at < page.cases.size(); ++at) {
    if (page.cases[at].group == page.cases[at - 1].group) continue;
    // Halfway between two cases is the edge of their slots, so the line touches no point: with 4
    // cases, between 174 and 394, it is at 284.
    const std::string x = coordinate((scale.x(at - 1) + scale.x(at)) / 2);
    out += "<line class=\"gd\" x1=\"" + x + "\" x2=\"" + x + "\" y1=\"" + coordinate(scale.top) +
           "\" y2=\"" + coordinate(bottom) + "\"/>";
  }
  write_group_labels(out, page, scale);
  // SVG paints in document order, so the axes lie over the grid drawn before them. One path goes
  // down the left side and then along the bottom.
  out += "<path class=\"ax\" d=\"M" + x0 + " " + coordinate(scale.top) + "V" + coordinate(bottom) +
         "H" + x1 + "\"/>\n";
  out += "<text x=\"" + coordinate((scale.left + scale.width - scale.right) / 2) + "\" y=\"" +
         coordinate(scale.height - 12) + "\" text-anchor=\"middle\">cases 1 to " +
         std::to_string(page.cases.size()) + ", in the matrix's order</text>";
  // After the turn by -90 degrees x runs up the page, hence the minus: the middle of the plot, (14
  // + 294) / 2 = 154, becomes x = -154, and y = 16 is the distance from the left edge.
  out += "<text transform=\"rotate(-90)\" x=\"" + coordinate(-(scale.top + bottom) / 2) +
         "\" y=\"16\" text-anchor=\"middle\">CPU time (s" +
         std::string(scale.log ? ", log scale" : "") + ")</text>\n";
}

// A horizontal line across the chart at `seconds`, labelled.
void write_limit_line(std::string& out, const chart_scale& scale, double seconds,
                      const char* line_class, const std::string& text) {
  // `text` enters the markup as it stands, so a caller must hand it over ready for HTML. The
  // label's class is the line's with a "t" added: "tl" draws the line and "tlt" colours its words,
  // and kStyle has to define both.
  const std::string y = coordinate(scale.y(seconds));
  out += std::string("<line class=\"") + line_class + "\" x1=\"" + coordinate(scale.left) +
         "\" x2=\"" + coordinate(scale.width - scale.right) + "\" y1=\"" + y + "\" y2=\"" + y +
         "\"/><text class=\"" + line_class + "t\" x=\"" +
         coordinate(scale.width - scale.right - 4) + "\" y=\"" + y +
         "\" dy=\"-4\" text-anchor=\"end\">" + text + "</text>\n";
}

// Each program's line through its CPU time per case, with a dot on each
// case it ended in TLE, MLE or RE (a WA is as fast as any run).
void write_chart_series(std::string& out, const judge_page& page, const chart_scale& scale) {
  for (std::size_t at = 0; at < page.programs.size(); ++at) {
    const page_program& program = page.programs[at];
    // Such a program has nothing to draw, though the legend still lists it.
    if (program.runs.empty()) continue;
    // The colours repeat after ten programs, so P11 has that of P1. The legend uses the same sum
    // and must stay in step.
    const std::string colour = "s" + std::to_string(at % kSeriesColours + 1);
    std::string points;
    std::string marks;
    for (std::size_t run = 0; run < program.runs.size(); ++run) {
      // A case that was not run adds no point, so the line passes straight from the run before it
      // to the next one.
      if (!program.runs[run].ran) continue;
      // The "x y" form fits both uses: a point of the polyline, and the target of an "M" in the
      // path of marks.
      const std::string xy =
          coordinate(scale.x(run)) + " " + coordinate(scale.y(program.runs[run].cpu_seconds));
      points += (points.empty() ? "" : " ") + xy;
      const verdict result = program.runs[run].result;
      // "h0" is a line of no length. It shows as a dot only because the style gives .mk round line
      // ends and a wide stroke.
      if (result != verdict::accepted && result != verdict::wrong_answer) marks += "M" + xy + "h0";
    }
    // The id is the one the script highlights, and the title names the program when the pointer
    // rests on its line.
    out += "<g><title>" + label(at) + " " + html_escaped(program.program) +
           "</title><polyline id=\"l" + std::to_string(at + 1) + "\" class=\"ln " + colour +
           "\" points=\"" + points + "\"/>";
    if (!marks.empty()) out += "<path class=\"mk " + colour + "\" d=\"" + marks + "\"/>";
    out += "</g>\n";
  }
}

void write_chart(std::string& out, const judge_page& page) {
  // Worked out once and passed on, so that the axes, the limit lines and the programs' lines all
  // use the same scale.
  const chart_scale scale = scale_of(page);
  out += "<section id=\"chart\"><h2>CPU time per case</h2>\n<p class=\"note\">Each program's "
         "CPU time on each case, against the time limit";
  if (page.tle_margin > 0) out += " and its TLE margin";
  out += "; a dot marks a run that ended in TLE, MLE or RE.</p>\n<svg viewBox=\"0 0 " +
         coordinate(scale.width) + " " + coordinate(scale.height) + "\" width=\"" +
         coordinate(scale.width) + "\" height=\"" + coordinate(scale.height) +
         "\" role=\"img\"><title>CPU time per case</title>\n";
  write_chart_axes(out, page, scale);
  if (page.time_limit > 0) {
    write_limit_line(out, scale, page.time_limit, "tl",
                     "time limit " + number_text(page.time_limit) + " s");
  }
  if (page.tle_margin > 0) {
    write_limit_line(out, scale, page.tle_margin, "tm",
                     "TLE margin " + number_text(page.tle_margin) + " s");
  }
  // Comes last inside the SVG, so the programs' lines are painted over the grid and the limits.
  write_chart_series(out, page, scale);
  out += "</svg>\n<ul class=\"legend\">";
  for (std::size_t at = 0; at < page.programs.size(); ++at) {
    out += "<li class=\"s" + std::to_string(at % kSeriesColours + 1) +
           "\"><span class=\"key\">"
           "</span><span class=\"lt\">" +
           label(at) + " " + html_escaped(page.programs[at].program) + "</span></li>";
  }
  out += "</ul></section>\n";
}

// ---- What catches what ------------------------------------------------------------

// The names of the cases at `indexes`, comma separated; a long list folded
// into a <details> whose summary is `summary`.
std::string case_list(const judge_page& page, const std::vector<int>& indexes,
                      const std::string& summary) {
  // The indexes count from 0 in page.cases. `summary` is inserted as it stands, so it must be
  // ready for HTML.
  std::string names;
  for (std::size_t at = 0; at < indexes.size(); ++at) {
    names += (at == 0 ? "" : ", ") +
             html_escaped(page.cases[static_cast<std::size_t>(indexes[at])].name);
  }
  // Twelve names still stand in the open; the thirteenth folds the list.
  if (indexes.size() <= 12) return summary + ": " + names;
  return "<details><summary>" + summary + "</summary>" + names + "</details>";
}

// A program's line of what catches it; empty for one accepted on every
// case that was expected to be.
std::string catching_line(const judge_page& page, std::size_t at) {
  // `at` must be within catching.catchers, which is read without a check here; write_catching
  // tests it before the call.
  const page_program& program = page.programs[at];
  const std::vector<int>& catchers = page.catching.catchers[at];
  const std::string who = "<b>" + label(at) + "</b> <code>" + html_escaped(program.program) +
                          "</code> (expected " + html_escaped(program.expected) + ")";
  const std::string id = "<li id=\"c" + std::to_string(at + 1) + "\"";
  // No catchers can mean two things, and should_be_caught decides: a program that was meant to
  // fail gets a warning, while for any other the empty text tells write_catching to name it in its
  // closing sentence.
  if (catchers.empty()) {
    if (!program.should_be_caught) return "";
    return id + " class=\"single\">" + who +
           ": <span class=\"warn\">no case catches it</span></li>\n";
  }
  // One catcher is named with a link and a warning, as the set would miss the program if that case
  // were removed.
  if (catchers.size() == 1) {
    return id + " class=\"single\">" + who + ": caught by " +
           case_link(page.cases[static_cast<std::size_t>(catchers[0])]) +
           " alone. <span class=\"warn\">Warning: only one case catches it.</span></li>\n";
  }
  return id + ">" + who + ": " +
         case_list(page, catchers,
                   "caught by " + std::to_string(catchers.size()) + " of " +
                       std::to_string(page.cases.size()) + " cases") +
         "</li>\n";
}

// The programs case `index` catches, as labels ("P2, P3").
std::string caught_by_case(const judge_page& page, int index) {
  // Goes through the lists the other way, from a case to its programs. binary_search needs each
  // list of catchers in ascending order.
  std::string labels;
  for (std::size_t at = 0; at < page.catching.catchers.size(); ++at) {
    const std::vector<int>& catchers = page.catching.catchers[at];
    if (!std::binary_search(catchers.begin(), catchers.end(), index)) continue;
    labels += (labels.empty() ? "" : ", ") + label(at);
  }
  return labels.empty() ? "no program" : labels;
}

void write_smallest_set(std::string& out, const judge_page& page) {
  const std::vector<int>& chosen = page.catching.smallest_set;
  // Counts the programs that at least one case catches, as each comparison adds 0 or 1. The
  // smallest set is measured against these alone; a program that no case catches is left out of
  // the number.
  std::size_t caught = 0;
  for (const std::vector<int>& catchers : page.catching.catchers) caught += !catchers.empty();
  out += "<h3>The smallest set</h3>\n<p>" + std::to_string(chosen.size()) + " of " +
         std::to_string(page.cases.size()) +
         " cases catch every program the whole set "
         "catches (" +
         std::to_string(caught) + ")";
  if (!page.groups.empty()) out += " and keep a case of every group";
  // `exact` chooses the claim the page makes, so it must be set only when the search has ruled out
  // every smaller set.
  out += page.catching.exact ? "; <b>exact</b>: no smaller set does.</p>\n"
                             : "; <b>greedy</b>: small, but not proven the smallest.</p>\n";
  out += "<ol id=\"smallest\">";
  for (const int index : chosen) {
    const page_case& one = page.cases[static_cast<std::size_t>(index)];
    out += "<li>" + case_link(one);
    if (!page.groups.empty()) out += " (" + html_escaped(page.groups[one.group].name) + ")";
    out += ": catches " + caught_by_case(page, index) + "</li>";
  }
  out += "</ol>\n";
}

void write_catching(std::string& out, const judge_page& page) {
  out += "<section id=\"catching\"><h2>What catches what</h2>\n<p class=\"note\">A case "
         "catches a program when the program's verdict on it is not AC.</p>\n<ul>";
  std::string accepted;
  for (std::size_t at = 0; at < page.programs.size(); ++at) {
    // The size is tested first because catching_line indexes the catchers without doing so.
    const std::string line = at < page.catching.catchers.size() ? catching_line(page, at) : "";
    if (!line.empty()) {
      out += line;
    } else {
      // An empty line means that the program needs no entry of its own; its label is gathered for
      // the single sentence after the list.
      accepted += (accepted.empty() ? "" : ", ") + label(at);
    }
  }
  out += "</ul>\n";
  if (!accepted.empty()) out += "<p>No case catches " + accepted + ", as expected.</p>\n";
  write_smallest_set(out, page);
  out += "</section>\n";
}

// ---- The wrong ideas the set catches ------------------------------------------------

// A cell of the table of ideas: how many cases catch it and the first, or
// `none` when no case does, or `cannot` when no case could.
std::string idea_cell(const judge_page& page, const idea_catching& c, const char* none,
                      const char* cannot) {
  // Tested before the count, so that an idea no case could catch is not shown as one the set
  // missed.
  if (!c.catchable) return std::string("<td class=\"nr\">") + cannot + "</td>";
  if (c.cases == 0) return std::string("<td class=\"n\">") + none + "</td>";
  // first_case counts from 1, unlike the indexes in the lists of catchers, hence the - 1. It is
  // read only after a count of 0 has been ruled out.
  return "<td class=\"n\">" + std::to_string(c.cases) + ", first " +
         case_link(page.cases[static_cast<std::size_t>(c.first_case - 1)]) + "</td>";
}

// "a, b" of the names of the ideas `wanted` picks from the whole set's.
template <typename Wanted>
std::string idea_names(const set_strength& strength, Wanted wanted) {
  // strength.ideas is matched with wrong_ideas() by position alone. `at` moves on inside the call
  // of `wanted`, which therefore has to run once for every idea, picked or not.
  std::string names;
  std::size_t at = 0;
  for (const wrong_idea& idea : wrong_ideas()) {
    if (wanted(strength.ideas[at++]))
      names += (names.empty() ? "" : ", ") + html_escaped(idea.name);
  }
  return names;
}

// The summary of the set's strength: how many ideas it catches twice,
// and those it misses or catches once.
void write_strength_summary(std::string& out, const set_strength& strength) {
  out += "<p class=\"note\">A case catches a wrong idea of the catalogue when a solution "
         "built on it fails the case (docs/wrong-ideas.md); the ideas of cost are judged at " +
         number_text(strength.limits.time_limit_seconds) + " s and " +
         std::to_string(strength.limits.memory_limit_bytes >> 20) + " MB. " +
         std::to_string(strength.cases_read) + (strength.cases_read == 1 ? " case" : " cases") +
         " read.</p>\n";
  // Each fault gets a line of its own above the result, so that the reader sees what the count of
  // cases read leaves out.
  for (const std::string& fault : strength.faults) {
    out += "<p class=\"bad\">Not read: " + html_escaped(fault) + "</p>\n";
  }
  out += "<p id=\"strength-summary\">The set " + strength_words(strength, kWantedCatches);
  // Only ideas that some case could catch are named as missed; the rest would be blamed on the set
  // without reason.
  const std::string missed =
      idea_names(strength, [](const idea_catching& c) { return c.catchable && c.cases == 0; });
  const std::string once =
      idea_names(strength, [](const idea_catching& c) { return c.catchable && c.cases == 1; });
  if (!missed.empty()) out += "; <span class=\"warn\">missed: " + missed + "</span>";
  if (!once.empty()) out += "; <span class=\"warn\">caught once: " + once + "</span>";
  out += ".</p>\n";
}

void write_strength(std::string& out, const judge_page& page) {
  out += "<section id=\"strength\"><h2>Wrong ideas the set catches</h2>\n";
  // Without a measurement the section still appears, with a note in place of the table, and has to
  // be closed here before the early return.
  if (!page.strength) {
    out += "<p class=\"note\">Not measured: the run was interrupted.</p></section>\n";
    return;
  }
  const set_strength& strength = *page.strength;
  write_strength_summary(out, strength);
  // Decides the groups' columns in the heading and in the rows together, so that they always
  // match.
  const bool grouped = !page.groups.empty();
  out += "<table id=\"ideas\"><thead><tr><th>idea</th><th>kind</th>";
  if (grouped) {
    for (const group_strength& g : strength.groups) out += "<th>" + html_escaped(g.name) + "</th>";
  }
  out += "<th>all cases</th><th></th></tr></thead><tbody>\n";
  std::size_t at = 0;
  for (const wrong_idea& idea : wrong_ideas()) {
    // The same position is used in the whole set's ideas and in every group's, so all of these
    // lists must follow the order of wrong_ideas(), and `at` must move on once a row.
    const idea_catching& whole = strength.ideas[at];
    // An idea that cannot be caught is never marked as too weakly covered. The flag sets both the
    // row's colour and the words in its last cell.
    const bool few = whole.catchable && whole.cases < kWantedCatches;
    out += std::string(few ? "<tr class=\"few\">" : "<tr>") + "<td><code>" +
           html_escaped(idea.name) + "</code></td><td>" + html_escaped(idea_kind_name(idea.kind)) +
           "</td>";
    if (grouped) {
      for (const group_strength& g : strength.groups) out += idea_cell(page, g.ideas[at], "0", "-");
    }
    // The column for the whole set spells out its verdict in words, while the narrow group columns
    // above use "0" and "-" for the same two outcomes.
    out += idea_cell(page, whole, "missed", "cannot be caught");
    out += few ? "<td class=\"warn\">fewer than twice</td></tr>\n" : "<td></td></tr>\n";
    ++at;
  }
  out += "</tbody></table></section>\n";
}

}  // namespace

// Both kinds of quote are replaced, so the result fits in text and in quoted attributes alike. It
// must be applied just once: "a<b" gives "a&lt;b", and a second pass would turn that into
// "a&amp;lt;b", which shows the entity instead of the sign.
std::string html_escaped(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// Works byte by byte, so a UTF-8 letter becomes one escape for each of its bytes: "é" gives
// "%C3%A9". The slash is left alone to keep the folders of the path apart, while a colon is
// escaped and so cannot be read as the end of a URL scheme.
std::string url_escaped_path(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (const char c : path) {
    // char may be signed. Without the cast a byte above 127 would be negative, and the shift below
    // would index before the start of kHex.
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') ||
                       std::string_view("-._~/").find(c) != std::string_view::npos;
    if (plain) {
      escaped += c;
    } else {
      escaped += '%';
      // The upper four bits come first, then the lower four: a space is 0x20 and gives "%20".
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 15];
    }
  }
  return escaped;
}

std::string judge_page_html(const judge_page& page) {
  std::string out;
  // A guess at the size, about 48 bytes for each cell of the matrix, that spares repeated copying
  // as the text grows: 10 cases and 4 programs reserve 7456 bytes. A longer page is still correct,
  // as the string grows by itself.
  out.reserve(4096 + 48 * page.cases.size() * (page.programs.size() + 3));
  // The policy lets the browser use the inline style and script and load nothing else but data:
  // images. Anything added to the page from another file or host stays blocked until this line
  // allows it.
  out += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
         "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
         "style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>"
         "Judging of " +
         html_escaped(page.title) + "</title>\n<style>";
  out += kStyle;
  out += "</style></head>\n<body>\n";
  write_header(out, page);
  write_programs(out, page);
  write_matrix(out, page);
  write_chart(out, page);
  write_catching(out, page);
  write_strength(out, page);
  // The script looks up its elements as soon as it is read, so it has to follow the sections that
  // hold them. It is inserted without escaping, and so must not contain a closing script tag
  // itself.
  out += "<script>";
  out += kScript;
  out += "</script>\n</body></html>\n";
  return out;
}

}  // namespace cubecases

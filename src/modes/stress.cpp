#include "stress.h"

#include <algorithm>
#include <chrono>
#include <set>

#include "case_publisher.h"
#include "closed_flip_count.h"
#include "cube_draw.h"
#include "process.h"
#include "report_line.h"
#include "token_reader.h"

namespace cubecases {
namespace {

// The names the smallest failing case is written under.
constexpr const char* kStressInputName = "stress-failure.in";
constexpr const char* kStressAnswerName = "stress-failure.ans";

// How far m lies from the nearer edge of its range, -1 to n + 1.
int distance_from_edge(int m, int n) { return std::min(m + 1, n + 1 - m); }

// The values of m for a case of n cubes, -1 to n + 1: `first`, then the
// others by their distance from the nearer edge, the lower first on a tie.
std::vector<int> ms_to_try(int first, int n) {
  std::vector<int> ms = {first};
  for (int distance = 0; 2 * distance <= n + 2; ++distance) {
    for (const int m : {distance - 1, n + 1 - distance}) {
      if (std::find(ms.begin(), ms.end(), m) == ms.end()) ms.push_back(m);
    }
  }
  return ms;
}

int distinct_cubes(const stress_case& one) {
  return static_cast<int>(std::set<cube_line>(one.cubes.begin(), one.cubes.end()).size());
}

// Runs the program on one case, its input in a file of `scratch`.
judged_run run_on(const std::string& program, const stress_case& one,
                  const temporary_directory& scratch, file_system& files,
                  const judge_limits& limits) {
  std::string input;
  os_file file = 0;
  const std::string name = scratch.path() + "/case.in";
  os_result result = files.create_temporary(name, input, file);
  if (!result.ok()) throw failure("cannot create " + name + ": " + result.reason());
  result = files.write(file, stress_case_text(one));
  const os_result closed = files.close(file);
  if (result.ok()) result = closed;
  if (!result.ok()) throw failure("cannot write " + input + ": " + result.reason());
  judged_run run =
      run_and_judge(program, input, std::to_string(stress_case_answer(one)), limits);
  bool removed = false;
  (void)files.remove(input, removed);
  return run;
}

}  // namespace

std::string stress_case_text(const stress_case& one) {
  std::string text = std::to_string(one.cubes.size()) + " " + std::to_string(one.m) + "\n";
  for (const cube_line& cube : one.cubes) append_cube_line(text, cube);
  return text;
}

int stress_case_answer(const stress_case& one) {
  std::vector<partner_row> partners;
  for (const cube_line& cube : one.cubes) partners.push_back(partners_of(cube));
  return count_closed_flip_sets(partners.data(), static_cast<int>(partners.size()), one.m);
}

stress_case draw_stress_case(std::mt19937& engine, int max_n) {
  stress_case one;
  const int n = 1 + static_cast<int>(engine() % static_cast<std::uint32_t>(max_n));
  one.m = -1 + static_cast<int>(engine() % static_cast<std::uint32_t>(n + 3));
  auto next = [&engine] { return engine(); };
  switch (engine() % 3) {
    case 0:  // uniform
      for (int cube = 0; cube < n; ++cube) one.cubes.push_back(draw_cube_line(next));
      break;
    case 1:  // all alike
      one.cubes.assign(static_cast<std::size_t>(n), draw_cube_line(next));
      break;
    default: {  // a few distinct cubes
      std::vector<cube_line> few;
      const int count = 2 + static_cast<int>(engine() % 2);
      for (int at = 0; at < count; ++at) few.push_back(draw_cube_line(next));
      for (int cube = 0; cube < n; ++cube) {
        one.cubes.push_back(few[engine() % static_cast<std::uint32_t>(count)]);
      }
      break;
    }
  }
  return one;
}

stress_case shrink_failing_case(stress_case failing,
                                const std::function<bool(const stress_case&)>& still_fails,
                                int& runs) {
  runs = 0;
  auto fails = [&](const stress_case& candidate) {
    ++runs;
    return still_fails(candidate);
  };
  for (bool smaller = true; smaller;) {
    smaller = false;
    const int n = static_cast<int>(failing.cubes.size());
    // One cube fewer, with m as it is (within -1 to n) or, should that
    // pass, any other m, the nearest an edge first: a fault may show on
    // fewer cubes only at another m.
    for (int cube = 0; cube < n && n > 1 && !smaller; ++cube) {
      stress_case candidate = failing;
      candidate.cubes.erase(candidate.cubes.begin() + cube);
      for (const int m : ms_to_try(std::min(failing.m, n), n - 1)) {
        candidate.m = m;
        if (fails(candidate)) {
          failing = std::move(candidate);
          smaller = true;
          break;
        }
      }
    }
    if (smaller) continue;
    // m nearer an edge, the nearest first.
    const int distance = distance_from_edge(failing.m, n);
    for (int closer = 0; closer < distance && !smaller; ++closer) {
      for (const int m : {closer - 1, n + 1 - closer}) {
        if (smaller || m == failing.m) continue;
        stress_case candidate = failing;
        candidate.m = m;
        if (fails(candidate)) {
          failing = std::move(candidate);
          smaller = true;
        }
      }
    }
    if (smaller) continue;
    // Two distinct cubes made one: every copy of the later becomes the earlier.
    for (int later = 1; later < n && !smaller; ++later) {
      for (int earlier = 0; earlier < later && !smaller; ++earlier) {
        const cube_line from = failing.cubes[later];
        const cube_line to = failing.cubes[earlier];
        if (from == to) continue;
        stress_case candidate = failing;
        std::replace(candidate.cubes.begin(), candidate.cubes.end(), from, to);
        if (distinct_cubes(candidate) < distinct_cubes(failing) && fails(candidate)) {
          failing = std::move(candidate);
          smaller = true;
        }
      }
    }
  }
  return failing;
}

bool stress_program(const std::string& program, const stress_settings& settings,
                    file_system& files, std::FILE* out) {
  // Interrupted, no program is left running and no directory behind.
  end_on_interrupt();
  const temporary_directory scratch;
  std::mt19937 engine(settings.seed);
  const auto started = std::chrono::steady_clock::now();
  double slowest = 0;
  for (int attempt = 1; attempt <= settings.tries; ++attempt) {
    const stress_case drawn = draw_stress_case(engine, settings.max_n);
    const judged_run run = run_on(program, drawn, scratch, files, settings.limits);
    slowest = std::max(slowest, run.cpu_seconds);
    if (run.result == verdict::accepted) continue;
    print_line(out, "try " + std::to_string(attempt) + " of " + std::to_string(settings.tries) +
                        " (seed " + std::to_string(settings.seed) + "): " +
                        verdict_name(run.result) + ": " + run.detail);
    int runs = 0;
    judged_run last = run;
    const stress_case smallest = shrink_failing_case(
        drawn,
        [&](const stress_case& candidate) {
          const judged_run tried = run_on(program, candidate, scratch, files, settings.limits);
          if (tried.result == verdict::accepted) return false;
          last = tried;
          return true;
        },
        runs);
    // The last failing run is the one on the smallest case.
    const judged_run& shown = last;
    const std::string text = stress_case_text(smallest);
    const int answer = stress_case_answer(smallest);
    write_file_staged(files, kStressInputName, text);
    write_file_staged(files, kStressAnswerName, answer_file_text(answer));
    print_line(out, "smallest failing case, after " + std::to_string(runs) + " more runs (" +
                        kStressInputName + ", answer in " + kStressAnswerName + "):");
    print_text(out, text);
    print_line(out, "answer: " + std::to_string(answer));
    print_line(out, std::string(verdict_name(shown.result)) + ": " + shown.detail);
    print_line(out, "output: " + quote_for_message(shown.output));
    return false;
  }
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.0f", elapsed > 0 ? settings.tries / elapsed : 0.0);
  print_line(out, std::to_string(settings.tries) + " tries (n 1 to " +
                      std::to_string(settings.max_n) + ", seed " + std::to_string(settings.seed) +
                      "): all AC, slowest " + short_number(std::round(slowest * 100) / 100) +
                      " s, " + rate + " tries a second");
  return true;
}

}  // namespace cubecases

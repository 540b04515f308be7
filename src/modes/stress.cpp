#include "stress.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <utility>

#include "case_publisher.h"
#include "case_run.h"
#include "closed_flip_count.h"
#include "cube_draw.h"
#include "judge_numbers.h"
#include "process.h"
#include "report_line.h"
#include "token_reader.h"

namespace cubecases {
namespace {

// The names the smallest failing case is written under.
constexpr const char* kStressInputName = "stress-failure.in";
constexpr const char* kStressAnswerName = "stress-failure.ans";

// Up to this many cubes, shrinking tries every m on each row it tries,
// and removes every run of cubes side by side, every pair and each cube.
// Above it, a smaller row is tried at m kept (and as far from the upper
// edge), m within kEdgeDistance of an edge only as a step of its own, and
// cubes are removed from either end (2^k of them) and in halves,
// quarters, ... down to a sixteenth: a long row is cut down in a number of
// runs that grows with log n a step, not with n.
constexpr std::size_t kEveryMCubes = 12;
constexpr int kEdgeDistance = 2;
constexpr std::size_t kFewestChunks = 16;
// Up to this many distinct cubes, each is made every other; above it, only
// the first ones are.
constexpr std::size_t kEveryPairKinds = 12;

// Whether m lies in the range a case of n cubes is shrunk within, -2 to
// n + 2.
bool in_range(long long m, int n) { return m >= kLowestDrawnM && m <= n + 2; }

// Whether m is the least or the greatest m, the two a case keeps outside
// that range.
bool is_extreme(long long m) { return m == kLeastM || m == kGreatestM; }

// How far m lies from the nearer edge of its range, -2 to n + 2.  An m
// outside it (the least or the greatest) counts as farther than any m
// inside, so that a case is moved into the range where it fails there too.
int distance_from_edge(int m, int n) {
  if (!in_range(m, n)) return n + 3;
  return std::min(m - kLowestDrawnM, n + 2 - m);
}

int distinct_cubes(const std::vector<cube_line>& cubes) {
  return static_cast<int>(std::set<cube_line>(cubes.begin(), cubes.end()).size());
}

// The order of cases that shrinking lowers: fewer cubes, then m nearer an
// edge of its range, then fewer distinct cubes.
struct shrink_key {
  int n = 0;
  int distance = 0;
  int distinct = 0;
  bool operator<(const shrink_key& other) const {
    if (n != other.n) return n < other.n;
    if (distance != other.distance) return distance < other.distance;
    return distinct < other.distinct;
  }
};

shrink_key key_of(const stress_case& one) {
  const int n = static_cast<int>(one.cubes.size());
  return {n, distance_from_edge(one.m, n), distinct_cubes(one.cubes)};
}

// The values of m to try on a row of n cubes, each once and within the
// range or extreme: `preferred` first, then the others by their distance
// from the nearer edge up to `farthest`, the lower first on a tie.
std::vector<int> ms_to_try(std::initializer_list<long long> preferred, int n, int farthest) {
  std::vector<int> ms;
  const auto add = [&](long long m) {
    if (!in_range(m, n) && !is_extreme(m)) return;
    if (std::find(ms.begin(), ms.end(), m) == ms.end()) ms.push_back(static_cast<int>(m));
  };
  for (const long long m : preferred) add(m);
  for (int distance = 0; distance <= farthest && 2 * distance <= n + 4; ++distance) {
    add(kLowestDrawnM + distance);
    add(n + 2 - distance);
  }
  return ms;
}

// The distinct cubes of `row` in the order they first come, the first
// kEveryPairKinds of them.
std::vector<cube_line> first_kinds(const std::vector<cube_line>& row) {
  std::vector<cube_line> kinds;
  for (const cube_line& cube : row) {
    if (kinds.size() == kEveryPairKinds) break;
    if (std::find(kinds.begin(), kinds.end(), cube) == kinds.end()) kinds.push_back(cube);
  }
  return kinds;
}

// Shrinks a failing case by steps that each lower its shrink_key, as long
// as a smaller case fails, trying each case once.
class shrinker {
 public:
  shrinker(stress_case failing, const std::function<bool(const stress_case&)>& still_fails,
           int& runs)
      : still_fails_(still_fails), runs_(runs), current_(std::move(failing)) {
    tried_.insert(stress_case_text(current_));
  }

  stress_case smallest() {
    while (fewer_cubes() || nearer_edge() || fewer_distinct()) {
    }
    return current_;
  }

 private:
  // Runs `candidate` when it is smaller than the current case and new,
  // and keeps it when it fails.
  bool keeps(const stress_case& candidate) {
    if (!(key_of(candidate) < key_of(current_))) return false;
    if (!tried_.insert(stress_case_text(candidate)).second) return false;
    ++runs_;
    if (!still_fails_(candidate)) return false;
    current_ = candidate;
    return true;
  }

  // Tries the row `cubes`, cut from a row whose m was `m` by `removed`
  // cubes, at m as it was and as far from the upper edge as it was, then
  // on a short row at every other m, nearest an edge first.  A row as long
  // as the current one is tried no farther from an edge than it is.
  bool keeps_row(std::vector<cube_line> cubes, int m, int removed) {
    const int n = static_cast<int>(cubes.size());
    const bool fewer = cubes.size() < current_.cubes.size();
    const int farthest = cubes.size() > kEveryMCubes ? -1
                         : fewer                     ? n + 2
                                                     : distance_from_edge(current_.m, n);
    stress_case candidate{0, std::move(cubes)};
    for (const int each : ms_to_try({m, static_cast<long long>(m) - removed}, n, farthest)) {
      candidate.m = each;
      if (keeps(candidate)) return true;
    }
    return false;
  }

  // `row` without `count` cubes from `first` on.
  static std::vector<cube_line> without(const std::vector<cube_line>& row, std::size_t first,
                                        std::size_t count) {
    std::vector<cube_line> cubes = row;
    cubes.erase(cubes.begin() + static_cast<std::ptrdiff_t>(first),
                cubes.begin() + static_cast<std::ptrdiff_t>(first + count));
    return cubes;
  }

  // Halves, quarters, ... of the current row, side by side, while there
  // are at most kFewestChunks of them.
  bool fewer_by_chunks() {
    const std::vector<cube_line> row = current_.cubes;
    const int m = current_.m;
    for (std::size_t chunk = row.size() / 2; chunk >= 2 && row.size() / chunk <= kFewestChunks;
         chunk /= 2) {
      for (std::size_t first = 0; first + chunk <= row.size(); first += chunk) {
        if (keeps_row(without(row, first, chunk), m, static_cast<int>(chunk))) return true;
      }
    }
    return false;
  }

  // Cubes taken from the back or the front of the current row: 2^k of
  // them, the most first.
  bool fewer_from_the_ends() {
    const std::vector<cube_line> row = current_.cubes;
    const int m = current_.m;
    std::size_t count = 1;
    while (2 * count < row.size()) count *= 2;
    for (; count >= 1; count /= 2) {
      for (const std::size_t first : {row.size() - count, std::size_t{0}}) {
        if (keeps_row(without(row, first, count), m, static_cast<int>(count))) return true;
      }
    }
    return false;
  }

  // On a short row, every run of cubes side by side, the longest first,
  // then every pair, then each cube: a fault that shows on n cubes but not
  // on n - 1 (an answer that happens to be right there) may still show on
  // n - 2, or only on a multiple of n.
  bool fewer_cubes() {
    const std::size_t n = current_.cubes.size();
    if (n > kEveryMCubes) {
      return fewer_from_the_ends() || fewer_by_chunks();
    }
    const std::vector<cube_line> row = current_.cubes;
    const int m = current_.m;
    for (std::size_t count = n - 1; count >= 2; --count) {
      for (std::size_t first = 0; first + count <= n; ++first) {
        if (keeps_row(without(row, first, count), m, static_cast<int>(count))) return true;
      }
    }
    for (std::size_t later = 2; later < n; ++later) {
      for (std::size_t earlier = 0; earlier + 1 < later; ++earlier) {
        std::vector<cube_line> cubes = without(row, later, 1);
        cubes.erase(cubes.begin() + static_cast<std::ptrdiff_t>(earlier));
        if (keeps_row(std::move(cubes), m, 2)) return true;
      }
    }
    for (std::size_t cube = 0; n >= 2 && cube < n; ++cube) {
      if (keeps_row(without(row, cube, 1), m, 1)) return true;
    }
    return fewer_alike();
  }

  // On a short row, rows of fewer cubes all one of its distinct cubes,
  // the shortest first, at m kept and at m as far below n as it was: a
  // fault that needs cubes that pair up alike, or m = n, may show on no
  // shorter row of the cubes drawn (three cubes that share no pair at
  // m = 3, where any two of them close nothing with both flipped).
  bool fewer_alike() {
    const std::size_t n = current_.cubes.size();
    const long long m = current_.m;
    const std::vector<cube_line> kinds = first_kinds(current_.cubes);
    for (std::size_t length = 1; length < n; ++length) {
      for (const cube_line& kind : kinds) {
        stress_case candidate{0, std::vector<cube_line>(length, kind)};
        const long long removed = static_cast<long long>(n - length);
        for (const int each : ms_to_try({m, m - removed}, static_cast<int>(length), -1)) {
          candidate.m = each;
          if (keeps(candidate)) return true;
        }
      }
    }
    return false;
  }

  // m nearer an edge (within kEdgeDistance of one on a long row).
  bool nearer_edge() {
    const int n = static_cast<int>(current_.cubes.size());
    const int distance = distance_from_edge(current_.m, n);
    if (current_.cubes.size() <= kEveryMCubes) return keeps_row(current_.cubes, current_.m, 0);
    stress_case candidate = current_;
    for (const int m : ms_to_try({}, n, std::min(distance - 1, kEdgeDistance))) {
      candidate.m = m;
      if (keeps(candidate)) return true;
    }
    return false;
  }

  // The whole row made one of its cubes, then every copy of one distinct
  // cube made another, each way round.
  bool fewer_distinct() {
    const std::vector<cube_line> kinds = first_kinds(current_.cubes);
    if (kinds.size() < 2) return false;
    const std::vector<cube_line> row = current_.cubes;
    const int m = current_.m;
    for (const cube_line& kind : kinds) {
      if (keeps_row(std::vector<cube_line>(row.size(), kind), m, 0)) return true;
    }
    for (const cube_line& from : kinds) {
      for (const cube_line& to : kinds) {
        if (from == to) continue;
        std::vector<cube_line> cubes = row;
        std::replace(cubes.begin(), cubes.end(), from, to);
        if (keeps_row(std::move(cubes), m, 0)) return true;
      }
    }
    return false;
  }

  const std::function<bool(const stress_case&)>& still_fails_;
  int& runs_;
  stress_case current_;
  std::set<std::string> tried_;  // the texts of the cases run, the first one's included
};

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
  judged_run run = run_and_judge(program, input, std::to_string(stress_case_answer(one)), limits);
  bool removed = false;
  (void)files.remove(input, removed);
  return run;
}

// Shrinks the failing case `drawn` (on which the program got `run`),
// writes the smallest as stress-failure.in and .ans, and prints it with
// the verdict and the output of the program on it.
void report_smallest_failure(const std::string& program, const stress_case& drawn,
                             const judged_run& run, const stress_settings& settings,
                             const temporary_directory& scratch, file_system& files,
                             std::FILE* out) {
  // The run of each failing case, by its text, to show the smallest's.
  std::map<std::string, judged_run> failed = {{stress_case_text(drawn), run}};
  int runs = 0;
  const stress_case smallest = shrink_failing_case(
      drawn,
      [&](const stress_case& candidate) {
        judged_run tried = run_on(program, candidate, scratch, files, settings.limits);
        if (tried.result == verdict::accepted) return false;
        failed[stress_case_text(candidate)] = std::move(tried);
        return true;
      },
      runs);
  const std::string text = stress_case_text(smallest);
  const judged_run& shown = failed.at(text);
  const int answer = stress_case_answer(smallest);
  write_file_staged(files, kStressInputName, text);
  write_file_staged(files, kStressAnswerName, answer_file_text(answer));
  print_line(out, "smallest failing case, after " + std::to_string(runs) + " more runs (" +
                      kStressInputName + ", answer in " + kStressAnswerName + "):");
  print_text(out, text);
  print_line(out, "answer: " + std::to_string(answer));
  print_line(out, std::string(verdict_name(shown.result)) + ": " + shown.detail);
  print_line_flushed(out, "output: " + quote_for_message(shown.output));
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

stress_case shrink_failing_case(stress_case failing,
                                const std::function<bool(const stress_case&)>& still_fails,
                                int& runs) {
  runs = 0;
  return shrinker(std::move(failing), still_fails, runs).smallest();
}

bool stress_program(const std::string& program, const stress_settings& settings, file_system& files,
                    std::FILE* out) {
  prepare_to_run_programs();
  // Interrupted, no program is left running and no directory behind.
  end_on_interrupt();
  const temporary_directory scratch;
  std::mt19937 engine(settings.seed);
  const auto started = std::chrono::steady_clock::now();
  double slowest = 0;
  for (int attempt = 1; attempt <= settings.tries; ++attempt) {
    const stress_case drawn = draw_stress_try(engine, attempt, settings.max_n);
    const judged_run run = run_on(program, drawn, scratch, files, settings.limits);
    slowest = std::max(slowest, run.cpu_seconds);
    if (run.result == verdict::accepted) continue;
    print_line_flushed(out, "try " + std::to_string(attempt) + " of " +
                                std::to_string(settings.tries) + " (seed " +
                                std::to_string(settings.seed) + "): " + verdict_name(run.result) +
                                ": " + run.detail);
    report_smallest_failure(program, drawn, run, settings, scratch, files, out);
    return false;
  }
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.0f", elapsed > 0 ? settings.tries / elapsed : 0.0);
  print_line_flushed(out, std::to_string(settings.tries) + " tries (n 1 to " +
                              std::to_string(settings.max_n) + ", seed " +
                              std::to_string(settings.seed) + "): all AC, slowest " +
                              seconds_text(slowest) + ", " + rate + " tries a second");
  return true;
}

}  // namespace cubecases

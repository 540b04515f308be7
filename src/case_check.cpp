#include "case_check.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string_view>

#include "case_files.h"
#include "case_layout.h"
#include "case_set.h"
#include "closed_flip_count.h"
#include "cube_draw.h"
#include "manifest.h"
#include "token_reader.h"
#include "work_pool.h"

namespace cubecases {
namespace {

// Big enough for a whole generated file of the largest case (about 12 KB)
// in one read, and at least two of the longest lines.
constexpr std::size_t kReadChunk = 16384;
static_assert(kReadChunk >= 2 * (kMaxCaseLineLength + 2));

// The most cases a pool run holds in flight: each is a few dozen bytes
// while it waits and its reading and counting memory while it runs.
constexpr int kMaxInFlight = 48;

// One case input file, read line by line in chunks through file_system, in
// memory bounded by the chunk whatever the file holds.
class case_file_reader {
 public:
  case_file_reader(file_system& files, const std::string& path, bool regular_only)
      : files_(files), path_(path) {
    const os_result opened = files_.open_for_reading(path, regular_only, file_);
    if (!opened.ok()) throw failure(path_ + ": " + opened.reason());
  }
  ~case_file_reader() {
    // Nothing was written: a failing close loses nothing.
    (void)files_.close(file_);
  }
  case_file_reader(const case_file_reader&) = delete;
  case_file_reader& operator=(const case_file_reader&) = delete;

  // Reads the next line: `line` is its bytes without the line feed (a
  // carriage return before it stays in), `ended_by_line_feed` whether a
  // line feed ended it rather than the end of the file.  False at the end.
  bool next_line(std::string_view& line, bool& ended_by_line_feed) {
    for (;;) {
      const char* begin = buffer_ + begin_;
      const std::size_t held = end_ - begin_;
      const void* feed = std::memchr(begin, '\n', held);
      if (feed != nullptr || at_end_) {
        if (feed == nullptr && held == 0) return false;
        const std::size_t length =
            feed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(feed) - begin)
                            : held;
        ++line_number_;
        line = std::string_view(begin, length);
        ended_by_line_feed = feed != nullptr;
        begin_ += feed != nullptr ? length + 1 : length;
        const bool carriage_return = length > 0 && line.back() == '\r';
        if (length - (carriage_return ? 1 : 0) > kMaxCaseLineLength) fail("line too long");
        return true;
      }
      // No line end yet: more than a longest line and its CR means too long.
      if (held > kMaxCaseLineLength + 1) fail_at(line_number_ + 1, "line too long");
      std::memmove(buffer_, begin, held);
      begin_ = 0;
      end_ = held;
      std::size_t got = 0;
      const os_result read = files_.read(file_, buffer_ + end_, sizeof buffer_ - end_, got);
      if (!read.ok()) throw failure(path_ + ": " + read.reason());
      if (got == 0) at_end_ = true;
      end_ += got;
    }
  }

  // Fails naming the line just read, or the given line.
  [[noreturn]] void fail(const std::string& why) const { fail_at(line_number_, why); }
  [[noreturn]] void fail_at(int line, const std::string& why) const {
    throw failure(path_ + ":" + std::to_string(line) + ": " + why);
  }

  int line_number() const { return line_number_; }

 private:
  file_system& files_;
  const std::string& path_;
  os_file file_ = 0;
  char buffer_[kReadChunk];
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  int line_number_ = 0;
};

bool is_field_gap(char byte) { return byte == ' ' || byte == '\t'; }

const char* spelling_fault(number_spelling spelling) {
  switch (spelling) {
    case number_spelling::plus_sign: return "'+' sign in ";
    case number_spelling::leading_zero: return "leading zero in ";
    case number_spelling::minus_zero: return "minus sign on zero in ";
    case number_spelling::plain: break;
  }
  return "";
}

// Reads one line of `count` int fields into `values`, or fails naming
// `what` it expected.  In the generated layout every departure from it
// fails too, the first in the line's byte order.
void read_fields(case_file_reader& reader, std::string_view line, bool ended_by_line_feed,
                 case_layout layout, int* values, int count, const char* what) {
  const bool strict = layout == case_layout::generated;
  const bool carriage_return = !line.empty() && line.back() == '\r';
  if (carriage_return) line.remove_suffix(1);
  int found = 0;
  number_judge first_bad;
  bool any_bad = false;
  for (std::size_t at = 0;;) {
    const std::size_t gap = at;
    bool tab = false;
    for (; at < line.size() && is_field_gap(line[at]); ++at) {
      if (line[at] == '\t') tab = true;
    }
    if (strict && at > gap) {
      if (tab) reader.fail("tab");
      if (gap == 0) reader.fail("space at the start of the line");
      if (at == line.size()) reader.fail("space at the end of the line");
      if (at - gap > 1) reader.fail("more than one space between fields");
    }
    if (at == line.size()) break;
    const std::size_t field = at;
    while (at < line.size() && !is_field_gap(line[at])) ++at;
    number_judge judge;
    judge.take(line.substr(field, at - field));
    if (found < count) {
      const whole_number number = judge.verdict(INT_MIN, INT_MAX);
      if (number.found == whole_number::kind::value) {
        values[found] = static_cast<int>(number.value);
        if (strict && judge.spelling() != number_spelling::plain) {
          reader.fail(spelling_fault(judge.spelling()) + quote_for_message(judge.kept()));
        }
      } else if (!any_bad) {
        first_bad = judge;
        any_bad = true;
      }
    }
    ++found;
  }
  if (found != count) {
    reader.fail(std::string("expected ") + what + ", found " + std::to_string(found) +
                (found == 1 ? " field" : " fields"));
  }
  if (any_bad) {
    reader.fail(std::string("expected ") + what + ", found " + describe_found(first_bad.as_int()));
  }
  if (strict && carriage_return) reader.fail("CR LF line end");
  if (strict && !ended_by_line_feed) reader.fail("no final line feed");
}

// ---- --verify ---------------------------------------------------------------

// Reads up to `capacity` bytes of a regular file; "" and a reason on failure.
std::string read_start(file_system& files, const std::string& name, std::size_t capacity,
                       std::string& reason) {
  os_file file = 0;
  const os_result opened = files.open_for_reading(name, /*regular_only=*/true, file);
  if (!opened.ok()) {
    reason = opened.reason();
    return "";
  }
  std::string bytes(capacity, '\0');
  std::size_t held = 0;
  while (held < capacity) {
    std::size_t got = 0;
    const os_result read = files.read(file, &bytes[held], capacity - held, got);
    if (!read.ok()) {
      reason = read.reason();
      break;
    }
    if (got == 0) break;
    held += got;
  }
  (void)files.close(file);
  bytes.resize(held);
  return bytes;
}

// "" when the answer file `name` holds exactly the line of `answer`, else
// what it holds.
std::string check_answer_file(file_system& files, const std::string& name, int answer) {
  const std::string expected = answer_file_text(answer);
  std::string reason;
  // Enough to see any byte beyond the expected ones, and to quote them.
  const std::string held = read_start(files, name, number_judge::kKeptLength, reason);
  if (!reason.empty()) return name + ": " + reason;
  if (held == expected) return "";
  return name + ": holds " + quote_for_message(held) + ", expected " + quote_for_message(expected);
}

// Checks a case of a set without a manifest whose input file is there:
// "" when it is sound, else what is wrong.
std::string check_case(file_system& files, const case_file_names& names) {
  int answer = 0;
  try {
    const cube_case read =
        read_case_file(files, names.input, {case_layout::generated, /*regular_only=*/true});
    answer = count_closed_flip_sets(read.partners.data(), read.n, read.m);
  } catch (const failure& error) {
    return error.what();
  }
  return check_answer_file(files, names.answer, answer);
}

// Checks a case the manifest lists under `names`, whose input file is
// there, against `drawn`, the case its seed and parameters give: "" when
// it is sound.
std::string check_listed_case(file_system& files, const listed_case& entry,
                              const case_file_names& names, const drawn_case& drawn) {
  const std::string& input = names.input;
  std::string reason;
  // One byte more than the case's shows a longer file.
  const std::string held = read_start(files, input, drawn.input_text.size() + 1, reason);
  if (!reason.empty()) return input + ": " + reason;
  if (held != drawn.input_text) {
    // A file out of the generated layout is named by its first departure;
    // one in it is a case of another set.
    try {
      const cube_case read =
          read_case_file(files, input, {case_layout::generated, /*regular_only=*/true});
      if (read.n != entry.n || read.m != entry.m) {
        return input + " has n = " + std::to_string(read.n) + " and m = " +
               std::to_string(read.m) + ", but " + kManifestName + " lists n = " +
               std::to_string(entry.n) + " and m = " + std::to_string(entry.m);
      }
    } catch (const failure& error) {
      return error.what();
    }
    return input + " is not the input this set's seed and parameters give (from another run?)";
  }
  const int answer = count_closed_flip_sets(drawn.partners.data(), entry.n, entry.m);
  if (answer != entry.answer) {
    return std::string(kManifestName) + " lists the answer " + std::to_string(entry.answer) +
           ", but the cubes give " + std::to_string(answer);
  }
  return check_answer_file(files, names.answer, entry.answer);
}

// The threads for `tasks` tasks: `jobs`, but never more than the tasks.
int threads_for(int jobs, std::size_t tasks) {
  const auto wanted = static_cast<std::size_t>(std::max(jobs, 1));
  return static_cast<int>(std::min(wanted, tasks));
}

// How many tasks a pool run keeps in flight: enough to keep every thread
// busy while the oldest is printed.
std::size_t window_for(const work_pool& pool) {
  return static_cast<std::size_t>(std::clamp(2 * pool.threads(), 1, kMaxInFlight));
}

std::string plural(long long count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Writes a line of a report, or fails when standard output cannot take it.
void print_line(std::FILE* out, const std::string& line) {
  if (std::fprintf(out, "%s\n", line.c_str()) < 0 || std::ferror(out)) {
    throw failure(std::string("standard output: ") + std::strerror(errno));
  }
}

}  // namespace

cube_case read_case_file(file_system& files, const std::string& path, const case_reading& how) {
  case_file_reader reader(files, path, how.regular_only);
  std::string_view line;
  bool ended_by_line_feed = false;
  cube_case result;
  if (!reader.next_line(line, ended_by_line_feed)) {
    reader.fail_at(1, "expected n and m, found end of file");
  }
  int parameters[2] = {};
  read_fields(reader, line, ended_by_line_feed, how.layout, parameters, 2, "n and m");
  result.n = parameters[0];
  result.m = parameters[1];
  if (!is_supported_cube_count(result.n)) reader.fail(unsupported_cube_count(result.n));
  for (int cube = 0; cube < result.n; ++cube) {
    if (!reader.next_line(line, ended_by_line_feed)) {
      reader.fail_at(reader.line_number() + 1, "expected cube " + std::to_string(cube + 1) +
                                                   " of " + std::to_string(result.n) +
                                                   ", found end of file");
    }
    cube_line labels{};
    read_fields(reader, line, ended_by_line_feed, how.layout, labels.data(), kFaceCount,
                "six labels");
    if (!is_arrangement(labels)) reader.fail("the labels are not an arrangement of 1 to 6");
    result.partners[cube] = partners_of(labels);
  }
  if (reader.next_line(line, ended_by_line_feed)) reader.fail("extra line after the last cube");
  return result;
}

cube_case read_case_file(const std::string& path) {
  return read_case_file(system_file_system(), path, {});
}

void solve_case_files(const std::vector<std::string>& paths, int jobs, file_system& files,
                      std::FILE* out) {
  work_pool pool(threads_for(jobs, paths.size()));
  const std::size_t window = window_for(pool);
  std::deque<std::future<int>> answers;
  std::size_t next = 0;
  while (next < paths.size() || !answers.empty()) {
    while (next < paths.size() && answers.size() < window) {
      const std::string& path = paths[next++];
      answers.push_back(pool.submit([&files, &path] {
        const cube_case read = read_case_file(files, path, {});
        return count_closed_flip_sets(read.partners.data(), read.n, read.m);
      }));
    }
    // The pool finishes what is in flight before the failure leaves.
    const int answer = answers.front().get();
    answers.pop_front();
    print_line(out, std::to_string(answer));
  }
}

bool verify_current_directory(const verify_settings& settings, file_system& files,
                              std::FILE* out) {
  hold_current_directory(files, lock_mode::shared);
  std::optional<manifest_listing> described;
  if (files.kind_of(kManifestName) != file_kind::missing) {
    described = read_manifest_listing(files, kManifestName);
    const layout listed_kind = described->header.kind;
    if (settings.kind && *settings.kind != listed_kind) {
      throw failure(std::string("--layout ") + layout_name(*settings.kind) + ": " + kManifestName +
                    " describes a set in the " + layout_name(listed_kind) + " layout");
    }
  }
  const case_set set = find_case_set(files, settings.kind.value_or(layout::dot),
                                     described ? &described->header : nullptr);
  const case_naming& naming = set.naming;
  const std::vector<case_presence>& cases = set.found;
  const std::vector<std::string>& name_faults = set.name_faults;

  const int highest = cases.empty() ? 0 : cases.back().number;
  // The cases the manifest lists, and those its run was asked for.
  const int listed_count = described ? static_cast<int>(described->cases.size()) : 0;
  const int asked_count = described ? described->header.case_count : 0;
  long long checked = highest;
  if (described) {
    checked = asked_count + std::count_if(cases.begin(), cases.end(), [&](const case_presence& found) {
                return found.number > asked_count;
              });
  }

  long long faulty = 0;
  // Cases with neither file, reported as one line per run of numbers that
  // are missing for the same reason (`why` ends the line).
  struct missing_run {
    int from = 0;
    int to = 0;
    std::string why;
  };
  std::optional<missing_run> missing;
  auto report_missing = [&] {
    if (!missing) return;
    const case_file_names first = naming.names_of(missing->from);
    const std::string which =
        missing->from == missing->to
            ? "case " + std::to_string(missing->from) + ": " + first.input + " and " +
                  first.answer + " are"
            : "cases " + std::to_string(missing->from) + " to " + std::to_string(missing->to) +
                  ": their files are";
    print_line(out, which + " missing, " + missing->why);
    faulty += static_cast<long long>(missing->to) - missing->from + 1;
    missing.reset();
  };
  auto add_missing = [&](int from, int to, std::string why) {
    if (missing && missing->to + 1 == from && missing->why == why) {
      missing->to = to;
      return;
    }
    report_missing();
    missing = missing_run{from, to, std::move(why)};
  };
  const std::size_t listed_cases = described ? described->cases.size() : 0;
  work_pool pool(threads_for(settings.jobs, std::max(cases.size(), listed_cases)));
  const std::size_t window = window_for(pool);
  // A case or a run of missing cases, in order.
  struct pending {
    int number;
    std::future<std::string> fault;  // not valid when known without reading
    std::string known_fault;
    std::optional<missing_run> gap;  // cases with neither file
  };
  std::deque<pending> in_flight;
  auto report_front = [&] {
    pending& front = in_flight.front();
    if (front.gap) {
      add_missing(front.gap->from, front.gap->to, std::move(front.gap->why));
    } else {
      const std::string fault = front.fault.valid() ? front.fault.get() : front.known_fault;
      report_missing();
      if (!fault.empty()) {
        print_line(out, "case " + std::to_string(front.number) + ": " + fault);
        ++faulty;
      }
    }
    in_flight.pop_front();
  };
  auto push = [&](pending next) {
    if (in_flight.size() >= window) report_front();
    in_flight.push_back(std::move(next));
  };
  auto push_missing = [&](int from, int to, std::string why) {
    push(pending{from, {}, {}, missing_run{from, to, std::move(why)}});
  };
  // The numbers from..to between the cases visited, which have neither file.
  auto push_gap = [&](int from, int to) {
    if (!described) {
      push_missing(from, to, "below case " + std::to_string(highest));
      return;
    }
    // Every listed case is visited: these lie beyond the list.
    if (from > asked_count) return;
    push_missing(from, std::min(to, asked_count),
                 "not published: " + std::string(kManifestName) + " lists " +
                     std::to_string(listed_count) + " of the " + std::to_string(asked_count) +
                     " cases of its run (an interrupted or failed run?)");
  };

  // The listed cases are drawn in order from the one stream of the
  // manifest's seed, as the run that wrote them drew them.
  std::mt19937 engine(described ? described->header.seed : 0);
  auto on_disk = cases.begin();
  int previous = 0;
  for (int next_listed = 1;;) {
    const bool any_listed = next_listed <= listed_count;
    const bool any_on_disk = on_disk != cases.end();
    if (!any_listed && !any_on_disk) break;
    const int number = any_listed && (!any_on_disk || next_listed <= on_disk->number)
                           ? next_listed
                           : on_disk->number;
    if (number > previous + 1) push_gap(previous + 1, number - 1);
    case_presence there;
    if (any_on_disk && on_disk->number == number) there = *on_disk++;
    const case_file_names file_names = naming.names_of(number);
    pending next{number, {}, {}, {}};
    if (number <= listed_count) {
      ++next_listed;
      const listed_case& entry = described->cases[static_cast<std::size_t>(number) - 1];
      drawn_case drawn = draw_case(entry.n, entry.m, engine);
      if (there.input) {
        next.fault = pool.submit([&files, &entry, file_names, drawn = std::move(drawn)] {
          return check_listed_case(files, entry, file_names, drawn);
        });
      } else if (there.answer) {
        next.known_fault = file_names.answer + " has no " + file_names.input + " beside it";
      } else {
        next.gap = missing_run{number, number, "listed in " + std::string(kManifestName)};
      }
    } else if (described) {
      const std::string which = there.input && there.answer
                                    ? file_names.input + " and " + file_names.answer + " are"
                                    : (there.input ? file_names.input : file_names.answer) + " is";
      next.known_fault = which + " not listed in " + kManifestName + " (from another run?)";
    } else if (there.input) {
      next.fault = pool.submit([&files, file_names] { return check_case(files, file_names); });
    } else {
      next.known_fault = file_names.answer + " has no " + file_names.input + " beside it";
    }
    push(std::move(next));
    previous = number;
  }
  if (described && previous < asked_count) push_gap(previous + 1, asked_count);
  while (!in_flight.empty()) report_front();
  report_missing();
  for (const std::string& fault : name_faults) print_line(out, fault);

  if (checked == 0) {
    print_line(out, "no cases to check: " + naming.names_of(1).input + " is missing");
    return false;
  }
  std::string summary = plural(checked, "case", "cases") + " checked, ";
  if (faulty == 0 && name_faults.empty()) {
    print_line(out, summary + "all sound");
    return true;
  }
  summary += std::to_string(faulty) + " faulty";
  if (!name_faults.empty()) {
    const auto strays = static_cast<long long>(name_faults.size());
    summary += ", " + plural(strays, "stray file", "stray files");
  }
  print_line(out, summary);
  return false;
}

}  // namespace cubecases

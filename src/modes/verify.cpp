#include "verify.h"

#include <algorithm>
#include <deque>
#include <future>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "case_file_reader.h"
#include "case_publisher.h"
#include "case_set.h"
#include "closed_flip_count.h"
#include "cube_draw.h"
#include "manifest.h"
#include "package_check.h"
#include "process.h"
#include "report_line.h"
#include "strength.h"
#include "token_reader.h"
#include "work_pool.h"

namespace cubecases {
namespace {

// "" when the answer file `name` holds exactly the line of `answer`, else
// what it holds.
std::string check_answer_file(file_system& files, const std::string& name, int answer) {
  const std::string expected = answer_file_text(answer);
  std::string reason;
  // Enough to see any byte beyond the expected ones, and to quote them.
  const std::string held = read_file_start(files, name, number_scanner::kKeptLength, reason);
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
        read_case_file(files, names.input, {case_file_format::generated, /*regular_only=*/true});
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
  const std::string held = read_file_start(files, input, drawn.input_text.size() + 1, reason);
  if (!reason.empty()) return input + ": " + reason;
  if (held != drawn.input_text) {
    // A file out of the generated layout is named by its first departure;
    // one in it is a case of another set.
    try {
      const cube_case read =
          read_case_file(files, input, {case_file_format::generated, /*regular_only=*/true});
      if (read.n != entry.n || read.m != entry.m) {
        return input + " has n = " + std::to_string(read.n) + " and m = " + std::to_string(read.m) +
               ", but " + kManifestName + " lists n = " + std::to_string(entry.n) +
               " and m = " + std::to_string(entry.m);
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

// Cases from..to, which have neither file; `why` ends their line.
struct missing_run {
  int from = 0;
  int to = 0;
  std::string why;
};

// The lines of the faulty cases, printed in case order, and their count.
// Cases with neither file are printed as one line for each run of numbers
// that are missing for the same reason.
class case_faults {
 public:
  // With `keep_inputs`, the names of the faulty cases' inputs are kept
  // (for a package whose validator is run on the rest).
  case_faults(const case_naming& naming, std::FILE* out, bool keep_inputs)
      : naming_(naming), out_(out), keep_inputs_(keep_inputs) {}

  // Cases with neither file: they extend the open run when they follow it
  // for the same reason, else start a new one.
  void add_missing(missing_run run) {
    if (missing_ && missing_->to + 1 == run.from && missing_->why == run.why) {
      missing_->to = run.to;
      return;
    }
    end_missing();
    missing_ = std::move(run);
  }

  // Case `number` has a file: `fault` says what is wrong, "" when it is sound.
  void add_case(int number, const std::string& fault) {
    end_missing();
    if (fault.empty()) return;
    print_line(out_, "case " + std::to_string(number) + ": " + fault);
    ++faulty_;
    if (keep_inputs_) faulty_inputs_.push_back(naming_.names_of(number).input);
  }

  // Prints the run of missing cases still open, if any.
  void end_missing() {
    if (!missing_) return;
    const case_file_names first = naming_.names_of(missing_->from);
    const std::string which = missing_->from == missing_->to
                                  ? "case " + std::to_string(missing_->from) + ": " + first.input +
                                        " and " + first.answer + " are"
                                  : "cases " + std::to_string(missing_->from) + " to " +
                                        std::to_string(missing_->to) + ": their files are";
    print_line(out_, which + " missing, " + missing_->why);
    faulty_ += static_cast<long long>(missing_->to) - missing_->from + 1;
    missing_.reset();
  }

  long long faulty() const { return faulty_; }
  // The input files of the faulty cases that have files, when kept.
  const std::vector<std::string>& faulty_inputs() const { return faulty_inputs_; }

 private:
  const case_naming& naming_;
  std::FILE* out_;
  std::optional<missing_run> missing_;
  long long faulty_ = 0;
  bool keep_inputs_;
  std::vector<std::string> faulty_inputs_;
};

// The cases of a set in case order, checked on a pool with a window of
// them in flight (window_for): a case's check starts when it is pushed,
// and once the window is full the oldest is waited for and reported.  So
// the set is never held whole, only the window.
class case_window {
 public:
  case_window(int threads, case_faults& faults)
      : pool_(threads), window_(window_for(pool_)), faults_(faults) {}

  // Case `number`, checked by `check` ("" when it is sound) on the pool.
  template <class Check>
  void push_check(int number, Check check) {
    pending next{number, pool_.submit(std::move(check)), {}, {}};
    push(std::move(next));
  }

  // Case `number`, whose fault is known without reading its files.
  void push_fault(int number, std::string fault) {
    push(pending{number, {}, std::move(fault), {}});
  }

  // Cases from..to, which have neither file.
  void push_missing(int from, int to, std::string why) {
    push(pending{from, {}, {}, missing_run{from, to, std::move(why)}});
  }

  // Reports every case still in flight.
  void finish() {
    while (!in_flight_.empty()) report_front();
  }

 private:
  // A case or a run of missing cases.
  struct pending {
    int number;
    std::future<std::string> fault;  // not valid when known without reading
    std::string known_fault;
    std::optional<missing_run> gap;  // cases with neither file
  };

  void push(pending next) {
    if (in_flight_.size() >= window_) report_front();
    in_flight_.push_back(std::move(next));
  }

  void report_front() {
    pending& front = in_flight_.front();
    if (front.gap) {
      faults_.add_missing(std::move(*front.gap));
    } else {
      const std::string fault = front.fault.valid() ? front.fault.get() : front.known_fault;
      faults_.add_case(front.number, fault);
    }
    in_flight_.pop_front();
  }

  work_pool pool_;
  std::size_t window_;
  std::deque<pending> in_flight_;
  case_faults& faults_;
};

// Pushes the cases a manifest lists, 1 to the end of its list, each
// checked against the case its seed and parameters give.
void check_listed_cases(const manifest_listing& described, const case_set& set, file_system& files,
                        case_window& window) {
  const int listed_count = static_cast<int>(described.cases.size());
  // The listed cases are drawn in order from the one stream of the
  // manifest's seed, as the run that wrote them drew them.
  std::mt19937 engine(described.header.seed);
  auto on_disk = set.cases.begin();
  for (int number = 1; number <= listed_count; ++number) {
    case_presence there;
    if (on_disk != set.cases.end() && on_disk->number == number) there = *on_disk++;
    const case_file_names names = set.naming.names_of(number);
    const listed_case& entry = described.cases[static_cast<std::size_t>(number) - 1];
    drawn_case drawn = draw_case(entry.n, entry.m, engine, entry.cubes);
    if (there.input) {
      window.push_check(number, [&files, &entry, names, drawn = std::move(drawn)] {
        return check_listed_case(files, entry, names, drawn);
      });
    } else if (there.answer) {
      window.push_fault(number, names.answer + " has no " + names.input + " beside it");
    } else {
      window.push_missing(number, number, "listed in " + std::string(kManifestName));
    }
  }
}

// Pushes what follows a manifest's list, in case order: the cases on disk
// it does not list, and the cases of its run it does not list (an
// interrupted or failed run) that have neither file.
void check_past_the_list(const manifest_listing& described, const case_set& set,
                         case_window& window) {
  const int listed_count = static_cast<int>(described.cases.size());
  const int asked_count = described.header.case_count;
  auto push_unpublished = [&](int from, int to) {
    if (from > asked_count) return;
    window.push_missing(from, std::min(to, asked_count),
                        "not published: " + std::string(kManifestName) + " lists " +
                            std::to_string(listed_count) + " of the " +
                            std::to_string(asked_count) +
                            " cases of its run (an interrupted or failed run?)");
  };
  int previous = listed_count;
  for (const case_presence& there : set.cases) {
    if (there.number <= listed_count) continue;
    if (there.number > previous + 1) push_unpublished(previous + 1, there.number - 1);
    const case_file_names names = set.naming.names_of(there.number);
    const std::string which = there.input && there.answer
                                  ? names.input + " and " + names.answer + " are"
                                  : (there.input ? names.input : names.answer) + " is";
    window.push_fault(there.number,
                      which + " not listed in " + kManifestName + " (from another run?)");
    previous = there.number;
  }
  if (previous < asked_count) push_unpublished(previous + 1, asked_count);
}

// Pushes the cases of a set without a manifest: every numbered case found,
// and the numbers below the highest that have neither file.
void check_found_cases(const case_set& set, file_system& files, case_window& window) {
  const int highest = set.cases.empty() ? 0 : set.cases.back().number;
  int previous = 0;
  for (const case_presence& there : set.cases) {
    if (there.number > previous + 1) {
      window.push_missing(previous + 1, there.number - 1, "below case " + std::to_string(highest));
    }
    const case_file_names names = set.naming.names_of(there.number);
    if (there.input) {
      window.push_check(there.number, [&files, names] { return check_case(files, names); });
    } else {
      window.push_fault(there.number, names.answer + " has no " + names.input + " beside it");
    }
    previous = there.number;
  }
}

// The number of cases the summary counts: without a manifest, every number
// up to the highest found; with one, the cases its run was asked for and
// the cases on disk past them.
long long cases_checked(const case_set& set, const manifest_listing* described) {
  if (!described) return set.cases.empty() ? 0 : set.cases.back().number;
  const int asked_count = described->header.case_count;
  return asked_count +
         std::count_if(set.cases.begin(), set.cases.end(),
                       [&](const case_presence& found) { return found.number > asked_count; });
}

// The strength of a sound set in a few words, after the warnings of the
// bounds its cases never reach: "; catches 30 of 31 wrong ideas at least
// twice (see --strength)".
std::string strength_summary(const verify_settings& settings, const case_set& set,
                             const manifest_listing* described, file_system& files,
                             std::FILE* out) {
  const manifest* header = described ? &described->header : nullptr;
  const set_strength strength =
      measure_set_strength(set, strength_limits(strength_settings{}, header), settings.jobs, files);
  for (const std::string& warning : coverage_warnings(strength)) print_line(out, warning);
  return "; " + strength_words(strength, strength_settings{}.at_least) + " (see --strength)";
}

// Prints the summary line, with `strength` after a sound set's; returns
// whether the set is sound.
bool print_summary(long long checked, long long faulty, const case_set& set,
                   const std::string& strength, std::FILE* out) {
  if (checked == 0) {
    print_line(out, "no cases to check: " + set.naming.names_of(1).input + " is missing");
    return false;
  }
  std::string summary = plural(checked, "case", "cases") + " checked, ";
  if (faulty == 0 && set.name_faults.empty()) {
    print_line(out, summary + "all sound" + strength);
    return true;
  }
  summary += std::to_string(faulty) + " faulty";
  if (!set.name_faults.empty()) {
    const auto strays = static_cast<long long>(set.name_faults.size());
    summary += ", " + plural(strays, "stray file", "stray files");
  }
  print_line(out, summary);
  return false;
}

}  // namespace

bool verify_current_directory(const verify_settings& settings, file_system& files, std::FILE* out) {
  hold_current_directory(files, lock_mode::shared);
  const std::optional<manifest_listing> listing = read_set_manifest(files, settings.layout);
  const manifest_listing* described = listing ? &*listing : nullptr;
  const bool runs_validator = described && runs_package_validator(described->header);
  // The program launcher is forked while this process has one thread.
  if (runs_validator) prepare_to_run_programs();
  const case_set set = find_case_set(files, settings.layout.value_or(kDefaultLayout),
                                     described ? &described->header : nullptr);
  case_faults faults(set.naming, out, runs_validator);
  const std::size_t listed_count = described ? described->cases.size() : 0;
  case_window window(threads_for(settings.jobs, std::max(set.cases.size(), listed_count)), faults);
  if (described) {
    check_listed_cases(*described, set, files, window);
    check_past_the_list(*described, set, window);
  } else {
    check_found_cases(set, files, window);
  }
  window.finish();
  faults.end_missing();
  for (const std::string& fault : set.name_faults) print_line(out, fault);
  // A problem's package around its cases: each fault counts as a faulty one.
  package_findings package;
  if (described) package = check_package(files, described->header, set, faults.faulty_inputs());
  for (const std::string& fault : package.faults) print_line(out, fault);
  for (const std::string& note : package.notes) print_line(out, note);
  const long long faulty = faults.faulty() + static_cast<long long>(package.faults.size());
  const long long checked = cases_checked(set, described);
  const bool sound = checked > 0 && faulty == 0 && set.name_faults.empty();
  std::string strength =
      sound ? strength_summary(settings, set, described, files, out) : std::string();
  if (sound && !package.summary.empty()) strength = "; " + package.summary + strength;
  return print_summary(checked, faulty, set, strength, out);
}

}  // namespace cubecases

#include "verify.h"

#include <algorithm>
#include <deque>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "case_file_reader.h"
#include "case_publisher.h"
#include "case_set.h"
#include "closed_flip_count.h"
#include "cube_draw.h"
#include "manifest.h"
#include "report_line.h"
#include "token_reader.h"
#include "work_pool.h"

namespace cubecases {
namespace {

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
  const std::string held = read_start(files, name, number_scanner::kKeptLength, reason);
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
  const std::string held = read_start(files, input, drawn.input_text.size() + 1, reason);
  if (!reason.empty()) return input + ": " + reason;
  if (held != drawn.input_text) {
    // A file out of the generated layout is named by its first departure;
    // one in it is a case of another set.
    try {
      const cube_case read =
          read_case_file(files, input, {case_file_format::generated, /*regular_only=*/true});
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

}  // namespace

bool verify_current_directory(const verify_settings& settings, file_system& files,
                              std::FILE* out) {
  hold_current_directory(files, lock_mode::shared);
  std::optional<manifest_listing> described;
  if (files.kind_of(kManifestName) != file_kind::missing) {
    described = read_manifest_listing(files, kManifestName);
    const set_layout listed_layout = described->header.layout;
    if (settings.layout && *settings.layout != listed_layout) {
      throw failure(std::string("--layout ") + layout_name(*settings.layout) + ": " + kManifestName +
                    " describes a set in the " + layout_name(listed_layout) + " layout");
    }
  }
  const case_set set = find_case_set(files, settings.layout.value_or(set_layout::dot),
                                     described ? &described->header : nullptr);
  const case_naming& naming = set.naming;
  const std::vector<case_presence>& cases = set.cases;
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

#include "generate.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "closed_flip_count.h"
#include "cube_draw.h"
#include "cube.h"
#include "failure.h"
#include "idea_coverage.h"
#include "interruption.h"
#include "package_zip.h"
#include "package_rewrite.h"
#include "problem_package.h"
#include "token_reader.h"
#include "work_pool.h"

namespace cubecases {
namespace {

int read_int(token_reader& reader, int case_number, const char* expected) {
  const int_token token = reader.next_int();
  if (token.found != int_token::kind::value) {
    const std::string where = case_number > 0 ? "case " + std::to_string(case_number) + ": " : "";
    throw failure(where + "expected " + expected + ", found " + describe_found(token));
  }
  return token.value;
}

// ---- Parameter sources ---------------------------------------------------

class stream_parameters final : public parameter_source {
 public:
  explicit stream_parameters(std::FILE* stream) : reader_(stream) {}

  int case_count() override { return read_int(reader_, 0, "the number of cases"); }

  std::optional<case_parameters> next_case(int case_number) override {
    case_parameters read;
    read.n = read_int(reader_, case_number, "n and m");
    // n is judged before m is read.
    if (!is_supported_cube_count(read.n)) {
      throw failure("case " + std::to_string(case_number) + ": " + unsupported_cube_count(read.n));
    }
    read.m = read_int(reader_, case_number, "m");
    return read;
  }

 private:
  token_reader reader_;
};

class manifest_parameters final : public parameter_source {
 public:
  explicit manifest_parameters(const manifest_listing& contents) : contents_(contents) {}

  int case_count() override { return contents_.header.case_count; }

  std::optional<case_parameters> next_case(int case_number) override {
    if (case_number > static_cast<int>(contents_.cases.size())) return std::nullopt;
    const listed_case& listed = contents_.cases[static_cast<std::size_t>(case_number) - 1];
    // parse_manifest has checked the range; a manifest built otherwise is
    // held to it too.
    if (!is_supported_cube_count(listed.n)) {
      throw failure("case " + std::to_string(case_number) + ": " +
                    unsupported_cube_count(listed.n));
    }
    return case_parameters{listed.n, listed.m, listed.cubes};
  }

 private:
  const manifest_listing& contents_;
};

// The cases of a problem's plan, in order.
class listed_parameters final : public parameter_source {
 public:
  explicit listed_parameters(const std::vector<case_parameters>& cases) : cases_(cases) {}

  int case_count() override { return static_cast<int>(cases_.size()); }

  std::optional<case_parameters> next_case(int case_number) override {
    if (case_number > static_cast<int>(cases_.size())) return std::nullopt;
    return cases_[static_cast<std::size_t>(case_number) - 1];
  }

 private:
  const std::vector<case_parameters>& cases_;
};

// ---- Interruptions -------------------------------------------------------

// The publisher of the run under way, for the clean-up on a signal.  It is
// never destroyed, so that a signal that comes while the process exits
// finds it intact.
struct interrupt_hook {
  std::mutex mutex;
  case_publisher* publisher = nullptr;
};

interrupt_hook& the_interrupt_hook() {
  static interrupt_hook* const hook = new interrupt_hook;
  return *hook;
}

// Once per process, before the first thread of a run starts.
void end_runs_on_interrupt() {
  static std::once_flag once;
  std::call_once(once, [] {
    end_on_interrupt([] {
      interrupt_hook& hook = the_interrupt_hook();
      // Never unlocked: the run cannot unregister and go on to exit while
      // the process is ending by the signal.
      hook.mutex.lock();
      if (hook.publisher != nullptr) hook.publisher->abandon();
    });
  });
}

// Makes `publisher` the one the clean-up on a signal abandons, while it lives.
class interrupt_registration {
 public:
  explicit interrupt_registration(case_publisher& publisher) : publisher_(publisher) {
    std::lock_guard<std::mutex> lock(the_interrupt_hook().mutex);
    the_interrupt_hook().publisher = &publisher;
  }
  ~interrupt_registration() {
    std::lock_guard<std::mutex> lock(the_interrupt_hook().mutex);
    // No temporary file outlives the registration, so none is missed by a
    // signal that comes after it.
    publisher_.discard();
    the_interrupt_hook().publisher = nullptr;
  }
  interrupt_registration(const interrupt_registration&) = delete;
  interrupt_registration& operator=(const interrupt_registration&) = delete;

 private:
  case_publisher& publisher_;
};

// ---- The cases under way -------------------------------------------------

// A case drawn and counting on the pool: in one piece, or split into the
// independent parts of its count when there are threads to spare.
struct pending_case {
  int number = 0;
  case_parameters parameters;
  std::shared_ptr<const drawn_case> drawn;
  std::future<int> whole;
  std::vector<std::future<std::int32_t>> parts;

  // Waits for the count.
  int answer() {
    if (whole.valid()) return whole.get();
    std::int32_t values[kClosedFlipMaxParts];
    for (std::size_t part = 0; part < parts.size(); ++part) values[part] = parts[part].get();
    return combine_closed_flip_parts(parameters.n, parameters.m, values);
  }
};

// Cases of at most this many cubes are counted on the reading thread: a
// count of a few cubes costs less than the wake-up of a pool thread.
constexpr int kCountedInPlaceCubes = 16;

// Counts a case's answer on the pool (or at once, for a small case); with `split`, each independent part
// of the count is a task of its own, for runs with fewer cases than
// threads.  The answer is the same either way.
void count_on(work_pool& pool, pending_case& pending, bool split) {
  const int n = pending.parameters.n;
  const int m = pending.parameters.m;
  std::shared_ptr<const drawn_case> drawn = pending.drawn;
  if (n <= kCountedInPlaceCubes) {
    // Less work than handing it to another thread.
    std::promise<int> counted;
    counted.set_value(count_closed_flip_sets(drawn->partners.data(), n, m));
    pending.whole = counted.get_future();
    return;
  }
  if (!split) {
    pending.whole =
        pool.submit([drawn, n, m] { return count_closed_flip_sets(drawn->partners.data(), n, m); });
    return;
  }
  const int part_count = closed_flip_part_count(n, m);
  for (int part = 0; part < part_count; ++part) {
    pending.parts.push_back(pool.submit([drawn, n, m, part] {
      return count_closed_flip_part(drawn->partners.data(), n, m, part);
    }));
  }
}

// Cases drawn and counting at once: enough to keep every thread busy while
// the answers are staged in order, few enough to bound the memory (about
// 40 KB each for the largest cases).
std::size_t cases_in_flight(int jobs) {
  return static_cast<std::size_t>(std::clamp(2 * jobs + 2, 4, 128));
}

// Hands the cases under way to the publisher in case order, on a thread of
// its own, each as soon as it is counted: whatever the reader of the
// parameters waits for, counted cases are staged, and the publisher's
// deadline (or the clean-up on a signal) can publish them.
class case_stager {
 public:
  case_stager(case_publisher& publisher, std::size_t window)
      : publisher_(publisher), window_(window), thread_([this] { stage_in_order(); }) {}
  // Stops staging (the cases not yet staged are dropped) and joins.
  ~case_stager() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      dropping_ = true;
      closing_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  case_stager(const case_stager&) = delete;
  case_stager& operator=(const case_stager&) = delete;

  // Queues a case counting on the pool; when `window` cases wait, first
  // waits until half of them are staged (so that the two threads wake each
  // other once in many cases, not for each).  Throws the failure of an
  // earlier case's staging.
  void add(pending_case pending) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (queue_.size() >= window_) {
      adder_waits_ = true;
      changed_.wait(lock, [&] { return queue_.size() <= window_ / 2 || failed_; });
      adder_waits_ = false;
    }
    if (failed_) std::rethrow_exception(failed_);
    queue_.push_back(std::move(pending));
    if (stager_waits_) changed_.notify_all();
  }

  // Waits until every queued case is staged, and throws the failure of any.
  void finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closing_ = true;
    }
    changed_.notify_all();
    thread_.join();
    if (failed_) std::rethrow_exception(failed_);
  }

 private:
  void stage_in_order() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (queue_.empty() && !closing_) {
        stager_waits_ = true;
        changed_.wait(lock, [&] { return !queue_.empty() || closing_; });
        stager_waits_ = false;
      }
      if (queue_.empty() || dropping_) return;
      // Only this thread takes cases off the queue: the first stays put
      // while the lock is let go.
      pending_case& first = queue_.front();
      lock.unlock();
      try {
        const int answer = first.answer();
        publisher_.stage(first.number, first.parameters.n, first.parameters.m,
                         first.drawn->input_text, answer, first.parameters.cubes);
      } catch (...) {
        lock.lock();
        failed_ = std::current_exception();
        queue_.clear();
        changed_.notify_all();
        return;
      }
      lock.lock();
      queue_.pop_front();
      if (adder_waits_ && queue_.size() <= window_ / 2) changed_.notify_all();
    }
  }

  case_publisher& publisher_;
  const std::size_t window_;
  std::mutex mutex_;
  std::condition_variable changed_;  // a case was queued or staged, or the queue closes
  std::deque<pending_case> queue_;
  std::exception_ptr failed_;
  bool adder_waits_ = false;   // for room in the queue
  bool stager_waits_ = false;  // for a case
  bool closing_ = false;       // no case is queued from here on
  bool dropping_ = false;      // the cases still queued are not staged
  std::thread thread_;         // started last
};

// ---- The directory of a run ----------------------------------------------

// The last components of `directory` ("a/b/c": "a", "b", "c") that do not
// exist yet; none when all exist or a component is "." or "..".  Only '/'
// separates them here: a Windows path written with '\\' is taken as one
// component, so at worst a directory is left that could have been removed.
std::vector<std::string> missing_components(file_system& files, const std::string& directory) {
  std::vector<std::string> missing;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = directory.find('/', begin);
    const std::string part = directory.substr(begin, end - begin);
    if (part == "." || part == "..") return {};
    if (!part.empty() &&
        (!missing.empty() || files.kind_of(directory.substr(0, end)) == file_kind::missing)) {
      missing.push_back(part);
    }
    if (end == std::string::npos) return missing;
    begin = end + 1;
  }
}

// Creates `directory` and its missing parents and makes it the current
// directory; returns the components it created (see missing_components).
std::vector<std::string> enter_directory(file_system& files, const std::string& directory) {
  std::vector<std::string> created = missing_components(files, directory);
  os_result entered = files.make_directories(directory);
  if (entered.ok()) entered = files.change_directory(directory);
  if (!entered.ok()) throw failure("cannot work in " + directory + ": " + entered.reason());
  return created;
}

// Undoes the directories a run created (`created`, the last components of
// the directory it works in, which is the current one) when it failed
// before it wrote in them: first the subdirectories of `layout`, made
// before the first case.  A directory that holds anything stays.
void remove_created_directories(file_system& files, const std::vector<std::string>& created,
                                const case_naming& naming) {
  if (created.empty()) return;
  const std::vector<std::string> inner = naming.directories();  // parents first
  for (auto name = inner.rbegin(); name != inner.rend(); ++name) {
    (void)files.remove_directory(*name);
  }
  // Each was created by this run, a real directory: ".." is its parent.
  for (auto name = created.rbegin(); name != created.rend(); ++name) {
    if (!files.change_directory("..").ok() || !files.remove_directory(*name).ok()) return;
  }
}

// The header of a problem just generated, with each case's n and m, for
// its package files.
manifest package_header(const generate_settings& settings,
                        const std::optional<planned_problem>& planned, file_system& files,
                        const generate_source& source) {
  manifest header = *settings.problem;
  header.seed = settings.seed;
  header.layout = settings.layout;
  const auto add = [&](int n, int m) {
    manifest_case listed;
    listed.number = static_cast<int>(header.cases.size()) + 1;
    listed.n = n;
    listed.m = m;
    header.cases.push_back(listed);
  };
  if (planned) {
    for (const case_parameters& listed : planned->cases) add(listed.n, listed.m);
  } else if (source.manifest) {
    for (const listed_case& listed : read_manifest_listing(files, kManifestName).cases) {
      add(listed.n, listed.m);
    }
  }
  return header;
}

// The problem whose package the current directory holds, from its
// manifest, before a plan's run publishes its own; nothing when there is
// none, or it is no problem's or cannot be read (then nothing is removed).
std::optional<manifest> earlier_problem(file_system& files) {
  if (files.kind_of(kManifestName) != file_kind::regular) return std::nullopt;
  try {
    manifest header = read_manifest_listing(files, kManifestName).header;
    if (header.groups.empty()) return std::nullopt;
    return header;
  } catch (const failure&) {
    return std::nullopt;
  }
}

}  // namespace

std::unique_ptr<parameter_source> parameters_from_stream(std::FILE* stream) {
  return std::make_unique<stream_parameters>(stream);
}

std::unique_ptr<parameter_source> parameters_from_manifest(const manifest_listing& contents) {
  return std::make_unique<manifest_parameters>(contents);
}

void generate_cases(std::FILE* parameters, const generate_settings& settings, file_system& files,
                    const batch_limits& batch) {
  stream_parameters source(parameters);
  generate_cases(source, settings, files, batch);
}

void generate_cases(parameter_source& parameters, const generate_settings& settings,
                    file_system& files, const batch_limits& batch) {
  hold_current_directory(files, lock_mode::exclusive);
  end_runs_on_interrupt();

  const int case_count = parameters.case_count();
  if (case_count <= 0) return;

  // A run of few cases has no use for more threads than the parts of its
  // counts.
  const long long useful_threads = static_cast<long long>(case_count) * kClosedFlipMaxParts;
  const int jobs = static_cast<int>(std::clamp<long long>(settings.jobs, 1, useful_threads));
  std::optional<manifest> manifest_header;
  if (settings.write_manifest || settings.problem) {
    manifest_header.emplace(settings.problem.value_or(manifest()));
    manifest_header->version = settings.version;
    manifest_header->seed = settings.seed;
    manifest_header->layout = settings.layout;
    manifest_header->case_count = case_count;
  }
  const case_naming naming =
      settings.problem ? naming_of(*manifest_header) : case_naming(settings.layout, case_count);
  case_publisher publisher(files, naming, batch, std::move(manifest_header));
  interrupt_registration registration(publisher);
  // Declared after the publisher and before the stager: its destructor
  // finishes the counts still running before anything they refer to goes.
  // Its threads start while the directory is readied.
  work_pool pool(jobs);
  publisher.start();
  case_stager stager(publisher, cases_in_flight(jobs));

  std::mt19937 engine(settings.seed);
  std::optional<failure> input_error;
  for (int case_number = 1; case_number <= case_count; ++case_number) {
    std::optional<case_parameters> next;
    try {
      next = parameters.next_case(case_number);
    } catch (const failure& error) {
      input_error = error;
      break;
    }
    if (!next) break;
    pending_case pending;
    pending.number = case_number;
    pending.parameters = *next;
    pending.drawn =
        std::make_shared<const drawn_case>(draw_case(next->n, next->m, engine, next->cubes));
    // Fewer cases left than threads: the parts of each count keep the
    // threads busy.
    count_on(pool, pending, case_count - case_number + 1 < pool.threads());
    stager.add(std::move(pending));
  }
  // The complete cases before an input error are published before it is
  // reported.
  stager.finish();
  publisher.publish();
  if (input_error) throw *input_error;
}

void generate_set(const generate_source& source, generate_settings settings, file_system& files) {
  std::string start;
  if (source.zip) {
    check_zip_can_be_written();
    const os_result found = files.current_directory(start);
    if (!found.ok()) throw failure("--zip: cannot tell the current directory: " + found.reason());
  }
  std::optional<planned_problem> planned;
  if (source.plan) {
    planned = read_planned_problem(files, *source.plan, settings.layout, settings.seed);
    settings.seed = planned->header.seed;
    settings.problem = planned->header;
  }
  std::vector<std::string> created;
  if (source.directory) created = enter_directory(files, *source.directory);
  const std::optional<manifest> previous = planned ? earlier_problem(files) : std::nullopt;
  try {
    if (planned) {
      listed_parameters parameters(planned->cases);
      generate_cases(parameters, settings, files);
    } else if (source.manifest) {
      // The seed, the layout and the parameters of the set it describes.
      const manifest_listing contents = read_manifest_listing(files, *source.manifest);
      settings.seed = contents.header.seed;
      settings.layout = contents.header.layout;
      if (!contents.header.groups.empty()) settings.problem = contents.header;
      manifest_parameters parameters(contents);
      generate_cases(parameters, settings, files);
    } else {
      generate_cases(source.parameters, settings, files);
    }
  } catch (const failure&) {
    // A run that failed before it wrote leaves no directory of its own.
    remove_created_directories(files, created,
                               settings.problem ? naming_of(*settings.problem)
                                                : case_naming(settings.layout, 1));
    throw;
  }
  if (settings.problem) {
    const manifest header = package_header(settings, planned, files, source);
    write_package_files(files, header, previous ? &*previous : nullptr);
    // Only once the new package is whole: the old files go last.
    if (previous) remove_files_of_earlier_plan(files, *previous, header);
    remove_testdata_not_written(files, header);
  }
  if (source.zip) write_package_zip(files, start, *source.zip);
  if (planned && source.warnings != nullptr) {
    warn_of_few_catches(secret_catches(*planned, settings.seed, settings.jobs),
                        idea_limits_of(planned->header), source.warnings);
  }
}

idea_limits idea_limits_of(const manifest& header) {
  idea_limits limits;
  if (header.time_limit_seconds > 0) limits.time_limit_seconds = header.time_limit_seconds;
  limits.memory_limit_bytes = std::int64_t{header.memory_limit_mb} << 20;
  return limits;
}

std::vector<int> secret_catches(const planned_problem& planned, std::uint32_t seed, int jobs) {
  const idea_limits limits = idea_limits_of(planned.header);
  std::vector<int> catches(wrong_ideas().size, 0);
  const auto add = [&](std::future<std::vector<bool>>& exposed) {
    const std::vector<bool> each = exposed.get();
    for (std::size_t idea = 0; idea < each.size(); ++idea) catches[idea] += each[idea] ? 1 : 0;
  };
  work_pool pool(std::max(jobs, 1));
  // A few cases a thread in flight: the cube lines of the rest are not held.
  const std::size_t window = static_cast<std::size_t>(4 * pool.threads());
  std::deque<std::future<std::vector<bool>>> in_flight;
  std::mt19937 engine(seed);
  std::size_t number = 0;
  for (const case_group& group : planned.header.groups) {
    for (int index = 0; index < group.case_count; ++index, ++number) {
      const case_parameters& one = planned.cases.at(number);
      std::vector<cube_line> lines = draw_cube_lines(one.n, one.cubes, engine);
      if (group.name == kSampleGroupName) continue;
      const int m = one.m;
      in_flight.push_back(pool.submit(
          [lines = std::move(lines), m, limits] { return ideas_exposed_by(lines, m, limits); }));
      if (in_flight.size() > window) {
        add(in_flight.front());
        in_flight.pop_front();
      }
    }
  }
  for (auto& exposed : in_flight) add(exposed);
  return catches;
}

void warn_of_few_catches(const std::vector<int>& catches, const idea_limits& limits,
                         std::FILE* out) {
  const std::vector<idea_catches> few = ideas_caught_fewer_than(catches, 2, limits);
  if (few.empty()) return;
  std::fprintf(out,
               "cubecases: warning: the secret data catch %zu wrong idea%s fewer than twice: %s\n",
               few.size(), few.size() == 1 ? "" : "s", idea_catches_text(few).c_str());
}

}  // namespace cubecases

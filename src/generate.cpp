#include "generate.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "closed_flip_count.h"
#include "cube_draw.h"
#include "cubecases_types.h"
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

struct drawn_case {
  int n = 0;
  int m = 0;
  std::string input_text;
  std::vector<partner_row> partners;
};

struct pending_case {
  int number = 0;
  std::shared_ptr<const drawn_case> drawn;
  std::future<int> answer;
};

// Draws a case's cubes from the run's one stream: six values per cube, in
// case order.
std::shared_ptr<const drawn_case> draw_case(int n, int m, std::mt19937& engine) {
  auto drawn = std::make_shared<drawn_case>();
  drawn->n = n;
  drawn->m = m;
  drawn->input_text = std::to_string(n) + " " + std::to_string(m) + "\n";
  drawn->input_text.reserve(drawn->input_text.size() + 12 * static_cast<std::size_t>(n));
  drawn->partners.reserve(static_cast<std::size_t>(n));
  auto next_random = [&engine] { return static_cast<std::uint32_t>(engine()); };
  for (int cube = 0; cube < n; ++cube) {
    const cube_line line = draw_cube_line(next_random);
    append_cube_line(drawn->input_text, line);
    drawn->partners.push_back(partners_of(line));
  }
  return drawn;
}

// Counts a case's answer on the pool.  This is the one place to spread the
// independent parts of a single case's count over the pool, for runs with
// fewer cases than threads.
std::future<int> count_on(work_pool& pool, std::shared_ptr<const drawn_case> drawn) {
  return pool.submit([drawn = std::move(drawn)] {
    return count_closed_flip_sets(drawn->partners.data(), drawn->n, drawn->m);
  });
}

// Cases drawn and counting at once: enough to keep every thread busy while
// the answers are staged in order, few enough to bound the memory (about
// 40 KB each for the largest cases).
std::size_t cases_in_flight(int jobs) {
  return static_cast<std::size_t>(std::clamp(2 * jobs + 2, 4, 128));
}

}  // namespace

void generate_cases(std::FILE* parameters, const generate_settings& settings, file_system& files,
                    const batch_limits& batch) {
  bool busy = false;
  const os_result locked = files.lock_current_directory(lock_mode::exclusive, busy);
  if (busy) throw failure("another cubecases run is writing cases in this directory");
  if (!locked.ok()) throw failure("cannot lock the current directory: " + locked.reason());
  end_runs_on_interrupt();

  token_reader reader(parameters);
  const int case_count = read_int(reader, 0, "the number of cases");
  if (case_count <= 0) return;

  const int jobs = std::max(1, settings.jobs);
  case_publisher publisher(files, batch);
  interrupt_registration registration(publisher);
  std::deque<pending_case> in_flight;
  // Declared last: its destructor finishes the counts still running before
  // anything they refer to goes.
  work_pool pool(jobs);

  auto stage_first = [&] {
    pending_case& first = in_flight.front();
    const int answer = first.answer.get();
    publisher.stage(first.number, first.drawn->input_text, answer_file_text(answer));
    in_flight.pop_front();
  };
  auto first_is_counted = [&] {
    return !in_flight.empty() &&
           in_flight.front().answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  };

  const std::size_t window = cases_in_flight(jobs);
  std::mt19937 engine(settings.seed);
  std::optional<failure> input_error;
  for (int case_number = 1; case_number <= case_count; ++case_number) {
    int n = 0;
    int m = 0;
    try {
      n = read_int(reader, case_number, "n and m");
      if (!is_supported_cube_count(n)) {
        throw failure("case " + std::to_string(case_number) + ": " + unsupported_cube_count(n));
      }
      m = read_int(reader, case_number, "m");
    } catch (const failure& error) {
      input_error = error;
      break;
    }
    in_flight.push_back({case_number, nullptr, {}});
    in_flight.back().drawn = draw_case(n, m, engine);
    in_flight.back().answer = count_on(pool, in_flight.back().drawn);
    while (in_flight.size() >= window || first_is_counted()) stage_first();
  }
  // The complete cases before an input error are published before it is
  // reported.
  while (!in_flight.empty()) stage_first();
  publisher.publish();
  if (input_error) throw *input_error;
}

}  // namespace cubecases

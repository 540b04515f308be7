// cubecases: writes numbered test cases for the closed-flip counting problem.
//
// The entry point: the command line read (options.h), and the dispatch to a
// generating run, --solve, --verify, --judge or --stress.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "failure.h"
#include "file_system.h"
#include "generate.h"
#include "judge.h"
#include "options.h"
#include "process.h"
#include "solve.h"
#include "stress.h"
#include "usage.h"
#include "verify.h"

namespace {

using namespace cubecases;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Standard output carries the results of --solve, --verify, --help and
// --version: a write error there (a full disk, a closed pipe) is a failure
// like any other, and some show only when the stream is closed.
void close_standard_output() {
  // Closed at start, it was opened on the null device: what was written
  // there is lost, as a write to the closed descriptor would have been.
  if (standard_stream_was_closed(1)) {
    throw failure(std::string("standard output: ") + std::strerror(EBADF));
  }
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
  const int saved = errno;
  if (std::fclose(stdout) != 0 || failed) {
    throw failure(std::string("standard output: ") + std::strerror(failed ? saved : errno));
  }
}

// The seed of --seed, or else of the clock.
std::uint32_t seed_of(const options& parsed) {
  return parsed.seed ? *parsed.seed : static_cast<std::uint32_t>(std::time(nullptr));
}

// The generating run, from a manifest or from standard input; it creates
// the directory it works in itself.
void run_generate(const options& parsed, int jobs, file_system& files) {
  if (!parsed.from && !parsed.plan && standard_stream_was_closed(0)) {
    // Opened on the null device since, it would read as no cases at all.
    throw failure(std::string("standard input: ") + std::strerror(EBADF));
  }
  generate_settings settings;
  settings.jobs = jobs;
  settings.write_manifest = parsed.manifest;
  settings.version = CUBECASES_VERSION;
  generate_source source;
  source.directory = parsed.directory;
  source.manifest = parsed.from;
  source.plan = parsed.plan;
  if (!parsed.from) {
    settings.seed = seed_of(parsed);
    settings.layout =
        parsed.layout.value_or(parsed.plan ? kDefaultPackageLayout : kDefaultLayout);
    if (!parsed.plan) source.parameters = stdin;
  }
  generate_set(source, settings, files);
}

// --judge: whether every program met its expectation.
bool run_judge(const options& parsed, file_system& files) {
  judge_settings settings;
  settings.limits = parsed.limits;
  settings.jobs = parsed.jobs > 0 ? parsed.jobs : 1;  // comparable times by default
  settings.layout = parsed.layout;
  settings.report = parsed.report;
  settings.html = parsed.html;
  settings.version = CUBECASES_VERSION;
  settings.first_failure = parsed.first_failure;
  settings.time_limit_given = parsed.time_limit_given;
  settings.memory_limit_given = parsed.memory_limit_given;
  settings.write_time_limit = parsed.write_time_limit;
  settings.show_progress = standard_error_is_terminal();
  return judge_current_directory(parsed.operands, settings, files, stdout, stderr);
}

// --stress: whether the program passed every case.
bool run_stress(const options& parsed, file_system& files) {
  stress_settings settings;
  settings.tries = parsed.tries;
  settings.max_n = parsed.max_n;
  settings.seed = seed_of(parsed);
  settings.limits = parsed.limits;
  return stress_program(parsed.operands.front(), settings, files, stdout);
}

// --solve, --verify, --judge and --stress: in -C DIR as if started there,
// which they never create.  Returns the exit status.
int run_in_existing_directory(const options& parsed, int jobs, file_system& files) {
  if (parsed.directory) {
    const os_result entered = files.change_directory(*parsed.directory);
    if (!entered.ok()) {
      throw failure("cannot work in " + *parsed.directory + ": " + entered.reason());
    }
  }
  bool success = true;
  switch (parsed.mode) {
    case run_mode::solve: solve_case_files(parsed.operands, jobs, files, stdout); break;
    case run_mode::verify:
      success = verify_current_directory(verify_settings{jobs, parsed.layout}, files, stdout);
      break;
    case run_mode::judge: success = run_judge(parsed, files); break;
    case run_mode::stress: success = run_stress(parsed, files); break;
    case run_mode::generate:
    case run_mode::help:
    case run_mode::version:
      return kExitFailure;
  }
  close_standard_output();
  return success ? 0 : kExitFailure;
}

int run(const options& parsed) {
  const int jobs = parsed.jobs > 0 ? parsed.jobs : available_processors();
  file_system& files = system_file_system();
  switch (parsed.mode) {
    case run_mode::help:
      std::fputs(kUsage, stdout);
      close_standard_output();
      return 0;
    case run_mode::version:
      std::printf("cubecases %s\n", CUBECASES_VERSION);
      close_standard_output();
      return 0;
    case run_mode::generate:
      run_generate(parsed, jobs, files);
      return 0;
    default:
      return run_in_existing_directory(parsed, jobs, files);
  }
}

}  // namespace

int main(int argc, char** argv) {
  prepare_process();
  options parsed;
  try {
    parsed = parse_options(argc, argv);
  } catch (const usage_error& error) {
    if (!error.message.empty()) std::fprintf(stderr, "cubecases: %s\n", error.message.c_str());
    std::fputs("Try 'cubecases --help' for more information.\n", stderr);
    return kExitUsage;
  }
  try {
    return run(parsed);
  } catch (const failure& error) {
    std::fprintf(stderr, "cubecases: %s\n", error.what());
    return kExitFailure;
  }
}

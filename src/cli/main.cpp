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
#include "strength.h"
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

// The generating run, from standard input, a manifest or a plan; it
// creates the directory it works in itself.
void run_generate(options& parsed, file_system& files) {
  if (parsed.mode == run_mode::generate) {
    // Opened on the null device since, it would read as no cases at all.
    if (standard_stream_was_closed(0)) {
      throw failure(std::string("standard input: ") + std::strerror(EBADF));
    }
    parsed.source.parameters = stdin;
  }
  if (parsed.mode == run_mode::plan) parsed.source.warnings = stderr;
  generate_set(parsed.source, parsed.generate, files);
}

// --solve, --verify, --strength, --judge and --stress: in -C DIR as if started there,
// which they never create.  Returns the exit status.
int run_in_existing_directory(const options& parsed, file_system& files) {
  if (parsed.directory) {
    const os_result entered = files.change_directory(*parsed.directory);
    if (!entered.ok()) {
      throw failure("cannot work in " + *parsed.directory + ": " + entered.reason());
    }
  }
  bool success = true;
  switch (parsed.mode) {
    case run_mode::solve:
      solve_case_files(parsed.operands, parsed.solve_jobs, files, stdout);
      break;
    case run_mode::verify: success = verify_current_directory(parsed.verify, files, stdout); break;
    case run_mode::strength: success = print_set_strength(parsed.strength, files, stdout); break;
    case run_mode::judge:
      success = judge_current_directory(parsed.operands, parsed.judge, files, stdout, stderr);
      break;
    case run_mode::stress:
      success = stress_program(parsed.operands.front(), parsed.stress, files, stdout);
      break;
    case run_mode::init: write_starter_plan(parsed.init_name, files); break;
    case run_mode::generate:
    case run_mode::from:
    case run_mode::plan:
    case run_mode::help:
    case run_mode::version: return kExitFailure;
  }
  close_standard_output();
  return success ? 0 : kExitFailure;
}

int run(options& parsed) {
  file_system& files = system_file_system();
  switch (parsed.mode) {
    case run_mode::help:
      std::fputs(usage_text().c_str(), stdout);
      close_standard_output();
      return 0;
    case run_mode::version:
      std::printf("cubecases %s\n", CUBECASES_VERSION);
      close_standard_output();
      return 0;
    case run_mode::generate:
    case run_mode::from:
    case run_mode::plan: run_generate(parsed, files); return 0;
    default: return run_in_existing_directory(parsed, files);
  }
}

}  // namespace

int main(int argc, char** argv) {
  prepare_process();
  options parsed;
  try {
    const run_defaults defaults{available_processors(),
                                static_cast<std::uint32_t>(std::time(nullptr)), CUBECASES_VERSION,
                                standard_error_is_terminal()};
    parsed = parse_options(argc, argv, defaults);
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

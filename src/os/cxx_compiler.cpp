// Building a C++ program as the judges build a package's sources: the
// compiler found from CXX or on PATH, and its run, the same on every
// platform (the platform's part, find_program_on_path and
// built_program_path, is each process unit's).

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "failure.h"
#include "file_system.h"
#include "process.h"
#include "words.h"

namespace cubecases {
namespace {

// An empty regular file in `scratch`, for a standard input that is read
// to its end at once (run_process takes a regular file, never a device).
std::string empty_input_in(const std::string& scratch) {
  const std::string name = scratch + "/empty-input";
  file_system& files = system_file_system();
  if (files.kind_of(name) == file_kind::regular) return name;
  os_file file = 0;
  const os_result created = files.create_file(name, file);
  if (!created.ok()) throw failure(name + ": " + created.reason());
  const os_result closed = files.close(file);
  if (!closed.ok()) throw failure(name + ": " + closed.reason());
  return name;
}

}  // namespace

std::string how_run_ended(const process_outcome& outcome) {
  if (outcome.wall_limit_hit || outcome.cpu_limit_hit) return "is stopped at its time limit";
  if (outcome.memory_limit_hit) return "is stopped at its memory limit";
  if (outcome.process_limit_hit) return "starts too many processes";
  if (outcome.file_limit_hit) return "writes a file past its size limit";
  if (outcome.output_limit_hit) return "writes more output than its limit";
  if (outcome.signaled) return "is killed by " + outcome.signal_name;
  return "exits with status " + std::to_string(outcome.exit_code);
}

int exit_status_of(const process_outcome& outcome) {
  const bool limited = outcome.wall_limit_hit || outcome.cpu_limit_hit ||
                       outcome.memory_limit_hit || outcome.output_limit_hit ||
                       outcome.process_limit_hit || outcome.file_limit_hit;
  return outcome.exited && !limited ? outcome.exit_code : -1;
}

std::optional<cxx_compiler> find_cxx_compiler(std::string& why_not) {
  const char* given = std::getenv("CXX");
  const std::vector<std::string> words = words_of(given != nullptr ? given : "");
  if (!words.empty()) {
    const std::string path = find_program_on_path(words.front());
    if (path.empty()) {
      why_not = "CXX is " + std::string(given) + ", and " + words.front() + " is not found";
      return std::nullopt;
    }
    cxx_compiler found{words, "$CXX (" + std::string(given) + ")"};
    found.command.front() = path;
    return found;
  }
  for (const char* name : {"c++", "g++", "clang++"}) {
    const std::string path = find_program_on_path(name);
    if (!path.empty()) return cxx_compiler{{path}, name};
  }
  why_not = "no C++ compiler on PATH (c++, g++, clang++) and CXX is not set";
  return std::nullopt;
}

std::string compile_cxx_program(const cxx_compiler& compiler,
                                const std::vector<std::string>& sources, const std::string& program,
                                const std::string& scratch) {
  std::vector<std::string> arguments(compiler.command.begin() + 1, compiler.command.end());
  arguments.insert(arguments.end(), cxx_build_flags().begin(), cxx_build_flags().end());
  arguments.push_back("-o");
  arguments.push_back(program);
  arguments.insert(arguments.end(), sources.begin(), sources.end());
  process_limits limits;
  limits.cpu_seconds = 300;
  limits.wall_seconds = 600;
  limits.memory_bytes = std::int64_t{4} << 30;
  // A compiler reserves address space it never touches.
  limits.rule = memory_rule::resident;
  limits.output_bytes = std::size_t{1} << 16;
  limits.file_bytes = std::int64_t{1} << 30;
  const process_outcome outcome =
      run_process(compiler.command.front(), arguments, empty_input_in(scratch), limits);
  return exit_status_of(outcome) == 0 ? "" : how_run_ended(outcome);
}

}  // namespace cubecases

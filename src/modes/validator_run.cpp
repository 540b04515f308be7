/*
 * Builds a package's own input validator once and runs it on inputs whose verdict is already
 * known. The sources are gathered first, then a compiler is found, and the program is built into a
 * temporary directory that also receives the invalid inputs. The invalid inputs run before the
 * package's cases, and both loops add their faults to one shared findings object. A missing
 * compiler or a program that cannot be started ends in a note instead of a fault, and a folder
 * without sources gives empty findings.
 */
#include "validator_run.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "failure.h"
#include "invalid_inputs.h"
#include "process.h"

namespace cubecases {
namespace {

// The status of a valid and of an invalid input, as Kattis' validators
// exit (and cubecases' validator.cpp).
constexpr int kValid = 42;
constexpr int kInvalid = 43;

// The note of a check that was skipped.
std::string skipped(const std::string& why) {
  return "note: the validator was not run on the invalid inputs and the cases: " + why;
}

bool is_cxx_source(const std::string& name) {
  for (const std::string_view suffix : {".cpp", ".cc", ".cxx", ".c++"}) {
    // The size test comes first because the subtraction is unsigned and would wrap for a name
    // shorter than the suffix. Being strict, it also turns down a bare ".cc". For "main.cc" the
    // comparison starts at 7 - 3 = 4.
    if (name.size() > suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
      return true;
    }
  }
  return false;
}

// The C++ sources of the folder `validator`, absolute, sorted.
std::vector<std::string> sources_of(file_system& files, const std::string& validator) {
  std::vector<std::string> names;
  // A missing folder is not an error here: the empty list makes the caller return empty findings.
  if (files.kind_of(validator) != file_kind::directory) return names;
  const os_result listed = files.list_directory(validator, names);
  if (!listed.ok()) throw failure(validator + ": " + listed.reason());
  std::string here;
  const os_result found = files.current_directory(here);
  if (!found.ok()) throw failure("cannot find the current directory: " + found.reason());
  std::vector<std::string> sources;
  for (const std::string& name : names) {
    const std::string path = validator + "/" + name;
    // The kind is checked as well as the name, so a directory called "x.cpp" is not handed to the
    // compiler.
    if (is_cxx_source(name) && files.kind_of(path) == file_kind::regular) {
      sources.push_back(here + "/" + path);
    }
  }
  // Sorting makes the compiler's arguments independent of the order the directory is listed in.
  std::sort(sources.begin(), sources.end());
  return sources;
}

// Writes `bytes` to the new file `name`.
void write_scratch_file(const std::string& name, std::string_view bytes) {
  file_system& files = system_file_system();
  os_file file = 0;
  os_result done = files.create_file(name, file);
  if (done.ok()) {
    done = files.write(file, bytes);
    // The file is closed even after a failed write, and the write's error is the one kept. A close
    // that fails after a good write still counts as a failure.
    const os_result closed = files.close(file);
    if (done.ok()) done = closed;
  }
  if (!done.ok()) throw failure(name + ": " + done.reason());
}

// The built validator, run on one input file at a time.
class built_validator {
 public:
  explicit built_validator(std::string program) : program_(std::move(program)) {
    limits_.cpu_seconds = 30;
    // The wall limit ends a validator that waits without using CPU time, which the CPU limit alone
    // would not stop.
    limits_.wall_seconds = 120;
    limits_.output_bytes = std::size_t{1} << 16;
  }

  // The outcome of its run on `input` with `arguments`.
  process_outcome run(const std::string& input, const std::vector<std::string>& arguments) const {
    return run_process(program_, arguments, input, limits_);
  }

 private:
  std::string program_;
  process_limits limits_;
};

// Runs `validator` on each invalid input (written into `scratch`): a
// fault for each it does not reject.
void run_invalid_inputs(const built_validator& validator, const std::string& name,
                        const std::string& scratch, validator_findings& found) {
  for (const invalid_input& input : invalid_inputs()) {
    // The files stay in the scratch directory for the whole loop, so the names of the invalid
    // inputs must differ.
    const std::string file = scratch + "/" + input.name + ".in";
    write_scratch_file(file, input.bytes);
    const process_outcome outcome = validator.run(file, input.arguments);
    const int status = exit_status_of(outcome);
    if (status == kInvalid) continue;
    const std::string which =
        std::string("the invalid input ") + input.name + " (" + input.rule + ")";
    // Status 42 is worded as a wrong acceptance. Any other ending, such as status 1, is described
    // as it happened, since it is no verdict at all.
    found.faults.push_back(status == kValid
                               ? name + ": accepts " + which
                               : name + ": " + how_run_ended(outcome) + " on " + which +
                                     ", where it must reject it with status 43");
  }
}

std::string flags_text(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return "no flags";
  std::string text = "the flags";
  for (const std::string& argument : arguments) text += " " + argument;
  return text;
}

// Runs `validator` on each case: a fault for each it does not accept.
void run_cases(const built_validator& validator, const std::vector<validated_case>& cases,
               validator_findings& found) {
  for (const validated_case& each : cases) {
    // The input path is relative to the package, so the package must be the current directory.
    const process_outcome outcome = validator.run(each.input, each.arguments);
    const int status = exit_status_of(outcome);
    if (status == kValid) continue;
    const std::string verdict =
        status == kInvalid ? "rejects it (status 43)" : how_run_ended(outcome) + " on it";
    found.faults.push_back(each.input + ": the validator " + verdict + ", with " +
                           flags_text(each.arguments));
  }
}

}  // namespace

validator_findings run_package_validator(file_system& files, const std::string& validator,
                                         const std::vector<validated_case>& cases) {
  validator_findings found;
  const std::vector<std::string> sources = sources_of(files, validator);
  if (sources.empty()) return found;
  std::string why_not;
  const std::optional<cxx_compiler> compiler = find_cxx_compiler(why_not);
  if (!compiler) {
    found.notes.push_back(skipped(why_not));
    return found;
  }
  // Declared outside the try block so that it outlives every run: the program and the invalid
  // inputs lie in it.
  const temporary_directory scratch;
  const std::string program = built_program_path(scratch.path(), "validator");
  try {
    const std::string fault = compile_cxx_program(*compiler, sources, program, scratch.path());
    if (!fault.empty()) {
      std::string command = compiler->named;
      for (const std::string& flag : cxx_build_flags()) command += " " + flag;
      found.faults.push_back(validator + ": does not build with " + command + ": the compiler " +
                             fault);
      return found;
    }
    const built_validator built(program);
    run_invalid_inputs(built, validator, scratch.path(), found);
    run_cases(built, cases, found);
  } catch (const failure& error) {
    // The compiler or the program built cannot be started here: the
    // machine's fault, not the package's.
    const std::string message = error.what();
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // Other failures, such as a scratch file that cannot be written, go on to the caller. The test
    // depends on the wording of the message, so the two must change together.
    if (message.rfind("cannot run ", 0) != 0) throw;
    // A fresh result is returned, so faults gathered before the failed start are dropped and only
    // the note remains.
    return validator_findings{{}, {skipped(message)}, ""};
  }
  if (found.faults.empty()) {
    found.summary = "the validator rejects all " + std::to_string(invalid_inputs().size()) +
                    " invalid inputs (built with " + compiler->named + ")";
  }
  return found;
}

}  // namespace cubecases

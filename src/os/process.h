// The process interface of the OS layer: this process (its standard
// streams, its processors, its terminal) and the programs it runs under
// limits for --judge and --stress.  process_posix.cpp and
// process_windows.cpp implement it, one unit a platform, and no other unit
// needs to know which system it runs on.  The file system is
// file_system.h's; what an interruption undoes is interruption.h's.
//
// Running a program is not a sandbox: it runs with the rights of the user
// who runs cubecases, and may read and write whatever that user may.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interruption.h"

namespace cubecases {

// ---- This process ----------------------------------------------------------

// Sets up the process: standard streams in binary mode, a write beyond the
// file-size limit reported as an error instead of ending the process, and
// "cubecases" as the name the C library's own messages (getopt_long's) use.
// A standard descriptor (0 to 2) that the process was started with closed
// is opened on the null device, so that no file opened later takes its
// number.  Call it first, before anything else is opened.
void prepare_process();

// Whether standard stream `which` (0 input, 1 output, 2 error) was closed
// when the process started (known once prepare_process has run).
bool standard_stream_was_closed(int which);

// How many processors this process may run on (at least 1).
int available_processors();

// Whether standard error is a terminal (for a progress line).
bool standard_error_is_terminal();

// ---- Running a program under limits -----------------------------------------

// Makes ready what runs the programs: on Linux it forks the program
// launcher (program_launcher.h) now, while this process is small and has
// one thread, so that no program's peak counts this process's memory; on
// Windows nothing.  It also removes the run directories an earlier
// cubecases left behind when it was killed (remove_abandoned_run_directories).
// Call it first in --judge and --stress.  Later calls do nothing.
void prepare_to_run_programs();

// Removes, in the system's temporary directory, the working directories of
// runs (cubecases-run-PID-XXXXXX) that this user's cubecases made and
// whose process PID has ended without removing them (killed by SIGKILL, or
// the machine stopped).  A directory whose PID is alive, whichever process
// holds that number now, is kept, and so is one of another user or not
// named so.  Failures are ignored: what cannot be removed stays.
void remove_abandoned_run_directories();

// How the memory limit is kept.
enum class memory_rule {
  // The system refuses an allocation past the limit: the address space of
  // each process (RLIMIT_AS, as Kattis' checker and BAPCtools set it), the
  // memory each process commits on Windows.  What the processes of a run
  // hold together is watched too.
  address_space,
  // Only what the processes hold (resident) is watched, and a run at the
  // limit is killed; what a program reserves and never touches costs
  // nothing (a sanitizer build, a JVM).
  resident,
};

// The limits of one run.
struct process_limits {
  double cpu_seconds = 2;   // user + system time of the program
  double wall_seconds = 5;  // real time, after which the program is killed
  std::int64_t memory_bytes = std::int64_t{1024} << 20;  // peak memory
  std::size_t output_bytes = std::size_t{64} << 20;      // standard output kept
  memory_rule rule = memory_rule::address_space;
  // The most processes the run may have at once (the program's own
  // included); past it the run is stopped.
  int processes = 64;
  // The largest file a process of the run may write (POSIX: RLIMIT_FSIZE;
  // Windows has no such limit); a write past it ends the process.
  std::int64_t file_bytes = std::int64_t{64} << 20;
};

// How a run ended.  The program and every process it starts count
// together, and none outlives the run.
struct process_outcome {
  // The program ended by itself: `exit_code` is its status.
  bool exited = false;
  int exit_code = 0;
  // Ended by a signal (POSIX) or an exception code (Windows), by itself or
  // by the limits below: its name ("SIGSEGV", "0xC0000005").
  bool signaled = false;
  std::string signal_name;
  // Which limits the run met.  Wall: stopped at the wall clock.  CPU:
  // stopped at the limit, measured over it at the end, or stopped by the
  // system's CPU limit (a hard limit this process was given, as after a
  // shell's `ulimit -t`).  Memory: stopped at the limit or its peak
  // measured at or over it (what the processes hold together).  An
  // allocation refused at the address-space limit is none of these: the
  // program fails as it fails (see allocation_refused).  Output: more than output_bytes
  // written (the run is then stopped).
  bool wall_limit_hit = false;
  bool cpu_limit_hit = false;
  bool memory_limit_hit = false;
  bool output_limit_hit = false;
  // Processes: more than `processes` at once (the run is then stopped).
  // File: a process was ended for writing a file past file_bytes.
  bool process_limit_hit = false;
  bool file_limit_hit = false;
  // Under memory_rule::address_space, the run failed (a status other than
  // 0, or a signal) and told of a refused allocation on its standard error
  // ("std::bad_alloc", "MemoryError", ...), as a program does whose
  // allocation the limit refused.
  bool allocation_refused = false;
  double cpu_seconds = 0;  // user + system, of every process of the run
  double wall_seconds = 0;
  // The most memory the processes of the run held at once (POSIX), or the
  // most one of them held (Windows, the job's accounting).
  std::int64_t peak_memory_bytes = 0;
  // The CPU limit that applied: the one asked, or the lower hard limit
  // this process was given, which no program under it can exceed.
  double cpu_limit_seconds = 0;
  std::string output;  // standard output, at most output_bytes
};

// Runs `program` (a path; a script with a "#!" line on POSIX) with the
// arguments `arguments` after its name, its standard input read from the
// file `input_file`, its standard output kept and its standard error
// looked at and not kept, in an empty temporary directory of its own that is removed
// afterwards, under `limits`.  Relative paths are taken from the current
// directory.  On Linux it runs from the program launcher
// (program_launcher.h, started by program_launcher::start() early in the
// run, or at the first run): with descriptors 0 to 2 only, every signal at
// its default, a stack limited by the memory limit alone, and every
// process it starts, whatever its group or session, watched with it and
// killed when it ends.  On Windows it runs in a job object, which holds
// every process it starts.  While it runs, an interruption
// (end_on_interrupt) ends it with everything it started and waits for
// that before any directory is removed.  Several runs may go on at once
// on different threads.
// Its standard error is read only for what allocation_refused looks for.
// Throws `failure` ("INPUT: why") when the input cannot be opened or is not
// a regular file (opening a FIFO would wait for a writer before any limit
// applies), and ("cannot run PROGRAM: why") when the program cannot be
// started at all (missing, not executable, "bad interpreter: NAME" for a
// script whose #! interpreter is missing) or cannot be put under its
// limits ("cannot run PROGRAM: cannot set its limits: why"), in which
// case it does not run.
// Complexity: the program's own time; memory O(output kept).
process_outcome run_process(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& input_file, const process_limits& limits);

// How a run ended, for a message about a program the tool runs for itself
// (a compiler, a package's validator): "is stopped at its time limit",
// "is killed by SIGSEGV", "exits with status 1", ...
std::string how_run_ended(const process_outcome& outcome);

// The status a run exited with by itself, or -1 when it was stopped at a
// limit or killed.
int exit_status_of(const process_outcome& outcome);

// ---- Building a C++ program ---------------------------------------------------
// A problem package carries programs as sources (its input validator),
// which the judges build; these build one as they do, and run_process
// runs it.  The compiler is run with its arguments as words, never through
// a shell: no path given here can change what the command does.

// A C++ compiler: the program and the words it is given before the
// build's own.
struct cxx_compiler {
  std::vector<std::string> command;  // command[0]: the compiler's absolute path
  // How messages name it: "c++" (found on PATH), or "$CXX (clang++-16)".
  std::string named;
};

// The absolute path of the program `name`: `name` itself when it names a
// directory ("/usr/bin/g++", "./cc"), taken from the current directory
// when relative; else the first directory of PATH that holds it, as a
// program this user may run (POSIX: an executable regular file; Windows:
// `name` or `name`.exe).  "" when there is none.
std::string find_program_on_path(const std::string& name);

// The name a program built from sources is given in `directory` as
// `stem`: `stem` on POSIX, `stem`.exe on Windows, with '/' between names.
std::string built_program_path(const std::string& directory, const std::string& stem);

// The C++ compiler of this machine: when CXX is set and not blank, its
// words (split at spaces and tabs, as make splits it; quotes are not
// read), the first found by find_program_on_path and the others its first
// arguments; else the first of c++, g++ and clang++ found on PATH.
// Nothing when there is none: `why_not` then says what was looked for
// ("no C++ compiler on PATH (c++, g++, clang++) and CXX is not set", or
// "CXX is nvc++, which is not on PATH").
std::optional<cxx_compiler> find_cxx_compiler(std::string& why_not);

// The words a C++ program is built with after the compiler's own: those
// of Kattis' problemtools, without its -static and -g, which a machine
// without static libraries cannot link and which change no verdict.
inline const std::vector<std::string>& cxx_build_flags() {
  static const std::vector<std::string> flags = {"-O2", "-std=gnu++17"};
  return flags;
}

// Builds the C++ sources `sources` (absolute paths) into the program
// `program` (an absolute path, as built_program_path gives it) with
// `compiler` and cxx_build_flags(): the compiler is run by run_process, in
// a working directory of its own, from an empty standard input (a file in
// `scratch`, a directory of the caller's), under limits that no build of
// one source needs to meet (5 minutes of CPU time, 4 GB held).  "" when
// the program is built, else why not ("exits with status 1", "is killed
// by SIGSEGV").  Throws `failure` as run_process does when the compiler
// cannot be started ("cannot run /usr/bin/c++: why").
std::string compile_cxx_program(const cxx_compiler& compiler,
                                const std::vector<std::string>& sources, const std::string& program,
                                const std::string& scratch);

// A fresh, empty directory in the system's temporary directory (TMPDIR on
// POSIX, TMP or TEMP on Windows), removed with everything in it when this
// goes, or when the run is interrupted (then closed to new files first,
// see file_creation in interruption.h).  On POSIX what a program took its
// owner's rights from in it is given them back to be removed.  Throws `failure` ("cannot create a
// temporary directory: why") when it cannot be created.
class temporary_directory {
 public:
  temporary_directory();
  ~temporary_directory();
  temporary_directory(const temporary_directory&) = delete;
  temporary_directory& operator=(const temporary_directory&) = delete;

  // Its absolute path, with '/' between names.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::optional<interrupt_step> removal_;  // on an interruption
};

// The working directory of one run: a temporary_directory, empty when
// taken, that this process keeps for its next runs rather than making and
// removing one for each (a directory made and removed costs two journaled
// changes of the system's temporary directory; emptying one that is empty,
// a listing).  When this goes, the directory is emptied of what the run
// left and given back the rights it was made with, and kept for the next
// run; or removed, when that cannot be done (the program moved it away or
// put something else in its place).  Those kept are removed at exit and
// by an interruption, as every temporary_directory is.  Take it before the
// run and let it go after every process of the run has ended.  Throws as
// temporary_directory does.
class working_directory {
 public:
  working_directory();
  ~working_directory();
  working_directory(const working_directory&) = delete;
  working_directory& operator=(const working_directory&) = delete;

  // Its absolute path, with '/' between names.
  const std::string& path() const { return directory_->path(); }

 private:
  temporary_directory* directory_;  // one of those this process keeps
};

}  // namespace cubecases

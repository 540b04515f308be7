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

// The limits of one run.
struct process_limits {
  double cpu_seconds = 2;    // user + system time of the program
  double wall_seconds = 5;   // real time, after which the program is killed
  std::int64_t memory_bytes = std::int64_t{1024} << 20;  // peak memory
  std::size_t output_bytes = std::size_t{64} << 20;      // standard output kept
};

// How a run ended.
struct process_outcome {
  // The program ended by itself: `exit_code` is its status.
  bool exited = false;
  int exit_code = 0;
  // Ended by a signal (POSIX) or an exception code (Windows), by itself or
  // by the limits below: its name ("SIGSEGV", "0xC0000005").
  bool signaled = false;
  std::string signal_name;
  // Which limits the run met.  Stopped by the wall clock: killed, with its
  // whole process group (job).  CPU over the limit: measured over it, or
  // stopped by the system's CPU limit.  Memory: its peak measured at or
  // over the limit, or stopped there, or an allocation refused at the
  // limit (where the system tells).  Output: more than output_bytes
  // written (the program is then stopped).
  bool wall_limit_hit = false;
  bool cpu_limit_hit = false;
  bool memory_limit_hit = false;
  bool output_limit_hit = false;
  double cpu_seconds = 0;
  double wall_seconds = 0;
  std::int64_t peak_memory_bytes = 0;  // the most memory one of its processes held
  std::string output;                  // standard output, at most output_bytes
};

// Runs `program` (a path; a script with a "#!" line on POSIX) with the
// arguments `arguments` after its name, its standard input read from the
// file `input_file`, its standard output kept and its standard error
// discarded, in an empty temporary directory of its own that is removed
// afterwards, in a new process group (a job object on Windows), under
// `limits`.  Relative paths are taken from the current directory.  When
// it ends, whatever it started and left running in its group is killed;
// while it runs, an interruption (end_on_interrupt) kills it with its group.
// Several runs may go on at once on different threads.
// Throws `failure` ("INPUT: why") when the input cannot be opened or is not
// a regular file (opening a FIFO would wait for a writer before any limit
// applies), and ("cannot run PROGRAM: why") when the program cannot be
// started at all (missing, not executable, no interpreter) or cannot be
// put under its limits ("cannot run PROGRAM: cannot set its limits: why"),
// in which case it does not run.
// Complexity: the program's own time; memory O(output kept).
process_outcome run_process(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& input_file, const process_limits& limits);

// A fresh, empty directory in the system's temporary directory (TMPDIR on
// POSIX, TMP or TEMP on Windows), removed with everything in it when this
// goes, or when the run is interrupted.  Throws `failure` ("cannot create a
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

}  // namespace cubecases

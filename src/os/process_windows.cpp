// The process interface on Windows.  Running a program under limits:
// CreateProcessW, suspended, into a job object that limits its CPU time and
// the memory each of its processes commits and kills everything in it when
// closed; the job's accounting for the CPU time and peak memory, its
// notifications for the limits it met, a wait with a timeout for the wall
// clock, and a thread that reads the output.  Only the handles the program
// needs are inherited.  This process: its standard streams in binary, its
// processors, and the console control handler that takes an interruption.

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <system_error>
#include <thread>
#include <utility>

#include "failure.h"
#include "file_system.h"
#include "interrupt_handler.h"
#include "interruption.h"
#include "process.h"
#include "process_windows_internal.h"
#include "temporary_directory_internal.h"
// Brings <windows.h>.
#include "windows_text.h"

namespace cubecases {

// ---- The job-object calls ------------------------------------------------------

namespace {

HANDLE create_job() { return ::CreateJobObjectW(nullptr, nullptr); }
BOOL set_job_information(HANDLE job, JOBOBJECTINFOCLASS what, void* information, DWORD size) {
  return ::SetInformationJobObject(job, what, information, size);
}
BOOL assign_to_job(HANDLE job, HANDLE process) { return ::AssignProcessToJobObject(job, process); }
BOOL query_job(HANDLE job, JOBOBJECTINFOCLASS what, void* information, DWORD size) {
  return ::QueryInformationJobObject(job, what, information, size, nullptr);
}
BOOL terminate_job(HANDLE job) { return ::TerminateJobObject(job, 1); }

}  // namespace

job_calls& windows_job_calls() {
  static job_calls calls = {create_job, set_job_information, assign_to_job, query_job,
                            terminate_job};
  return calls;
}

namespace {

// A handle closed with its holder.
class owned_handle {
 public:
  owned_handle() = default;
  explicit owned_handle(HANDLE handle) : handle_(handle) {}
  owned_handle(owned_handle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  ~owned_handle() { reset(); }
  owned_handle(const owned_handle&) = delete;
  owned_handle& operator=(const owned_handle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  void reset(HANDLE handle = nullptr) {
    if (valid()) ::CloseHandle(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = nullptr;
};

// A command line that CommandLineToArgvW and the C run-time split back
// into `words`.
std::wstring command_line(const std::vector<std::wstring>& words) {
  std::wstring line;
  for (const std::wstring& word : words) {
    if (!line.empty()) line += L' ';
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : word) {
      if (c == L'\\') {
        ++backslashes;
        continue;
      }
      if (c == L'"') line.append(2 * backslashes + 1, L'\\');
      else line.append(backslashes, L'\\');
      backslashes = 0;
      line += c;
    }
    line.append(2 * backslashes, L'\\');
    line += L'"';
  }
  return line;
}

std::wstring absolute(const std::wstring& path) {
  const DWORD length = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (length == 0) return path;
  std::wstring full(length, L'\0');
  const DWORD written = ::GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
  full.resize(written);
  return full;
}

double seconds_of(LARGE_INTEGER hundreds_of_nanoseconds) {
  return static_cast<double>(hundreds_of_nanoseconds.QuadPart) / 1e7;
}

// The name of an exception code that ended a program ("0xC0000005").
std::string exception_name(DWORD code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(code));
  return text;
}

[[noreturn]] void cannot_run(const std::string& program, DWORD code) {
  throw failure("cannot run " + program + ": " + system_reason(code));
}

[[noreturn]] void cannot_limit(const std::string& program, DWORD code) {
  throw failure("cannot run " + program + ": cannot set its limits: " + system_reason(code));
}

[[noreturn]] void cannot_measure(const std::string& program, DWORD code) {
  throw failure("cannot run " + program + ": cannot measure its run: " + system_reason(code));
}

// ---- Setting up a run --------------------------------------------------------

// The input, opened through the file-system interface, which refuses
// anything but a regular file in the words every reader of a case file
// uses, and then made inheritable for the program.
owned_handle open_input(const std::string& program, const std::string& input_file) {
  os_file file = 0;
  const os_result opened = system_file_system().open_for_reading(input_file, true, file);
  if (!opened.ok()) throw failure(input_file + ": " + opened.reason());
  owned_handle input(reinterpret_cast<HANDLE>(file));
  if (!::SetHandleInformation(input.get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
    cannot_run(program, ::GetLastError());
  }
  return input;
}

owned_handle open_discard() {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  owned_handle discard(::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inherited, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!discard.valid()) throw failure("NUL: " + system_reason(::GetLastError()));
  return discard;
}

// The pipe of the program's standard output: the write end inherited, the
// read end this process's alone.
struct output_pipe {
  owned_handle read_end;
  owned_handle write_end;
};

void open_output_pipe(const std::string& program, output_pipe& pipe) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, &inherited, 0)) cannot_run(program, ::GetLastError());
  pipe.read_end.reset(read_end);
  pipe.write_end.reset(write_end);
  if (!::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0)) {
    cannot_run(program, ::GetLastError());
  }
}

// The job a program runs in: its CPU time and each process's committed
// memory limited, everything in it killed when it closes, no error dialog,
// and the limits it meets posted to a completion port.  Every call that
// sets it up is checked: a program that cannot be held to its limits does
// not run.
class program_job {
 public:
  // Throws "cannot run PROGRAM: cannot set its limits: why".
  program_job(const std::string& program, const process_limits& limits);

  HANDLE get() const { return job_.get(); }
  // Puts `process`, started suspended, in the job.  When the system
  // refuses, the process is ended before it ran, and that is thrown.
  void take(const std::string& program, HANDLE process);
  // Ends everything in the job, from any thread.  Should the system
  // refuse, the program itself is ended, and what it started ends with
  // end_leftovers.
  void end_all();
  // Ends what the program left running: by ending the job, or, should the
  // system refuse, by closing it, which kills everything in it.  `ending`,
  // the interruption's step that ends the job, goes first.
  void end_leftovers(std::optional<interrupt_step>& ending);
  // Reads the CPU time and the peak memory; the system's error code, or 0.
  DWORD read_usage(process_outcome& outcome);
  // The limits the job met, as it posted them.
  void note_limits_met(process_outcome& outcome);

 private:
  std::mutex mutex_;  // over job_ and process_, for end_all
  owned_handle job_;
  owned_handle port_;
  HANDLE process_ = nullptr;
};

program_job::program_job(const std::string& program, const process_limits& limits)
    : job_(windows_job_calls().create()) {
  if (!job_.valid()) cannot_limit(program, ::GetLastError());
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION job_limits = {};
  job_limits.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION |
      JOB_OBJECT_LIMIT_JOB_TIME | JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_JOB_MEMORY |
      JOB_OBJECT_LIMIT_ACTIVE_PROCESS;
  // The job's user time, in 100 ns: the first whole second past the limit
  // stops a program that would spin for ever; the measure decides.
  job_limits.BasicLimitInformation.PerJobUserTimeLimit.QuadPart =
      (static_cast<LONGLONG>(std::floor(limits.cpu_seconds)) + 1) * 10000000;
  // The memory committed by each process and by all of them together: the
  // system refuses an allocation past either, whichever memory rule was
  // asked (Windows limits nothing else).
  job_limits.ProcessMemoryLimit = static_cast<SIZE_T>(limits.memory_bytes);
  job_limits.JobMemoryLimit = static_cast<SIZE_T>(limits.memory_bytes);
  // A process past the limit is refused its start (the run goes on).
  job_limits.BasicLimitInformation.ActiveProcessLimit = static_cast<DWORD>(limits.processes);
  if (!windows_job_calls().set_information(job_.get(), JobObjectExtendedLimitInformation,
                                           &job_limits, sizeof job_limits)) {
    cannot_limit(program, ::GetLastError());
  }
  port_.reset(::CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
  if (!port_.valid()) cannot_limit(program, ::GetLastError());
  JOBOBJECT_ASSOCIATE_COMPLETION_PORT association = {job_.get(), port_.get()};
  if (!windows_job_calls().set_information(job_.get(), JobObjectAssociateCompletionPortInformation,
                                           &association, sizeof association)) {
    cannot_limit(program, ::GetLastError());
  }
}

void program_job::take(const std::string& program, HANDLE process) {
  process_ = process;
  if (windows_job_calls().assign(job_.get(), process)) return;
  const DWORD code = ::GetLastError();
  ::TerminateProcess(process, 1);
  ::WaitForSingleObject(process, INFINITE);
  cannot_limit(program, code);
}

void program_job::end_all() {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (job_.valid() && windows_job_calls().terminate(job_.get())) return;
  ::TerminateProcess(process_, 1);
}

void program_job::end_leftovers(std::optional<interrupt_step>& ending) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (windows_job_calls().terminate(job_.get())) return;
  ending.reset();
  job_.reset();
}

DWORD program_job::read_usage(process_outcome& outcome) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION used = {};
  if (!windows_job_calls().query(job_.get(), JobObjectBasicAccountingInformation, &accounting,
                                 sizeof accounting) ||
      !windows_job_calls().query(job_.get(), JobObjectExtendedLimitInformation, &used,
                                 sizeof used)) {
    return ::GetLastError();
  }
  outcome.cpu_seconds =
      seconds_of(accounting.TotalUserTime) + seconds_of(accounting.TotalKernelTime);
  outcome.peak_memory_bytes = static_cast<std::int64_t>(used.PeakProcessMemoryUsed);
  return 0;
}

void program_job::note_limits_met(process_outcome& outcome) {
  DWORD message = 0;
  ULONG_PTR key = 0;
  LPOVERLAPPED detail = nullptr;
  // Until nothing more is queued.
  while (::GetQueuedCompletionStatus(port_.get(), &message, &key, &detail, 0)) {
    if (message == JOB_OBJECT_MSG_PROCESS_MEMORY_LIMIT ||
        message == JOB_OBJECT_MSG_JOB_MEMORY_LIMIT) {
      outcome.memory_limit_hit = true;
    }
    if (message == JOB_OBJECT_MSG_END_OF_JOB_TIME) outcome.cpu_limit_hit = true;
    if (message == JOB_OBJECT_MSG_ACTIVE_PROCESS_LIMIT) outcome.process_limit_hit = true;
  }
}

// ---- Starting the program ----------------------------------------------------

// The handles a program is started with.  Only these three are inherited,
// so that a program run at the same time never holds another's pipe.
struct standard_handles {
  HANDLE input;
  HANDLE output;
  HANDLE error;
};

// The attribute list that names the handles a program inherits.
class inherited_handles {
 public:
  inherited_handles(const std::string& program, const standard_handles& handles)
      : handed_{handles.input, handles.output, handles.error} {
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    memory_.resize(size);
    if (!::InitializeProcThreadAttributeList(list(), 1, 0, &size)) {
      cannot_run(program, ::GetLastError());
    }
    initialized_ = true;
    if (!::UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handed_,
                                     sizeof handed_, nullptr, nullptr)) {
      cannot_run(program, ::GetLastError());
    }
  }
  ~inherited_handles() {
    if (initialized_) ::DeleteProcThreadAttributeList(list());
  }
  inherited_handles(const inherited_handles&) = delete;
  inherited_handles& operator=(const inherited_handles&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST list() {
    return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memory_.data());
  }

 private:
  HANDLE handed_[3];
  std::vector<char> memory_;
  bool initialized_ = false;
};

// A program's process and its first thread.
struct started_program {
  owned_handle process;
  owned_handle thread;
};

// Creates the program's process, suspended, in `directory`.
void create_suspended(const std::string& program, const std::wstring& path, std::wstring& line,
                      const std::wstring& directory, const standard_handles& handles,
                      started_program& started) {
  inherited_handles inherited(program, handles);
  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = handles.input;
  startup.StartupInfo.hStdOutput = handles.output;
  startup.StartupInfo.hStdError = handles.error;
  startup.lpAttributeList = inherited.list();
  PROCESS_INFORMATION information = {};
  if (!::CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                        directory.c_str(), &startup.StartupInfo, &information)) {
    cannot_run(program, ::GetLastError());
  }
  started.process.reset(information.hProcess);
  started.thread.reset(information.hThread);
}

// ---- Watching the program ------------------------------------------------------

// Reads a program's standard output on a thread of its own, keeping at
// most `limit` bytes.  Past them it calls `over` once (to stop the
// program), and reads on to the end, keeping nothing more.
class output_reader {
 public:
  output_reader(HANDLE pipe, std::size_t limit, std::function<void()> over)
      : thread_([this, pipe, limit, over = std::move(over)] {
          char buffer[65536];
          DWORD got = 0;
          while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            const std::size_t taken = std::min<std::size_t>(limit - output_.size(), got);
            output_.append(buffer, taken);
            if (taken < got && !over_.exchange(true)) over();
          }
        }) {}
  ~output_reader() {
    if (thread_.joinable()) thread_.join();
  }
  output_reader(const output_reader&) = delete;
  output_reader& operator=(const output_reader&) = delete;

  // Waits for the end of the output: every process that held the pipe has
  // ended.  Then the output kept, and whether there was more.
  void finish(process_outcome& outcome) {
    thread_.join();
    outcome.output = std::move(output_);
    outcome.output_limit_hit = over_;
  }

 private:
  std::string output_;
  std::atomic<bool> over_{false};
  std::thread thread_;  // last: it starts once the rest is there
};

// How the program ended, from its exit code, and the limits it met.
void classify(DWORD code, const process_limits& limits, process_outcome& outcome) {
  if (outcome.wall_limit_hit || outcome.output_limit_hit) {
    // Ended by the kill, not by itself.
    outcome.signaled = true;
    outcome.signal_name = "TerminateJobObject";
  } else if (code >= 0xC0000000u) {
    outcome.signaled = true;
    outcome.signal_name = exception_name(code);
  } else {
    outcome.exited = true;
    outcome.exit_code = static_cast<int>(code);
  }
  if (outcome.cpu_seconds > limits.cpu_seconds) outcome.cpu_limit_hit = true;
  if (outcome.peak_memory_bytes >= limits.memory_bytes) outcome.memory_limit_hit = true;
}

}  // namespace

process_outcome run_process(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& input_file, const process_limits& limits) {
  const working_directory directory;
  const std::wstring path = absolute(to_wide(program));
  std::vector<std::wstring> words = {path};
  for (const std::string& argument : arguments) words.push_back(to_wide(argument));
  std::wstring line = command_line(words);
  const owned_handle input = open_input(program, input_file);
  const owned_handle discard = open_discard();
  output_pipe output;
  open_output_pipe(program, output);
  started_program started;
  program_job job(program, limits);

  const auto start_time = std::chrono::steady_clock::now();
  // Started and put in its job while no interruption can look: one that
  // comes before finds nothing to end, one that comes after ends the job.
  std::optional<interrupt_step> ending;
  ending.emplace(interrupt_step_kind::end_program, [&]() -> std::function<void()> {
    create_suspended(program, path, line, to_wide(directory.path()),
                     {input.get(), output.write_end.get(), discard.get()}, started);
    job.take(program, started.process.get());
    return [handle = job.get()] { ::TerminateJobObject(handle, 1); };
  });
  if (::ResumeThread(started.thread.get()) == static_cast<DWORD>(-1)) {
    cannot_run(program, ::GetLastError());  // ended with its job
  }
  output.write_end.reset();

  process_outcome outcome;
  output_reader reader(output.read_end.get(), limits.output_bytes, [&job] { job.end_all(); });
  const auto wall_ms = static_cast<DWORD>(std::ceil(limits.wall_seconds * 1000));
  if (::WaitForSingleObject(started.process.get(), wall_ms) == WAIT_TIMEOUT) {
    outcome.wall_limit_hit = true;
    job.end_all();
    ::WaitForSingleObject(started.process.get(), INFINITE);
  }
  outcome.wall_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_time).count();
  // Read the accounting, then end whatever it left running.
  const DWORD unmeasured = job.read_usage(outcome);
  job.end_leftovers(ending);
  reader.finish(outcome);
  if (unmeasured != 0) cannot_measure(program, unmeasured);
  job.note_limits_met(outcome);
  DWORD code = 0;
  if (!::GetExitCodeProcess(started.process.get(), &code)) {
    cannot_measure(program, ::GetLastError());
  }
  classify(code, limits, outcome);
  outcome.cpu_limit_seconds = limits.cpu_seconds;
  return outcome;
}

namespace {

// Whether `path` names a file (not a directory), as CreateProcess runs one.
bool is_runnable(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// `path` or `path`.exe, absolute with '/' between names, or "".
std::string runnable_as(const std::wstring& path) {
  for (const std::wstring& candidate : {path, path + L".exe"}) {
    if (!is_runnable(candidate)) continue;
    std::string found = to_utf8(absolute(candidate));
    std::replace(found.begin(), found.end(), '\\', '/');
    return found;
  }
  return "";
}

}  // namespace

std::string find_program_on_path(const std::string& name) {
  const std::wstring wide = to_wide(name);
  if (wide.empty()) return "";
  if (wide.find_first_of(L"/\\:") != std::wstring::npos) return runnable_as(wide);
  const DWORD length = ::GetEnvironmentVariableW(L"PATH", nullptr, 0);
  if (length == 0) return "";
  std::wstring directories(length, L'\0');
  directories.resize(::GetEnvironmentVariableW(L"PATH", directories.data(), length));
  for (std::size_t start = 0; start <= directories.size();) {
    std::size_t end = directories.find(L';', start);
    if (end == std::wstring::npos) end = directories.size();
    if (end > start) {
      const std::string found = runnable_as(directories.substr(start, end - start) + L"\\" + wide);
      if (!found.empty()) return found;
    }
    start = end + 1;
  }
  return "";
}

std::string built_program_path(const std::string& directory, const std::string& stem) {
  return directory + "/" + stem + ".exe";
}

void prepare_to_run_programs() {
  static const bool removed = [] {
    remove_abandoned_run_directories();
    return true;
  }();
  (void)removed;
}

namespace {

constexpr char kRunPrefix[] = "cubecases-run-";

// The pid in the name of a run directory, cubecases-run-PID-XXXXXX, or 0
// when `name` is not one.
DWORD owner_in_name(const std::string& name) {
  const std::size_t prefix = sizeof kRunPrefix - 1;
  if (name.compare(0, prefix, kRunPrefix) != 0) return 0;
  const std::size_t dash = name.find('-', prefix);
  if (dash == std::string::npos || dash == prefix || dash > prefix + 10 ||
      name.size() != dash + 7) {
    return 0;
  }
  DWORD pid = 0;
  for (std::size_t at = prefix; at < dash; ++at) {
    if (name[at] < '0' || name[at] > '9') return 0;
    pid = pid * 10 + static_cast<DWORD>(name[at] - '0');
  }
  return pid;
}

// Whether no process has the number `pid`: one that cannot be opened for
// want of rights is alive.
bool process_gone(DWORD pid) {
  const HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;
  const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  ::CloseHandle(process);
  return ended;
}

}  // namespace

void remove_abandoned_run_directories() {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
  if (length == 0) return;
  std::error_code error;
  std::vector<std::filesystem::path> abandoned;
  for (std::filesystem::directory_iterator each(std::wstring(base, length), error), end;
       !error && each != end; each.increment(error)) {
    const DWORD owner = owner_in_name(to_utf8(each->path().filename().wstring()));
    if (owner == 0 || owner == ::GetCurrentProcessId() || !process_gone(owner)) continue;
    if (each->is_directory(error) && !each->is_symlink(error)) abandoned.push_back(each->path());
  }
  for (const std::filesystem::path& path : abandoned) std::filesystem::remove_all(path, error);
}

// Makes a fresh directory in the system's temporary directory, named for
// this process; its path, with '/' between names.
std::string make_temporary_directory() {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
  if (length == 0) {
    throw failure("cannot create a temporary directory: " + system_reason(::GetLastError()));
  }
  std::random_device device;
  std::mt19937 engine(device() ^ ::GetCurrentProcessId() ^
                      static_cast<unsigned>(::GetTickCount64()));
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  DWORD code = ERROR_ALREADY_EXISTS;
  for (int attempt = 0; attempt < 100 && code == ERROR_ALREADY_EXISTS; ++attempt) {
    std::string name = kRunPrefix + std::to_string(::GetCurrentProcessId()) + "-";
    for (int letter = 0; letter < 6; ++letter) name += kLetters[engine() % (sizeof kLetters - 1)];
    const std::wstring candidate = std::wstring(base, length) + to_wide(name);
    if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
      std::string path = to_utf8(candidate);
      std::replace(path.begin(), path.end(), '\\', '/');
      return path;
    }
    code = ::GetLastError();
  }
  // Every name drawn taken reads "File exists", as mkdtemp's failure does.
  throw failure("cannot create a temporary directory: " + system_reason(code));
}

// Not kept between runs here: each run's directory is made and removed.
bool empty_directory(const std::string&) { return false; }

void remove_directory_tree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(to_wide(path)), ignored);
}

// ---- This process ------------------------------------------------------------

int available_processors() {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process_mask, &system_mask)) {
    int count = 0;
    for (DWORD_PTR mask = process_mask; mask != 0; mask &= mask - 1) ++count;
    if (count > 0) return count;
  }
  const DWORD active = ::GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return active > 0 ? static_cast<int>(active) : 1;
}

namespace {
bool closed_at_start[3] = {false, false, false};
}  // namespace

void prepare_process() {
  // Files are opened as handles, never as C descriptors, so a closed
  // standard descriptor cannot be taken by one; it is only noted.
  for (int fd = 0; fd <= 2; ++fd) {
    const intptr_t handle = ::_get_osfhandle(fd);
    closed_at_start[fd] = handle == -1 || handle == -2;
  }
  // Bytes as given: the C library would otherwise turn each line feed of
  // standard output into CR LF, and each CR LF of standard input into LF.
  ::_setmode(::_fileno(stdin), _O_BINARY);
  ::_setmode(::_fileno(stdout), _O_BINARY);
  ::_setmode(::_fileno(stderr), _O_BINARY);
  // A drive without a medium is an error to report, not a dialog box.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // MinGW's getopt_long names the program in its messages by the C
  // library's own copy of argv[0], the full path of the executable, not by
  // the argv it is given.
  static char program_name[] = "cubecases";
  __argv[0] = program_name;
  // There is no file-size limit to guard against on Windows.
}

bool standard_stream_was_closed(int which) {
  return which >= 0 && which <= 2 && closed_at_start[which];
}

bool standard_error_is_terminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

namespace {

// Ctrl-C, Ctrl-Break and closing the console window reach this handler,
// which the system runs on a new thread.  Closing the console gives the
// process about five seconds before the system ends it anyway.
BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) {
    return FALSE;  // the system's default handling
  }
  // Each event comes on a thread of its own; the first one runs the steps
  // and ends the process, any later one waits here until it has.
  static std::atomic<bool> started{false};
  if (started.exchange(true)) {
    ::Sleep(INFINITE);
  }
  run_interrupt_steps();
  // The status a console program gets when Ctrl-C ends it by default
  // (0xC000013A); shells of the POSIX layer (MSYS2, Cygwin) report it as
  // SIGINT, 130.
  ::ExitProcess(STATUS_CONTROL_C_EXIT);
  return TRUE;
}

}  // namespace

void install_interrupt_handler() { ::SetConsoleCtrlHandler(on_console_event, TRUE); }

}  // namespace cubecases

// Running a program under limits on Windows: CreateProcessW, suspended,
// into a job object that limits its CPU time and the memory each of its
// processes commits and kills everything in it when closed; the job's
// accounting for the CPU time and peak memory, its notifications for the
// limits it met, a wait with a timeout for the wall clock, and a thread
// that reads the output.  Only the handles the program needs are inherited.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>
#include <thread>

#include "failure.h"
#include "interrupt_steps.h"
#include "process.h"
// Brings <windows.h>.
#include "windows_text.h"

namespace cubecases {
namespace {

// A handle closed with its holder.
class owned_handle {
 public:
  owned_handle() = default;
  explicit owned_handle(HANDLE handle) : handle_(handle) {}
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
  throw failure("cannot run " + program + ": " + describe_error(code));
}

void remove_directory_tree(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(to_wide(path)), ignored);
}


}  // namespace

process_outcome run_process(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& input_file, const process_limits& limits) {
  temporary_directory directory;
  const std::wstring wide_program = absolute(to_wide(program));
  std::vector<std::wstring> words = {wide_program};
  for (const std::string& argument : arguments) words.push_back(to_wide(argument));
  std::wstring line = command_line(words);

  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  owned_handle input(::CreateFileW(to_wide(input_file).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                   &inherited, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!input.valid()) cannot_run(program, ::GetLastError());
  owned_handle discard(::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inherited, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, &inherited, 0)) cannot_run(program, ::GetLastError());
  owned_handle output_read(read_end);
  owned_handle output_write(write_end);
  ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);

  // The job: its CPU time and each process's committed memory limited,
  // everything in it killed when it closes, no error dialog.
  owned_handle job(::CreateJobObjectW(nullptr, nullptr));
  if (!job.valid()) cannot_run(program, ::GetLastError());
  // An interruption ends everything in the job.
  const interrupt_step ending(interrupt_step_kind::end_program, [&job]() -> std::function<void()> {
    return [handle = job.get()] { ::TerminateJobObject(handle, 1); };
  });
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION job_limits = {};
  job_limits.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION |
      JOB_OBJECT_LIMIT_JOB_TIME | JOB_OBJECT_LIMIT_PROCESS_MEMORY;
  // The job's user time, in 100 ns: the first whole second past the limit
  // stops a program that would spin for ever; the measure decides.
  job_limits.BasicLimitInformation.PerJobUserTimeLimit.QuadPart =
      (static_cast<LONGLONG>(std::floor(limits.cpu_seconds)) + 1) * 10000000;
  job_limits.ProcessMemoryLimit = static_cast<SIZE_T>(limits.memory_bytes);
  ::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &job_limits,
                            sizeof job_limits);
  owned_handle port(::CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1));
  JOBOBJECT_ASSOCIATE_COMPLETION_PORT association = {job.get(), port.get()};
  ::SetInformationJobObject(job.get(), JobObjectAssociateCompletionPortInformation, &association,
                            sizeof association);

  // Only the three standard handles are inherited, so that a program run
  // at the same time never holds another's pipe.
  HANDLE handed[3] = {input.get(), output_write.get(), discard.get()};
  SIZE_T attribute_size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attribute_size);
  std::vector<char> attribute_memory(attribute_size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attribute_memory.data());
  if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &attribute_size) ||
      !::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handed,
                                   sizeof handed, nullptr, nullptr)) {
    cannot_run(program, ::GetLastError());
  }
  STARTUPINFOEXW startup = {};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = input.get();
  startup.StartupInfo.hStdOutput = output_write.get();
  startup.StartupInfo.hStdError = discard.get();
  startup.lpAttributeList = attributes;
  PROCESS_INFORMATION started = {};
  const std::wstring work = to_wide(directory.path());
  const auto start_time = std::chrono::steady_clock::now();
  const BOOL created = ::CreateProcessW(
      wide_program.c_str(), line.data(), nullptr, nullptr, TRUE,
      CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, work.c_str(),
      &startup.StartupInfo, &started);
  const DWORD create_error = ::GetLastError();
  ::DeleteProcThreadAttributeList(attributes);
  if (!created) cannot_run(program, create_error);
  owned_handle process(started.hProcess);
  owned_handle thread(started.hThread);
  ::AssignProcessToJobObject(job.get(), process.get());
  ::ResumeThread(thread.get());
  output_write.reset();

  process_outcome outcome;
  std::atomic<bool> output_over{false};
  std::thread reader([&] {
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(output_read.get(), buffer, sizeof buffer, &got, nullptr) && got > 0) {
      const std::size_t room = limits.output_bytes - outcome.output.size();
      const std::size_t taken = std::min<std::size_t>(room, got);
      outcome.output.append(buffer, taken);
      if (taken < got && !output_over.exchange(true)) ::TerminateJobObject(job.get(), 1);
    }
  });

  const auto wall_ms = static_cast<DWORD>(std::ceil(limits.wall_seconds * 1000));
  if (::WaitForSingleObject(process.get(), wall_ms) == WAIT_TIMEOUT) {
    outcome.wall_limit_hit = true;
    ::TerminateJobObject(job.get(), 1);
    ::WaitForSingleObject(process.get(), INFINITE);
  }
  outcome.wall_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start_time).count();
  // Read the accounting, then end whatever it left running.
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
  ::QueryInformationJobObject(job.get(), JobObjectBasicAccountingInformation, &accounting,
                              sizeof accounting, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION used = {};
  ::QueryInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &used, sizeof used,
                              nullptr);
  ::TerminateJobObject(job.get(), 1);
  reader.join();
  outcome.output_limit_hit = output_over;
  outcome.cpu_seconds = seconds_of(accounting.TotalUserTime) + seconds_of(accounting.TotalKernelTime);
  outcome.peak_memory_bytes = static_cast<std::int64_t>(used.PeakProcessMemoryUsed);

  // The limits the job met, as it posted them.
  DWORD message = 0;
  ULONG_PTR key = 0;
  LPOVERLAPPED detail = nullptr;
  while (::GetQueuedCompletionStatus(port.get(), &message, &key, &detail, 0)) {
    if (message == JOB_OBJECT_MSG_PROCESS_MEMORY_LIMIT || message == JOB_OBJECT_MSG_JOB_MEMORY_LIMIT) {
      outcome.memory_limit_hit = true;
    }
    if (message == JOB_OBJECT_MSG_END_OF_JOB_TIME) outcome.cpu_limit_hit = true;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(process.get(), &code);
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
  return outcome;
}

namespace {

// Makes a fresh directory in the system's temporary directory; its path,
// with '/' between names.
std::string make_temporary_directory() {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
  if (length == 0) throw failure("cannot create a temporary directory: " + describe_error(::GetLastError()));
  std::random_device device;
  std::mt19937 engine(device() ^ ::GetCurrentProcessId() ^ static_cast<unsigned>(::GetTickCount64()));
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "cubecases-run-";
    for (int letter = 0; letter < 6; ++letter) name += kLetters[engine() % (sizeof kLetters - 1)];
    const std::wstring candidate = std::wstring(base, length) + to_wide(name);
    if (::CreateDirectoryW(candidate.c_str(), nullptr)) {
      std::string path = to_utf8(candidate);
      std::replace(path.begin(), path.end(), '\\', '/');
      return path;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
      throw failure("cannot create a temporary directory: " + describe_error(::GetLastError()));
    }
  }
  throw failure("cannot create a temporary directory: every name drawn was taken");
}

}  // namespace

temporary_directory::temporary_directory() {
  removal_.emplace(interrupt_step_kind::remove_directory, [this]() -> std::function<void()> {
    path_ = make_temporary_directory();
    return [path = path_] { remove_directory_tree(path); };
  });
}

temporary_directory::~temporary_directory() {
  removal_.reset();
  remove_directory_tree(path_);
}

bool standard_error_is_terminal() {
  DWORD mode = 0;
  return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace cubecases

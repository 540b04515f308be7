// Running the built cubecases program on Windows: CreateProcessW with the
// standard handles redirected to files.  Included by run_binary.h, whose
// interface this is.
//
// Windows has no signals and no file-size limit: run_result::signal is
// always 0, and a request with a file_size_limit fails the test.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// What the POSIX side brings in with its headers: umask and mode_t.
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace cubecases::testing {

struct run_result {
  int exit_code = -1;  // the process's exit code
  int signal = 0;      // always 0: Windows has no signals
  bool killed = false;  // ended by started_run::kill()
  std::string out;
  std::string err;
};

struct run_request {
  std::vector<std::string> args;
  std::string input;
  std::optional<std::uint64_t> file_size_limit;  // not supported on Windows
};

namespace windows {

inline std::wstring wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, result.data(), length);
  return result;
}

// One word of a command line, quoted so that the C library's parser of
// the started program gives it back unchanged: inside double quotes, a run
// of backslashes is doubled where a quote follows it, and a quote escaped.
inline void append_quoted(std::wstring& line, const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += word;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, L'\\');
  line += L'"';
}

// A handle the started program inherits, for reading or writing a file.
inline HANDLE inheritable_file(const std::string& name, bool for_writing) {
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
  const HANDLE handle = ::CreateFileW(
      wide(name).c_str(), for_writing ? GENERIC_WRITE : GENERIC_READ,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &attributes,
      for_writing ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + name);
  return handle;
}

}  // namespace windows

// A started process whose standard streams go to files in a scratch
// directory of its own, apart from the directory it works in.
class started_run {
 public:
  started_run(const std::string& work_dir, const run_request& request) {
    if (request.file_size_limit) {
      throw std::invalid_argument("a file-size limit cannot be set on Windows");
    }
    io_.write("stdin", request.input);
    std::wstring command_line;
    windows::append_quoted(command_line, windows::wide(CUBECASES_BINARY));
    for (const std::string& arg : request.args) {
      command_line += L' ';
      windows::append_quoted(command_line, windows::wide(arg));
    }
    const HANDLE streams[] = {windows::inheritable_file(io_.file("stdin"), false),
                              windows::inheritable_file(io_.file("stdout"), true),
                              windows::inheritable_file(io_.file("stderr"), true)};
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = streams[0];
    startup.hStdOutput = streams[1];
    startup.hStdError = streams[2];
    PROCESS_INFORMATION started{};
    const BOOL created =
        ::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                         windows::wide(work_dir).c_str(), &startup, &started);
    const DWORD code = ::GetLastError();
    for (const HANDLE stream : streams) ::CloseHandle(stream);
    if (!created) {
      throw std::runtime_error("cannot start " + std::string(CUBECASES_BINARY) + ": error " +
                               std::to_string(code));
    }
    ::CloseHandle(started.hThread);
    process_ = started.hProcess;
    pid_ = started.dwProcessId;
  }

  ~started_run() {
    if (process_ != nullptr) {
      // Not waited for: end it, so that its files can be removed.
      ::TerminateProcess(process_, 1);
      ::WaitForSingleObject(process_, INFINITE);
      ::CloseHandle(process_);
    }
  }
  started_run(const started_run&) = delete;
  started_run& operator=(const started_run&) = delete;

  DWORD pid() const { return pid_; }

  // Ends the process at once, as a power cut would end it; it exits with 137.
  void kill() { killed_ = ::TerminateProcess(process_, 137) != 0; }

  run_result wait() {
    run_result result;
    ::WaitForSingleObject(process_, INFINITE);
    DWORD code = 0;
    if (::GetExitCodeProcess(process_, &code)) result.exit_code = static_cast<int>(code);
    result.killed = killed_ && code == 137;
    ::CloseHandle(process_);
    process_ = nullptr;
    result.out = io_.read("stdout");
    result.err = io_.read("stderr");
    return result;
  }

 private:
  scratch_dir io_;
  HANDLE process_ = nullptr;
  DWORD pid_ = 0;
  bool killed_ = false;
};

inline run_result run_cubecases(const std::string& work_dir, const run_request& request) {
  return started_run(work_dir, request).wait();
}

}  // namespace cubecases::testing

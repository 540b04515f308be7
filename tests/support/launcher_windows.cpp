// The launcher on Windows: CreateProcessW with the standard handles on
// files.  It takes what the Windows tests ask: arguments, a program,
// standard input bytes, standard output and error captured.  Windows has
// no signals: run_result::signal is always 0.

#include "launcher.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <stdexcept>

#include "scratch_dir.h"

namespace cubecases::testing {
namespace {

std::wstring wide(const std::string& utf8) {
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
void append_quoted(std::wstring& line, const std::wstring& word) {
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
HANDLE inheritable_file(const std::string& name, bool for_writing) {
  SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, TRUE};
  const HANDLE handle =
      ::CreateFileW(wide(name).c_str(), for_writing ? GENERIC_WRITE : GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &attributes,
                    for_writing ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + name);
  return handle;
}

// Refuses what only the POSIX launcher can do, naming it.
void refuse_what_windows_cannot_do(const run_request& request) {
  const std::pair<bool, const char*> asked[] = {
      {request.input.from != input_source::kind::bytes, "standard input other than bytes"},
      {request.out.to != output_target::kind::captured, "standard output not captured"},
      {request.err.to != output_target::kind::captured, "standard error not captured"},
      {!request.prefix.empty(), "a program in front"},
      {!request.environment.empty(), "environment additions"},
      {request.file_size_limit_bytes.has_value(), "a file-size limit"},
      {request.cpu_limit_seconds.has_value(), "a CPU-time limit"},
      {request.address_space_limit_bytes.has_value(), "an address-space limit"},
      {request.umask.has_value(), "a umask"},
      {request.reset_signals || !request.ignored_signals.empty(), "signal dispositions"},
      {request.alarm_seconds > 0, "an alarm"},
      {request.close_other_descriptors, "closing descriptors"},
  };
  for (const auto& [is_asked, what] : asked) {
    if (is_asked) throw std::invalid_argument(std::string(what) + " cannot be asked on Windows");
  }
}

}  // namespace

struct started_run::state {
  scratch_dir io;  // the captured streams and the bytes of standard input
  HANDLE process = nullptr;
  DWORD pid = 0;
  bool kill_asked = false;
  bool waited = false;
  DWORD exit_code = 0;
};

started_run::started_run(const std::string& work_dir, const run_request& request)
    : state_(std::make_unique<state>()) {
  refuse_what_windows_cannot_do(request);
  state_->io.write("stdin", request.input.text);
  const std::string program = request.program.empty() ? CUBECASES_BINARY : request.program;
  std::wstring command_line;
  append_quoted(command_line, wide(program));
  for (const std::string& arg : request.args) {
    command_line += L' ';
    append_quoted(command_line, wide(arg));
  }
  const HANDLE streams[] = {inheritable_file(state_->io.file("stdin"), false),
                            inheritable_file(state_->io.file("stdout"), true),
                            inheritable_file(state_->io.file("stderr"), true)};
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = streams[0];
  startup.hStdOutput = streams[1];
  startup.hStdError = streams[2];
  PROCESS_INFORMATION started{};
  // Wine, where these tests run, now and then refuses a start with
  // ERROR_INTERNAL_ERROR when the machine is loaded; the same start a moment
  // later succeeds. Only that error is tried again: any other fails the test.
  BOOL created = FALSE;
  DWORD code = 0;
  for (int attempt = 1; attempt <= 5; ++attempt) {
    created = ::CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               wide(work_dir).c_str(), &startup, &started);
    code = ::GetLastError();
    if (created || code != ERROR_INTERNAL_ERROR) break;
    ::Sleep(100 * attempt);
  }
  for (const HANDLE stream : streams) ::CloseHandle(stream);
  if (!created) {
    throw std::runtime_error("cannot start " + program + ": error " + std::to_string(code));
  }
  ::CloseHandle(started.hThread);
  state_->process = started.hProcess;
  state_->pid = started.dwProcessId;
}

started_run::~started_run() {
  if (!state_->waited) {
    // Not waited for: end it, so that its files can be removed.
    ::TerminateProcess(state_->process, 1);
    ::WaitForSingleObject(state_->process, INFINITE);
  }
  ::CloseHandle(state_->process);
}

int started_run::pid() const { return static_cast<int>(state_->pid); }

// It exits with 137, as a shell reports a process ended by SIGKILL.
void started_run::kill() {
  if (!state_->waited) state_->kill_asked = ::TerminateProcess(state_->process, 137) != 0;
}

void started_run::send(const std::string&) {
  throw std::logic_error("standard input is not a pipe on Windows");
}

void started_run::close_input() {}

bool started_run::has_ended() {
  return state_->waited || ::WaitForSingleObject(state_->process, 0) == WAIT_OBJECT_0;
}

run_result started_run::wait() {
  if (!state_->waited) {
    ::WaitForSingleObject(state_->process, INFINITE);
    if (!::GetExitCodeProcess(state_->process, &state_->exit_code)) state_->exit_code = DWORD(-1);
    state_->waited = true;
  }
  run_result result;
  result.exit_code = static_cast<int>(state_->exit_code);
  result.killed = state_->kill_asked && state_->exit_code == 137;
  result.out = state_->io.read("stdout");
  result.err = state_->io.read("stderr");
  return result;
}

}  // namespace cubecases::testing

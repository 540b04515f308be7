// The job object a program runs in on Windows: when the system refuses one
// of the calls that put a program under its limits, the program does not
// run, and the error says why; when it refuses to give the accounting, the
// run is not judged on made-up figures; the limits it is given.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "failure.h"
#include "process.h"
#include "process_windows_internal.h"
#include "scratch_dir.h"
// After <windows.h>, which process_windows_internal.h brings.
#include <tlhelp32.h>

namespace cubecases {
namespace {

using testing::scratch_dir;

// Ends every process that runs from an executable file named `name`, and
// says how many there were (a leftover would hold the test's output open).
int end_processes_from(const std::wstring& name) {
  const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  int found = 0;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more;
       more = ::Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(entry.szExeFile, name.c_str()) != 0) continue;
    ++found;
    const HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID);
    if (process != nullptr) {
      ::TerminateProcess(process, 1);
      ::CloseHandle(process);
    }
  }
  ::CloseHandle(snapshot);
  return found;
}

HANDLE refuse_create() {
  ::SetLastError(ERROR_ACCESS_DENIED);
  return nullptr;
}
BOOL refuse_information(HANDLE, JOBOBJECTINFOCLASS, void*, DWORD) {
  ::SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}
BOOL refuse_assign(HANDLE, HANDLE) {
  ::SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

TEST(WindowsJob, AProgramThatCannotBeHeldToItsLimitsDoesNotRun) {
  struct row {
    const char* call;
    void (*refuse)(job_calls&);
    const char* mode;  // what the program would do if it ran
    const char* reason;
  };
  const row rows[] = {
      {"CreateJobObject", [](job_calls& calls) { calls.create = refuse_create; }, "sleep",
       "cannot set its limits: Permission denied"},
      {"SetInformationJobObject",
       [](job_calls& calls) { calls.set_information = refuse_information; }, "sleep",
       "cannot set its limits: Permission denied"},
      {"AssignProcessToJobObject", [](job_calls& calls) { calls.assign = refuse_assign; }, "sleep",
       "cannot set its limits: Permission denied"},
      {"QueryInformationJobObject", [](job_calls& calls) { calls.query = refuse_information; },
       "right", "cannot measure its run: Permission denied"},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.call);
    scratch_dir dir;
    dir.write("case.in", "1 0\n1 2 3 4 5 6\n");
    // A name of its own, to look for among the processes.
    const std::string program = dir.file("held-to-its-limits.exe");
    std::filesystem::copy_file(scratch_dir::native(CUBECASES_TEST_PROGRAM),
                               scratch_dir::native(program));
    const job_calls saved = windows_job_calls();
    each.refuse(windows_job_calls());
    std::string error = "(no failure)";
    try {
      run_process(program, {each.mode}, dir.file("case.in"), {});
    } catch (const failure& thrown) {
      error = thrown.what();
    }
    windows_job_calls() = saved;
    EXPECT_EQ(error, "cannot run " + program + ": " + each.reason);
    EXPECT_EQ(end_processes_from(L"held-to-its-limits.exe"), 0);
  }
}

// The extended limits the job was last given, and the call that sets them.
JOBOBJECT_EXTENDED_LIMIT_INFORMATION given_limits = {};
BOOL (*real_set_information)(HANDLE, JOBOBJECTINFOCLASS, void*, DWORD) = nullptr;
BOOL note_information(HANDLE job, JOBOBJECTINFOCLASS what, void* information, DWORD size) {
  if (what == JobObjectExtendedLimitInformation && size == sizeof given_limits) {
    given_limits = *static_cast<JOBOBJECT_EXTENDED_LIMIT_INFORMATION*>(information);
  }
  return real_set_information(job, what, information, size);
}

TEST(WindowsJob, LimitsTheProcessesAndTheMemoryEachAndAllCommit) {
  scratch_dir dir;
  dir.write("case.in", "1 0\n1 2 3 4 5 6\n");
  process_limits limits;
  limits.memory_bytes = std::int64_t{300} << 20;
  limits.processes = 64;
  const job_calls saved = windows_job_calls();
  real_set_information = saved.set_information;
  windows_job_calls().set_information = note_information;
  const process_outcome outcome =
      run_process(CUBECASES_TEST_PROGRAM, {"right"}, dir.file("case.in"), limits);
  windows_job_calls() = saved;
  EXPECT_TRUE(outcome.exited && outcome.exit_code == 0);
  const DWORD flags = given_limits.BasicLimitInformation.LimitFlags;
  EXPECT_NE(flags & JOB_OBJECT_LIMIT_ACTIVE_PROCESS, 0u);
  EXPECT_EQ(given_limits.BasicLimitInformation.ActiveProcessLimit, 64u);
  EXPECT_NE(flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY, 0u);
  EXPECT_NE(flags & JOB_OBJECT_LIMIT_JOB_MEMORY, 0u);
  EXPECT_EQ(given_limits.ProcessMemoryLimit, SIZE_T{300} << 20);
  EXPECT_EQ(given_limits.JobMemoryLimit, SIZE_T{300} << 20);
}

}  // namespace
}  // namespace cubecases

// For tests only: the job-object calls of process_windows.cpp, each behind
// a pointer that a test may point elsewhere, to make that call fail and see
// what run_process does then.  Nothing in cubecases but process_windows.cpp
// and its tests includes this, and only tests change the pointers, while
// no program runs.
#pragma once

// Brings <windows.h>.
#include "windows_text.h"

namespace cubecases {

struct job_calls {
  HANDLE (*create)();  // CreateJobObjectW, unnamed
  BOOL (*set_information)(HANDLE job, JOBOBJECTINFOCLASS what, void* information, DWORD size);
  BOOL (*assign)(HANDLE job, HANDLE process);
  BOOL (*query)(HANDLE job, JOBOBJECTINFOCLASS what, void* information, DWORD size);
  BOOL (*terminate)(HANDLE job);
};

// The calls run_process makes; the system's own unless a test changed them.
job_calls& windows_job_calls();

}  // namespace cubecases

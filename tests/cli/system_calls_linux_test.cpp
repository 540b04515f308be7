// The built program under strace: the system calls it makes to publish a
// set, and real system calls made to fail (strace's fault injection), so
// that the POSIX layer's own handling of each failure is tested, not only
// the publisher's handling of a failure the test file system reports.

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "case_publisher.h"
#include "cli_support.h"
#include "manifest.h"
#include "process.h"
#include "test_platform.h"
#include "token_reader.h"

namespace cubecases {
namespace {

using testing::entries;
using testing::expect_sound_case;
using testing::input_file_name;
using testing::run_request;
using testing::run_result;
using testing::scratch_dir;

// strace's path, or "" where it is not installed.
std::string strace_path() {
  const char* path = std::getenv("PATH");
  std::string directories = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= directories.size();) {
    std::size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    const std::string candidate = directories.substr(start, end - start) + "/strace";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// Runs `strace -f -qq -o TRACE <strace_args> cubecases <args>` in
// `work_dir` with `input` on standard input; the trace is left in `trace`.
run_result run_under_strace(const std::string& work_dir,
                            const std::vector<std::string>& strace_args,
                            const std::vector<std::string>& args, const std::string& input,
                            std::string* trace = nullptr) {
  scratch_dir io;
  run_request request{args, input};
  request.prefix = {strace_path(), "-f", "-qq", "-o", io.file("trace")};
  request.prefix.insert(request.prefix.end(), strace_args.begin(), strace_args.end());
  // LeakSanitizer cannot run under ptrace; the sanitizers' other checks can.
  const char* sanitizer = std::getenv("ASAN_OPTIONS");
  request.environment = {
      {"ASAN_OPTIONS", std::string(sanitizer != nullptr ? sanitizer : "") + ":detect_leaks=0"}};
  const run_result result = testing::run_cubecases(work_dir, request);
  if (trace != nullptr) *trace = io.read("trace");
  return result;
}

std::vector<std::string> trace_lines(const std::string& trace) { return testing::lines_of(trace); }

// The number of calls of `name` in a trace of strace -f (one call a line,
// or a line that begins it, "<... name resumed>" not counted).
int calls_of(const std::string& trace, const std::string& name) {
  int count = 0;
  for (const std::string& line : trace_lines(trace)) {
    // "<pid> <name>(": the process number, spaces, then the call.
    const std::size_t digits = line.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string::npos || line[digits] != ' ') continue;
    const std::size_t call = line.find_first_not_of(' ', digits);
    count += call != std::string::npos && line.compare(call, name.size() + 1, name + "(") == 0;
  }
  return count;
}

// "count" and then that many cases "n 0", n running 1, 2, ... 9, 1, ...
std::string small_cases(int count) {
  std::string input = std::to_string(count) + "\n";
  for (int i = 0; i < count; ++i) input += std::to_string(1 + i % 9) + " 0\n";
  return input;
}

// The cases in `dir` are 1 to some k, each complete and sound, nothing but
// them and the manifest is there, and the manifest, if any, lists exactly
// them.
void expect_only_sound_pairs(const scratch_dir& dir) {
  const std::set<std::string> names = entries(dir);
  int k = 0;
  while (names.count(input_file_name(k + 1)) != 0) ++k;
  std::set<std::string> expected = testing::case_names(k);
  if (names.count(kManifestName) != 0) expected.insert(kManifestName);
  EXPECT_EQ(names, expected);
  for (int i = 1; i <= k; ++i) expect_sound_case(dir, i);
  if (names.count(kManifestName) != 0) {
    const manifest listed = parse_manifest(dir.read(kManifestName), kManifestName);
    EXPECT_EQ(listed.cases.size(), static_cast<std::size_t>(k));
  }
}

LINUX_TEST(SystemCalls, ARunInAnEmptyDirectoryFlushesOnceAndWritesEachFileInOneOpen,
           "traces the system calls of Linux with strace") {
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  scratch_dir dir;
  std::string trace;
  const run_result run =
      run_under_strace(dir.path(),
                       {"-e", "trace=syncfs,fsync,fdatasync,openat,fchmod,fcntl,unlink,rename"},
                       {"--seed", "1"}, small_cases(20), &trace);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // One batch, or more where a slow machine meets the batch deadline
  // (GenerateSteps.ARunInAnEmptyDirectoryFlushesOnceAndRemovesNothing
  // shows one without a deadline): each batch renames its cases and the
  // manifest and flushes once the data and once the directory, and
  // nothing is flushed before the first.
  const int batches = calls_of(trace, "rename") - 40;
  EXPECT_GE(batches, 1);
  EXPECT_EQ(calls_of(trace, "syncfs"), batches) << trace;
  EXPECT_EQ(calls_of(trace, "fsync"), batches) << trace;  // the directory's
  EXPECT_EQ(calls_of(trace, "fdatasync"), 0);
  // No old answer was there; ThreadSanitizer's run-time removes a file of its own.
  EXPECT_EQ(calls_of(trace, "unlink"), testing::kThreadSanitizer ? 1 : 0) << trace;
  EXPECT_EQ(calls_of(trace, "fchmod"), 0);
  // Close-on-exec is given at open, not set afterwards (the start only
  // asks, with F_GETFD, which standard descriptors are open).
  int descriptor_flags_set = 0;
  for (const std::string& line : trace_lines(trace)) {
    descriptor_flags_set +=
        line.find("fcntl(") != std::string::npos && line.find("F_SETFD") != std::string::npos;
  }
  EXPECT_EQ(descriptor_flags_set, 0) << trace;
  // Each staged file in one call: created exclusively, closed on exec,
  // with the mode of a new file.
  // (A call that another thread's interrupts ends in "<unfinished ...>".)
  int temporaries = 0;
  for (const std::string& line : trace_lines(trace)) {
    // openat(AT_FDCWD, ".cubecases-staging.XXXXXX/<name>", <flags>, <mode>)
    const std::string call = "openat(AT_FDCWD, \"";
    const std::size_t name = line.find(call);
    if (name == std::string::npos) continue;
    const std::size_t name_end = line.find('"', name + call.size());
    if (name_end == std::string::npos ||
        line.substr(name + call.size(), name_end - name - call.size()).rfind(kStagingPrefix, 0) ==
            std::string::npos) {
      continue;
    }
    ++temporaries;
    const std::string rest = line.substr(name_end + 1);
    const std::string flags = rest.substr(0, rest.find_first_of(")<"));
    for (const char* flag : {"O_WRONLY", "O_CREAT", "O_EXCL", "O_CLOEXEC", "0666"}) {
      EXPECT_NE(flags.find(flag), std::string::npos) << line;
    }
  }
  EXPECT_EQ(temporaries, 40 + batches);
  expect_only_sound_pairs(dir);
}

// The close calls of the dynamic loader, which end the program if they
// fail: the calls before the program's own.
int loader_closes() {
  scratch_dir dir;
  std::string trace;
  const run_result run =
      run_under_strace(dir.path(), {"-e", "trace=close"}, {"--version"}, "", &trace);
  return run.exit_code == 0 ? calls_of(trace, "close") : -1;
}

LINUX_TEST(SystemCalls, AFailedCallEndsTheRunWithItsReasonAndLeavesOnlySoundPairs,
           "makes system calls of Linux fail with strace's fault injection") {
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  const int loader = loader_closes();
  ASSERT_GE(loader, 0);
  // strace counts the calls of each thread apart; the cases are written
  // on a thread of their own, so its close calls from the first after the
  // loader's are made to fail.
  const std::string closes = "inject=close:error=EIO:when=" + std::to_string(loader + 1) + "+";
  const struct {
    std::string injection;
    std::vector<std::string> args;
  } rows[] = {
      {"inject=fsync:error=EIO", {}},   // the directory flush
      {"inject=syncfs:error=EIO", {}},  // the data flush
      {"inject=syncfs:error=EIO", {"--no-manifest"}},
      {closes, {}},                            // a temporary file's close
      {"inject=write:error=EIO:when=7", {}},   // a case file's write
      {"inject=rename:error=EIO:when=5", {}},  // mid-batch: undone whole
      // Any thread's 150th on: the renames of a batch are made by the
      // thread that publishes it.
      {"inject=rename:error=EIO:when=150+", {}},
      {"inject=rename:error=EIO:when=150+", {"--no-manifest"}},
      {"inject=openat:error=EIO:when=40+", {}},  // a temporary file's creation
  };
  // One line: "cubecases: <what>: Input/output error", and, where the
  // cases before a failed write could not be published either, "; then
  // <what>: Input/output error (<the cases kept>)".
  const auto is_the_message = [](const std::string& err) {
    const std::string prefix = "cubecases: ";
    const std::string reason = ": Input/output error";
    const std::size_t first = err.find(reason);
    if (err.rfind(prefix, 0) != 0 || first == std::string::npos || err.back() != '\n' ||
        err.find('\n') != err.size() - 1) {
      return false;
    }
    const std::string rest = err.substr(first + reason.size());
    return rest == "\n" ||
           (rest.rfind("; then ", 0) == 0 && rest.find(reason + " (") != std::string::npos &&
            rest.compare(rest.size() - 2, 2, ")\n") == 0);
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.injection + (row.args.empty() ? "" : " " + row.args.front()));
    // The sanitizers' run-time probes memory with write calls of its own,
    // which a failed write would end.
    if (testing::kAddressSanitizer && row.injection.rfind("inject=write", 0) == 0) continue;
    scratch_dir dir;
    std::vector<std::string> args = {"--seed", "2", "-j", "2"};
    args.insert(args.end(), row.args.begin(), row.args.end());
    const run_result run =
        run_under_strace(dir.path(), {"-e", row.injection}, args, small_cases(300));
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_TRUE(is_the_message(run.err)) << run.err;
    expect_only_sound_pairs(dir);
  }
}

// The place of the first read of standard input among the read calls of
// the main thread (the process's first line of a trace of strace -f), from
// 1, in a run of `args` on `input`; 0 when there is none.  The dynamic
// loader's reads come before it, and with the sanitizers the run-time's.
int first_standard_input_read(const std::vector<std::string>& args, const std::string& input) {
  scratch_dir dir;
  std::string trace;
  run_under_strace(dir.path(), {"-e", "trace=read"}, args, input, &trace);
  const std::vector<std::string> lines = trace_lines(trace);
  if (lines.empty()) return 0;
  const std::string main_thread = lines.front().substr(0, lines.front().find(' '));
  int reads = 0;
  for (const std::string& line : lines) {
    if (line.compare(0, main_thread.size() + 1, main_thread + " ") != 0) continue;
    const std::size_t call = line.find_first_not_of(' ', main_thread.size());
    if (call == std::string::npos || line.compare(call, 5, "read(") != 0) continue;
    ++reads;
    if (line.compare(call, 7, "read(0,") == 0) return reads;
  }
  return 0;
}

LINUX_TEST(SystemCalls, AFailedReadOfStandardInputIsAnErrorNotItsEnd,
           "makes system calls of Linux fail with strace's fault injection") {
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  // Three cases announced and one given: the first read brings the whole
  // input, the next would find its end.  Either read failing is an error
  // of standard input, whatever the reader had read by then (also half of
  // a token); the complete case before it stays.
  const std::vector<std::string> args = {"--seed", "1"};
  const int first = first_standard_input_read(args, "3\n1 0\n");
  ASSERT_GT(first, 0) << "no read of standard input in the trace";
  const struct {
    std::string input;
    int read;  // of standard input that fails, from 1
    int complete_cases;
  } rows[] = {{"3\n1 0\n", 1, 0}, {"3\n1 0\n", 2, 1}, {"3\n1 0\n2", 2, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE("read " + std::to_string(row.read) + " of standard input fails, of " +
                 quote_for_message(row.input));
    scratch_dir dir;
    const std::string injection =
        "inject=read:error=EIO:when=" + std::to_string(first + row.read - 1);
    const run_result run = run_under_strace(dir.path(), {"-e", injection}, args, row.input);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "cubecases: standard input: Input/output error\n");
    if (row.complete_cases == 0) {
      EXPECT_TRUE(entries(dir).empty());
    } else {
      EXPECT_EQ(entries(dir), testing::set_names(row.complete_cases));
      expect_only_sound_pairs(dir);
    }
  }
}

LINUX_TEST(SystemCalls, ACompilerThatCannotBeStartedLeavesTheValidatorUnrunWithANote,
           "makes system calls of Linux fail with strace's fault injection") {
  if (strace_path().empty()) GTEST_SKIP() << "strace is not installed";
  std::string why_not;
  const std::optional<cxx_compiler> compiler = find_cxx_compiler(why_not);
  if (!compiler) GTEST_SKIP() << why_not;
  scratch_dir dir;
  dir.write("problem.toml",
            "name = \"cubewalk\"\nseed = 5\n[[group]]\nname = \"sample\"\ncases = [[3, 0]]\n"
            "[[group]]\nname = \"full\"\ncases = [[5, 2]]\n");
  ASSERT_EQ(testing::run_cubecases(
                dir.path(), {{"--plan", "problem.toml", "--layout", "kattis", "-C", "cubewalk"}})
                .exit_code,
            0);
  // The exec of the compiler alone fails (-P: the calls that name its path).
  const std::string& path = compiler->command.front();
  const run_result run =
      run_under_strace(dir.file("cubewalk"),
                       {"-P", path, "-e", "trace=execve", "-e", "inject=execve:error=EACCES"},
                       {"--verify"}, "");
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_TRUE(testing::contains(run.out, "note: the validator was not run on the invalid inputs "
                                         "and the cases: cannot run " +
                                             path + ": Permission denied\n"))
      << run.out;
  EXPECT_TRUE(testing::contains(run.out, "2 cases checked, all sound; catches ")) << run.out;
}

}  // namespace
}  // namespace cubecases

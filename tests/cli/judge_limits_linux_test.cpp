// End-to-end tests of the limits --judge and --stress keep on Linux: what
// counts as the memory and the time of a run (every process it starts, the
// memory held and not reserved, the program's own and not the judge's),
// what the program is given (a stack as large as the memory limit, only
// the standard descriptors, signals at their defaults, standard error
// apart), and that an interruption leaves nothing running or behind.

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli_support.h"
#include "judged_programs.h"
#include "test_platform.h"

namespace cubecases {
namespace {

using testing::contains;
using testing::make_judged_program;
using testing::run_request;
using testing::run_result;
using testing::scratch_dir;
using testing::started_run;

// One cube, m = 0: the six walks of no flip close, and no others (6).
void make_set(const scratch_dir& set, int cases) {
  for (int each = 1; each <= cases; ++each) {
    set.write(testing::input_file_name(each), "1 0\n1 2 3 4 5 6\n");
    set.write(testing::answer_file_name(each), "6\n");
  }
}

// A script that runs the judged program in `mode` with one more argument.
std::string judged_program_with(const scratch_dir& dir, const std::string& mode,
                                const std::string& argument) {
  const std::string path = dir.file(mode + "-with.sh");
  std::ofstream(path) << "#!/bin/sh\nexec '" CUBECASES_TEST_PROGRAM "' " << mode << " '" << argument
                      << "'\n";
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

// The report of a run of --judge with `options` on the programs, by program.
struct judged {
  run_result run;
  std::map<std::string, nlohmann::json> cases;  // each program's "cases"
};

judged judge(const scratch_dir& set, const std::vector<std::string>& options,
             const std::vector<std::string>& programs, run_request request = {}) {
  request.args = {"--judge", "--report", "report.json"};
  request.args.insert(request.args.end(), options.begin(), options.end());
  request.args.insert(request.args.end(), programs.begin(), programs.end());
  judged result;
  result.run = testing::run_cubecases(set.path(), request);
  if (!set.exists("report.json")) return result;
  const nlohmann::json report = nlohmann::json::parse(set.read("report.json"));
  for (const nlohmann::json& program : report.at("programs")) {
    result.cases[program.at("program").get<std::string>()] = program.at("cases");
  }
  std::filesystem::remove(set.file("report.json"));
  return result;
}

// Whether process `pid` is gone: no entry, or a zombie nobody has reaped.
bool process_is_gone(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string fields;
  if (!std::getline(stat, fields)) return true;
  const std::size_t name_end = fields.rfind(')');
  return name_end != std::string::npos && fields.compare(name_end + 2, 1, "Z") == 0;
}

// The working directories of runs (cubecases-run-*) in `dir`.
int working_directories(const scratch_dir& dir) {
  int count = 0;
  for (const std::string& name : testing::entries(dir))
    count += name.rfind("cubecases-run-", 0) == 0;
  return count;
}

LINUX_TEST(JudgeLimits, CountsTheMemoryHeldByTheProgramAndAllItStarts,
           "runs programs that fork and grow their stack, and reads their memory from /proc") {
  scratch_dir set;
  scratch_dir programs;
  make_set(set, 1);
  struct row {
    const char* mode;  // of the judged program, or "global"
    int memory_limit_mb;
    bool resident;  // --resident-memory
    const char* verdict;
  };
  // The 3 GB rows need the system to give 3 GB of address space.
  const row rows[] = {
      {"local-array", 256, false, "AC"},  // a 64 MB array on the stack
      {"recurse", 256, false, "AC"},      // 200,000 calls deep
      {"vector", 256, false, "MLE"},      // a std::vector of 3 GB: std::bad_alloc
      {"memory", 256, false, "MLE"},      // 1 MB after another: std::bad_alloc
      {"malloc-hog", 256, false, "RE"},   // the same in C, abort() with nothing said
      {"threads", 256, false, "RE"},      // ten threads of 40 MB each, by malloc: abort()
      {"reserve", 64, false, "RE"},       // 100 MB asked of malloc, refused: exit 2
      {"right", 4096, false, "AC"},       // a limit past 2 GB
      {"local-array", 256, true, "AC"},
      {"recurse", 256, true, "AC"},
      {"vector", 256, true, "MLE"},  // its elements set
      {"global", 256, true, "MLE"},  // a 3 GB global array, touched
      {"threads", 256, true, "MLE"},
      {"child-touch", 256, true, "MLE"},      // a child not waited for takes 400 MB
      {"reserve", 64, true, "AC"},            // 100 MB reserved, never touched
      {"reserve-then-fail", 64, true, "RE"},  // the same, then exit status 1
      {"right", 4096, true, "AC"},
  };
  std::map<std::pair<int, bool>, std::vector<std::string>> by_limit;
  std::map<std::string, const row*> row_of;
  int made = 0;
  for (const row& each : rows) {
    const std::string program =
        std::string(each.mode) == "global"
            ? std::string(CUBECASES_LAUNCHED_GLOBAL)
            : make_judged_program(programs, "p" + std::to_string(++made), each.mode);
    by_limit[{each.memory_limit_mb, each.resident}].push_back(program);
    row_of[program] = &each;
  }
  for (const auto& [limit, judged_programs] : by_limit) {
    std::vector<std::string> options = {"--memory-limit", std::to_string(limit.first)};
    if (limit.second) options.push_back("--resident-memory");
    const judged got = judge(set, options, judged_programs);
    for (const std::string& program : judged_programs) {
      SCOPED_TRACE(std::string(row_of[program]->mode) +
                   (limit.second ? " (resident memory)" : " (address space)"));
      ASSERT_EQ(got.cases.count(program), 1u) << got.run.out << got.run.err;
      const nlohmann::json& one = got.cases.at(program).at(0);
      EXPECT_EQ(one.at("verdict"), row_of[program]->verdict) << got.run.out;
      if (std::string(row_of[program]->verdict) == "MLE") {
        // Stopped near the limit, not at 3 GB.
        EXPECT_LT(one.at("peak_memory_mb").get<double>(), limit.first + 200);
      }
    }
  }
}

LINUX_TEST(JudgeLimits, StressHoldsAProgramToItsResidentMemoryWhenAsked,
           "reserves address space that is never touched") {
  scratch_dir dir;
  scratch_dir programs;
  // 100 MB reserved, never touched, then the right answer.
  const std::string reserving = make_judged_program(programs, "p", "reserve");
  const std::vector<std::string> stress = {"--stress", "--seed",         "1", "--tries",
                                           "3",        "--memory-limit", "64"};
  std::vector<std::string> args = stress;
  args.push_back(reserving);
  const run_result capped = testing::run_cubecases(dir.path(), {args, ""});
  EXPECT_EQ(capped.exit_code, 1) << capped.out << capped.err;
  EXPECT_TRUE(contains(capped.out, "RE: exit status 2")) << capped.out;
  args.insert(args.begin() + 1, "--resident-memory");
  const run_result resident = testing::run_cubecases(dir.path(), {args, ""});
  EXPECT_EQ(resident.exit_code, 0) << resident.out << resident.err;
}

LINUX_TEST(JudgeLimits, AMemoryHogGetsTheSameVerdictRunAfterRun,
           "runs programs that take memory until they are refused it") {
  scratch_dir set;
  scratch_dir programs;
  make_set(set, 1);
  // One after another and two at once, ten runs each: the system's
  // refusal at the limit decides, not when a look at /proc falls.
  const std::string cpp_hog = make_judged_program(programs, "cpp", "memory");
  const std::string c_hog = make_judged_program(programs, "c", "malloc-hog");
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(std::string("-j ") + jobs);
    for (int run = 0; run < 10; ++run) {
      const judged got = judge(set, {"--memory-limit", "64", "-j", jobs}, {cpp_hog, c_hog});
      ASSERT_EQ(got.cases.count(cpp_hog), 1u) << got.run.out << got.run.err;
      EXPECT_EQ(got.cases.at(cpp_hog).at(0).at("verdict"), "MLE") << got.run.out;
      EXPECT_EQ(got.cases.at(c_hog).at(0).at("verdict"), "RE") << got.run.out;
    }
  }
}

LINUX_TEST(JudgeLimits, MeasuresThePeakAndTheTimeOfTheProgramItself,
           "reads memory and times from /proc, and burns system time with Linux calls") {
  scratch_dir set;
  scratch_dir programs;
  make_set(set, 16);
  // 100 MB touched: its peak, within what the C library adds.
  const std::string touch = make_judged_program(programs, "p", "touch-100");
  // The answer and then 60 MB of blanks, eight cases at once: the judge
  // holds their output, which is not the program's memory.
  const std::string padded = make_judged_program(programs, "p", "padded");
  // A time limit that no run meets however loaded the machine: reading
  // eight outputs of 60 MB at once takes seconds of wall time in a slow build.
  const judged got =
      judge(set, {"-j", "8", "--memory-limit", "64", "--time-limit", "60"}, {padded});
  ASSERT_EQ(got.cases.count(padded), 1u) << got.run.err;
  // A program's peak includes the pages of the supervisor it is forked
  // from, until its exec: a few MB, but more in a sanitized build, whose
  // supervisors hold the sanitizer's shadow memory and the freed memory it
  // keeps back (12.6 MB seen).  Either way far below the 60 MB of output
  // the judge holds for each run.
  const double most_megabytes = testing::kAddressSanitizer || testing::kThreadSanitizer ? 32 : 10;
  for (const nlohmann::json& one : got.cases.at(padded)) {
    EXPECT_EQ(one.at("verdict"), "AC") << one;
    EXPECT_LT(one.at("peak_memory_mb").get<double>(), most_megabytes) << one;
  }
  scratch_dir one_case;
  make_set(one_case, 1);
  const judged touched = judge(one_case, {"--memory-limit", "256", "--time-limit", "60"}, {touch});
  ASSERT_EQ(touched.cases.count(touch), 1u) << touched.run.err;
  const nlohmann::json& run = touched.cases.at(touch).at(0);
  EXPECT_EQ(run.at("verdict"), "AC");
  EXPECT_GE(run.at("peak_memory_mb").get<double>(), 100);
  EXPECT_LT(run.at("peak_memory_mb").get<double>(), 120);
}

LINUX_TEST(JudgeLimits, CountsTheTimeOfEveryProcessUserAndSystem,
           "runs programs that fork and burn system time with Linux calls") {
  scratch_dir set;
  scratch_dir programs;
  make_set(set, 1);
  struct row {
    const char* mode;
    const char* time_limit;
    const char* detail;  // of the TLE line
    double least_cpu, most_cpu;
  };
  const row rows[] = {
      // Four children spin, none waited for: 4 s of CPU a second.
      {"workers", "1", ": case 1: TLE: CPU time ", 1, 1.5},
      // Nearly all system time: stopped at the limit by its measure.
      {"system-time", "0.5", ": case 1: TLE: CPU time ", 0.5, 0.8},
      // 150 MB shared with two children (a fork), all asleep: the pages
      // they share count once, and the wall clock stops it.
      {"share-sleep", "0.5", ": case 1: TLE: wall time over 2 s", 0, 0.5},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.mode);
    const std::string program = make_judged_program(programs, "p", each.mode);
    const judged got =
        judge(set, {"--time-limit", each.time_limit, "--memory-limit", "256"}, {program});
    ASSERT_EQ(got.cases.count(program), 1u) << got.run.out << got.run.err;
    const nlohmann::json& one = got.cases.at(program).at(0);
    EXPECT_EQ(one.at("verdict"), "TLE");
    EXPECT_TRUE(contains(got.run.out, program + each.detail)) << got.run.out;
    EXPECT_GE(one.at("cpu_seconds").get<double>(), each.least_cpu);
    EXPECT_LT(one.at("cpu_seconds").get<double>(), each.most_cpu);
  }
}

LINUX_TEST(JudgeLimits, CountsWhatOnlyTheReapedProcessesShow,
           "runs programs that fork and map memory, and reads their usage from /proc") {
  scratch_dir programs;
  struct row {
    const char* mode;
    std::vector<std::string> options;
    int cases;
    const char* verdict;
    double least_peak_mb;  // of each run
  };
  const row rows[] = {
      // 68 MB resident for a few milliseconds, between two samples of
      // /proc: its peak is that the kernel kept of it (ru_maxrss).  Sixteen
      // cases, so that sampling alone would miss one of them; a sample
      // that sees it stops it at the limit.
      {"flash", {"--resident-memory", "--memory-limit", "64", "--time-limit", "60"}, 16, "MLE", 64},
      // The same under the address-space cap: the mapping is refused.
      {"flash", {"--memory-limit", "64", "--time-limit", "60"}, 1, "MLE", 0},
      // Three grandchildren of 0.4 s of CPU each, one after another, each
      // reaped by the judge before the next starts: 1.2 s in all, over
      // the limit, though no sample sees more than one of them alive.
      {"relay-spin", {"--time-limit", "1", "--memory-limit", "256"}, 1, "TLE", 0},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(std::string(each.mode) + " " + each.options[0]);
    scratch_dir set;
    make_set(set, each.cases);
    const std::string program = make_judged_program(programs, "p", each.mode);
    const judged got = judge(set, each.options, {program});
    ASSERT_EQ(got.cases.count(program), 1u) << got.run.out << got.run.err;
    for (const nlohmann::json& one : got.cases.at(program)) {
      EXPECT_EQ(one.at("verdict"), each.verdict) << one;
      EXPECT_GE(one.at("peak_memory_mb").get<double>(), each.least_peak_mb) << one;
    }
  }
}

LINUX_TEST(JudgeLimits, AnEndlessLoopUnderALowerInheritedCpuLimitIsTle,
           "starts the judge under a hard CPU limit (ulimit -t), which Windows does not have") {
  scratch_dir set;
  scratch_dir programs;
  make_set(set, 1);
  const std::string program = make_judged_program(programs, "p", "spin");
  run_request request;
  request.cpu_limit_seconds = 1;
  const judged got = judge(set, {"--time-limit", "1.5"}, {program}, request);
  ASSERT_EQ(got.cases.count(program), 1u) << got.run.out << got.run.err;
  EXPECT_EQ(got.cases.at(program).at(0).at("verdict"), "TLE") << got.run.out;
  // The limit that stopped it is named, not the one asked for.
  EXPECT_TRUE(contains(got.run.out, "over the limit 1 s (the hard limit given)")) << got.run.out;
}

LINUX_TEST(JudgeLimits, GivesTheProgramOnlyItsOwnStreamsAndDefaultSignals,
           "hands the judge a descriptor without close-on-exec and looks at /proc/self/fd") {
  scratch_dir set;
  scratch_dir programs;
  make_set(set, 1);
  // A descriptor the judge inherits without close-on-exec, as from a shell.
  const int handed = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(handed, 3);
  const std::vector<std::string> modes = {"descriptors", "signals", "stderr-junk"};
  std::vector<std::string> judged_programs;
  for (const std::string& mode : modes) {
    judged_programs.push_back(make_judged_program(programs, "p", mode));
  }
  run_request request;
  // As a shell leaves them, SIGXFSZ ignored too (nohup, a script).
  request.reset_signals = true;
  request.ignored_signals = {SIGXFSZ, SIGPIPE};
  const judged got = judge(set, {}, judged_programs, request);
  ::close(handed);
  for (const std::string& program : judged_programs) {
    SCOPED_TRACE(program);
    ASSERT_EQ(got.cases.count(program), 1u) << got.run.out << got.run.err;
    EXPECT_EQ(got.cases.at(program).at(0).at("verdict"), "AC") << got.run.out;
  }
}

LINUX_TEST(JudgeLimits, RunsAProgramByARelativePathAndNamesAMissingInterpreter,
           "runs scripts by their #! line") {
  scratch_dir set;
  scratch_dir programs;
  make_set(set, 1);
  const std::string program = make_judged_program(programs, "accepted", "right");
  // Relative to -C DIR, as the README writes it.
  const std::string relative = std::filesystem::relative(program, set.path()).string();
  ASSERT_EQ(relative.rfind("../", 0), 0u) << relative;
  const judged got = judge(set, {}, {relative});
  EXPECT_EQ(got.run.exit_code, 0) << got.run.out << got.run.err;
  EXPECT_TRUE(contains(got.run.out, relative + ": AC 1/1")) << got.run.out;

  const std::string script = programs.file("python9.py");
  std::ofstream(script) << "#!/usr/bin/python9\nprint(6)\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  const judged refused = judge(set, {}, {script});
  EXPECT_EQ(refused.run.exit_code, 1);
  EXPECT_EQ(refused.run.err,
            "cubecases: cannot run " + script + ": bad interpreter: /usr/bin/python9\n");
}

LINUX_TEST(JudgeLimits, NothingARunStartedOutlivesIt,
           "starts a grandchild in a session of its own and watches it in /proc") {
  scratch_dir set;
  scratch_dir programs;
  make_set(set, 1);
  const std::string pid_file = programs.file("grandchild");
  const std::string program = judged_program_with(programs, "grandchild", pid_file);
  const judged got = judge(set, {}, {program});
  ASSERT_EQ(got.cases.count(program), 1u) << got.run.out << got.run.err;
  EXPECT_EQ(got.cases.at(program).at(0).at("verdict"), "AC") << got.run.out;
  int pid = 0;
  std::ifstream(pid_file) >> pid;
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(process_is_gone(pid));
  if (!process_is_gone(pid)) ::kill(pid, SIGKILL);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(programs.exists("grandchild.late"));
}

// Ends a started cubecases whatever happens, and what it ran.
class ended_on_exit {
 public:
  explicit ended_on_exit(started_run& run) : run_(run) {}
  ~ended_on_exit() {
    if (!run_.has_ended()) run_.kill();
  }
  ended_on_exit(const ended_on_exit&) = delete;
  ended_on_exit& operator=(const ended_on_exit&) = delete;

 private:
  started_run& run_;
};

// The number of files in `dir`.
std::size_t file_count(const scratch_dir& dir) { return testing::entries(dir).size(); }

LINUX_TEST(JudgeLimits, AnInterruptionEndsEveryProcessBeforeItRemovesTheDirectories,
           "ends the judge with SIGTERM") {
  scratch_dir set;
  scratch_dir programs;
  scratch_dir temporary;
  scratch_dir written;
  make_set(set, 1);
  // A child in a session of its own writes files in `written`, the program
  // in its working directory, for ever.
  const std::string program = judged_program_with(programs, "keep-writing", written.path());
  run_request request{{"--judge", "--time-limit", "60", program}};
  request.environment = {{"TMPDIR", temporary.path()}};
  started_run run(set.path(), request);
  const ended_on_exit ending(run);
  for (int wait = 0; wait < 6000 && file_count(written) < 3; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(file_count(written), 3u) << "the program did not start";
  ::kill(run.pid(), SIGTERM);
  const run_result ended = run.wait();
  EXPECT_EQ(ended.signal, SIGTERM) << ended.err;
  EXPECT_EQ(working_directories(temporary), 0);
  const std::size_t after = file_count(written);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(file_count(written), after) << "a process of the run still writes";
  EXPECT_EQ(working_directories(temporary), 0);
}

LINUX_TEST(JudgeLimits, AForkBombAndADiskFillerAreStoppedAsRunTimeErrors,
           "runs programs that fork and write files, watched through /proc") {
  scratch_dir set;
  scratch_dir programs;
  scratch_dir temporary;
  make_set(set, 1);
  // Each bounded: 256 processes, 200 MB.
  const std::string bomb = make_judged_program(programs, "run_time_error", "fork-bomb");
  const std::string filler = make_judged_program(programs, "run_time_error", "fill-disk");
  run_request request;
  request.environment = {{"TMPDIR", temporary.path()}};
  const judged got = judge(set, {"--time-limit", "5"}, {bomb, filler}, request);
  EXPECT_EQ(got.run.exit_code, 0) << got.run.out << got.run.err;
  ASSERT_EQ(got.cases.count(bomb), 1u) << got.run.out << got.run.err;
  ASSERT_EQ(got.cases.count(filler), 1u) << got.run.out << got.run.err;
  const nlohmann::json& bombed = got.cases.at(bomb).at(0);
  EXPECT_EQ(bombed.at("verdict"), "RE");
  EXPECT_TRUE(contains(got.run.out, "RE: more than 64 processes at once (")) << got.run.out;
  // Stopped at once, not at the wall clock (11 s) after its 20 s sleep.
  EXPECT_LT(bombed.at("wall_seconds").get<double>(), 5);
  EXPECT_EQ(got.cases.at(filler).at(0).at("verdict"), "RE");
  EXPECT_TRUE(contains(got.run.out, "RE: a file written past 64 MB, ended by SIGXFSZ"))
      << got.run.out;
  EXPECT_EQ(working_directories(temporary), 0);
}

LINUX_TEST(JudgeLimits, TheNextJudgeRemovesTheDirectoriesOfAKilledOne,
           "kills the judge with SIGKILL") {
  scratch_dir set;
  scratch_dir programs;
  scratch_dir temporary;
  make_set(set, 2);
  run_request request{
      {"--judge", "--time-limit", "60", "-j", "2", make_judged_program(programs, "p", "sleep")}};
  request.environment = {{"TMPDIR", temporary.path()}};
  // A directory of a live process (this one) and one not named as a run's
  // stay.
  const std::string live = "cubecases-run-" + std::to_string(::getpid()) + "-abcdef";
  std::filesystem::create_directory(temporary.file(live));
  temporary.write(live + "/kept", "x");
  std::filesystem::create_directory(temporary.file("cubecases-run-1x-abcdef"));
  {
    started_run killed(set.path(), request);
    const ended_on_exit ending(killed);
    for (int wait = 0; wait < 500 && working_directories(temporary) < 4; ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(working_directories(temporary), 4) << "the runs did not start";
    killed.kill();
    EXPECT_EQ(killed.wait().signal, SIGKILL);
  }
  // What the killed judge left: its two run directories.
  EXPECT_EQ(working_directories(temporary), 4);
  request.args = {"--judge", make_judged_program(programs, "r", "right")};
  const run_result next = testing::run_cubecases(set.path(), request);
  EXPECT_EQ(next.exit_code, 0) << next.err;
  const std::set<std::string> kept = {"cubecases-run-1x-abcdef", live};
  EXPECT_EQ(testing::entries(temporary), kept);
  EXPECT_TRUE(temporary.exists(live + "/kept"));
}

// Starts `request` in `dir` and ends it with SIGTERM after a delay drawn
// from 0 to 300 ms, `tries` times; the number of runs that left a
// directory of theirs in `temporary`.
int interrupted_runs_leaving_directories(const scratch_dir& dir, run_request request,
                                         const scratch_dir& temporary, int tries) {
  request.environment = {{"TMPDIR", temporary.path()}};
  request.out = testing::output_target::file("/dev/null");
  std::mt19937 engine(2026);
  int left = 0;
  for (int each = 0; each < tries; ++each) {
    started_run run(dir.path(), request);
    const ended_on_exit ending(run);
    const unsigned delay = engine() % 300;
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    ::kill(run.pid(), SIGTERM);
    const run_result ended = run.wait();
    EXPECT_EQ(ended.signal, SIGTERM) << request.args.front() << " after " << delay << " ms, exit "
                                     << ended.exit_code << ": " << ended.err;
    left += !testing::entries(temporary).empty();
    for (const std::string& name : testing::entries(temporary)) {
      std::filesystem::remove_all(temporary.file(name));
    }
  }
  return left;
}

LINUX_TEST(JudgeLimits, AnInterruptionAtAnyPointLeavesNoDirectory,
           "ends the judge and the stress run with SIGTERM") {
  scratch_dir set;
  scratch_dir programs;
  scratch_dir temporary;
  make_set(set, 64);
  // Right, after 50 ms: the 64 cases take 0.4 s at eight at once.
  const std::string program = programs.file("slow.sh");
  std::ofstream(program) << "#!/bin/sh\nsleep 0.05\nexec '" CUBECASES_TEST_PROGRAM "' right\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  EXPECT_EQ(interrupted_runs_leaving_directories(set, {{"--judge", "-j", "8", program}}, temporary,
                                                 24),
            0);
  EXPECT_EQ(interrupted_runs_leaving_directories(set, {{"--stress", "--tries", "100000", program}},
                                                 temporary, 24),
            0);
}

// Whether every directory on the way to `path` lets other users through,
// so that a run as another user can start the program there.
bool reachable_by_others(const std::string& path) {
  std::filesystem::path at = std::filesystem::absolute(path).parent_path();
  for (;;) {
    struct stat status {};
    if (::stat(at.c_str(), &status) != 0 || (status.st_mode & S_IXOTH) == 0) return false;
    if (at == at.root_path()) return true;
    at = at.parent_path();
  }
}

// Each program first checks that it runs in an empty directory of the
// system's temporary directory, then leaves its own in a state the next
// run must not inherit, and answers.
LINUX_TEST(JudgeLimits, EachRunHasAnEmptyDirectoryWhateverTheRunBeforeLeftAndNoneStays,
           "runs the judge as `nobody` with setpriv when the tests run as root, as the rights "
           "matter only to a user who is not") {
  scratch_dir set;
  scratch_dir programs;
  scratch_dir temporary;
  scratch_dir elsewhere;  // what a program links its directory to
  make_set(set, 3);
  elsewhere.write("keep", "of the user\n");
  ::chmod(elsewhere.path().c_str(), 0755);
  struct row {
    const char* name;
    std::string leaves;  // shell commands, run in the working directory
  };
  const row rows[] = {
      {"files", "echo x > a; mkdir -p d/e; echo y > d/e/f; ln -s / root"},
      {"locked-folder", "mkdir -p sub/inner; touch sub/inner/f; chmod 0 sub"},
      {"read-only", "touch a; chmod 0500 ."},
      {"no-rights", "touch a; chmod 0 ."},
      {"moved-away", "mv \"$PWD\" \"$TMPDIR/moved.$$\""},
      {"linked-elsewhere",
       "mv \"$PWD\" \"$TMPDIR/moved.$$\"; ln -s '" + elsewhere.path() + "' \"$PWD\""},
      {"a-file-instead", "mv \"$PWD\" \"$TMPDIR/moved.$$\"; echo z > \"$PWD\""},
  };
  std::vector<std::string> paths;
  for (const row& each : rows) {
    const std::string path = programs.file(std::string(each.name) + ".sh");
    std::ofstream(path) << "#!/bin/sh\n"
                           "[ -z \"$(ls -A)\" ] || exit 9\n"
                           "case \"$(pwd -P)\" in \"$TMPDIR\"/cubecases-run-*) ;; *) exit 8 ;; "
                           "esac\n"
                        << each.leaves << "\nexec '" CUBECASES_TEST_PROGRAM "' right\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    paths.push_back(path);
  }
  paths.push_back(make_judged_program(programs, "p", "lock-out"));
  run_request request{{"--judge", "-j", "2"}};
  request.args.insert(request.args.end(), paths.begin(), paths.end());
  request.environment = {{"TMPDIR", temporary.path()}};
  if (::geteuid() == 0) {
    if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv to run as nobody";
    if (!reachable_by_others(CUBECASES_TEST_PROGRAM)) {
      GTEST_SKIP() << "the build tree lies in a directory closed to other users (as /root), "
                      "so nobody cannot start the judged program";
    }
    request.prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    for (const scratch_dir* dir : {&set, &programs, &temporary}) {
      std::filesystem::permissions(dir->path(), std::filesystem::perms::all);
    }
    std::filesystem::permissions(programs.file("p"), std::filesystem::perms::all);
    for (const std::string& path : paths) {
      std::filesystem::permissions(path, std::filesystem::perms::all);
    }
  }
  const run_result run = testing::run_cubecases(set.path(), request);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  for (const std::string& path : paths) {
    EXPECT_TRUE(contains(run.out, path + ": AC 3/3")) << run.out;
  }
  EXPECT_EQ(working_directories(temporary), 0);
  // The directory a link pointed to is the user's: neither emptied nor
  // given other rights.
  EXPECT_EQ(elsewhere.read("keep"), "of the user\n");
  struct stat status {};
  ASSERT_EQ(::stat(elsewhere.path().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0755u);
}

}  // namespace
}  // namespace cubecases

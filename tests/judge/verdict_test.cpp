// The verdict of a finished run: the limits it met, the way it ended, and
// its output against the answer.

#include "verdict.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace cubecases {
namespace {

// Hands judge_outcome and judge_outcome_at made-up process outcomes, with no program run, and
// checks the verdict and the text that explains it. exited and killed give the two basic endings,
// and the tests add limit flags and CPU times to them. The rows pin an order of decision: limits
// met come first, then the signal or exit status, and last the output, by the built-in token
// comparison or a checker passed in. The caps that process_limits_of derives from the judge limits
// are checked on their own.
process_outcome exited(int code, std::string output) {
  process_outcome outcome;
  outcome.exited = true;
  outcome.exit_code = code;
  outcome.output = std::move(output);
  return outcome;
}

// Sets no limit flag: a test that means a limit as the cause sets that flag itself, otherwise the
// signal alone makes a run-time error.
process_outcome killed(std::string name) {
  process_outcome outcome;
  outcome.signaled = true;
  outcome.signal_name = std::move(name);
  return outcome;
}

TEST(JudgeOutcome, ComparesOneTokenWithAnyWhiteSpaceAround) {
  struct row {
    const char* output;
    verdict expected;
    const char* detail;
  };
  // Tokens are compared as text, not as numbers, so "012" and "+12" are wrong. The first token is
  // judged before anything after it: "1 2" is reported as a wrong "1", while "12 12" gets past the
  // first token and is reported as extra output, its newline shown as \x0a.
  const row rows[] = {
      {"12\n", verdict::accepted, ""},
      {"12", verdict::accepted, ""},
      {" \r\n\t12\r\n\n\v\f", verdict::accepted, ""},
      {"13\n", verdict::wrong_answer, "expected 12, got \"13\""},
      {"+12\n", verdict::wrong_answer, "expected 12, got \"+12\""},
      {"012\n", verdict::wrong_answer, "expected 12, got \"012\""},
      // The whole token is the answer, not a part of it.
      {"120\n", verdict::wrong_answer, "expected 12, got \"120\""},
      {"1\n", verdict::wrong_answer, "expected 12, got \"1\""},
      {"1 2\n", verdict::wrong_answer, "expected 12, got \"1\""},
      {"abc\n", verdict::wrong_answer, "expected 12, got \"abc\""},
      {"12 12\n", verdict::wrong_answer, "extra output after the answer: \"12\\x0a\""},
      {"12\n0\n", verdict::wrong_answer, "extra output after the answer: \"0\\x0a\""},
      {"", verdict::wrong_answer, "no output, expected 12"},
      {" \n\n", verdict::wrong_answer, "no output, expected 12"},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.output);
    const judged_run run = judge_outcome(exited(0, each.output), "12", {});
    EXPECT_EQ(run.result, each.expected);
    EXPECT_EQ(run.detail, each.detail);
  }
}

// Kattis' default output validator reads each token with operator>> and
// compares it with strcasecmp: a NUL byte ends the token it compares, and
// is no white space, so it does not part two tokens.
TEST(JudgeOutcome, ReadsATokenUpToANulByteAsKattisDefaultValidatorDoes) {
  using namespace std::string_literals;
  struct row {
    std::string output;
    verdict expected;
    std::string detail;
  };
  // The s suffix keeps the bytes after a NUL, which a plain C string would lose. Some literals are
  // split after \0 because a digit straight behind it would be read as part of the octal escape. A
  // NUL after a space starts a second token, so "12 \0" has extra output, and a lone NUL counts as
  // a token, not as no output.
  const row rows[] = {
      {"12\0\n"s, verdict::accepted, ""},
      {"12\0\0\0\0\n"s, verdict::accepted, ""},
      {"\n12\0garbage\n"s, verdict::accepted, ""},
      {"1\0"
       "2\n"s,
       verdict::wrong_answer, "expected 12, got \"1\\x002\""},
      {"\0"
       "12\n"s,
       verdict::wrong_answer, "expected 12, got \"\\x0012\""},
      {"12 \0\n"s, verdict::wrong_answer, "extra output after the answer: \"\\x00\\x0a\""},
      {"\0\n"s, verdict::wrong_answer, "expected 12, got \"\\x00\""},
  };
  for (const row& each : rows) {
    // Printed with escapes, so that the NUL bytes can be seen in a failure message.
    SCOPED_TRACE(testing::PrintToString(each.output));
    const judged_run run = judge_outcome(exited(0, each.output), "12", {});
    EXPECT_EQ(run.result, each.expected);
    EXPECT_EQ(run.detail, each.detail);
  }
}

TEST(JudgeOutcome, PutsTheLimitsBeforeTheWayTheProgramEnded) {
  judge_limits limits;
  limits.time_limit_seconds = 0.5;
  limits.memory_limit_mb = 64;
  // The signal is the same SIGKILL for the wall, memory, output and process limits; the flag alone
  // tells them apart.
  process_outcome wall = killed("SIGKILL");
  wall.wall_limit_hit = true;
  process_outcome cpu = killed("SIGXCPU");
  cpu.cpu_limit_hit = true;
  cpu.cpu_seconds = 1;
  process_outcome memory = killed("SIGKILL");
  memory.memory_limit_hit = true;
  // Both flags are set, and the time limit is expected to win over memory.
  process_outcome memory_and_time = memory;
  memory_and_time.cpu_limit_hit = true;
  process_outcome output = killed("SIGKILL");
  output.output_limit_hit = true;
  // A program may handle a refused allocation and exit by itself; the memory flag must still
  // outrank its exit status 1.
  process_outcome refused = exited(1, "");
  refused.memory_limit_hit = true;
  process_outcome named_refusal = killed("SIGABRT");
  named_refusal.allocation_refused = true;
  process_outcome refusal_and_time = named_refusal;
  refusal_and_time.cpu_limit_hit = true;
  process_outcome processes = killed("SIGKILL");
  processes.process_limit_hit = true;
  // Memory outranks the process limit, so this is expected to be a memory verdict and not a
  // run-time error.
  process_outcome processes_and_memory = processes;
  processes_and_memory.memory_limit_hit = true;
  process_outcome file = killed("SIGXFSZ");
  file.file_limit_hit = true;
  struct row {
    const char* name;
    process_outcome outcome;
    verdict expected;
    // Null where the row is about the verdict alone; the text is then not compared.
    const char* detail;
  };
  // The 64 MB in the memory rows is the limit set above. The 64 MB for output and files is a
  // separate cap, which stays 64 MB under a 256 MB memory limit in the ProcessLimitsOf test.
  const row rows[] = {
      {"wall", wall, verdict::time_limit_exceeded, "wall time over 2 s, killed"},
      {"cpu", cpu, verdict::time_limit_exceeded, "CPU time 1.00 s, over the limit 0.5 s"},
      {"memory", memory, verdict::memory_limit_exceeded, "memory over the limit 64 MB"},
      {"memory and time", memory_and_time, verdict::time_limit_exceeded, nullptr},
      {"output", output, verdict::wrong_answer, "more than 64 MB of output, stopped"},
      {"refused", refused, verdict::memory_limit_exceeded, nullptr},
      {"a refusal named", named_refusal, verdict::memory_limit_exceeded,
       "an allocation refused at the limit 64 MB, then ended by SIGABRT"},
      {"a refusal named and time", refusal_and_time, verdict::time_limit_exceeded, nullptr},
      {"processes", processes, verdict::run_time_error, "more than 64 processes at once"},
      {"processes and memory", processes_and_memory, verdict::memory_limit_exceeded, nullptr},
      {"file", file, verdict::run_time_error, "a file written past 64 MB, ended by SIGXFSZ"},
      {"signal", killed("SIGSEGV"), verdict::run_time_error, "ended by SIGSEGV"},
      {"status", exited(3, "12\n"), verdict::run_time_error, "exit status 3"},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.name);
    const judged_run run = judge_outcome(each.outcome, "12", limits);
    EXPECT_EQ(run.result, each.expected);
    if (each.detail != nullptr) {
      EXPECT_EQ(run.detail, each.detail);
    }
  }
}

// A checker that takes "yes" for any answer and records what it was asked.
class yes_checker : public output_checker {
 public:
  std::string mismatch(std::string_view output, const std::string& expected) const override {
    asked.emplace_back(std::string(output) + "|" + expected);
    // An empty string means the output is accepted; any other text becomes the detail of a wrong
    // answer. The output arrives with its newline, so "yes" without one would not match.
    return output == "yes\n" ? "" : "not yes";
  }
  // Mutable because mismatch is const and still has to record its calls.
  mutable std::vector<std::string> asked;
};

TEST(ProcessLimitsOf, CapsTheProcessesAndFilesAsDomjudgeAndKeepsTheMemoryRule) {
  judge_limits limits;
  limits.time_limit_seconds = 1.5;
  limits.memory_limit_mb = 256;
  const process_limits by_default = process_limits_of(limits);
  EXPECT_EQ(by_default.rule, memory_rule::address_space);
  // The shift turns megabytes into bytes, 256 << 20 = 268435456, in 64 bits so that larger limits
  // do not overflow an int.
  EXPECT_EQ(by_default.memory_bytes, std::int64_t{256} << 20);
  EXPECT_EQ(by_default.processes, 64);
  EXPECT_EQ(by_default.file_bytes, std::int64_t{64} << 20);
  EXPECT_EQ(by_default.output_bytes, std::size_t{64} << 20);
  // The wall limit is looser than the CPU limit: 4 s for 1.5 s here, and 2 s for 0.5 s in the test
  // above.
  EXPECT_EQ(by_default.wall_seconds, 4);
  limits.rule = memory_rule::resident;
  EXPECT_EQ(process_limits_of(limits).rule, memory_rule::resident);
}

TEST(JudgeOutcome, AsksTheCheckerGivenOnlyOfARunThatEndedWell) {
  const yes_checker checker;
  EXPECT_EQ(judge_outcome(exited(0, "yes\n"), "12", {}, checker).result, verdict::accepted);
  // The output equals the expected answer and is still refused: a checker replaces the token
  // comparison, it does not add to it.
  const judged_run no = judge_outcome(exited(0, "12\n"), "12", {}, checker);
  EXPECT_EQ(no.result, verdict::wrong_answer);
  EXPECT_EQ(no.detail, "not yes");
  // A run the limits or its end judge is not the checker's.
  process_outcome cpu = exited(0, "yes\n");
  cpu.cpu_limit_hit = true;
  EXPECT_EQ(judge_outcome(cpu, "12", {}, checker).result, verdict::time_limit_exceeded);
  EXPECT_EQ(judge_outcome(exited(3, "yes\n"), "12", {}, checker).result, verdict::run_time_error);
  // Two entries for four runs: the one over its CPU limit and the one with exit status 3 never
  // reached the checker. This has to stay before the judge_outcome_at call below, whose accepted
  // run asks the checker again.
  EXPECT_EQ(checker.asked, (std::vector<std::string>{"yes\n|12", "12\n|12"}));
  // Judged at a lower limit, the answer is still the checker's.
  process_outcome quick = exited(0, "yes\n");
  quick.cpu_seconds = 0.1;
  EXPECT_EQ(judge_outcome_at(quick, "12", {}, 1, checker).result, verdict::accepted);
}

TEST(JudgeOutcomeAt, IsTleOverTheLowerLimitAndTellsWhetherItPassedTheMargin) {
  // Run under the TLE margin 1.5 s of the time limit 1 s.
  judge_limits margin;
  margin.time_limit_seconds = 1.5;
  auto answered = [](double cpu, std::string output) {
    process_outcome outcome = exited(0, std::move(output));
    outcome.cpu_seconds = cpu;
    return outcome;
  };
  process_outcome stopped = killed("SIGXCPU");
  stopped.cpu_limit_hit = true;
  stopped.cpu_seconds = 1.5;
  // Its CPU time of 0.01 s is far below both limits, so the wall flag alone must give the time
  // verdict and count as past the margin.
  process_outcome wall = killed("SIGKILL");
  wall.wall_limit_hit = true;
  wall.cpu_seconds = 0.01;
  // 1.2 s lies between the limit and the margin, so the time verdict is expected to hide the
  // crash.
  process_outcome crashed = killed("SIGSEGV");
  crashed.cpu_seconds = 1.2;
  struct row {
    const char* name;
    process_outcome outcome;
    verdict expected;
    bool past_margin;
    const char* detail;
  };
  // The limit itself is still allowed: 1 s passes and 1.2 s does not. Over the limit, a wrong
  // answer is also reported as a time verdict; under it, at 0.2 s, it stays a wrong answer.
  const row rows[] = {
      {"fast", answered(0.4, "12\n"), verdict::accepted, false, ""},
      {"at the limit", answered(1, "12\n"), verdict::accepted, false, ""},
      {"within the margin", answered(1.2, "12\n"), verdict::time_limit_exceeded, false,
       "CPU time 1.20 s, over the limit 1 s (within its TLE margin 1.5 s)"},
      {"wrong within the margin", answered(1.2, "13\n"), verdict::time_limit_exceeded, false,
       nullptr},
      {"crashed within the margin", crashed, verdict::time_limit_exceeded, false, nullptr},
      {"wrong and fast", answered(0.2, "13\n"), verdict::wrong_answer, false, nullptr},
      {"stopped at the margin", stopped, verdict::time_limit_exceeded, true,
       "CPU time 1.50 s, over the limit 1 s and its TLE margin 1.5 s"},
      {"stopped by the wall clock", wall, verdict::time_limit_exceeded, true,
       "wall time over 4 s, killed"},
  };
  for (const row& each : rows) {
    SCOPED_TRACE(each.name);
    // margin holds the limits the run was made under, and the last argument is the lower limit it
    // is judged by.
    const judged_run run = judge_outcome_at(each.outcome, "12", margin, 1);
    EXPECT_EQ(run.result, each.expected);
    EXPECT_EQ(run.past_margin, each.past_margin);
    if (each.detail != nullptr) {
      EXPECT_EQ(run.detail, each.detail);
    }
  }
}

}  // namespace
}  // namespace cubecases

// cubecases: writes numbered test cases for the closed-flip counting problem.
//
// The entry point: the command line, and the dispatch to a generating run,
// --solve or --verify.

#include <getopt.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "case_check.h"
#include "case_layout.h"
#include "cubecases_types.h"
#include "generate.h"
#include "manifest.h"
#include "platform.h"
#include "token_reader.h"

namespace {

using namespace cubecases;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kMaxJobs = 256;

const char kUsage[] =
    "Usage: cubecases [-C DIR] [--layout NAME] [--seed N] [-j N] < PARAMETERS\n"
    "       cubecases [-C DIR] --from MANIFEST [-j N]\n"
    "       cubecases [-C DIR] --solve [-j N] FILE...\n"
    "       cubecases [-C DIR] --verify [--layout NAME] [-j N]\n"
    "\n"
    "Writes numbered test cases into the current directory.  Standard input\n"
    "holds the number of cases, then n and m for each case; case i gets the\n"
    "input file .i.in (a line \"n m\", then n random cubes) and the answer file\n"
    ".i.out (the count of closed flip sets with at least m flips, modulo\n"
    "1000000007).  Nothing is written to standard output.\n"
    "\n"
    "  -C, --directory DIR  work in DIR (a generating run creates it if missing)\n"
    "      --layout NAME    name the files as NAME: dot (.1.in .1.out, the\n"
    "                       default), kattis (01.in 01.ans), polygon (01 01.a),\n"
    "                       cms (input/input0.txt output/output0.txt)\n"
    "      --seed N         seed the generator with N (0 to 4294967295) instead\n"
    "                       of the clock, so that the same input gives the same\n"
    "                       files\n"
    "      --no-manifest    do not write the manifest cubecases.json\n"
    "      --from MANIFEST  regenerate the set a manifest describes (standard\n"
    "                       input is not read)\n"
    "  -j, --jobs N         count on N threads (1 to 256; default: one per\n"
    "                       processor)\n"
    "      --solve          print the answer of each case input FILE, one per line\n"
    "      --verify         check the test set in the current directory (against\n"
    "                       its manifest, when it has one)\n"
    "  -h, --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "\n"
    "Exit status: 0 success, 1 an input, output or check failure, 2 a usage error.\n";

enum class run_mode { generate, solve, verify, help, version };

struct options {
  run_mode mode = run_mode::generate;
  std::optional<std::uint32_t> seed;
  int jobs = 0;  // 0: one per processor
  std::optional<std::string> directory;
  std::optional<layout> kind;
  bool manifest = true;
  std::optional<std::string> from;
  std::vector<std::string> operands;
};

struct usage_error {
  std::string message;  // empty when getopt_long has already said what is wrong
};

// An option's number: what standard input accepts for a number (a sign,
// leading zeros), within [low, high].
std::int64_t parse_option_number(const char* name, const char* text, std::int64_t low,
                                 std::int64_t high) {
  const whole_number number = parse_whole_number(text, low, high);
  if (number.found != whole_number::kind::value) {
    throw usage_error{std::string(name) + " takes a whole number from " + std::to_string(low) +
                      " to " + std::to_string(high) + ", got " + quote_for_message(text)};
  }
  return number.value;
}

options parse_options(int argc, char** argv) {
  enum { kSeed = 1000, kSolve, kVerify, kVersion, kLayout, kNoManifest, kFrom };
  static const struct option kLongOptions[] = {
      {"seed", required_argument, nullptr, kSeed},
      {"jobs", required_argument, nullptr, 'j'},
      {"directory", required_argument, nullptr, 'C'},
      {"layout", required_argument, nullptr, kLayout},
      {"no-manifest", no_argument, nullptr, kNoManifest},
      {"from", required_argument, nullptr, kFrom},
      {"solve", no_argument, nullptr, kSolve},
      {"verify", no_argument, nullptr, kVerify},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kVersion},
      {nullptr, 0, nullptr, 0},
  };
  // getopt_long names the program by argv[0] in its own messages.
  std::vector<char*> words(argv, argv + argc);
  static char kProgramName[] = "cubecases";
  if (!words.empty()) words[0] = kProgramName;
  words.push_back(nullptr);

  options parsed;
  bool solve = false;
  bool verify = false;
  bool help = false;
  bool version = false;
  opterr = 1;
  int option;
  while ((option = getopt_long(argc, words.data(), "hj:C:", kLongOptions, nullptr)) != -1) {
    switch (option) {
      case kSeed:
        parsed.seed = static_cast<std::uint32_t>(parse_option_number("--seed", optarg, 0, UINT32_MAX));
        break;
      case 'j': parsed.jobs = static_cast<int>(parse_option_number("--jobs", optarg, 1, kMaxJobs)); break;
      case 'C':
        if (*optarg == '\0') throw usage_error{"--directory needs a directory name"};
        parsed.directory = optarg;
        break;
      case kLayout:
        parsed.kind = layout_named(optarg);
        if (!parsed.kind) {
          throw usage_error{"unknown layout " + quote_for_message(optarg) + " (known layouts: " +
                            known_layout_names() + ")"};
        }
        break;
      case kNoManifest: parsed.manifest = false; break;
      case kFrom:
        if (*optarg == '\0') throw usage_error{"--from needs a manifest file name"};
        parsed.from = optarg;
        break;
      case kSolve: solve = true; break;
      case kVerify: verify = true; break;
      case 'h': help = true; break;
      case kVersion: version = true; break;
      default: throw usage_error{};  // getopt_long has printed why
    }
  }
  for (int at = optind; at < argc; ++at) parsed.operands.emplace_back(words[at]);

  // Two modes are the first fault, before what either makes of the operands.
  if (solve && verify && !help && !version) {
    throw usage_error{"--solve and --verify cannot be combined"};
  }
  const char* lone = help ? "--help" : version ? "--version" : verify ? "--verify" : nullptr;
  if (lone && !parsed.operands.empty()) {
    throw usage_error{std::string(lone) + " takes no operand, got " +
                      quote_for_message(parsed.operands.front())};
  }
  if (help) {
    parsed.mode = run_mode::help;
    return parsed;
  }
  if (version) {
    parsed.mode = run_mode::version;
    return parsed;
  }
  if ((solve || verify) && parsed.seed) {
    throw usage_error{std::string("--seed applies only to generating, not to ") +
                      (solve ? "--solve" : "--verify")};
  }
  if ((solve || verify) && (parsed.from || !parsed.manifest)) {
    throw usage_error{std::string(parsed.from ? "--from" : "--no-manifest") +
                      " applies only to generating, not to " + (solve ? "--solve" : "--verify")};
  }
  if (solve && parsed.kind) throw usage_error{"--layout does not apply to --solve"};
  if (parsed.from && (parsed.seed || parsed.kind)) {
    throw usage_error{std::string("--from takes the ") + (parsed.seed ? "seed" : "layout") +
                      " from the manifest: drop " + (parsed.seed ? "--seed" : "--layout")};
  }
  if (solve) {
    if (parsed.operands.empty()) throw usage_error{"--solve needs at least one FILE"};
    parsed.mode = run_mode::solve;
  } else if (!parsed.operands.empty()) {
    throw usage_error{"unexpected operand " + quote_for_message(parsed.operands.front())};
  } else if (verify) {
    parsed.mode = run_mode::verify;
  }
  return parsed;
}

// Standard output carries the results of --solve, --verify, --help and
// --version: a write error there (a full disk, a closed pipe) is a failure
// like any other, and some show only when the stream is closed.
void close_standard_output() {
  // Closed at start, it was opened on the null device: what was written
  // there is lost, as a write to the closed descriptor would have been.
  if (standard_stream_was_closed(1)) {
    throw failure(std::string("standard output: ") + std::strerror(EBADF));
  }
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
  const int saved = errno;
  if (std::fclose(stdout) != 0 || failed) {
    throw failure(std::string("standard output: ") + std::strerror(failed ? saved : errno));
  }
}

// The last components of `directory` ("a/b/c": "a", "b", "c") that do not
// exist yet; none when all exist or a component is "." or "..".  Only '/'
// separates them here: a Windows path written with '\\' is taken as one
// component, so at worst a directory is left that could have been removed.
std::vector<std::string> missing_components(file_system& files, const std::string& directory) {
  std::vector<std::string> missing;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = directory.find('/', begin);
    const std::string part = directory.substr(begin, end - begin);
    if (part == "." || part == "..") return {};
    if (!part.empty() &&
        (!missing.empty() || files.kind_of(directory.substr(0, end)) == file_kind::missing)) {
      missing.push_back(part);
    }
    if (end == std::string::npos) return missing;
    begin = end + 1;
  }
}

// Undoes the directories a generating run created (`created`, the last
// components of the directory it works in, which is the current one) when
// it failed before it wrote in them.  A directory that holds anything
// stays.
void remove_created_directories(file_system& files, const std::vector<std::string>& created) {
  if (created.empty()) return;
  // The cms layout's subdirectories, made by this run before its first case.
  for (const std::string& inner : case_naming(layout::cms, 1).directories()) {
    (void)files.remove_directory(inner);
  }
  // Each was created by this run, a real directory: ".." is its parent.
  for (auto name = created.rbegin(); name != created.rend(); ++name) {
    if (!files.change_directory("..").ok() || !files.remove_directory(*name).ok()) return;
  }
}

// The generating run, from a manifest or from standard input.
void generate(const options& parsed, int jobs, file_system& files) {
  generate_settings settings;
  settings.jobs = jobs;
  settings.write_manifest = parsed.manifest;
  settings.version = CUBECASES_VERSION;
  if (parsed.from) {
    // The seed, the layout and the parameters of the set it describes.
    const manifest_listing contents = read_manifest_listing(files, *parsed.from);
    settings.seed = contents.header.seed;
    settings.kind = contents.header.kind;
    const std::unique_ptr<parameter_source> source = parameters_from_manifest(contents);
    generate_cases(*source, settings, files);
    return;
  }
  settings.seed = parsed.seed ? *parsed.seed : static_cast<std::uint32_t>(std::time(nullptr));
  settings.kind = parsed.kind.value_or(layout::dot);
  const std::unique_ptr<parameter_source> source = parameters_from_stream(stdin);
  generate_cases(*source, settings, files);
}

int run(const options& parsed) {
  const int jobs = parsed.jobs > 0 ? parsed.jobs : available_processors();
  file_system& files = system_file_system();
  const bool generating = parsed.mode == run_mode::generate;
  if (generating && !parsed.from && standard_stream_was_closed(0)) {
    // Opened on the null device since, it would read as no cases at all.
    throw failure(std::string("standard input: ") + std::strerror(EBADF));
  }
  std::vector<std::string> created;
  if (parsed.directory && parsed.mode != run_mode::help && parsed.mode != run_mode::version) {
    // As if started there: a generating run makes the directory first;
    // --solve and --verify only read, and create nothing.
    os_result entered;
    if (generating) {
      created = missing_components(files, *parsed.directory);
      entered = files.make_directories(*parsed.directory);
    }
    if (entered.ok()) entered = files.change_directory(*parsed.directory);
    if (!entered.ok()) throw failure("cannot work in " + *parsed.directory + ": " + entered.reason());
  }
  switch (parsed.mode) {
    case run_mode::help:
      std::fputs(kUsage, stdout);
      close_standard_output();
      return 0;
    case run_mode::version:
      std::printf("cubecases %s\n", CUBECASES_VERSION);
      close_standard_output();
      return 0;
    case run_mode::solve:
      solve_case_files(parsed.operands, jobs, files, stdout);
      close_standard_output();
      return 0;
    case run_mode::verify: {
      const bool sound = verify_current_directory(verify_settings{jobs, parsed.kind}, files, stdout);
      close_standard_output();
      return sound ? 0 : kExitFailure;
    }
    case run_mode::generate:
      try {
        generate(parsed, jobs, files);
      } catch (const failure&) {
        // A run that failed before it wrote leaves no directory of its own.
        remove_created_directories(files, created);
        throw;
      }
      return 0;
  }
  return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  prepare_process();
  options parsed;
  try {
    parsed = parse_options(argc, argv);
  } catch (const usage_error& error) {
    if (!error.message.empty()) std::fprintf(stderr, "cubecases: %s\n", error.message.c_str());
    std::fputs("Try 'cubecases --help' for more information.\n", stderr);
    return kExitUsage;
  }
  try {
    return run(parsed);
  } catch (const failure& error) {
    std::fprintf(stderr, "cubecases: %s\n", error.what());
    return kExitFailure;
  }
}

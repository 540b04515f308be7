// The generating run: parameters in, numbered case files out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "case_publisher.h"
#include "case_layout.h"
#include "case_parameters.h"
#include "manifest.h"
#include "file_system.h"
#include "problem_package.h"
#include "wrong_ideas.h"

namespace cubecases {

struct generate_settings {
  std::uint32_t seed = 0;  // the seed of the one std::mt19937 stream of the run
  int jobs = 1;            // threads that count answers
  set_layout layout = kDefaultLayout;
  // Whether the manifest kManifestName is written beside the cases (an
  // older one is removed otherwise), and the version of cubecases it names.
  bool write_manifest = false;
  std::string version;
  // A problem's header (its name, limits and groups; see manifest): the
  // cases are named in its groups' folders and the manifest, always
  // written, describes the problem.
  std::optional<manifest> problem;
};

// Where a run's parameters come from: the number of cases, then n and m
// for each case in order.
class parameter_source {
 public:
  virtual ~parameter_source() = default;
  // The number of cases the run is asked for; read once, first.  Throws
  // `failure`.
  virtual int case_count() = 0;
  // The parameters of case `case_number` (1, 2, ... in turn), or nothing
  // when the source lists no more cases before case_count.  Throws
  // `failure` naming the case for parameters that are missing, malformed
  // or out of range (n outside kMinCubes to kMaxCubes).
  virtual std::optional<case_parameters> next_case(int case_number) = 0;
};

// Standard input's form: whitespace-separated decimal ints, the number of
// cases first; nothing past the last case is read.
std::unique_ptr<parameter_source> parameters_from_stream(std::FILE* stream);

// The case count and the listed cases of a manifest, which must outlive
// the source.
std::unique_ptr<parameter_source> parameters_from_manifest(const manifest_listing& contents);

// Reads the number of cases, then n and m for each case, from `parameters`;
// draws each case's cubes in case order from one std::mt19937 stream seeded
// with settings.seed, counts the answers on settings.jobs threads, and
// publishes the cases into the current directory through `files`, named by
// settings.layout (.1.in/.1.out, .2.in/.2.out, ... in the dot layout), in
// batches that close as `batch` says, with the manifest when it is asked
// for (see case_publisher).  The files are a pure function of the
// parameters, the seed, the layout and the version, whatever the number of
// jobs.  A case count of 0 or below writes nothing.
//
// The parameters are read on the calling thread; the cases are drawn
// there in case order and handed to the publisher in case order by a
// thread of the run's own as soon as each is counted, so a reader that
// waits holds back no counted case.  The run holds an exclusive lock on
// the current directory until the process ends, and from its first call
// on, the process answers SIGINT, SIGTERM and SIGHUP (unless they were
// ignored when it started) by letting any batch being published complete,
// publishing the cases handed over since (see case_publisher::abandon),
// removing the temporary files of the run under way, and ending by that
// signal.  Complexity: O(cases) time; memory O(cases) for the manifest's
// list, O(jobs) besides.
//
// Throws `failure` ("case 2: expected m, found end of input", "cannot write
// .2.in: No space left on device", "another cubecases run is using this
// directory"); the complete cases before the error are published
// first, and nothing of the failed case is left under its names.
void generate_cases(parameter_source& parameters, const generate_settings& settings,
                    file_system& files, const batch_limits& batch = {});

// The same with the parameters read from `parameters` in standard input's form.
void generate_cases(std::FILE* parameters, const generate_settings& settings, file_system& files,
                    const batch_limits& batch = {});

// Where a generating run writes and where its parameters come from.
struct generate_source {
  // The directory the run works in, as if started there; nothing for the
  // current one.
  std::optional<std::string> directory;
  // A manifest (relative to the directory) whose set is made again: its
  // seed, layout and cases in place of settings' and of `parameters`.
  std::optional<std::string> manifest;
  // A problem's plan (relative to the directory the program started in,
  // read before the run enters source.directory): its cases in groups, in
  // settings.layout, with the files a judge needs around them.
  std::optional<std::string> plan;
  // With a plan, the zip archive of the package written too (relative to
  // the directory the program started in, see write_package_zip).
  std::optional<std::string> zip;
  // Otherwise the parameters, in standard input's form.
  std::FILE* parameters = nullptr;
  // Where a plan's run warns of secret data that catch a wrong idea
  // fewer than twice (see warn_of_few_catches); nowhere when null.
  std::FILE* warnings = nullptr;
};

// The limits a problem's wrong ideas are judged under: its memory limit,
// and its time limit, 2 s when it has none.
idea_limits idea_limits_of(const manifest& header);

// How many of a planned problem's secret cases (those of every group but
// the samples) expose each wrong idea of the catalogue, in its order: the
// cases drawn again from `seed` as the run drew them, the ideas judged
// under idea_limits_of its header, on `jobs` threads.  Complexity:
// O(42 n^2) a case of n cubes.
std::vector<int> secret_catches(const planned_problem& planned, std::uint32_t seed, int jobs);

// Writes one line to `out` when some idea that a case can catch under
// `limits` (is_catchable) is caught fewer than twice: "cubecases: warning:
// the secret data catch 3 wrong ideas fewer than twice: more_than_m (1),
// ...", and nothing otherwise.
void warn_of_few_catches(const std::vector<int>& catches, const idea_limits& limits,
                         std::FILE* out);

// A generating run as the command line asks for it: first creates
// source.directory and its missing parents and makes it the current
// directory, then generates the cases (generate_cases) from the manifest
// or the parameters.  When the run fails, it removes the directories it
// created as far as they are empty (the layout's subdirectories first), so
// that a run that fails before it writes a case leaves no directory of its
// own.  A problem (from a plan, or a manifest that describes one) gets its
// package files after its cases (see write_package_files); a plan's run
// then warns to source.warnings as warn_of_few_catches says.  Throws
// `failure` ("cannot work in DIR: Permission denied", and those of
// parse_problem_plan, read_manifest_listing and generate_cases).
void generate_set(const generate_source& source, generate_settings settings, file_system& files);

}  // namespace cubecases

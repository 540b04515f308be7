// The files of a test case: their names, their text, and publishing them
// in batches so that a case's names never carry a half-written or
// mismatched file, however the run ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "case_layout.h"
#include "cube.h"
#include "failure.h"
#include "manifest.h"
#include "file_system.h"

namespace cubecases {

// The text of an answer file: the answer in decimal and a line feed.
std::string answer_file_text(int answer);

// Writes one file `name` (in the current directory or below it) by the
// steps a case is published by: under a temporary name beside it, its data
// flushed to the disk, renamed into place over any older file, and the
// directory flushed; so `name` holds either the old file or all of the new
// one, however the run ends.  Throws `failure` ("cannot write NAME: why")
// and leaves no temporary file behind.  Complexity: O(text size).
void write_file_staged(file_system& files, const std::string& name, std::string_view text);

// The staging directories of runs in a set's directory begin so; a killed
// run leaves its own behind.
inline constexpr const char* kStagingPrefix = ".cubecases-staging.";

// Throws `failure` ("cannot write DIR/r.json: why") when no file can be
// made beside `name`, which write_file_staged is to write later: makes one
// there under a temporary name and removes it.
void check_file_can_be_written(file_system& files, const std::string& name);

// When a batch of staged cases is published: once it holds max_cases
// cases, or max_wait after its first case was staged, whichever comes
// first, but never before it is as large as what was published before it
// (in cases, or with a manifest in the manifest's bytes; see
// case_publisher).  So the first cases wait at most max_wait, and later
// batches grow with the run: its flushes are O(log cases), and rewriting
// the manifest with every batch costs a bounded multiple of its size.
//
// With publish_while_staging, a batch that is due is published by the
// publisher's own thread while the next one is staged, so a run's disk
// flushes and renames overlap the writing of its next cases; a batch then
// also takes the cases staged until that thread takes it.  Without, stage()
// publishes a batch as soon as it is due, before it returns: the steps of a
// run come in one order, as tests that fail each step in turn need.
struct batch_limits {
  int max_cases = 256;
  std::chrono::milliseconds max_wait{150};
  bool publish_while_staging = true;
};

// Publishes the cases of one test set into the current directory in
// batches, paying a constant number of disk flushes per batch rather than
// several per file.  The files are named by `naming`; layouts with
// subdirectories (cms) have them created by start().
//
// start() lists the directory once: an old answer file of a case is removed
// before the new input takes its name only if the listing showed one, and
// an older manifest is replaced (or removed) only if there was one.  No
// other process is expected to add case files while the run holds the
// directory's lock.
//
// With a manifest (the `manifest_header`: everything but the cases), the
// manifest kManifestName in the current directory is published with the
// cases: start() replaces an older one by one that lists no cases, and
// every batch replaces it by one that lists every case published so far.
// So it never lists a case that is not on disk from this run, and after a
// failed or killed run it lists exactly the batches that run published.
// Without a manifest, start() removes an older one: it would describe
// files this run overwrites.
//
// The bytes of manifest written stay within 3 times those of the last
// manifest, however slowly or quickly cases come and however many: a batch
// that is full or past its max_wait is published only once the manifest it
// writes is at least as large as all the manifests written before it
// together (the first batch always is), so those add up to at most twice
// the last such manifest; the last batch, published by publish() or
// abandon() whatever its size, adds one manifest more.  Without a manifest
// a batch waits likewise until it holds as many cases as were published
// before it, which bounds the flushes of a run.  So the first cases are
// published max_wait after they were staged, later ones after a wait that
// grows with the run, and all that were staged when the run is
// interrupted by abandon().
//
// stage() writes a case's two files into the run's staging directory
// (kStagingPrefix and six random characters, in the current directory),
// in a numbered folder of 64 cases there, under their final names
// (".cubecases-staging.XXXXXX/0/.1.in"), with the permissions a newly
// created file gets; so a rename carries each into place.  Publishing a batch then
//   1. writes the new manifest into the staging directory, and makes the
//      data of all its files durable: one flush_all_files() where the file
//      system offers it, otherwise each file was flushed before it was
//      closed;
//   2. removes the old answer files of its cases (those the listing
//      showed) and, if there were any, flushes their directory, so that no
//      new input file ever stands beside an old answer;
//   3. renames, in case order, each input file and then its answer file
//      into place; where inputs and answers lie in directories of their
//      own (cms), every input first, then the inputs' directory is
//      flushed, then every answer, then the answers' directory is flushed;
//   4. renames the manifest into place;
//   5. flushes the current directory (in cms, where only the manifest was
//      renamed, for the manifest's sake).
// A crash keeps a prefix of these steps, as long as the file system makes
// the renames of one directory durable in the order they were made: every
// input file with an answer file beside it belongs with it.  A batch that
// fails part-way removes again what it had renamed into place (after
// putting back the manifest of the earlier batches, if it had replaced it),
// so nothing of its cases is left under their names; earlier batches stay
// as they are.  When the new manifest cannot be written (a full disk), the
// last case of the batch is dropped, freeing its space, and the rest tried
// again, then two cases more, four, ... down to one case; the cases so
// published stay, and the failure says which are kept.  The staging directory is removed when the
// publisher is done; start() removes one that a killed run left.
//
// Memory: 12 bytes a case staged and not yet published, and a constant:
// the manifest's earlier cases are copied from the manifest on disk into
// the next one, never held.
//
// Failures throw `failure` ("cannot write .3.in: No space left on device";
// with " (cases 1 to 2 are kept; cases 3 to 4 are not)" where only part of
// a batch was published).  All steps run under one lock, so abandon() never cuts a batch
// in two.
class case_publisher {
 public:
  case_publisher(file_system& files, const case_naming& naming, batch_limits limits,
                 std::optional<manifest> manifest_header);
  // Removes the temporary files of cases not yet published.
  ~case_publisher();
  case_publisher(const case_publisher&) = delete;
  case_publisher& operator=(const case_publisher&) = delete;

  // Readies the directory before the first case: creates the layout's
  // subdirectories that are missing, lists the directories (8 bytes a
  // name kept), removes the staging directories that killed runs left,
  // and publishes a manifest that lists no case in place of an older one
  // (or removes it), flushing the current directory if any of this changed
  // it.  Complexity: O(entries in the directories).  Throws `failure`.
  void start();

  // Writes a case's two files into the staging directory and adds it to
  // the current batch, which is published if it is now due (see
  // publish_if_due).  Cases come in order: case_number is 1 more than the
  // case before it, or 1.  `n` and `m` are the case's parameters and
  // `answer` its answer, for the answer file and the manifest.  When
  // writing fails, nothing of this case is left, the cases staged before it
  // are published, and the failure is thrown (followed by "; then " and the
  // failure of that publishing, if it failed too).  Also throws the failure
  // of a batch that was published on time in the background.
  void stage(int case_number, int n, int m, std::string_view input_text, int answer,
             cube_kind cubes = cube_kind::random);

  // Publishes the cases staged so far (at the end of the input, or before
  // an error is reported), and throws any failure of an earlier batch.
  void publish();

  // Publishes the batch when it is due at `now`: it holds max_cases cases
  // or `now` is max_wait past its first case's staging, and, with a
  // manifest, the manifest it writes keeps the bytes in bounds.  The
  // publisher's own timer thread calls it with the time of the clock;
  // tests may call it with any time.  Throws `failure`, and any failure of
  // an earlier batch.
  void publish_if_due(std::chrono::steady_clock::time_point now);

  // The way out when the run is interrupted: waits for a batch being
  // published, publishes the cases staged since (or, if that fails, undoes
  // the batch whole), removes every temporary file, and keeps the
  // publisher locked until the process ends.  Never throws.
  void abandon();

  // Removes the temporary files of the cases not yet published, without
  // publishing them.
  void discard();

 private:
  // Cases first, first + 1, ... as staged, in 12 bytes each.
  struct staged_batch {
    int first = 1;
    std::vector<listed_case> cases;
    std::size_t text_bytes = 0;  // of their manifest_case_text, without separators
  };

  manifest_case entry_of(const staged_batch& batch, std::size_t index) const;
  // The bytes `count` cases whose texts hold `text_bytes` add to the
  // manifest's list of cases.
  std::size_t listed_bytes_of(std::size_t text_bytes, std::size_t count) const;
  // The staged manifest, and the staged files of a case: in a folder of
  // kCasesPerFolder cases each, as small folders take and give up names
  // fastest, and the folders of the cases being staged are not those of
  // the batch being published.
  static constexpr int kCasesPerFolder = 64;
  static int folder_of(int case_number) { return (case_number - 1) / kCasesPerFolder; }
  std::string staged_name(const std::string& final_name) const;
  std::string staged_name(const std::string& final_name, int case_number) const;
  std::string case_folder(int folder) const;
  void make_staging_directory(const std::string& first_file);
  void make_case_folder(int folder, const std::string& first_file);
  void remove_case_folders(int from, int to);
  void remove_staging_directory();
  void write_staged(const std::string& name, const std::string& final_name,
                    std::initializer_list<std::string_view> pieces);
  // Writes the staged manifest that lists the cases published and then the
  // first `count` cases of `batch`.
  void write_staged_manifest(const staged_batch& batch, std::size_t count);
  void copy_published_list(os_file file, std::size_t bytes);
  void place_manifest();
  void flush_directories(const std::vector<std::string>& directories);
  void clean_up_leftovers(const std::vector<std::string>& names);
  // Publishes batch_ here and now, once no batch is in flight.
  void publish_locked(std::unique_lock<std::mutex>& lock);
  void wait_for_flight_locked(std::unique_lock<std::mutex>& lock);
  // The steps of publishing `batch`; touches nothing stage() reads.
  void publish_batch(const staged_batch& batch);
  std::size_t write_manifest_shrinking(const staged_batch& batch,
                                       std::optional<failure>& shrunk_by);
  void place_batch(const staged_batch& batch, std::size_t count, std::size_t& placed);
  void undo_batch(const staged_batch& batch, std::size_t count, std::size_t placed,
                  bool manifest_placed);
  std::string kept_note(int first_lost, int last_lost) const;
  void restore_manifest_quietly();
  void remove_staged_cases(const staged_batch& batch, std::size_t from, std::size_t to);
  void discard_locked(std::unique_lock<std::mutex>& lock);
  void throw_if_failed_locked();
  void publish_in_background();
  bool batch_may_close_locked() const;
  bool is_due_locked(std::chrono::steady_clock::time_point now) const;
  bool is_old_answer(const std::string& name) const;

  file_system& files_;
  const case_naming naming_;
  const batch_limits limits_;
  const bool flush_all_;
  const bool split_;  // inputs and answers lie in different directories
  // Every directory of the set, the current one first.
  const std::vector<std::string> directories_;
  std::optional<manifest> manifest_;  // the manifest's header, with a manifest
  manifest_frame frame_;              // the text around a list of cases
  // Hashes of the names in the answers' directory when start() listed it,
  // sorted: an answer name not among them needs no removal.
  std::vector<std::size_t> old_answer_hashes_;
  bool listed_directory_ = false;  // by start()
  bool old_manifest_ = false;      // start() found a manifest
  std::string staging_;            // the staging directory, once made
  int made_folder_ = -1;           // the case folder made last in it

  // Changed only by publishing, which runs one batch at a time, and read
  // by the others only while no batch is in flight.
  std::size_t listed_bytes_ = 0;  // of the list of cases in the manifest on disk
  std::size_t manifest_bytes_written_ = 0;
  int published_ = 0;  // cases published so far: 1 to published_

  std::mutex mutex_;
  std::condition_variable wake_;    // for the publishing thread
  std::condition_variable landed_;  // a batch in flight is done
  staged_batch batch_;              // being gathered
  bool in_flight_ = false;          // a batch is being published by the thread, unlocked
  std::chrono::steady_clock::time_point deadline_;  // of a non-empty batch
  std::optional<failure> failed_;                   // of a batch published in the background
  bool stopping_ = false;
  // Publishes each batch that is due, while the next one is gathered.
  std::thread publisher_thread_;
};

}  // namespace cubecases

// The files of a test case: their names, their text, and publishing them
// in batches so that a case's names never carry a half-written or
// mismatched file, however the run ends.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cubecases_types.h"
#include "platform.h"

namespace cubecases {

// ".<case_number>.in" and ".<case_number>.out".
std::string input_file_name(int case_number);
std::string answer_file_name(int case_number);

// The text of an answer file: the answer in decimal and a line feed.
std::string answer_file_text(int answer);

// When a batch of staged cases is published: once it holds max_cases
// cases, or max_wait after its first case was staged, whichever comes first.
struct batch_limits {
  int max_cases = 256;
  std::chrono::milliseconds max_wait{150};
};

// Publishes cases into the current directory in batches, paying a constant
// number of disk flushes per batch rather than several per file.
//
// stage() writes a case's two files under temporary names beside their
// final ones ("<final name>.tmp.XXXXXX"), with the permissions a newly
// created file gets.  Publishing a batch then
//   1. makes the data of all its files durable: one flush_all_files() where
//      the file system offers it, otherwise each file was flushed before it
//      was closed;
//   2. removes the old answer files of its cases and, if there were any,
//      flushes the directory, so that no new input file ever stands beside
//      an old answer;
//   3. renames, in case order, .i.in and then .i.out into place;
//   4. flushes the directory.
// A crash keeps a prefix of these steps, as long as the file system makes
// the renames of one directory durable in the order they were made: every
// .i.in with a .i.out beside it belongs with it.  A batch that fails
// part-way removes again what it had renamed into place, so nothing of its
// cases is left under their names; earlier batches stay as they are.
//
// Failures throw `failure` ("cannot write .3.in: No space left on device").
// All steps run under one lock, so abandon() never cuts a batch in two.
class case_publisher {
 public:
  case_publisher(file_system& files, batch_limits limits);
  // Removes the temporary files of cases not yet published.
  ~case_publisher();
  case_publisher(const case_publisher&) = delete;
  case_publisher& operator=(const case_publisher&) = delete;

  // Writes a case's two files under temporary names and adds it to the
  // current batch, which is published if it is now full.  When writing
  // fails, nothing of this case is left, the cases staged before it are
  // published, and the failure is thrown.  Also throws the failure of a
  // batch that was published on time in the background.
  void stage(int case_number, std::string_view input_text, std::string_view answer_text);

  // Publishes the cases staged so far (at the end of the input, or before
  // an error is reported), and throws any failure of an earlier batch.
  void publish();

  // Removes every temporary file and keeps the publisher locked until the
  // process ends: the way out when the run is interrupted.  Waits for a
  // batch being published to be complete (or undone).
  void abandon();

  // Removes the temporary files of the cases not yet published, without
  // publishing them.
  void discard();

 private:
  struct staged_case {
    int number = 0;
    std::string input_temporary;   // empty once renamed into place
    std::string answer_temporary;  // likewise
  };

  std::string write_temporary(const std::string& final_name, std::string_view text);
  void publish_locked();
  void discard_locked();
  void throw_if_failed_locked();
  void close_batches_on_time();

  file_system& files_;
  const batch_limits limits_;
  const bool flush_all_;

  std::mutex mutex_;
  std::condition_variable wake_;  // a batch started, or the publisher stops
  std::vector<staged_case> batch_;
  std::chrono::steady_clock::time_point deadline_;  // of a non-empty batch
  std::optional<failure> failed_;                   // of a batch published on time
  bool stopping_ = false;
  std::thread timer_;  // publishes a batch whose max_wait has passed
};

}  // namespace cubecases

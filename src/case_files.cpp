#include "case_files.h"

#include <utility>

namespace cubecases {
namespace {

const std::string kCurrentDirectory = ".";

// Throws "cannot <what> <name>: <why>" for a failed step.
void check(const os_result& result, const char* what, const std::string& name) {
  if (!result.ok()) {
    throw failure(std::string("cannot ") + what + " " + name + ": " + result.reason());
  }
}

// Removes a file on a path that is already failing or being abandoned:
// the failure that led here is the one to report.
void remove_quietly(file_system& files, const std::string& name) {
  bool removed = false;
  (void)files.remove(name, removed);
}

}  // namespace

std::string input_file_name(int case_number) { return "." + std::to_string(case_number) + ".in"; }

std::string answer_file_name(int case_number) {
  return "." + std::to_string(case_number) + ".out";
}

std::string answer_file_text(int answer) { return std::to_string(answer) + "\n"; }

case_publisher::case_publisher(file_system& files, batch_limits limits)
    : files_(files), limits_(limits), flush_all_(files.can_flush_all_files()) {
  timer_ = std::thread([this] { close_batches_on_time(); });
}

case_publisher::~case_publisher() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    discard_locked();
  }
  wake_.notify_all();
  timer_.join();
}

void case_publisher::stage(int case_number, std::string_view input_text,
                           std::string_view answer_text) {
  std::lock_guard<std::mutex> lock(mutex_);
  throw_if_failed_locked();
  staged_case staged;
  staged.number = case_number;
  try {
    staged.input_temporary = write_temporary(input_file_name(case_number), input_text);
    staged.answer_temporary = write_temporary(answer_file_name(case_number), answer_text);
  } catch (const failure&) {
    if (!staged.input_temporary.empty()) remove_quietly(files_, staged.input_temporary);
    // The complete cases before this one stay; this case's failure is the
    // one to report, whatever becomes of theirs.
    try {
      publish_locked();
    } catch (const failure&) {
    }
    throw;
  }
  if (batch_.empty()) {
    deadline_ = std::chrono::steady_clock::now() + limits_.max_wait;
    wake_.notify_all();
  }
  batch_.push_back(std::move(staged));
  if (static_cast<int>(batch_.size()) >= limits_.max_cases) publish_locked();
}

void case_publisher::publish() {
  std::lock_guard<std::mutex> lock(mutex_);
  throw_if_failed_locked();
  publish_locked();
}

void case_publisher::abandon() {
  // Never unlocked: no step of a batch may follow, on any thread.
  mutex_.lock();
  discard_locked();
}

void case_publisher::discard() {
  std::lock_guard<std::mutex> lock(mutex_);
  discard_locked();
}

std::string case_publisher::write_temporary(const std::string& final_name, std::string_view text) {
  std::string temporary;
  os_file file = 0;
  check(files_.create_temporary(final_name, temporary, file), "create", final_name);
  os_result written = files_.write(file, text);
  // Without a flush of the whole file system, each file reaches the disk
  // on its own before it is closed.
  if (written.ok() && !flush_all_) written = files_.flush_file(file);
  const os_result closed = files_.close(file);  // reports late write errors
  if (written.ok()) written = closed;
  if (!written.ok()) {
    remove_quietly(files_, temporary);
    check(written, "write", final_name);
  }
  return temporary;
}

void case_publisher::publish_locked() {
  if (batch_.empty()) return;
  std::vector<staged_case> batch = std::move(batch_);
  batch_.clear();
  std::vector<std::string> placed;  // the final names renamed into place so far
  try {
    if (flush_all_) {
      const std::string files = input_file_name(batch.front().number) + " to " +
                                answer_file_name(batch.back().number);
      check(files_.flush_all_files(), "flush", files);
    }
    bool removed_any = false;
    for (const staged_case& staged : batch) {
      bool removed = false;
      const std::string answer_name = answer_file_name(staged.number);
      check(files_.remove(answer_name, removed), "remove", answer_name);
      removed_any = removed_any || removed;
    }
    if (removed_any) {
      check(files_.flush_directory(kCurrentDirectory), "flush", "the current directory");
    }
    auto place = [&](std::string& temporary, const std::string& final_name) {
      check(files_.replace(temporary, final_name), "create", final_name);
      temporary.clear();
      placed.push_back(final_name);
    };
    for (staged_case& staged : batch) {
      place(staged.input_temporary, input_file_name(staged.number));
      place(staged.answer_temporary, answer_file_name(staged.number));
    }
    check(files_.flush_directory(kCurrentDirectory), "flush", "the current directory");
  } catch (const failure&) {
    for (auto name = placed.rbegin(); name != placed.rend(); ++name) remove_quietly(files_, *name);
    for (const staged_case& staged : batch) {
      if (!staged.input_temporary.empty()) remove_quietly(files_, staged.input_temporary);
      if (!staged.answer_temporary.empty()) remove_quietly(files_, staged.answer_temporary);
    }
    if (!placed.empty()) (void)files_.flush_directory(kCurrentDirectory);
    throw;
  }
}

void case_publisher::discard_locked() {
  for (const staged_case& staged : batch_) {
    remove_quietly(files_, staged.input_temporary);
    remove_quietly(files_, staged.answer_temporary);
  }
  batch_.clear();
}

void case_publisher::throw_if_failed_locked() {
  if (failed_) throw *failed_;
}

void case_publisher::close_batches_on_time() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (batch_.empty() || failed_) {
      wake_.wait(lock);
      continue;
    }
    wake_.wait_until(lock, deadline_);
    if (stopping_ || batch_.empty() || failed_ || std::chrono::steady_clock::now() < deadline_) {
      continue;
    }
    try {
      publish_locked();
    } catch (const failure& error) {
      failed_ = error;
    }
  }
}

}  // namespace cubecases

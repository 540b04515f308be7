#include "case_publisher.h"

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <utility>

namespace cubecases {
namespace {

const std::string kCurrentDirectory = ".";

// The directory a case file lies in: the part of its name before the last
// '/', or the current directory.
std::string directory_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? kCurrentDirectory : name.substr(0, slash);
}

std::string describe_directory(const std::string& directory) {
  return directory == kCurrentDirectory ? "the current directory" : "the directory " + directory;
}

// The part of a name after its directory.
std::string_view base_name_of(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::size_t name_hash(std::string_view name) { return std::hash<std::string_view>{}(name); }

// The directories that hold the inputs (or the answers) of cases `first`
// to `last`, each once, in the order of the cases: one, but for a
// problem's batch that spans its folders.
std::vector<std::string> directories_of_cases(const case_naming& naming, int first, int last,
                                              bool inputs) {
  std::vector<std::string> directories;
  for (int number = first; number <= last; ++number) {
    const case_file_names names = naming.names_of(number);
    std::string directory = directory_of(inputs ? names.input : names.answer);
    if (std::find(directories.begin(), directories.end(), directory) == directories.end()) {
      directories.push_back(std::move(directory));
    }
  }
  return directories;
}

// "case 3" or "cases 3 to 5".
std::string cases_text(int first, int last) {
  if (first == last) return "case " + std::to_string(first);
  return "cases " + std::to_string(first) + " to " + std::to_string(last);
}

// How much of a manifest is copied or gathered before it is written.
constexpr std::size_t kManifestChunk = std::size_t{64} << 10;

std::vector<std::string> directories_of(const case_naming& naming) {
  std::vector<std::string> directories = {kCurrentDirectory};
  for (const std::string& directory : naming.directories()) directories.push_back(directory);
  return directories;
}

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

// Removes a directory and all it holds, as far as it can: the leftover of
// a killed run, which --verify reports if it stays.
void remove_tree_quietly(file_system& files, const std::string& directory) {
  std::vector<std::string> names;
  (void)files.list_directory(directory, names);
  for (const std::string& name : names) {
    const std::string path = directory + "/" + name;
    if (files.kind_of(path) == file_kind::directory) {
      remove_tree_quietly(files, path);
    } else {
      remove_quietly(files, path);
    }
  }
  (void)files.remove_directory(directory);
}

}  // namespace

std::string answer_file_text(int answer) { return std::to_string(answer) + "\n"; }

void check_file_can_be_written(file_system& files, const std::string& name) {
  std::string temporary;
  os_file file = 0;
  const os_result created = files.create_temporary(name, temporary, file);
  if (!created.ok()) throw failure("cannot write " + name + ": " + created.reason());
  (void)files.close(file);
  remove_quietly(files, temporary);
}

void write_file_staged(file_system& files, const std::string& name, std::string_view text) {
  std::string temporary;
  os_file file = 0;
  check(files.create_temporary(name, temporary, file), "create", name);
  os_result written = text.empty() ? os_result() : files.write(file, text);
  if (written.ok()) written = files.flush_file(file);
  const os_result closed = files.close(file);  // reports late write errors
  if (written.ok()) written = closed;
  if (written.ok()) written = files.replace(temporary, name);
  if (!written.ok()) {
    remove_quietly(files, temporary);
    check(written, "write", name);
  }
  check(files.flush_directory(directory_of(name)), "flush", describe_directory(directory_of(name)));
}

case_publisher::case_publisher(file_system& files, const case_naming& naming, batch_limits limits,
                               std::optional<manifest> manifest_header)
    : files_(files),
      naming_(naming),
      limits_(limits),
      flush_all_(files.can_flush_all_files()),
      split_(directory_of(naming.names_of(1).input) != directory_of(naming.names_of(1).answer)),
      directories_(directories_of(naming)),
      manifest_(std::move(manifest_header)) {
  if (manifest_) {
    manifest_->cases.clear();  // the manifest on disk holds them
    frame_ = manifest_frame_of(*manifest_, true);
  }
  publisher_thread_ = std::thread([this] { publish_in_background(); });
}

case_publisher::~case_publisher() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    discard_locked(lock);
    stopping_ = true;
  }
  wake_.notify_all();
  publisher_thread_.join();
}

void case_publisher::start() {
  std::unique_lock<std::mutex> lock(mutex_);
  wait_for_flight_locked(lock);
  bool changed = false;
  for (const std::string& directory : naming_.directories()) {
    if (files_.kind_of(directory) == file_kind::directory) continue;
    check(files_.make_directories(directory), "create the directory", directory);
    changed = true;
  }
  std::vector<std::string> leftovers;  // staging directories of killed runs
  const std::string_view staging_prefix = kStagingPrefix;
  const auto note_name = [&](const std::string& name) {
    old_answer_hashes_.push_back(name_hash(name));
    if (name == kManifestName) old_manifest_ = true;
    if (name.compare(0, staging_prefix.size(), staging_prefix) == 0 && name != staging_) {
      leftovers.push_back(name);
    }
  };
  check(files_.visit_directory(kCurrentDirectory, note_name), "list",
        describe_directory(kCurrentDirectory));
  std::vector<std::string> answer_directories = naming_.case_directories();
  if (answer_directories.empty()) {
    answer_directories.push_back(directory_of(naming_.names_of(1).answer));
  }
  for (const std::string& answer_directory : answer_directories) {
    if (answer_directory == kCurrentDirectory) continue;
    check(files_.visit_directory(answer_directory,
                                 [&](const std::string& name) {
                                   old_answer_hashes_.push_back(name_hash(name));
                                 }),
          "list", describe_directory(answer_directory));
  }
  std::sort(old_answer_hashes_.begin(), old_answer_hashes_.end());
  listed_directory_ = true;
  clean_up_leftovers(leftovers);

  if (manifest_ && old_manifest_) {
    // The set this run overwrites is described by no manifest from here on.
    write_staged_manifest(batch_, 0);
    try {
      if (flush_all_) check(files_.flush_all_files(), "flush", kManifestName);
      place_manifest();
    } catch (const failure&) {
      remove_quietly(files_, staged_name(kManifestName));
      throw;
    }
    changed = true;
  } else if (!manifest_ && old_manifest_) {
    bool removed = false;
    check(files_.remove(kManifestName, removed), "remove", kManifestName);
    changed = changed || removed;
  }
  if (changed) {
    check(files_.flush_directory(kCurrentDirectory), "flush",
          describe_directory(kCurrentDirectory));
  }
}

void case_publisher::clean_up_leftovers(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (files_.kind_of(name) == file_kind::directory) remove_tree_quietly(files_, name);
  }
}

void case_publisher::stage(int case_number, int n, int m, std::string_view input_text, int answer,
                           cube_kind cubes) {
  std::unique_lock<std::mutex> lock(mutex_);
  throw_if_failed_locked();
  if (batch_.cases.empty()) batch_.first = case_number;
  if (case_number != batch_.first + static_cast<int>(batch_.cases.size())) {
    throw std::logic_error("cases are staged out of order");
  }
  const case_file_names names = naming_.names_of(case_number);
  bool input_written = false;
  try {
    make_staging_directory(names.input);
    make_case_folder(folder_of(case_number), names.input);
    write_staged(staged_name(names.input, case_number), names.input, {input_text});
    input_written = true;
    write_staged(staged_name(names.answer, case_number), names.answer, {answer_file_text(answer)});
  } catch (const failure& error) {
    if (input_written) remove_quietly(files_, staged_name(names.input, case_number));
    // The complete cases before this one stay; this case's failure is the
    // one to report, and what became of theirs if that failed too.
    wait_for_flight_locked(lock);
    const int first = failed_ ? published_ + 1 : batch_.first;
    const int last = batch_.first + static_cast<int>(batch_.cases.size()) - 1;
    try {
      throw_if_failed_locked();
      publish_locked(lock);
    } catch (const failure& publishing) {
      discard_locked(lock);
      // Where some were kept, the failure says so already.
      const bool noted = published_ >= first || last < first;
      throw failure(std::string(error.what()) + "; then " + publishing.what() +
                    (noted ? std::string() : kept_note(first, last)));
    }
    throw;
  }
  const auto now = std::chrono::steady_clock::now();
  if (batch_.cases.empty()) deadline_ = now + limits_.max_wait;
  listed_case staged;
  staged.n = static_cast<std::int16_t>(n);
  staged.m = m;
  staged.answer = answer;
  staged.cubes = cubes;
  batch_.cases.push_back(staged);
  if (manifest_) {
    batch_.text_bytes += manifest_case_text(entry_of(batch_, batch_.cases.size() - 1)).size();
  }
  if (!limits_.publish_while_staging) {
    if (is_due_locked(now)) publish_locked(lock);
    if (batch_.cases.size() == 1) wake_.notify_all();  // its wait begins
    return;
  }
  // The first case starts the wait; a batch due goes to the thread.
  if (batch_.cases.size() == 1 || (!in_flight_ && is_due_locked(now))) wake_.notify_all();
}

void case_publisher::publish_if_due(std::chrono::steady_clock::time_point now) {
  std::unique_lock<std::mutex> lock(mutex_);
  wait_for_flight_locked(lock);
  throw_if_failed_locked();
  if (is_due_locked(now)) publish_locked(lock);
}

void case_publisher::publish() {
  std::unique_lock<std::mutex> lock(mutex_);
  wait_for_flight_locked(lock);
  throw_if_failed_locked();
  publish_locked(lock);
}

void case_publisher::abandon() {
  // Never unlocked: no step of a batch may follow, on any thread.
  std::unique_lock<std::mutex> lock(mutex_);
  wait_for_flight_locked(lock);
  if (!failed_) {
    try {
      publish_locked(lock);
    } catch (...) {
      // Undone; the run ends by the signal all the same.
    }
  }
  discard_locked(lock);
  lock.release();
}

void case_publisher::discard() {
  std::unique_lock<std::mutex> lock(mutex_);
  discard_locked(lock);
}

void case_publisher::wait_for_flight_locked(std::unique_lock<std::mutex>& lock) {
  landed_.wait(lock, [this] { return !in_flight_; });
}

manifest_case case_publisher::entry_of(const staged_batch& batch, std::size_t index) const {
  const int number = batch.first + static_cast<int>(index);
  const listed_case& staged = batch.cases[index];
  return {number,        staged.n,
          staged.m,      naming_.names_of(number),
          staged.answer, manifest_ ? group_of(*manifest_, number) : std::string(),
          staged.cubes};
}

std::size_t case_publisher::listed_bytes_of(std::size_t text_bytes, std::size_t count) const {
  if (count == 0) return 0;
  // ",\n" between cases, and before the first when cases are listed already.
  return text_bytes + 2 * (count - 1) + (listed_bytes_ > 0 ? 2 : 0);
}

std::string case_publisher::staged_name(const std::string& final_name) const {
  return staging_ + "/" + final_name;
}

std::string case_publisher::case_folder(int folder) const {
  return staging_ + "/" + std::to_string(folder);
}

std::string case_publisher::staged_name(const std::string& final_name, int case_number) const {
  return case_folder(folder_of(case_number)) + "/" + final_name;
}

void case_publisher::make_case_folder(int folder, const std::string& first_file) {
  if (folder == made_folder_) return;
  const std::string path = case_folder(folder);
  check(files_.make_directories(path), "create", first_file);
  for (const std::string& directory : naming_.directories()) {
    check(files_.make_directories(path + "/" + directory), "create", first_file);
  }
  made_folder_ = folder;
}

void case_publisher::remove_case_folders(int from, int to) {
  // Deepest first: a problem's folders inside its data folder.
  std::vector<std::string> directories = naming_.directories();
  std::sort(directories.begin(), directories.end(),
            [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  for (int folder = from; folder < to; ++folder) {
    const std::string path = case_folder(folder);
    for (const std::string& directory : directories) {
      (void)files_.remove_directory(path + "/" + directory);
    }
    (void)files_.remove_directory(path);
  }
}

void case_publisher::make_staging_directory(const std::string& first_file) {
  if (!staging_.empty()) return;
  std::string made;
  // Named for the file it is made for: the step the user asked for.
  check(files_.create_unique_directory(kStagingPrefix, made), "create", first_file);
  staging_ = made;
  made_folder_ = -1;
}

void case_publisher::remove_staging_directory() {
  if (staging_.empty()) return;
  // By name, without listing it: the folders of the cases not published
  // (those before were removed with their batches), then the directory.
  if (made_folder_ >= 0) remove_case_folders(folder_of(published_ + 1), made_folder_ + 1);
  (void)files_.remove_directory(staging_);
  staging_.clear();
}

void case_publisher::write_staged(const std::string& name, const std::string& final_name,
                                  std::initializer_list<std::string_view> pieces) {
  os_file file = 0;
  check(files_.create_file(name, file), "create", final_name);
  os_result written;
  for (std::string_view piece : pieces) {
    if (written.ok() && !piece.empty()) written = files_.write(file, piece);
  }
  // Without a flush of the whole file system, each file reaches the disk
  // on its own before it is closed.
  if (written.ok() && !flush_all_) written = files_.flush_file(file);
  const os_result closed = files_.close(file);  // reports late write errors
  if (written.ok()) written = closed;
  if (!written.ok()) {
    remove_quietly(files_, name);
    check(written, "write", final_name);
  }
}

void case_publisher::write_staged_manifest(const staged_batch& batch, std::size_t count) {
  // A manifest that lists no case has a frame of its own.
  const bool lists_cases = listed_bytes_ > 0 || count > 0;
  const manifest_frame empty_frame =
      lists_cases ? manifest_frame{} : manifest_frame_of(*manifest_, false);
  const manifest_frame& frame = lists_cases ? frame_ : empty_frame;
  make_staging_directory(kManifestName);
  const std::string name = staged_name(kManifestName);
  os_file file = 0;
  check(files_.create_file(name, file), "create", kManifestName);
  std::size_t bytes = 0;
  try {
    os_result written;
    const auto put = [&](std::string_view piece) {
      if (written.ok() && !piece.empty()) written = files_.write(file, piece);
      bytes += piece.size();
    };
    std::string gathered;
    if (listed_bytes_ == 0) {
      gathered = frame.head;
    } else {
      copy_published_list(file, frame.head.size() + listed_bytes_);
      bytes += frame.head.size() + listed_bytes_;
    }
    for (std::size_t index = 0; index < count && written.ok(); ++index) {
      if (listed_bytes_ > 0 || index > 0) gathered += ",\n";
      gathered += manifest_case_text(entry_of(batch, index));
      if (gathered.size() >= kManifestChunk) {
        put(gathered);
        gathered.clear();
      }
    }
    gathered += frame.tail;
    put(gathered);
    if (written.ok() && !flush_all_) written = files_.flush_file(file);
    const os_result closed = files_.close(file);
    file = 0;
    if (written.ok()) written = closed;
    check(written, "write", kManifestName);
  } catch (const failure&) {
    if (file != 0) (void)files_.close(file);
    remove_quietly(files_, name);
    throw;
  }
  manifest_bytes_written_ += bytes;
}

void case_publisher::copy_published_list(os_file file, std::size_t bytes) {
  // The manifest in place is this run's own: its head and the cases
  // published so far come first in it.
  os_file published = 0;
  check(files_.open_for_reading(kManifestName, true, published), "read", kManifestName);
  std::string buffer(kManifestChunk, '\0');
  os_result result;
  while (bytes > 0 && result.ok()) {
    std::size_t got = 0;
    result = files_.read(published, buffer.data(), std::min(bytes, buffer.size()), got);
    if (result.ok() && got == 0) result = os_result::failed("shorter than this run wrote it");
    if (!result.ok()) {
      (void)files_.close(published);
      check(result, "read", kManifestName);
    }
    result = files_.write(file, std::string_view(buffer.data(), got));
    bytes -= got;
  }
  const os_result closed = files_.close(published);
  check(result, "write", kManifestName);
  check(closed, "read", kManifestName);
}

void case_publisher::place_manifest() {
  check(files_.replace(staged_name(kManifestName), kManifestName), "create", kManifestName);
}

void case_publisher::flush_directories(const std::vector<std::string>& directories) {
  for (const std::string& directory : directories) {
    check(files_.flush_directory(directory), "flush", describe_directory(directory));
  }
}

bool case_publisher::batch_may_close_locked() const {
  if (!manifest_) return static_cast<int>(batch_.cases.size()) >= published_;
  const std::size_t next = frame_.head.size() + listed_bytes_ +
                           listed_bytes_of(batch_.text_bytes, batch_.cases.size()) +
                           frame_.tail.size();
  return manifest_bytes_written_ <= next;
}

bool case_publisher::is_due_locked(std::chrono::steady_clock::time_point now) const {
  if (batch_.cases.empty()) return false;
  const bool full = static_cast<int>(batch_.cases.size()) >= limits_.max_cases;
  return (full || now >= deadline_) && batch_may_close_locked();
}

bool case_publisher::is_old_answer(const std::string& name) const {
  // Before start() has listed the directory, any answer may be there.
  if (!listed_directory_) return true;
  return std::binary_search(old_answer_hashes_.begin(), old_answer_hashes_.end(),
                            name_hash(base_name_of(name)));
}

std::string case_publisher::kept_note(int first_lost, int last_lost) const {
  const std::string kept =
      published_ == 0 ? "no case is kept"
                      : cases_text(1, published_) + (published_ == 1 ? " is kept" : " are kept");
  const std::string lost =
      cases_text(first_lost, last_lost) + (first_lost == last_lost ? " is not" : " are not");
  return " (" + kept + "; " + lost + ")";
}

void case_publisher::publish_locked(std::unique_lock<std::mutex>& lock) {
  wait_for_flight_locked(lock);
  if (batch_.cases.empty()) return;
  const staged_batch batch = std::move(batch_);
  batch_ = staged_batch{};
  publish_batch(batch);
}

std::size_t case_publisher::write_manifest_shrinking(const staged_batch& batch,
                                                     std::optional<failure>& shrunk_by) {
  std::size_t count = batch.cases.size();
  if (!manifest_) return count;
  // Without room for the manifest, fewer cases: the last one goes, and
  // the space its files held with it, then two more, four, ...; so at
  // most twice as many go as had to, in O(log cases) tries.
  std::size_t step = 1;
  for (;;) {
    try {
      write_staged_manifest(batch, count);
      return count;
    } catch (const failure& error) {
      if (count <= 1) throw;
      if (!shrunk_by) shrunk_by = error;
      const std::size_t dropped = std::min(step, count - 1);
      remove_staged_cases(batch, count - dropped, count);
      count -= dropped;
      step *= 2;
    }
  }
}

void case_publisher::publish_batch(const staged_batch& batch) {
  const int first = batch.first;
  const int last_staged = first + static_cast<int>(batch.cases.size()) - 1;
  std::optional<failure> shrunk_by;  // the failure that left cases out
  std::size_t count = 0;
  std::size_t placed = 0;  // files renamed into place so far
  bool manifest_placed = false;
  try {
    count = write_manifest_shrinking(batch, shrunk_by);
    const int last = first + static_cast<int>(count) - 1;
    if (flush_all_) {
      std::string files = naming_.names_of(first).input + " to " + naming_.names_of(last).answer;
      if (manifest_) files += std::string(" and ") + kManifestName;
      check(files_.flush_all_files(), "flush", files);
    }
    bool removed_any = false;
    for (int number = first; number <= last; ++number) {
      bool removed = false;
      const std::string answer_name = naming_.names_of(number).answer;
      if (!is_old_answer(answer_name)) continue;
      check(files_.remove(answer_name, removed), "remove", answer_name);
      removed_any = removed_any || removed;
    }
    if (removed_any) flush_directories(directories_of_cases(naming_, first, last, false));
    place_batch(batch, count, placed);
    if (manifest_) {
      place_manifest();
      manifest_placed = true;
    }
    if (!split_) {
      // The folders the files went to, and the manifest's.
      std::vector<std::string> flushed = directories_of_cases(naming_, first, last, true);
      if (manifest_ &&
          std::find(flushed.begin(), flushed.end(), kCurrentDirectory) == flushed.end()) {
        flushed.push_back(kCurrentDirectory);
      }
      flush_directories(flushed);
    } else if (manifest_) {
      flush_directories({kCurrentDirectory});
    }
  } catch (const failure&) {
    undo_batch(batch, count, placed, manifest_placed);
    throw;
  }
  std::size_t text_bytes = batch.text_bytes;
  if (count < batch.cases.size()) {
    // Only the kept cases' text went into the list.
    text_bytes = 0;
    for (std::size_t index = 0; index < count; ++index) {
      text_bytes += manifest_case_text(entry_of(batch, index)).size();
    }
  }
  listed_bytes_ += listed_bytes_of(text_bytes, count);
  published_ = first + static_cast<int>(count) - 1;
  // The folders whose cases are all in place now: the next case's stays.
  remove_case_folders(folder_of(first), folder_of(published_ + 1));
  if (shrunk_by) throw failure(shrunk_by->what() + kept_note(published_ + 1, last_staged));
}

void case_publisher::place_batch(const staged_batch& batch, std::size_t count,
                                 std::size_t& placed) {
  const auto place = [&](const std::string& final_name, int number) {
    check(files_.replace(staged_name(final_name, number), final_name), "create", final_name);
    ++placed;
  };
  const int first = batch.first;
  const int last = first + static_cast<int>(count) - 1;
  if (split_) {
    // Renames in different directories reach the disk in no set order:
    // every input is durable before the first answer appears, and every
    // answer before the manifest lists it.
    for (int number = first; number <= last; ++number) {
      place(naming_.names_of(number).input, number);
    }
    flush_directories(directories_of_cases(naming_, first, last, true));
    for (int number = first; number <= last; ++number) {
      place(naming_.names_of(number).answer, number);
    }
    flush_directories(directories_of_cases(naming_, first, last, false));
  } else {
    for (int number = first; number <= last; ++number) {
      const case_file_names names = naming_.names_of(number);
      place(names.input, number);
      place(names.answer, number);
    }
  }
}

void case_publisher::undo_batch(const staged_batch& batch, std::size_t count, std::size_t placed,
                                bool manifest_placed) {
  // The manifest goes back to the earlier batches before their cases go,
  // so that it never lists a case that is not there.
  if (manifest_placed) restore_manifest_quietly();
  // The files of the batch in the order place_batch renames them.
  const auto file_at = [&](std::size_t at, bool staged) {
    const std::size_t index = split_ ? at % count : at / 2;
    const bool input = split_ ? at < count : at % 2 == 0;
    const int number = batch.first + static_cast<int>(index);
    const case_file_names names = naming_.names_of(number);
    const std::string& name = input ? names.input : names.answer;
    return staged ? staged_name(name, number) : name;
  };
  for (std::size_t at = placed; at-- > 0;) remove_quietly(files_, file_at(at, false));
  for (std::size_t at = placed; at < 2 * count; ++at) remove_quietly(files_, file_at(at, true));
  remove_staged_cases(batch, count, batch.cases.size());
  if (manifest_ && !manifest_placed) remove_quietly(files_, staged_name(kManifestName));
  if (placed > 0 || manifest_placed) {
    for (const std::string& directory : directories_) (void)files_.flush_directory(directory);
  }
}

void case_publisher::restore_manifest_quietly() {
  try {
    write_staged_manifest(staged_batch{}, 0);
    if (flush_all_) check(files_.flush_all_files(), "flush", kManifestName);
    place_manifest();
  } catch (const failure&) {
    // A missing manifest is better than one that lists cases not there.
    remove_quietly(files_, staged_name(kManifestName));
    remove_quietly(files_, kManifestName);
  }
}

void case_publisher::remove_staged_cases(const staged_batch& batch, std::size_t from,
                                         std::size_t to) {
  for (std::size_t index = from; index < to; ++index) {
    const int number = batch.first + static_cast<int>(index);
    const case_file_names names = naming_.names_of(number);
    remove_quietly(files_, staged_name(names.input, number));
    remove_quietly(files_, staged_name(names.answer, number));
  }
}

void case_publisher::discard_locked(std::unique_lock<std::mutex>& lock) {
  wait_for_flight_locked(lock);
  if (!staging_.empty()) {
    remove_staged_cases(batch_, 0, batch_.cases.size());
    remove_staging_directory();
  }
  batch_ = staged_batch{};
}

void case_publisher::throw_if_failed_locked() {
  if (failed_) throw *failed_;
}

void case_publisher::publish_in_background() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    const auto now = std::chrono::steady_clock::now();
    if (!in_flight_ && !failed_ && is_due_locked(now)) {
      const staged_batch flight = std::move(batch_);
      batch_ = staged_batch{};
      in_flight_ = true;
      // Unlocked where the next batch may be staged meanwhile.
      if (limits_.publish_while_staging) lock.unlock();
      std::optional<failure> failure_here;
      try {
        publish_batch(flight);
      } catch (const failure& error) {
        failure_here = error;
      }
      if (limits_.publish_while_staging) lock.lock();
      if (failure_here) failed_ = failure_here;
      in_flight_ = false;
      landed_.notify_all();
      continue;
    }
    // A batch held back for the manifest's sake waits for stage(), which
    // wakes this thread when it is large enough.
    if (batch_.cases.empty() || failed_ || now >= deadline_) {
      wake_.wait(lock);
    } else {
      wake_.wait_until(lock, deadline_);
    }
  }
}

}  // namespace cubecases

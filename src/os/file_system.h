// The file-system interface of the OS layer: every file and directory that
// cubecases reads, writes, lists or locks goes through it.
// file_system_posix.cpp and file_system_windows.cpp implement it, one unit a
// platform, and no other unit needs to know which system it runs on.  This
// process and the programs it runs are process.h's.  File names are UTF-8
// and relative to the current directory unless they say otherwise.
//
// The file-system steps are virtual so that tests can replace them, for
// example to make the k-th step fail and check what is left on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "failure.h"

namespace cubecases {

// Why a run cannot have its directory: another run holds the lock, a
// generating run or a --verify, whichever it is.
inline constexpr const char* kDirectoryInUse = "another cubecases run is using this directory";

// The outcome of one step asked of the operating system: success, or the
// system's reason for the failure ("No space left on device").
class [[nodiscard]] os_result {
 public:
  os_result() = default;  // success
  static os_result failed(std::string reason) {
    os_result result;
    result.reason_ = reason.empty() ? std::string("unknown error") : std::move(reason);
    return result;
  }
  bool ok() const { return reason_.empty(); }
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

// A file opened through file_system: the platform's descriptor or handle.
using os_file = std::intptr_t;

enum class file_kind { missing, regular, directory, other };

enum class lock_mode { shared, exclusive };

class file_system {
 public:
  virtual ~file_system() = default;

  // ---- Writing ------------------------------------------------------------

  // Creates a new, empty file exclusively under a fresh name
  // "<final_name>.tmp.XXXXXX" in the directory of `final_name`, open for
  // writing, with the permissions a newly created file gets (0666 less the
  // umask on POSIX).  Files are written in binary: bytes go to disk as given.
  virtual os_result create_temporary(const std::string& final_name, std::string& temporary_name,
                                     os_file& file) = 0;
  // Creates a new, empty file `name` exclusively (failing if the name is
  // taken), open for writing, as create_temporary does its files: for a
  // file in a directory of the caller's own, such as a staging directory.
  virtual os_result create_file(const std::string& name, os_file& file) = 0;
  // Creates a new, empty directory exclusively under a fresh name
  // "<prefix>XXXXXX", readable and writable by this user alone (0700 on
  // POSIX), and sets `name` to it.
  virtual os_result create_unique_directory(const std::string& prefix, std::string& name) = 0;
  // Writes all of `bytes` at the end of the file.
  virtual os_result write(os_file file, std::string_view bytes) = 0;
  // Flushes the file's data to the disk (fdatasync, FlushFileBuffers).
  virtual os_result flush_file(os_file file) = 0;
  // Closes a file opened by create_temporary or open_for_reading; reports
  // write errors that show only at close.
  virtual os_result close(os_file file) = 0;

  // Whether flush_all_files is available: one call that makes the data of
  // every file written so far on the current directory's file system
  // durable (syncfs).  Where it is not, each file is flushed on its own.
  virtual bool can_flush_all_files() = 0;
  virtual os_result flush_all_files() = 0;

  // Renames `from` onto `to`, replacing a file there atomically: `to`
  // names either the old file or the new one, never neither.
  virtual os_result replace(const std::string& from, const std::string& to) = 0;
  // Removes a file; a file that is not there is no error.  `removed`
  // tells whether there was one.
  virtual os_result remove(const std::string& name, bool& removed) = 0;
  // Flushes the entries of a directory (renames, removals) to the disk.
  // File systems that cannot flush a directory report success.
  virtual os_result flush_directory(const std::string& directory) = 0;
  // Creates a directory and its missing parents; an existing one is fine.
  virtual os_result make_directories(const std::string& directory) = 0;
  // Removes an empty directory.  One that holds anything stays as it is,
  // and that is reported as a failure.
  virtual os_result remove_directory(const std::string& directory) = 0;

  // ---- Reading ------------------------------------------------------------

  // Opens a file for reading.  With `regular_only`, anything but a regular
  // file (a FIFO, a device, a directory) is refused at once, without
  // blocking, with a reason that says so.
  virtual os_result open_for_reading(const std::string& name, bool regular_only, os_file& file) = 0;
  // Reads up to `size` bytes; `got` is 0 at the end of the file.
  virtual os_result read(os_file file, char* buffer, std::size_t size, std::size_t& got) = 0;
  // What a name is, following symbolic links.
  virtual file_kind kind_of(const std::string& name) = 0;
  // The names in a directory, without "." and "..", in no set order.
  virtual os_result list_directory(const std::string& directory,
                                   std::vector<std::string>& names) = 0;
  // The same names, each handed to `visit` as it is read, so that a
  // directory of any size is gone through in the memory of one name.  A
  // failure part-way comes after the names read before it; `visit` must
  // not throw.  (This default
  // goes through list_directory; the system's file systems read as they go.)
  virtual os_result visit_directory(const std::string& directory,
                                    const std::function<void(const std::string&)>& visit) {
    std::vector<std::string> names;
    const os_result listed = list_directory(directory, names);
    if (!listed.ok()) return listed;
    for (const std::string& name : names) visit(name);
    return {};
  }

  // ---- The working directory ----------------------------------------------

  // Makes `directory` the current directory of the process.
  virtual os_result change_directory(const std::string& directory) = 0;
  // The current directory of the process, as a path from the root.
  virtual os_result current_directory(std::string& directory) = 0;
  // Locks the current directory against other cubecases runs until the
  // process ends (the system drops the lock of a process that dies).  Many
  // shared holders or one exclusive holder; leaves no file behind.
  // `busy` is set when another process holds a lock that conflicts.
  virtual os_result lock_current_directory(lock_mode mode, bool& busy) = 0;
};

// The real file system of this platform.
file_system& system_file_system();

// Locks the current directory for a run that reads (shared) or writes
// (exclusive) the set in it, until the process ends.  Throws `failure`
// ("another cubecases run is using this directory" when another run holds a
// lock that conflicts).
inline void hold_current_directory(file_system& files, lock_mode mode) {
  bool busy = false;
  const os_result locked = files.lock_current_directory(mode, busy);
  if (busy) throw failure(kDirectoryInUse);
  if (!locked.ok()) throw failure("cannot lock the current directory: " + locked.reason());
}

}  // namespace cubecases

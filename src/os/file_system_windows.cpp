// The file-system interface on Windows: Win32 calls only, built with
// MinGW-w64.
//
// Names are UTF-8 everywhere else in cubecases; every call here takes them
// as UTF-16 ("wide") strings, converted with MultiByteToWideChar, and names
// read from the system come back as UTF-8.  Handles are opened without
// inheritance (no security attributes), so a child process never holds one.

#include <mutex>
#include <random>
#include <utility>

#include "file_system.h"
#include "interruption.h"
// Brings <windows.h>.
#include "windows_text.h"

namespace cubecases {
namespace {

// The reasons that a user meets most read as on the other platforms (see
// system_reason): the tool's messages and documentation quote them.
constexpr char kIsADirectory[] = "Is a directory";
constexpr char kNotADirectory[] = "Not a directory";

os_result failed_with(DWORD code) { return os_result::failed(system_reason(code)); }

os_result from_last_error() { return failed_with(::GetLastError()); }

os_result not_utf8() { return os_result::failed("the name is not valid UTF-8"); }

bool is_directory(const std::wstring& name) {
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Windows refuses to replace, remove or open a directory as a file with
// "Access is denied"; when a directory is in the way, say so.
os_result failed_on(const std::wstring& name) {
  const DWORD code = ::GetLastError();
  if (code == ERROR_ACCESS_DENIED && is_directory(name)) return os_result::failed(kIsADirectory);
  return failed_with(code);
}

HANDLE handle_of(os_file file) { return reinterpret_cast<HANDLE>(file); }
os_file file_of(HANDLE handle) { return reinterpret_cast<os_file>(handle); }

// At most this much per ReadFile or WriteFile call, whose sizes are DWORDs.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

// ---- Temporary names ----------------------------------------------------------

// Six random letters or digits for a temporary name.  Lower case only, as
// names differ only in case on most Windows file systems.  The name is
// created exclusively and drawn again on a collision, so the letters need
// only be unlikely to repeat, not unpredictable.
std::string random_suffix() {
  static std::mutex mutex;
  static std::mt19937_64 engine = [] {
    LARGE_INTEGER counter;
    ::QueryPerformanceCounter(&counter);
    std::seed_seq seed{static_cast<std::uint32_t>(counter.QuadPart),
                       static_cast<std::uint32_t>(counter.QuadPart >> 32),
                       static_cast<std::uint32_t>(::GetCurrentProcessId()),
                       static_cast<std::uint32_t>(::GetTickCount64())};
    return std::mt19937_64(seed);
  }();
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix(6, 'a');
  const std::lock_guard<std::mutex> hold(mutex);
  for (char& letter : suffix) letter = kLetters[engine() % (sizeof kLetters - 1)];
  return suffix;
}

// What `name` is, following symbolic links and junctions.
file_kind kind_through_handle(const std::wstring& name) {
  // No access asked: this only looks at the file, and backup semantics
  // let a directory be opened at all.
  const HANDLE handle =
      ::CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return file_kind::missing;
    // In use in a way that bars even this (a paging file): its attributes
    // still tell what it is.
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return file_kind::missing;
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? file_kind::directory : file_kind::regular;
  }
  file_kind kind = file_kind::other;
  if (::GetFileType(handle) == FILE_TYPE_DISK) {
    BY_HANDLE_FILE_INFORMATION information;
    if (::GetFileInformationByHandle(handle, &information)) {
      kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? file_kind::directory
                                                                       : file_kind::regular;
    }
  }
  ::CloseHandle(handle);
  return kind;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Creates the file `name` (`wide`) exclusively (CREATE_NEW), open for
// writing; the default security of the directory gives the permissions of
// any new file.  Not while an interruption removes the directory, should it
// be a temporary one (interruption.h).  INVALID_HANDLE_VALUE, with the last
// error, when it cannot.
HANDLE create_new_file(const std::string& name, const std::wstring& wide) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD error = 0;
  {
    const file_creation creating(name);
    handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                           nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    error = ::GetLastError();
  }
  ::SetLastError(error);  // as the call left it
  return handle;
}

class windows_file_system final : public file_system {
 public:
  os_result create_temporary(const std::string& final_name, std::string& temporary_name,
                             os_file& file) override {
    // Many collisions in a row mean something else is wrong, such as a
    // directory that refuses every new name.
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      const std::string name = final_name + ".tmp." + random_suffix();
      std::wstring wide;
      if (!to_wide(name, wide)) return not_utf8();
      const HANDLE handle = create_new_file(name, wide);
      if (handle != INVALID_HANDLE_VALUE) {
        temporary_name = name;
        file = file_of(handle);
        return {};
      }
      const DWORD code = ::GetLastError();
      if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) return failed_with(code);
    }
    return failed_with(ERROR_FILE_EXISTS);
  }

  os_result create_file(const std::string& name, os_file& file) override {
    std::wstring wide;
    if (!to_wide(name, wide)) return not_utf8();
    const HANDLE handle = create_new_file(name, wide);
    if (handle == INVALID_HANDLE_VALUE) return from_last_error();
    file = file_of(handle);
    return {};
  }

  os_result create_unique_directory(const std::string& prefix, std::string& name) override {
    // The default security of the parent gives its permissions, as for files.
    constexpr int kAttempts = 100;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
      const std::string candidate = prefix + random_suffix();
      std::wstring wide;
      if (!to_wide(candidate, wide)) return not_utf8();
      if (::CreateDirectoryW(wide.c_str(), nullptr)) {
        name = candidate;
        return {};
      }
      const DWORD code = ::GetLastError();
      if (code != ERROR_ALREADY_EXISTS && code != ERROR_FILE_EXISTS) return failed_with(code);
    }
    return failed_with(ERROR_ALREADY_EXISTS);
  }

  os_result write(os_file file, std::string_view bytes) override {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      const DWORD chunk = static_cast<DWORD>(left < kMaxTransfer ? left : kMaxTransfer);
      DWORD written = 0;
      if (!::WriteFile(handle_of(file), data, chunk, &written, nullptr)) return from_last_error();
      data += written;
      left -= written;
    }
    return {};
  }

  os_result flush_file(os_file file) override {
    if (!::FlushFileBuffers(handle_of(file))) return from_last_error();
    return {};
  }

  os_result close(os_file file) override {
    if (!::CloseHandle(handle_of(file))) return from_last_error();
    return {};
  }

  // Flushing a whole volume needs an administrator's handle to the volume;
  // files are flushed one by one instead.
  bool can_flush_all_files() override { return false; }
  os_result flush_all_files() override {
    return os_result::failed("flushing a whole file system is not supported on Windows");
  }

  os_result replace(const std::string& from, const std::string& to) override {
    std::wstring wide_from, wide_to;
    if (!to_wide(from, wide_from) || !to_wide(to, wide_to)) return not_utf8();
    // Within one volume this is a single rename that replaces the target
    // (FileRenameInformation with ReplaceIfExists), so `to` always names
    // the old file or the new one.  With MOVEFILE_WRITE_THROUGH the call
    // returns only once the rename is on the disk.
    if (!::MoveFileExW(wide_from.c_str(), wide_to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return failed_on(wide_to);
    }
    return {};
  }

  os_result remove_directory(const std::string& directory) override {
    std::wstring wide;
    if (!to_wide(directory, wide)) return not_utf8();
    if (::RemoveDirectoryW(wide.c_str())) return {};
    return failed_on(wide);
  }

  os_result remove(const std::string& name, bool& removed) override {
    removed = false;
    std::wstring wide;
    if (!to_wide(name, wide)) return not_utf8();
    if (::DeleteFileW(wide.c_str())) {
      removed = true;
      return {};
    }
    const DWORD code = ::GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};
    ::SetLastError(code);
    return failed_on(wide);
  }

  // Windows has no call by which a user flushes a directory's entries:
  // FlushFileBuffers on a directory handle is refused, and NTFS commits
  // renames and removals through its own journal.  replace() asks for
  // MOVEFILE_WRITE_THROUGH, which is the durability Windows offers for a
  // rename; nothing is left to do here.
  os_result flush_directory(const std::string&) override { return {}; }

  os_result make_directories(const std::string& directory) override {
    std::wstring wide;
    if (!to_wide(directory, wide)) return not_utf8();
    // The prefixes to create start after a drive ("C:"), a root ("\") or
    // the server and share of a network name ("\\server\share").
    std::size_t first = 0;
    if (directory.size() >= 2 && is_separator(directory[0]) && is_separator(directory[1])) {
      int separators = 0;
      for (first = 2; first < directory.size() && separators < 2; ++first) {
        if (is_separator(directory[first])) ++separators;
      }
    } else if (directory.size() >= 2 && directory[1] == ':') {
      first = 2;
    }
    for (std::size_t end = first; end <= directory.size(); ++end) {
      if (end < directory.size() && !is_separator(directory[end])) continue;
      const std::string prefix = directory.substr(0, end);
      if (end == first || (end > 0 && is_separator(directory[end - 1]))) continue;
      std::wstring wide_prefix;
      if (!to_wide(prefix, wide_prefix)) return not_utf8();
      if (::CreateDirectoryW(wide_prefix.c_str(), nullptr)) continue;
      const DWORD code = ::GetLastError();
      if (is_directory(wide_prefix)) continue;
      if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) {
        return os_result::failed(kNotADirectory);
      }
      return failed_with(code);
    }
    return {};
  }

  os_result open_for_reading(const std::string& name, bool regular_only, os_file& file) override {
    std::wstring wide;
    if (!to_wide(name, wide)) return not_utf8();
    if (regular_only && is_directory(wide)) {
      return os_result::failed("is a directory, not a regular file");
    }
    // Opening does not block for any kind of file (a pipe without a free
    // instance fails at once); only reading would, so the kind is checked
    // before anything is read.
    const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return failed_on(wide);
    if (regular_only) {
      const DWORD type = ::GetFileType(handle);
      if (type != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        return os_result::failed(type == FILE_TYPE_PIPE   ? "is a pipe, not a regular file"
                                 : type == FILE_TYPE_CHAR ? "is a device, not a regular file"
                                                          : "is not a regular file");
      }
    }
    file = file_of(handle);
    return {};
  }

  os_result read(os_file file, char* buffer, std::size_t size, std::size_t& got) override {
    got = 0;
    const DWORD chunk = static_cast<DWORD>(size < kMaxTransfer ? size : kMaxTransfer);
    DWORD read_now = 0;
    if (!::ReadFile(handle_of(file), buffer, chunk, &read_now, nullptr)) {
      // A pipe whose writer has gone is at its end.
      if (::GetLastError() == ERROR_BROKEN_PIPE) return {};
      return from_last_error();
    }
    got = read_now;
    return {};
  }

  file_kind kind_of(const std::string& name) override {
    std::wstring wide;
    if (!to_wide(name, wide)) return file_kind::missing;
    return kind_through_handle(wide);
  }

  os_result list_directory(const std::string& directory, std::vector<std::string>& names) override {
    names.clear();
    return visit_directory(directory, [&names](const std::string& name) { names.push_back(name); });
  }

  os_result visit_directory(const std::string& directory,
                            const std::function<void(const std::string&)>& visit) override {
    std::string pattern = directory.empty() ? std::string(".") : directory;
    if (!is_separator(pattern.back())) pattern += '\\';
    pattern += '*';
    std::wstring wide;
    if (!to_wide(pattern, wide)) return not_utf8();
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW(wide.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
      // Only the root of an empty drive lists nothing at all.
      if (::GetLastError() == ERROR_FILE_NOT_FOUND) return {};
      return from_last_error();
    }
    do {
      const std::wstring name = found.cFileName;
      if (name != L"." && name != L"..") visit(to_utf8(name.data(), name.size()));
    } while (::FindNextFileW(search, &found));
    const DWORD code = ::GetLastError();
    ::FindClose(search);
    if (code != ERROR_NO_MORE_FILES) return failed_with(code);
    return {};
  }

  os_result change_directory(const std::string& directory) override {
    std::wstring wide;
    if (!to_wide(directory, wide)) return not_utf8();
    if (!::SetCurrentDirectoryW(wide.c_str())) return from_last_error();
    return {};
  }

  os_result current_directory(std::string& directory) override {
    const DWORD size = ::GetCurrentDirectoryW(0, nullptr);
    if (size == 0) return from_last_error();
    std::wstring wide(size, L'\0');
    const DWORD got = ::GetCurrentDirectoryW(size, wide.data());
    if (got == 0 || got >= size) return from_last_error();
    directory = to_utf8(wide.data(), got);
    return {};
  }

  // The lock is a handle to the directory itself, kept open until the
  // process ends, and the system's share modes do the locking.  Every
  // holder asks for write access to the directory (FILE_ADD_FILE); a shared
  // holder lets others write too, an exclusive one does not, so an
  // exclusive holder excludes everyone and shared holders admit each other.
  // Read and delete access cannot carry the lock: every process whose
  // current directory this is, this one included, holds a handle that
  // reads it and does not share deletion.
  os_result lock_current_directory(lock_mode mode, bool& busy) override {
    busy = false;
    const DWORD share = mode == lock_mode::exclusive
                            ? FILE_SHARE_READ | FILE_SHARE_DELETE
                            : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const HANDLE handle = ::CreateFileW(L".", FILE_ADD_FILE | SYNCHRONIZE, share, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD code = ::GetLastError();
      if (code == ERROR_SHARING_VIOLATION) {
        busy = true;
        return os_result::failed("locked by another process");
      }
      // A user who may not add files to the directory cannot take part in
      // the locking; a shared holder only reads, and reads on unlocked,
      // as it could on a file system without locks.
      if (code == ERROR_ACCESS_DENIED && mode == lock_mode::shared) return {};
      return failed_with(code);
    }
    return {};  // the handle is never closed: the system closes it at exit
  }
};

}  // namespace

file_system& system_file_system() {
  static windows_file_system instance;
  return instance;
}

}  // namespace cubecases

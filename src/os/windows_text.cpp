/*
 * Converts text between UTF-8 and UTF-16 by calling the Win32 conversion twice, once without a
 * buffer to learn the length and once to fill a string of that length, and turns error codes into
 * words. system_reason answers common codes with fixed phrases and hands the rest to
 * describe_error, which passes the system's text through to_utf8.
 */
#include "windows_text.h"

namespace cubecases {

bool to_wide(const std::string& text, std::wstring& wide) {
  wide.clear();
  // The conversion fails when given a length of 0, so empty text is accepted before it.
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  const int length =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (length <= 0) return false;
  wide.resize(static_cast<std::size_t>(length));
  return ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(),
                               length) == length;
}

std::string to_utf8(const wchar_t* text, std::size_t size) {
  if (size == 0) return {};
  const int wide_size = static_cast<int>(size);
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, text, wide_size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string utf8(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text, wide_size, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::string describe_error(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string reason;
  if (length > 0 && buffer != nullptr) {
    std::size_t end = length;
    // Trims only from the end: "Access is denied.\r\n" loses three characters, while a full stop
    // inside the text stays.
    while (end > 0 && (buffer[end - 1] == L'\r' || buffer[end - 1] == L'\n' ||
                       buffer[end - 1] == L' ' || buffer[end - 1] == L'.')) {
      --end;
    }
    reason = to_utf8(buffer, end);
  }
  // FORMAT_MESSAGE_ALLOCATE_BUFFER has the system allocate the text, and LocalFree is how it must
  // be released.
  if (buffer != nullptr) ::LocalFree(buffer);
  if (reason.empty()) reason = "error " + std::to_string(code);
  return reason;
}

std::string system_reason(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return "No such file or directory";
    case ERROR_ACCESS_DENIED: return "Permission denied";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return "File exists";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "No space left on device";
    case ERROR_BAD_EXE_FORMAT: return "Exec format error";
    default: return describe_error(code);
  }
}

}  // namespace cubecases

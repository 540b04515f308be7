// Text at the Win32 boundary: UTF-8, as names are everywhere in cubecases,
// to and from the UTF-16 ("wide") strings the W calls take, and the reason
// an error code gives.  For the Windows units only.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <string>

namespace cubecases {

// `text` as UTF-16; false when it is not valid UTF-8.
bool to_wide(const std::string& text, std::wstring& wide);

// `text` as UTF-16, for text that is known to be UTF-8 (empty when not).
inline std::wstring to_wide(const std::string& text) {
  std::wstring wide;
  if (!to_wide(text, wide)) wide.clear();
  return wide;
}

// `size` UTF-16 units at `text` as UTF-8.
std::string to_utf8(const wchar_t* text, std::size_t size);
inline std::string to_utf8(const std::wstring& text) { return to_utf8(text.data(), text.size()); }

// The system's description of an error code, in UTF-8, without the line
// end and the full stop that Windows puts after it ("Access is denied").
std::string describe_error(DWORD code);

// The reason a call failed with `code`, for a message: for the reasons a
// user meets most, the words the POSIX build gives for the same failure
// ("No such file or directory", "Permission denied"), which the tool's
// messages and documentation quote; for any other code, describe_error's.
std::string system_reason(DWORD code);

}  // namespace cubecases

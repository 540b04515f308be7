/*
 * Lets minizip write an archive into a string by giving it callbacks in place of file functions.
 * zip_archive_of opens the archive, add_member puts in the members one after another, and zipClose
 * writes the directory at the end, so the bytes are complete only after it. The callbacks share
 * one archive_buffer, which must live until the archive is closed.
 */
#include <zip.h>

#include <algorithm>
#include <cstring>

#include "failure.h"
#include "zip_archive.h"

namespace cubecases {
namespace {

// The archive minizip writes, in memory: its bytes and where it writes.
struct archive_buffer {
  std::string bytes;
  std::size_t at = 0;
};

// What is returned here becomes the `stream` of the other callbacks, so each of them gets the
// buffer set as `opaque`.
voidpf ZCALLBACK open_buffer(voidpf opaque, const char*, int) { return opaque; }

uLong ZCALLBACK read_buffer(voidpf, voidpf, void*, uLong) { return 0; }

uLong ZCALLBACK write_buffer(voidpf, voidpf stream, const void* data, uLong size) {
  archive_buffer& buffer = *static_cast<archive_buffer*>(stream);
  const std::size_t end = buffer.at + size;
  // Grows only when the write passes the end, because minizip seeks back to fill in a member's
  // checksum and sizes. Writing 4 bytes at 14 of a 100-byte buffer leaves its size at 100.
  if (end > buffer.bytes.size()) buffer.bytes.resize(end);
  std::memcpy(&buffer.bytes[buffer.at], data, size);
  buffer.at = end;
  return size;
}

long ZCALLBACK tell_buffer(voidpf, voidpf stream) {
  return static_cast<long>(static_cast<archive_buffer*>(stream)->at);
}

long ZCALLBACK seek_buffer(voidpf, voidpf stream, uLong offset, int origin) {
  archive_buffer& buffer = *static_cast<archive_buffer*>(stream);
  std::size_t base = 0;
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = buffer.at;
  if (origin == ZLIB_FILEFUNC_SEEK_END) base = buffer.bytes.size();
  // A seek from the start keeps base 0. Only the position moves; the bytes grow at the next write.
  buffer.at = base + offset;
  return 0;
}

int ZCALLBACK close_buffer(voidpf, voidpf) { return 0; }
int ZCALLBACK error_of_buffer(voidpf, voidpf) { return 0; }

// A member's header: the fixed date, its Unix mode in the high half of
// the external attributes.
zip_fileinfo info_of(bool folder) {
  // The zeroed fields matter: month 0 is January, and a dosDate of 0 makes minizip use tmz_date.
  zip_fileinfo info{};
  info.tmz_date.tm_year = 1980;
  info.tmz_date.tm_mday = 1;
  // For a file, 0100644 is 0x81A4, giving 0x81A40000; a folder ends up as 0x41ED0010.
  info.external_fa = (folder ? 040755UL : 0100644UL) << 16;
  if (folder) info.external_fa |= 0x10;  // the DOS folder attribute
  return info;
}

void add_member(zipFile archive, const zip_member& member) {
  const bool folder = !member.name.empty() && member.name.back() == '/';
  const zip_fileinfo info = info_of(folder);
  // The high byte 3 names Unix as the host system, which tells readers to look for a mode in the
  // external attributes.
  constexpr uLong kMadeOnUnix = (3u << 8) | 20u;  // version 2.0 of the format
  // A folder is stored (method 0), having no bytes to deflate. The negative window size asks for
  // raw deflate data without a zlib header, as zip needs.
  int status =
      zipOpenNewFileInZip4(archive, member.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                           folder ? 0 : Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS,
                           DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, kMadeOnUnix, 0);
  for (std::size_t at = 0; status == ZIP_OK && at < member.bytes.size();) {
    // The length goes to minizip as an unsigned, so a large member is written in parts of at most
    // 1 GiB: 2.5 GiB takes three. An empty member or a failed open skips the loop.
    const std::size_t part = std::min<std::size_t>(member.bytes.size() - at, 1u << 30);
    status = zipWriteInFileInZip(archive, member.bytes.data() + at, static_cast<unsigned>(part));
    at += part;
  }
  if (status == ZIP_OK) status = zipCloseFileInZip(archive);
  if (status != ZIP_OK) {
    throw failure("--zip: " + member.name + ": minizip failed (" + std::to_string(status) + ")");
  }
}

}  // namespace

bool zip_archives_written() { return true; }

std::string zip_archive_of(const std::vector<zip_member>& members) {
  archive_buffer buffer;
  zlib_filefunc_def functions{};
  functions.zopen_file = open_buffer;
  functions.zread_file = read_buffer;
  functions.zwrite_file = write_buffer;
  functions.ztell_file = tell_buffer;
  functions.zseek_file = seek_buffer;
  functions.zclose_file = close_buffer;
  functions.zerror_file = error_of_buffer;
  functions.opaque = &buffer;
  // The name goes only to open_buffer, which ignores it, so no file is made.
  zipFile archive = zipOpen2("package.zip", APPEND_STATUS_CREATE, nullptr, &functions);
  if (!archive) throw failure("--zip: minizip cannot start an archive");
  try {
    for (const zip_member& member : members) add_member(archive, member);
  } catch (const failure&) {
    // Closing frees minizip's state. Its status is dropped so that the member's failure is the one
    // reported.
    zipClose(archive, nullptr);
    throw;
  }
  if (zipClose(archive, nullptr) != ZIP_OK) throw failure("--zip: minizip cannot end the archive");
  return buffer.bytes;
}

}  // namespace cubecases

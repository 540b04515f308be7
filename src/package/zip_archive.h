// A zip archive made in memory, the same bytes for the same members:
// entries in the order given, each dated 1980-01-01 00:00 (the earliest
// date a zip holds), files rw-r--r-- and folders rwxr-xr-x, as made on a
// Unix system.  Written through minizip over zlib; a build without them
// (the Windows build) writes none.
#pragma once

#include <string>
#include <vector>

namespace cubecases {

// A member of an archive: a file and its bytes, or a folder (a name
// ending in '/', no bytes).
struct zip_member {
  std::string name;  // '/' between its parts
  std::string bytes;
};

// Whether this build writes zip archives.
bool zip_archives_written();

// The archive of `members`, files deflated.  Throws `failure` ("--zip:
// ...") when the library fails, or when this build writes no archives.
std::string zip_archive_of(const std::vector<zip_member>& members);

}  // namespace cubecases

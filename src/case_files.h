// The files of a test case: their names, their text, and writing them so
// that a case's name never carries a half-written or mismatched file.
#pragma once

#include <string>
#include <string_view>

#include "cubecases_types.h"

namespace cubecases {

// ".<case_number>.in" and ".<case_number>.out".
std::string input_file_name(int case_number);
std::string answer_file_name(int case_number);

// The text of an answer file: the answer in decimal and a line feed.
std::string answer_file_text(int answer);

// A file written under a temporary name beside its final name, flushed to
// the disk and closed, and waiting to be moved into place by commit().
// The temporary name is "<final name>.tmp.XXXXXX"; if the object is
// destroyed before commit(), the temporary file is removed.  The file gets
// the permissions a newly created file would (0666 less the umask).
// Every failure throws `failure` naming the final file and the system's
// reason.
class staged_file {
 public:
  staged_file(std::string final_name, std::string_view contents);
  ~staged_file();
  staged_file(const staged_file&) = delete;
  staged_file& operator=(const staged_file&) = delete;

  // Renames the temporary file onto the final name, replacing any file
  // there.  The rename is atomic: the final name shows either the old file
  // or the complete new one.
  void commit();

 private:
  std::string final_name_;
  std::string temporary_name_;
  bool committed_ = false;
};

// Removes a file; a file that does not exist is no error.  Returns whether
// a file was removed.  Other failures throw `failure`.
bool remove_file_if_present(const std::string& name);

// Flushes the current directory's entries (renames and removals) to disk.
void sync_current_directory();

}  // namespace cubecases

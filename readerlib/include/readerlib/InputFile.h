// Reading a whole file that a user named as input (firmware file, password file, settings or
// macro file) without trusting what the name points at.
//
// The file is opened without blocking and without becoming the controlling terminal, so that a
// FIFO or a device cannot hang the program; only a regular file is read, and only when it is
// no larger than the caller's limit, so that /dev/zero or a huge file chosen by mistake cannot
// spin or exhaust the memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tw {

struct InputFile {
  enum class Status { kOk, kCannotOpen, kNotRegular, kTooLarge, kCannotRead };
  Status status = Status::kOk;
  int error = 0;      // errno of a failed open or read
  std::string bytes;  // the whole content when ok()
  bool ok() const { return status == Status::kOk; }
};

// The whole content of `path`, or why it was not read. A file that is larger than `maxBytes`
// (or grows past it while it is read) is refused, never read in part.
InputFile ReadInputFile(const std::string& path, std::size_t maxBytes);

// The reason for the user, naming the file: `kind` says what the file should be ("settings
// file", "firmware file", ...). Empty for a file that was read.
std::string InputFileProblem(const InputFile& file, const std::string& path, std::string_view kind);

}  // namespace tw

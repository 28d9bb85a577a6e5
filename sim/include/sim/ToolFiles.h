// File access of the simulator's command-line tools, which take file names from the user:
// input files are read only when they are regular files of a bounded size (a FIFO or a device
// would block or never end), and output replaces only a regular file, through a temporary
// file that cannot be redirected by a planted link.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

namespace tw::sim {

struct ToolInput {
  std::optional<std::string> bytes;  // the whole file; nullopt on failure
  std::string error;                 // why not, naming the file
};

// The whole file, when it is a regular file of at most maxBytes bytes.
ToolInput readToolInput(const std::string& path, std::size_t maxBytes, std::string_view kind);

// The first line of a password file, without its line end. Reading stops after 18 bytes (16
// characters and CR LF): a longer first line is returned longer than 16 characters, so that
// the caller refuses it. A file that other users can read gets a warning on `warnings`.
ToolInput readPasswordLine(const std::string& path, std::ostream& warnings);

// Replaces `path` with `bytes` in one step: a temporary file created exclusively (never through
// a symbolic link) in the target's folder, flushed, then renamed over the target. A target that
// exists and is not a regular file (a device, a FIFO, a folder, a link) is refused and left
// alone. Empty on success, else the reason.
std::string writeToolOutput(const std::string& path, std::string_view bytes);

}  // namespace tw::sim

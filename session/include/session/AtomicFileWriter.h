// Replaces a file's content so that a failure at any point leaves the previous content whole:
// the new content goes to a temporary file in the same folder, is flushed to the disk and
// only then renamed over the old file.
#pragma once

#include <string>
#include <string_view>

namespace tw {

class AtomicFileWriter {
 public:
  struct Result {
    bool ok = false;
    int error = 0;        // errno of the failed step
    std::string message;  // the failed step and the system's reason, for the user
  };

  // A symbolic link is kept and its target replaced. An existing file keeps its permission
  // bits; a new one gets the process's default permissions. A target that exists and is not a
  // regular file (FIFO, device, folder) is refused and left alone. On failure the temporary
  // file is removed again.
  static Result Replace(const std::string& path, std::string_view content);
};

}  // namespace tw

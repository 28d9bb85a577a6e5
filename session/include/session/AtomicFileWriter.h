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

  enum class Links {
    kFollow,  // a symbolic link is kept and its target replaced
    kRefuse,  // a symbolic link under the name is refused (files the program exports)
  };

  // An existing file keeps its permission bits; a new one gets the process's default
  // permissions. A target that exists and is not a regular file (FIFO, device, folder) is
  // refused and left alone. A link is followed only where the kernel's protected_symlinks rule
  // would follow it: not a link in a sticky world-writable folder (/tmp) owned by someone
  // else, which another user could have planted to make us replace a file of theirs choosing.
  // On failure the temporary file is removed again.
  static Result Replace(const std::string& path, std::string_view content, Links links = Links::kFollow);
};

}  // namespace tw

// File > Open and File > Save of the settings file: the checks around the file and the file
// access; the sections themselves come from SettingsSections.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "session/SettingsSections.h"

namespace tw {

inline constexpr std::string_view kNoReaderOpened = "No reader opened!";

class SettingsDocument {
 public:
  enum class Status { kOk, kNoReaderOpen, kFileError };

  struct Result {
    Status status = Status::kOk;
    std::string message;  // kNoReaderOpened, or the file error for the user
    bool ok() const { return status == Status::kOk; }
  };

  // A settings file is a few kilobytes; a bigger file is refused, so that a wrong file chosen
  // by mistake cannot exhaust the memory.
  static constexpr std::size_t kMaxLoadBytes = 8u * 1024u * 1024u;

  explicit SettingsDocument(SettingsSections& sections) : sections_(sections) {}

  // Without an open reader nothing is written and an existing file is left as it is.
  Result Save(const std::string& path, bool readerOpen) const;

  // Without an open reader nothing changes. Only regular files of at most kMaxLoadBytes are
  // read (a FIFO or a device would block or never end); a larger file is refused whole, so
  // that no page is set from a part of it. Any content is accepted and matched as far as it
  // goes.
  Result Open(const std::string& path, bool readerOpen) const;

 private:
  SettingsSections& sections_;
};

}  // namespace tw

// The state of one firmware upload through a bootloader, and the steps that advance it. The
// flat Bootloader.h operations drive one process-wide instance.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "readerlib/Bootloader.h"

namespace tw {

class UploadSession {
 public:
  static constexpr std::uint32_t kAnswerTimeoutMs = 1000;
  static constexpr int kSendsPerChunk = 6;

  // Tests shorten the wait for an answer so that a silent reader costs little time.
  explicit UploadSession(std::uint32_t answerTimeoutMs = kAnswerTimeoutMs);
  ~UploadSession();
  UploadSession(const UploadSession&) = delete;
  UploadSession& operator=(const UploadSession&) = delete;

  int prepare(Reader* reader, const std::uint8_t* image, std::size_t length,
              std::span<const std::uint8_t, kFirmwareKeySize> key, std::uint8_t modeFlag);
  std::uint8_t sendNextChunk(Reader* reader);
  void rewind();
  void end() { forget(); }

  // The program's one upload; wiped when the program exits.
  static UploadSession& Process();

 private:
  void forget();
  // Deciphers the next chunk into `frameData` (249 bytes); false when the image ends first.
  bool decipherChunk(std::span<std::uint8_t, kUploadFrameDataSize> frameData);

  std::uint32_t answerTimeoutMs_;
  const std::uint8_t* image_ = nullptr;
  std::size_t length_ = 0;
  std::size_t position_ = 0;
  std::array<std::uint8_t, kFirmwareKeySize> key_{};
  std::array<std::uint8_t, kFirmwareKeySize> initialKey_{};
  std::uint8_t modeFlag_ = 0;
  bool firstChunk_ = true;
};

}  // namespace tw

#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "sim/FirmwareFile.h"
#include "sim/src/CommandOutcome.h"

namespace tw::sim {

// A reader's bootloader: binary framing only, a handful of one-character commands, and upload
// frames of 249 data bytes, one per 256-byte chunk of the firmware image.
//
// The host deciphers the firmware file and sends the plaintext of each chunk except its last
// seven bytes, which only feed the key. So the bootloader is handed the encrypted file and its
// key (what the host has), deciphers it with its own cipher, and checks every frame against
// the chunk it expects: the first frame of an upload carries the marker 06h or 07h in byte 0,
// the others the deciphered bytes unchanged. The number of chunks follows from the file
// length. The caller holds the reader's lock.
class BootloaderState {
 public:
  static constexpr std::string_view kVersion = "Bootloader 1.2";
  static constexpr std::size_t kFrameData = 249;
  using Frame = std::array<std::uint8_t, kFrameData>;

  struct Heard {
    std::optional<CommandOutcome> answer;  // nullopt: silence
    bool uploadComplete = false;           // the reader goes back to its firmware
  };

  bool active() const { return active_; }
  // Jumps into the bootloader (after a correct activation); no chunk is expected yet.
  void enter();
  void leave() { active_ = false; }
  // True once a chunk of the current stay has been taken: the old firmware is partly gone.
  bool firmwareTouched() const { return touched_; }

  // false when the check block does not decipher under `key`.
  bool expect(std::span<const std::uint8_t> file, const FirmwareKey& key);
  // One frame payload addressed to the reader.
  Heard receive(std::span<const std::uint8_t> payload, std::uint8_t stationId);

  // ---- test hooks
  void answerNextFrames(std::vector<std::uint8_t> answer, unsigned count);
  const std::vector<std::uint8_t>& received() const { return received_; }
  std::size_t framesHeard() const { return framesHeard_; }
  unsigned completedUploads() const { return completed_; }

 private:
  Heard chunk(std::span<const std::uint8_t> frame);
  Heard refuse(char letter);

  bool active_ = false;
  bool touched_ = false;
  std::vector<Frame> expected_;
  std::size_t next_ = 0;  // index of the chunk expected next; 0 = a first frame
  std::vector<std::uint8_t> received_;
  std::size_t framesHeard_ = 0;
  unsigned completed_ = 0;
  std::deque<std::vector<std::uint8_t>> forcedAnswers_;
};

}  // namespace tw::sim

#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <vector>

namespace tw::sim {

// The secure access module in the reader's contact slot 0: answer to reset, PPS, and T=1
// blocks (LRC) carrying class 80h APDUs. It holds key entries and key-usage counters, and does
// the DESFire card-side crypto for a host: authentication to the card (parts 1 and 2) from its
// key entries, the session key, MACs, encipher and decipher. Layouts: sim/README.md, "SAM".
class SamSlot {
 public:
  using Bytes = std::vector<std::uint8_t>;
  static constexpr std::size_t kKeyEntries = 128;
  static constexpr std::size_t kKucEntries = 16;
  static constexpr std::size_t kKeyEntrySize = 60;

  SamSlot();

  // Cold reset: the answer to reset; sequence bits, speed and session start afresh.
  Bytes reset();
  // A PPS request (FFh PPS0 PPS1 PCK): the echo when accepted, FFh 01h FEh when the speed is
  // not, nothing (empty) for a malformed request.
  Bytes pps(std::span<const std::uint8_t> request);
  // One T=1 block in, one out.
  Bytes exchange(std::span<const std::uint8_t> block);
  // The session ends (the host switched the SAM off or the reader restarted).
  void wipe();
  // Test hook: the PPS1 values the SAM accepts (84h, 85h, 86h from the factory).
  void limitSpeeds(std::vector<std::uint8_t> accepted) { speeds_ = std::move(accepted); }

  struct KeyEntry {
    std::array<std::array<std::uint8_t, 16>, 3> keys{};  // versions A, B, C
    std::array<std::uint8_t, 3> versions{};
    std::array<std::uint8_t, 3> aid{};  // DESFire application the keys belong to
    std::uint8_t cardKeyNo = 0;
    std::uint8_t changeKeyNo = 0;
    std::uint8_t changeKeyVersion = 0;
    std::uint8_t kucRef = 0xFF;
    std::array<std::uint8_t, 2> set{};
  };
  struct KucEntry {
    std::uint32_t limit = 0xFFFFFFFF;
    std::uint8_t keyNo = 0;
    std::uint8_t keyVersion = 0;
    std::uint32_t value = 0;
  };

 private:
  using Key = std::array<std::uint8_t, 16>;
  Bytes apdu(std::span<const std::uint8_t> command);
  std::optional<Key> entryKey(std::uint8_t entry, std::uint8_t version) const;

  std::vector<std::uint8_t> speeds_{0x84, 0x85, 0x86};
  std::array<KeyEntry, kKeyEntries> entries_{};
  std::array<KucEntry, kKucEntries> kucs_{};
  std::optional<bool> lastHostSequence_;  // N(S) of the last I-block taken
  bool ownSequence_ = false;
  Bytes lastAnswer_;
  std::array<std::uint8_t, 3> selectedAid_{};
  std::array<std::uint8_t, 2> disabledCrypto_{};
  // Authentication in progress: host (A4h) or card (0Ah).
  enum class Step { None, Host, Card } step_ = Step::None;
  Key stepKey_{};
  std::array<std::uint8_t, 8> stepChallenge_{};
  std::optional<Key> session_;
  Key pendingSession_{};  // of a card authentication until its second part
  std::array<std::uint8_t, 8> iv_{};
  bool hostAuthenticated_ = false;
  std::mt19937 random_{std::random_device{}()};
};

}  // namespace tw::sim

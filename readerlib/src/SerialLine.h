// A serial device opened for one reader line: 8N1, raw, no handshake, exclusive.
#pragma once

#include <array>

#include "readerlib/src/ByteLine.h"

namespace tw {

class SerialLine final : public ByteLine {
 public:
  SerialLine() = default;
  ~SerialLine() override;
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  // Rates the line format supports; any other rate opens at 9600.
  static bool IsSupportedRate(int baudRate);

  bool open(const std::string& devicePath, int baudRate) override;
  void close() override;
  bool isOpen() const override { return fd_ >= 0; }
  bool isAlive() const override { return fd_ >= 0 && !hungUp_; }
  std::optional<std::uint8_t> readByte(int waitMs) override;
  int write(std::span<const std::uint8_t> bytes) override;
  void purge() override;
  void setDtr(bool on) override;
  void setRts(bool on) override;

 private:
  void setModemLine(int line, bool on);

  std::optional<std::uint8_t> takeBuffered();

  int fd_ = -1;
  bool hungUp_ = false;
  // Bytes already taken from the device but not yet handed out. Taking everything that is
  // waiting in one system call hands each byte over as soon as it is there, as single-byte
  // reads would, at a fraction of the cost.
  std::array<std::uint8_t, 256> input_{};
  std::size_t inputBegin_ = 0;
  std::size_t inputEnd_ = 0;
};

}  // namespace tw

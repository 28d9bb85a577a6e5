// A serial device opened for one reader line: 8N1, raw, no handshake, exclusive.
#pragma once

#include "ByteLine.h"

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

  int fd_ = -1;
  bool hungUp_ = false;
};

}  // namespace tw

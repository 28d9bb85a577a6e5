// The byte-level line under a ReaderPort. SerialLine is the real one; tests and fuzz targets
// substitute an in-memory line so the answer assembly runs without a device.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tw {

class ByteLine {
 public:
  virtual ~ByteLine() = default;

  virtual bool open(const std::string& devicePath, int baudRate) = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // False once the other end hung up (a vanished reader); reads then return at once.
  virtual bool isAlive() const = 0;
  // Waits at most waitMs (0 = only what is already waiting) for one byte.
  virtual std::optional<std::uint8_t> readByte(int waitMs) = 0;
  // Bytes the line accepted (0 on failure).
  virtual int write(std::span<const std::uint8_t> bytes) = 0;
  // Discards everything not yet read or sent.
  virtual void purge() = 0;
  virtual void setDtr(bool on) = 0;
  virtual void setRts(bool on) = 0;
};

}  // namespace tw

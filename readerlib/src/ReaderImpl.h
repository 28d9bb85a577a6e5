// One identified reader on a ReaderPort. The six family operations are virtual; the common
// behaviour is driven by the family's traits, and firmware with odd answers overrides reading.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "readerlib/ReaderApi.h"
#include "readerlib/src/FamilyTable.h"
#include "readerlib/src/ReaderPortImpl.h"

namespace tw {

class Reader {
 public:
  Reader(ReaderPort& port, const FamilyTraits& traits, std::string version, std::uint8_t station);
  virtual ~Reader() = default;
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // 1. name -> family code, data adapted (both rewritten in place)
  virtual void translateCommand(std::string& code, DataBuffer& data);
  // 2. station ID, baud code and framing flag into the registers, then reset
  virtual void configureReader(const ReaderSetup& setup);
  // 3. station ID and serial number from the registers
  virtual void readIdentity();
  // 4. translate, frame, write: bytes written, -1 for an empty frame
  virtual int sendCommand(std::string_view name, const DataBuffer& data);
  // The frame sendCommand would write (empty when nothing would be sent).
  std::vector<std::uint8_t> buildFrame(std::string_view name, const DataBuffer& data);
  // 5./6. one answer with the port timeout or the given one
  virtual void readAnswer(DataBuffer& answer);
  virtual void readAnswerTimeout(DataBuffer& answer, std::uint32_t ms);

  // SendCommand + ReadAnswer (or ReadAnswerTimeout when `ms` is given) in normal receive mode.
  // Input left over from earlier answers is dropped first; a command that was not written is
  // not waited for (the answer stays empty).
  void transceive(std::string_view name, const DataBuffer& data, DataBuffer& answer,
                  std::optional<std::uint32_t> ms = std::nullopt);

  ReaderPort& port() { return port_; }
  const ReaderPort& port() const { return port_; }
  const FamilyTraits& traits() const { return traits_; }

  std::string firmwareVersion;
  std::string serialNumber;
  std::uint8_t stationId;
  bool broadcast = false;
  // The version query or the probe got an answer (or none was asked for).
  bool answeredIdentification = true;

 protected:
  std::uint8_t readRegister(int address);
  void writeRegister(int address, std::uint8_t value);
  DataBuffer registerData(std::initializer_list<std::uint8_t> bytes) const;

 private:
  ReaderPort& port_;
  const FamilyTraits& traits_;
};

// Firmware whose answers end in LF CR, and whose "?" comes without a line end.
class SwappedLineEndReader final : public Reader {
 public:
  using Reader::Reader;
  void readAnswer(DataBuffer& answer) override;
  void readAnswerTimeout(DataBuffer& answer, std::uint32_t ms) override;

 private:
  void normalise(DataBuffer& answer);
};

std::unique_ptr<Reader> CreateReader(FamilyId family, ReaderPort& port, std::string version,
                                     std::uint8_t station);

// RAII: runs an internal exchange in normal receive mode and restores the caller's mode.
class NormalModeScope {
 public:
  explicit NormalModeScope(ReaderPort& port) : port_(port), saved_(port.receiveMode) {
    if (saved_ != kReceiveNormal) {
      port_.receiveMode = kReceiveNormal;
      port_.resetAssembly();
    }
  }
  ~NormalModeScope() {
    if (saved_ != kReceiveNormal) {
      port_.receiveMode = saved_;
      port_.resetAssembly();
    }
  }
  NormalModeScope(const NormalModeScope&) = delete;
  NormalModeScope& operator=(const NormalModeScope&) = delete;

 private:
  ReaderPort& port_;
  std::uint8_t saved_;
};

}  // namespace tw

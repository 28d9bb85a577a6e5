// Register commands and answers in the framing of the connection:
//  - serial ASCII framing: hex text data, answers as text;
//  - serial binary framing: counted data, answers as counted bytes;
//  - PC/SC: the control-path codes "rp"/"wp" with counted data, answers as counted bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "readerlib/DataBuffer.h"

namespace tw {

enum class RegisterFraming { AsciiText, BinaryCounted, Pcsc };

struct RegisterCommand {
  std::string name;
  DataBuffer data{};
};

class RegisterCommands {
 public:
  static RegisterFraming FramingFor(int deviceType, bool asciiFlag);

  static RegisterCommand Read(RegisterFraming framing, std::uint8_t address);
  static RegisterCommand Write(RegisterFraming framing, std::uint8_t address, std::uint8_t value);
  // "og": sets a register in the running reader, without EEPROM write or reset.
  static RegisterCommand SetRegisterImmediately(RegisterFraming framing, std::uint8_t id,
                                                std::uint8_t value);
  // "of": the same for a flag.
  static RegisterCommand SetFlagImmediately(RegisterFraming framing, std::uint8_t id,
                                            std::uint8_t value);

  // The register value in an answer to Read, or nothing when the answer does not hold one.
  // ASCII: exactly two hex digits. Serial binary: exactly one data byte; a longer answer is
  // not the reader's answer to this read (a status byte taken for data, a stale answer).
  // PC/SC: the first data byte (the control path answers each request on its own).
  static std::optional<std::uint8_t> ReadValue(RegisterFraming framing, const DataBuffer& answer);
};

}  // namespace tw

#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tw::sim {

// Factory state of one simulated reader module. The firmware family follows from the version
// text; the other fields are what its EEPROM holds when it leaves the factory.
struct ReaderSpec {
  std::string version = "Plenivox 1.1";  // as the reader answers "v"
  bool binary = false;                   // binary framing (protocol register bit 1)
  int baudRate = 9600;                   // one of 9600 .. 460800 the family supports
  std::uint8_t stationId = 1;            // bus address in binary framing
  bool statusPrefix = false;             // binary answers start with a status byte
  // Serial-number registers (00h upwards); empty means one derived from the station ID.
  std::vector<std::uint8_t> serial;
  // PIN that "%" with 02h must carry to start the bootloader (the maker's default).
  std::array<std::uint8_t, 4> bootloaderPin{0x5C, 0x3E, 0x91, 0xA7};
  // Login key at index 0 of every key type of the key store (the maker's default).
  std::vector<std::uint8_t> loginKey{0x7B, 0x2E, 0x05, 0xC9, 0xA1, 0xD4, 0x38, 0x6F,
                                     0x0E, 0x5A, 0x92, 0xC7, 0xB1, 0x3D, 0x68, 0x4E};
};

}  // namespace tw::sim

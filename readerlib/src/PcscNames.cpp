// Reader-name and version-text classification for the PC/SC path.
#include <reader.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "readerlib/AsciiCase.h"
#include "readerlib/Pcsc.h"

namespace tw {
int DeviceTypeOf(std::string_view deviceName) {
  if (deviceName.starts_with("/dev/") || StartsWithIgnoreCase(deviceName, "com")) return kDeviceSerial;
  if (StartsWithIgnoreCase(deviceName, "Kro RFID to PC/SC")) return kDeviceMakerPcsc;
  return kDeviceOtherPcsc;
}

unsigned long PcscControlCodeOf(unsigned function) {
  return static_cast<unsigned long>(SCARD_CTL_CODE(function));
}

std::string PcscVersionText(std::span<const std::uint8_t> answer) {
  if (answer.size() < 8) return "Unknown";
  const auto end = std::find(answer.begin(), answer.end(), std::uint8_t{0});
  return std::string(answer.begin(), end);
}

std::string_view PcscOpenMessage(PcscOpenResult result) {
  switch (result) {
    case PcscOpenResult::Connected:
      return {};
    case PcscOpenResult::CannotOpenDevice:
      return "Can not open communication device!";
    case PcscOpenResult::CannotOpenReader:
      return "Can not open reader!";
  }
  return {};
}

}  // namespace tw

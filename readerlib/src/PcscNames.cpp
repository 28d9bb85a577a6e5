// Reader-name and version-text classification for the PC/SC path.
#include <reader.h>
#include <winscard.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "readerlib/AsciiCase.h"
#include "readerlib/Pcsc.h"

namespace tw {
int DeviceTypeOf(std::string_view deviceName) {
  if (deviceName.starts_with("/dev/") || StartsWithIgnoreCase(deviceName, "com")) return kDeviceSerial;
  if (StartsWithIgnoreCase(deviceName, kMakerPcscReaderPrefix)) return kDeviceMakerPcsc;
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

bool IsPcscDeviceGone(long status) {
  switch (status) {
    case SCARD_E_READER_UNAVAILABLE:   // the driver lost its device
    case SCARD_E_UNKNOWN_READER:       // the reader was removed from pcscd's list
    case SCARD_E_NO_READERS_AVAILABLE:
    case SCARD_E_NO_SERVICE:           // pcscd is not running
    case SCARD_E_SERVICE_STOPPED:
    case SCARD_F_COMM_ERROR:           // the socket to pcscd broke
    case SCARD_E_INVALID_HANDLE:       // pcscd restarted: our handle means nothing there
      return true;
    default:
      return false;
  }
}

}  // namespace tw

// The IFD handler entry points pcscd calls. Each one finds the reader of its Lun and copies
// answers into pcscd's buffers with their lengths checked. Nothing may throw past this file:
// an exception here would take pcscd down.
#include "sim/pcsc-driver/IfdApi.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>

#include "sim/pcsc-driver/SimPcscReader.h"

#define TW_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using tw::sim::pcsc::DriverAnswer;
using tw::sim::pcsc::SimPcscReader;

// pcscd gives each reader served by this library its own upper Lun half.
constexpr std::size_t kMaxReaders = 16;

std::mutex gTableMutex;
std::array<std::shared_ptr<SimPcscReader>, kMaxReaders> gReaders;

std::size_t IndexOf(DWORD lun) { return static_cast<std::size_t>(lun >> 16); }

std::shared_ptr<SimPcscReader> Find(DWORD lun) {
  std::lock_guard lock(gTableMutex);
  const std::size_t index = IndexOf(lun);
  if (index >= kMaxReaders || (lun & 0xFFFF) != 0) return nullptr;
  return gReaders[index];
}

// Copies `bytes` into a buffer of `capacity`; too long gives an empty answer and the error.
RESPONSECODE CopyOut(const std::vector<std::uint8_t>& bytes, PUCHAR buffer, DWORD capacity,
                     DWORD& length) {
  length = 0;
  if (bytes.size() > capacity || (buffer == nullptr && !bytes.empty()))
    return IFD_ERROR_INSUFFICIENT_BUFFER;
  if (!bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
  length = static_cast<DWORD>(bytes.size());
  return IFD_SUCCESS;
}

std::span<const std::uint8_t> InputOf(PUCHAR buffer, DWORD length) {
  if (buffer == nullptr) return {};
  return {buffer, length};
}

template <typename Body>
RESPONSECODE Guarded(Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return IFD_COMMUNICATION_ERROR;
  }
}

}  // namespace

TW_EXPORT RESPONSECODE IFDHCreateChannelByName(DWORD Lun, LPSTR DeviceName) {
  return Guarded([&]() -> RESPONSECODE {
    constexpr std::string_view kScheme = "sim:";
    if (DeviceName == nullptr) return IFD_COMMUNICATION_ERROR;
    const std::string_view name(DeviceName);
    if (!name.starts_with(kScheme) || name.size() == kScheme.size())
      return IFD_COMMUNICATION_ERROR;
    const std::size_t index = IndexOf(Lun);
    if (index >= kMaxReaders) return IFD_COMMUNICATION_ERROR;
    auto reader = std::make_shared<SimPcscReader>(std::string(name.substr(kScheme.size())));
    std::lock_guard lock(gTableMutex);
    gReaders[index] = std::move(reader);
    return IFD_SUCCESS;
  });
}

TW_EXPORT RESPONSECODE IFDHCreateChannel(DWORD, DWORD) {
  // A simulated reader needs its state file, which only DEVICENAME can name.
  return IFD_COMMUNICATION_ERROR;
}

TW_EXPORT RESPONSECODE IFDHCloseChannel(DWORD Lun) {
  return Guarded([&]() -> RESPONSECODE {
    std::shared_ptr<SimPcscReader> closing;
    {
      std::lock_guard lock(gTableMutex);
      const std::size_t index = IndexOf(Lun);
      if (index >= kMaxReaders) return IFD_NO_SUCH_DEVICE;
      closing = std::move(gReaders[index]);
    }
    return IFD_SUCCESS;
  });
}

TW_EXPORT RESPONSECODE IFDHGetCapabilities(DWORD Lun, DWORD Tag, PDWORD Length, PUCHAR Value) {
  return Guarded([&]() -> RESPONSECODE {
    if (Length == nullptr || Value == nullptr) return IFD_COMMUNICATION_ERROR;
    auto one = [&](std::uint8_t value) -> RESPONSECODE {
      if (*Length < 1) return IFD_ERROR_INSUFFICIENT_BUFFER;
      Value[0] = value;
      *Length = 1;
      return IFD_SUCCESS;
    };
    switch (Tag) {
      case TAG_IFD_SIMULTANEOUS_ACCESS:
        return one(kMaxReaders);
      case TAG_IFD_SLOTS_NUMBER:
        return one(1);
      case TAG_IFD_THREAD_SAFE:
      case TAG_IFD_SLOT_THREAD_SAFE:
        return one(0);
      case TAG_IFD_ATR:
      case SCARD_ATTR_ATR_STRING: {
        const auto reader = Find(Lun);
        if (!reader) return IFD_NO_SUCH_DEVICE;
        DWORD length = 0;
        const RESPONSECODE rv = CopyOut(reader->Atr(), Value, *Length, length);
        *Length = length;
        return rv;
      }
      default:
        return IFD_ERROR_TAG;
    }
  });
}

TW_EXPORT RESPONSECODE IFDHSetCapabilities(DWORD, DWORD, DWORD, PUCHAR) {
  return IFD_ERROR_TAG;
}

TW_EXPORT RESPONSECODE IFDHSetProtocolParameters(DWORD Lun, DWORD Protocol, UCHAR, UCHAR, UCHAR,
                                                 UCHAR) {
  return Guarded([&]() -> RESPONSECODE {
    const auto reader = Find(Lun);
    return reader ? reader->SetProtocol(Protocol) : IFD_NO_SUCH_DEVICE;
  });
}

TW_EXPORT RESPONSECODE IFDHPowerICC(DWORD Lun, DWORD Action, PUCHAR Atr, PDWORD AtrLength) {
  return Guarded([&]() -> RESPONSECODE {
    if (AtrLength == nullptr) return IFD_COMMUNICATION_ERROR;
    const auto reader = Find(Lun);
    if (!reader) {
      *AtrLength = 0;
      return IFD_NO_SUCH_DEVICE;
    }
    const DriverAnswer answer = reader->Power(Action);
    DWORD length = 0;
    if (answer.code == IFD_SUCCESS) {
      const RESPONSECODE rv =
          CopyOut(answer.bytes, Atr, std::min<DWORD>(*AtrLength, MAX_ATR_SIZE), length);
      *AtrLength = length;
      return rv == IFD_SUCCESS ? IFD_SUCCESS : IFD_ERROR_POWER_ACTION;
    }
    *AtrLength = 0;
    return answer.code;
  });
}

TW_EXPORT RESPONSECODE IFDHTransmitToICC(DWORD Lun, SCARD_IO_HEADER SendPci, PUCHAR TxBuffer,
                                         DWORD TxLength, PUCHAR RxBuffer, PDWORD RxLength,
                                         PSCARD_IO_HEADER RecvPci) {
  return Guarded([&]() -> RESPONSECODE {
    if (RxLength == nullptr) return IFD_COMMUNICATION_ERROR;
    const DWORD capacity = *RxLength;
    *RxLength = 0;
    const auto reader = Find(Lun);
    if (!reader) return IFD_NO_SUCH_DEVICE;
    const DriverAnswer answer = reader->Transmit(InputOf(TxBuffer, TxLength));
    if (answer.code != IFD_SUCCESS) return answer.code;
    if (RecvPci != nullptr) {
      RecvPci->Protocol = SendPci.Protocol;
      RecvPci->Length = sizeof(SCARD_IO_HEADER);
    }
    DWORD length = 0;
    const RESPONSECODE rv = CopyOut(answer.bytes, RxBuffer, capacity, length);
    *RxLength = length;
    return rv;
  });
}

TW_EXPORT RESPONSECODE IFDHControl(DWORD Lun, DWORD dwControlCode, PUCHAR TxBuffer,
                                   DWORD TxLength, PUCHAR RxBuffer, DWORD RxLength,
                                   LPDWORD pdwBytesReturned) {
  return Guarded([&]() -> RESPONSECODE {
    if (pdwBytesReturned == nullptr) return IFD_COMMUNICATION_ERROR;
    *pdwBytesReturned = 0;
    const auto reader = Find(Lun);
    if (!reader) return IFD_NO_SUCH_DEVICE;
    const DriverAnswer answer = reader->Control(dwControlCode, InputOf(TxBuffer, TxLength));
    if (answer.code != IFD_SUCCESS) return answer.code;
    DWORD length = 0;
    const RESPONSECODE rv = CopyOut(answer.bytes, RxBuffer, RxLength, length);
    *pdwBytesReturned = length;
    return rv;
  });
}

TW_EXPORT RESPONSECODE IFDHICCPresence(DWORD Lun) {
  return Guarded([&]() -> RESPONSECODE {
    const auto reader = Find(Lun);
    return reader ? reader->Presence() : IFD_NO_SUCH_DEVICE;
  });
}

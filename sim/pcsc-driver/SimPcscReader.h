// One simulated PC/SC reader: a reader model behind a driver channel, the card in its field
// and the state file that switches both at run time.
//
// Every member is safe to call from any pcscd thread and never throws.
#pragma once

#include "sim/pcsc-driver/IfdApi.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "sim/pcsc-driver/ContactlessCard.h"
#include "sim/pcsc-driver/DeviceState.h"

namespace tw::sim {
class ReaderModel;
}

namespace tw::sim::pcsc {

struct DriverAnswer {
  RESPONSECODE code = IFD_SUCCESS;
  std::vector<std::uint8_t> bytes;
};

class SimPcscReader {
 public:
  // `statePath` is the part of DEVICENAME after "sim:".
  explicit SimPcscReader(std::string statePath);
  ~SimPcscReader();
  SimPcscReader(const SimPcscReader&) = delete;
  SimPcscReader& operator=(const SimPcscReader&) = delete;

  RESPONSECODE Presence();
  // IFD_POWER_UP / IFD_RESET give the ATR; IFD_POWER_DOWN none.
  DriverAnswer Power(DWORD action);
  std::vector<std::uint8_t> Atr();
  RESPONSECODE SetProtocol(DWORD protocol);
  DriverAnswer Control(DWORD controlCode, std::span<const std::uint8_t> input);
  DriverAnswer Transmit(std::span<const std::uint8_t> apdu);

 private:
  void Refresh();
  void ExpectFirmware();
  DriverAnswer RunCommand(std::span<const std::uint8_t> code, std::span<const std::uint8_t> data);
  DriverAnswer TextRequest(std::span<const std::uint8_t> input);
  DriverAnswer EscapeRequest(std::span<const std::uint8_t> input);
  DriverAnswer ReaderMode(std::span<const std::uint8_t> input);
  // Writes "<what> <hex bytes>" to "<state file>.last" so tests can see what arrived.
  void RecordRequest(const std::string& what, std::span<const std::uint8_t> bytes) const;

  std::mutex mutex_;
  const std::string statePath_;
  DeviceState state_;
  ControlProtocol protocol_;
  std::unique_ptr<tw::sim::ReaderModel> model_;
  bool modelHasCard_ = false;
  // The firmware file and key last handed to the model's bootloader.
  std::string firmwarePath_;
  std::vector<std::uint8_t> firmwareKey_;
  ContactlessCard card_;
  bool powered_ = false;
};

}  // namespace tw::sim::pcsc

// What a firmware update needs of the running program: the PC/SC status polling, the ASCII
// flag, reopening the reader, and the Register page after an update through PC/SC.
#pragma once

#include "firmware/FirmwareLogic.h"

class CTagwrightApp;

class AppFirmwareHost final : public tw::FirmwareHost {
 public:
  explicit AppFirmwareHost(CTagwrightApp& app) : app_(app) {}

  void StopPcscPolling() override;
  void StartPcscPolling() override;
  void FramingSwitchedToBinary() override;
  void ReopenReader() override;
  void ShowRegisterDefaults() override;

 private:
  CTagwrightApp& app_;
};

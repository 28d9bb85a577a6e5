#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "sim/Card.h"
#include "sim/ReaderSpec.h"
#include "sim/src/BootloaderState.h"
#include "sim/src/FirmwareProfile.h"
#include "sim/src/SamSlot.h"
#include "sim/src/cards/CardField.h"

namespace tw::sim {

// Everything one simulated reader remembers: EEPROM, the running register copy loaded from it
// at every reset, and the state of its field and outputs.
class ReaderState {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ReaderState(ReaderSpec spec);

  // Reloads the running copy from the EEPROM and forgets the session (login, continuous read).
  void restart();

  std::uint8_t stationId() const;
  int baudRate() const;
  bool binaryFraming() const;
  bool quietAfterReset() const;
  // The card in the field when the field is on and the reader's radio speaks its air
  // interface; nullptr otherwise.
  CardTechnology* reachableCard();
  // Ends a MIFARE login, as selecting, switching the field or a reset do.
  void endLogin();

  mutable std::mutex mutex;
  const ReaderSpec spec;
  const FirmwareProfile& profile;
  const RegisterLayout& layout;
  std::vector<std::uint8_t> eeprom;
  std::vector<std::uint8_t> running;

  bool antennaOn = true;
  char led = 'n';
  std::uint8_t userPort = 0;       // last byte written to the user port
  std::uint8_t userPortState = 0;  // output line level, 0 or 1
  std::vector<std::uint8_t> userPortSent;  // 7-bit values shifted out, oldest first
  CardField field;
  Card::Key storedKey = Card::factoryKey();  // used by a login that sends no key
  // The frame a bit-level "t" transfer is collecting, and whether its first byte went out in
  // 7 bits; it goes to the card with the request that asks for the answer.
  std::vector<std::uint8_t> bitFrame;
  bool bitFrameStarted = false;

  SamSlot sam;  // contact slot 0 ("e")

  BootloaderState bootloader;  // when active, it answers instead of the firmware

  bool continuousRead = false;
  Clock::time_point nextReport{};
  std::chrono::milliseconds continuousInterval{100};
};

}  // namespace tw::sim

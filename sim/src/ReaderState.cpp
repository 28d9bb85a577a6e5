/*
 * Builds one reader's EEPROM from its firmware's register layout and its spec, then derives the
 * live settings from the running copy. The constructor lays down the layout defaults, then the
 * serial number, station ID, baud index and protocol bit, in that order, so later steps win where
 * addresses overlap. It finishes with restart, which copies EEPROM into the running registers. The
 * getters read that copy through the layout and fall back to the spec where the layout has no such
 * register.
 */
#include "sim/src/ReaderState.h"

#include <array>

#include "sim/src/cards/ClassicCard.h"

namespace tw::sim {

namespace {

// These are the rates accepted when the layout has no baud register, and the first one is the
// fallback.
constexpr std::array<int, 7> kLineRates{9600, 19200, 38400, 57600, 115200, 230400, 460800};

bool isLineRate(int rate) {
  for (int r : kLineRates) {
    if (r == rate) return true;
  }
  return false;
}

// Serial number of a reader built without one: fixed bytes, then the station ID, so that
// readers on one bus differ.
std::vector<std::uint8_t> serialFor(const ReaderSpec& spec, std::size_t count) {
  std::vector<std::uint8_t> serial(spec.serial.begin(), spec.serial.end());
  // For a count of 5 and no serial in the spec, this gives four bytes from kFixed and then the
  // station ID. A given serial is cut or zero-padded to count, and a count of 0 gives an empty
  // serial.
  if (serial.empty() && count > 0) {
    constexpr std::array<std::uint8_t, 4> kFixed{0x20, 0x25, 0x07, 0x00};
    for (std::size_t i = 0; i + 1 < count; ++i) serial.push_back(kFixed[i % kFixed.size()]);
    serial.push_back(spec.stationId);
  }
  serial.resize(count, 0x00);
  return serial;
}

}  // namespace

// The member initializers rely on declaration order in ReaderState.h: profile needs spec, layout
// needs profile, and eeprom needs layout.
ReaderState::ReaderState(ReaderSpec s)
    : spec(std::move(s)),
      profile(FirmwareProfile::forVersion(spec.version)),
      layout(profile.registers()),
      eeprom(layout.eepromSize, 0x00) {
  for (const auto& d : layout.defaults) {
    if (d.address < eeprom.size()) eeprom[d.address] = d.value;
  }
  const auto serial = serialFor(spec, layout.serialRegisters);
  // The serial fills addresses from 0 upward after the defaults, so it overrides any default at
  // those addresses.
  for (std::size_t i = 0; i < serial.size() && i < eeprom.size(); ++i) eeprom[i] = serial[i];
  if (layout.stationRegister) eeprom[*layout.stationRegister] = spec.stationId;
  if (layout.baudRegister) {
    auto& value = eeprom[*layout.baudRegister];
    // A rate the layout cannot hold stores index 0. Bits outside the baud index mask keep their
    // default values.
    const std::uint8_t index = layout.baudIndexFor(spec.baudRate).value_or(0);
    value = static_cast<std::uint8_t>((value & ~layout.baudIndexMask()) | index);
  }
  if (layout.protocolRegister) {
    auto& value = eeprom[*layout.protocolRegister];
    // Bit 0x02 of the protocol register selects binary framing. It is set only when the spec asks
    // for binary framing and the firmware can do it.
    value = static_cast<std::uint8_t>(spec.binary && profile.binaryCapable ? value | 0x02 : value & ~0x02);
  }
  // restart makes the running copy equal to the freshly built EEPROM.
  restart();
}

void ReaderState::restart() {
  running = eeprom;
  antennaOn = true;
  led = 'n';
  endLogin();
  continuousRead = false;
  bitFrame.clear();
  bitFrameStarted = false;
  sam.reset();  // the contact slot loses its power too; the SAM keeps its key entries
}

CardTechnology* ReaderState::reachableCard() {
  CardTechnology* card = field.card();
  if (!antennaOn || card == nullptr) return nullptr;
  // profile.radios is a bit set, and a card counts only when its radio's bit is in that set and
  // the antenna is on.
  return (profile.radios & static_cast<unsigned>(card->radio())) != 0 ? card : nullptr;
}

void ReaderState::endLogin() {
  if (auto* card = field.card(); card != nullptr && card->classic() != nullptr) card->classic()->logout();
}

std::uint8_t ReaderState::stationId() const {
  return layout.stationRegister ? running[*layout.stationRegister] : spec.stationId;
}

int ReaderState::baudRate() const {
  if (layout.baudRegister) return layout.baudRateFor(running[*layout.baudRegister]);
  // Without a baud register, a spec rate outside kLineRates gives 9600.
  return isLineRate(spec.baudRate) ? spec.baudRate : kLineRates[0];
}

bool ReaderState::binaryFraming() const {
  if (bootloader.active()) return true;
  if (!profile.binaryCapable || !layout.protocolRegister) return false;
  return (running[*layout.protocolRegister] & 0x02) != 0;
}

bool ReaderState::quietAfterReset() const {
  if (!layout.startupMessageOff) return false;
  const auto& flag = *layout.startupMessageOff;
  return flag.address < running.size() && ((running[flag.address] >> flag.shift) & 1) != 0;
}

}  // namespace tw::sim

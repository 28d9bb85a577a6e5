#include "sim/src/CommandHandler.h"

#include <algorithm>

namespace tw::sim {

namespace {

using Data = std::span<const std::uint8_t>;
using Outcome = std::optional<CommandOutcome>;

constexpr std::uint8_t kCarriageReturn = 0x0D;
constexpr std::uint8_t kKeyTypeA = 0xAA;
constexpr std::uint8_t kKeyTypeB = 0xBB;

CommandOutcome ok() { return CommandOutcome::ofBytes({0x00}); }
CommandOutcome bad() { return CommandOutcome::marker('?'); }

Outcome reset(ReaderState& s) {
  s.restart();
  // The banner is a text line; a reader restarting in binary framing stays quiet.
  if (s.binaryFraming() || s.quietAfterReset()) return std::nullopt;
  return CommandOutcome::ofText(s.spec.version, false);
}

Outcome writeUserPort(ReaderState& s, Data d) {
  if (d.size() != 1) return bad();
  s.userPort = d[0];
  // Bit 7 marks a 7-bit value sent out serially; the output level stays.
  if ((d[0] & 0x80) == 0) s.userPortState = d[0] & 0x01;
  return CommandOutcome::ofBytes({d[0]});
}

Outcome readRegister(ReaderState& s, Data d) {
  if (d.size() != 1 || d[0] >= s.eeprom.size()) return bad();
  return CommandOutcome::ofBytes({s.eeprom[d[0]]});
}

Outcome writeRegister(ReaderState& s, Data d) {
  // The serial number is programmed at the factory.
  if (d.size() != 2 || d[0] >= s.eeprom.size() || d[0] < s.layout.serialRegisters) return bad();
  s.eeprom[d[0]] = d[1];
  return CommandOutcome::ofBytes({d[1]});
}

Outcome setRegisterNow(ReaderState& s, Data d) {
  if (d.size() != 2) return bad();
  for (const auto& r : s.layout.immediateRegisters) {
    if (r.id != d[0]) continue;
    s.running[r.address] = d[1];
    return CommandOutcome::ofBytes({d[1]});
  }
  return bad();
}

Outcome setFlagNow(ReaderState& s, Data d) {
  if (d.size() != 2) return bad();
  for (const auto& f : s.layout.immediateFlags) {
    if (f.id != d[0]) continue;
    const unsigned limit = (1u << f.width) - 1;
    if (d[1] > limit) return bad();
    const unsigned mask = limit << f.shift;
    auto& value = s.running[f.address];
    value = static_cast<std::uint8_t>((value & ~mask) | (static_cast<unsigned>(d[1]) << f.shift));
    return CommandOutcome::ofBytes({d[1]});
  }
  return bad();
}

bool cardInField(const ReaderState& s) { return s.antennaOn && s.card.has_value(); }

Outcome select(ReaderState& s) {
  s.loggedInSector.reset();
  if (!cardInField(s)) return CommandOutcome::marker('N');
  return CommandOutcome::ofBytes(s.card->uid);
}

// Data: sector, optional key type (AAh = key A, BBh = key B), then six key bytes or a single
// carriage return for the key stored in the reader.
Outcome login(ReaderState& s, Data d) {
  if (d.empty()) return bad();
  const std::size_t sector = d[0];
  Data rest = d.subspan(1);
  bool keyB = false;
  const bool typed = rest.size() == 7 || rest.size() == 2;
  if (typed) {
    if (rest[0] != kKeyTypeA && rest[0] != kKeyTypeB) return bad();
    keyB = rest[0] == kKeyTypeB;
    rest = rest.subspan(1);
  }
  Card::Key key{};
  if (rest.size() == 1 && rest[0] == kCarriageReturn) {
    key = s.storedKey;
  } else if (rest.size() == key.size()) {
    std::copy(rest.begin(), rest.end(), key.begin());
  } else {
    return bad();
  }
  if (sector >= Card::kBlocks / 4) return bad();
  s.loggedInSector.reset();
  if (!cardInField(s)) return CommandOutcome::marker('N');
  const auto& trailer = s.card->blocks[sector * 4 + 3];
  const auto* stored = trailer.data() + (keyB ? 10 : 0);
  if (!std::equal(key.begin(), key.end(), stored)) return CommandOutcome::marker('X');
  s.loggedInSector = sector;
  return CommandOutcome::marker('L');
}

// Checks shared by block reads and writes: nullopt when the block may be accessed.
Outcome blockAccess(const ReaderState& s, std::size_t block) {
  if (block >= Card::kBlocks) return bad();
  if (!cardInField(s)) return CommandOutcome::marker('N');
  if (s.loggedInSector != block / 4) return CommandOutcome::marker('F');
  return std::nullopt;
}

Outcome readBlock(ReaderState& s, Data d) {
  if (d.size() != 1) return bad();
  if (auto refused = blockAccess(s, d[0])) return refused;
  auto bytes = s.card->blocks[d[0]];
  // Key A never reads back.
  if (d[0] % 4 == 3) std::fill_n(bytes.begin(), 6, std::uint8_t{0});
  return CommandOutcome::ofBytes({bytes.begin(), bytes.end()});
}

Outcome writeBlock(ReaderState& s, Data d) {
  if (d.size() != 1 + Card::kBlockSize) return bad();
  if (auto refused = blockAccess(s, d[0])) return refused;
  if (d[0] == 0) return CommandOutcome::marker('F');  // manufacturer block
  auto& block = s.card->blocks[d[0]];
  std::copy(d.begin() + 1, d.end(), block.begin());
  return CommandOutcome::ofBytes({block.begin(), block.end()});
}

// "%" FFh is the probe a host uses to learn that the firmware can start its bootloader;
// 03h asks for the bootloader's version; 02h and the PIN jump into the bootloader.
Outcome bootloaderControl(ReaderState& s, Data d) {
  constexpr std::uint8_t kProbe = 0xFF;
  constexpr std::uint8_t kActivate = 0x02;
  constexpr std::uint8_t kVersion = 0x03;
  if (d.size() == 1 && d[0] == kProbe) return bad();
  if (d.size() == 1 && d[0] == kVersion) return CommandOutcome::ofText(BootloaderState::kVersion, false);
  if (d.empty() || d[0] != kActivate || d.size() != 1 + s.spec.bootloaderPin.size()) return bad();
  if (!std::equal(d.begin() + 1, d.end(), s.spec.bootloaderPin.begin())) return CommandOutcome::marker('X');
  s.continuousRead = false;
  s.loggedInSector.reset();
  s.bootloader.enter();
  return CommandOutcome::ofText("BL", false);
}

}  // namespace

std::optional<CommandOutcome> CommandHandler::unknown(const ReaderState& state, bool binaryFraming) {
  if (binaryFraming && !state.profile.answersUnknownInBinary) return std::nullopt;
  return bad();
}

std::optional<CommandOutcome> CommandHandler::run(ReaderState& s, Action action, Data d,
                                                  std::chrono::steady_clock::time_point now) {
  switch (action) {
    case Action::Unknown: return bad();
    case Action::Version: return CommandOutcome::ofText(s.spec.version, false);
    case Action::StationQuery: return CommandOutcome::ofBytes({s.stationId()});
    case Action::Reset: return reset(s);
    case Action::ReadUserPort: return CommandOutcome::ofBytes({s.userPortState});
    case Action::WriteUserPort: return writeUserPort(s, d);
    case Action::ReadRegister: return readRegister(s, d);
    case Action::WriteRegister: return writeRegister(s, d);
    case Action::SetRegisterNow: return setRegisterNow(s, d);
    case Action::SetFlagNow: return setFlagNow(s, d);
    case Action::Select: return select(s);
    case Action::ContinuousRead:
      s.continuousRead = true;
      s.nextReport = now;
      return std::nullopt;  // the reports follow on their own
    case Action::AntennaOn: s.antennaOn = true; return ok();
    case Action::AntennaOff:
      s.antennaOn = false;
      s.loggedInSector.reset();
      return ok();
    case Action::LedGreen: s.led = 'g'; return ok();
    case Action::LedRed: s.led = 'r'; return ok();
    case Action::LedOff: s.led = 'n'; return ok();
    case Action::Login: return login(s, d);
    case Action::ReadBlock: return readBlock(s, d);
    case Action::WriteBlock: return writeBlock(s, d);
    case Action::BootloaderControl: return bootloaderControl(s, d);
  }
  return bad();
}

}  // namespace tw::sim

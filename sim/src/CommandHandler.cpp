#include "sim/src/CommandHandler.h"

#include <algorithm>
#include <variant>

#include "sim/src/MyDCommands.h"
#include "sim/src/cards/ClassicCard.h"
#include "sim/src/cards/Crc16.h"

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
  if ((d[0] & 0x80) == 0) {
    s.userPortState = d[0] & 0x01;
  } else {
    s.userPortSent.push_back(d[0] & 0x7F);
  }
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

// Block and sector numbers are checked against the card in the field, or against a 1K card
// when there is none.
constexpr std::size_t kBlocksWithoutCard = 64;
constexpr std::size_t kSectorsWithoutCard = 16;

// A MIFARE Classic command needs such a card within reach.
ClassicCard* classicInField(ReaderState& s) {
  CardTechnology* card = s.reachableCard();
  return card != nullptr ? card->classic() : nullptr;
}

CommandOutcome refusal(const MemoryResult& result) {
  // "F" stands for every refusal of the card: no login to the sector, access bits, the
  // manufacturer block, a block not in value format.
  return result.refusal ? CommandOutcome::marker('F') : CommandOutcome::ofBytes(result.data);
}

Outcome select(ReaderState& s) {
  s.endLogin();
  CardTechnology* card = s.reachableCard();
  if (card == nullptr) return CommandOutcome::marker('N');
  return CommandOutcome::ofBytes(card->select());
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
  s.endLogin();
  ClassicCard* card = classicInField(s);
  if (sector >= (card != nullptr ? card->sectorCount() : kSectorsWithoutCard)) return bad();
  if (card == nullptr) return CommandOutcome::marker('N');
  return CommandOutcome::marker(card->login(sector, keyB, key) ? 'L' : 'X');
}

// The card for a command on `blocks`, or the answer that refuses it.
std::variant<ClassicCard*, CommandOutcome> memoryCard(ReaderState& s, std::initializer_list<std::size_t> blocks) {
  ClassicCard* card = classicInField(s);
  for (std::size_t block : blocks) {
    if (block >= (card != nullptr ? card->blockCount() : kBlocksWithoutCard)) return bad();
  }
  if (card == nullptr) return CommandOutcome::marker('N');
  return card;
}

std::int32_t valueAt(Data d) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(d[0]) << 24 | static_cast<std::uint32_t>(d[1]) << 16 |
                                   static_cast<std::uint32_t>(d[2]) << 8 | static_cast<std::uint32_t>(d[3]));
}

template <typename Operation>
Outcome onMemory(ReaderState& s, std::initializer_list<std::size_t> blocks, Operation operation) {
  auto found = memoryCard(s, blocks);
  if (auto* refused = std::get_if<CommandOutcome>(&found)) return *refused;
  return refusal(operation(*std::get<ClassicCard*>(found)));
}

Outcome readBlock(ReaderState& s, Data d) {
  if (d.size() != 1) return bad();
  return onMemory(s, {d[0]}, [&](ClassicCard& c) { return c.read(d[0]); });
}

Outcome writeBlock(ReaderState& s, Data d) {
  if (d.size() != 1 + Card::kBlockSize) return bad();
  return onMemory(s, {d[0]}, [&](ClassicCard& c) {
    return c.write(d[0], std::span<const std::uint8_t, Card::kBlockSize>(d.subspan(1, Card::kBlockSize)));
  });
}

Outcome readValue(ReaderState& s, Data d) {
  if (d.size() != 1) return bad();
  return onMemory(s, {d[0]}, [&](ClassicCard& c) { return c.readValue(d[0]); });
}

Outcome writeValue(ReaderState& s, Data d) {
  if (d.size() != 5) return bad();
  return onMemory(s, {d[0]}, [&](ClassicCard& c) { return c.writeValue(d[0], valueAt(d.subspan(1))); });
}

Outcome addToValue(ReaderState& s, Data d, bool increment) {
  if (d.size() != 5) return bad();
  // The operand is taken as an unsigned amount.
  const auto amount = static_cast<std::uint32_t>(valueAt(d.subspan(1)));
  return onMemory(s, {d[0]}, [&](ClassicCard& c) { return c.addToValue(d[0], amount, increment); });
}

Outcome copyValue(ReaderState& s, Data d) {
  if (d.size() != 2) return bad();
  return onMemory(s, {d[0], d[1]}, [&](ClassicCard& c) { return c.copyValue(d[0], d[1]); });
}

Outcome lockBlock(ReaderState& s, Data d) {
  if (d.size() != 1) return bad();
  return onMemory(s, {d[0]}, [&](ClassicCard& c) { return c.lock(d[0]); });
}

// The bit-level form of "t": the host sends a frame of its own (CRC included) byte by byte.
// Bits 7 on a single byte start a new frame with that byte in 7 bits; whole bytes follow.
// Each such request answers 00h at once. The request whose receive byte has 20h set also
// sends what was collected and brings the card's answer, after a status byte 00h; with 0Fh
// in the receive byte and the preset FFFFh the reader checks the answer's CRC-16/X-25 and
// removes it. No card, or no answer, or a wrong answer CRC: "N".
Outcome bitLevelTransfer(ReaderState& s, Data frame, std::uint8_t lastBits, std::uint8_t receive,
                         std::uint16_t preset) {
  constexpr std::size_t kMostCollected = 256;
  constexpr std::uint8_t kAnswerWanted = 0x20;
  constexpr std::uint8_t kCheckCrc = 0x0F;
  CardTechnology* card = s.reachableCard();
  if (card == nullptr) {
    s.bitFrame.clear();
    s.bitFrameStarted = false;
    return CommandOutcome::marker('N');
  }
  if (lastBits == 7 && frame.size() == 1) {
    s.bitFrame.assign(frame.begin(), frame.end());
    s.bitFrameStarted = true;
  } else if (lastBits != 0 || s.bitFrame.size() + frame.size() > kMostCollected) {
    return bad();  // other bit counts are not simulated
  } else {
    s.bitFrame.insert(s.bitFrame.end(), frame.begin(), frame.end());
  }
  if ((receive & kAnswerWanted) == 0) return ok();
  const std::vector<std::uint8_t> sent = std::move(s.bitFrame);
  const bool started = s.bitFrameStarted;
  s.bitFrame.clear();
  s.bitFrameStarted = false;
  const bool checkCrc = (receive & kCheckCrc) == kCheckCrc;
  if (checkCrc && preset != 0xFFFF) return bad();  // only the type B CRC is simulated
  s.endLogin();
  auto answer = started ? card->transceive(sent, FrameKind::Bitwise) : std::nullopt;
  if (!answer || (checkCrc && !endsWithCrc16X25(*answer))) return CommandOutcome::marker('N');
  if (checkCrc) answer->resize(answer->size() - 2);
  answer->insert(answer->begin(), 0x00);
  return CommandOutcome::ofBytes(std::move(*answer));
}

// "transfer data": the number of card frame bytes, an options byte, the frame. A first byte 00h
// starts the long form: 00h, count, bits of the last byte (0: 8), options, receive byte, two
// bytes of CRC preset, the frame. Options: bit 6 a 7-bit short frame (REQA, WUPA); low nibble
// Ah an ISO 15693 request; anything else an ISO 14443 frame. The reader adds and checks the
// CRCs: answers carry no CRC. A long form whose options lack 04h (the reader adds no CRC) is
// the bit-level transfer above.
Outcome transferData(ReaderState& s, Data d) {
  constexpr std::size_t kLongHeader = 7;
  constexpr std::uint8_t kShortFrame = 0x40;
  constexpr std::uint8_t kVicinity = 0x0A;
  constexpr std::uint8_t kReaderAddsCrc = 0x04;
  if (d.size() < 2) return bad();
  std::size_t count = d[0];
  std::uint8_t options = d[1];
  Data frame = d.subspan(2);
  if (d[0] == 0x00) {
    if (d.size() < kLongHeader) return bad();
    count = d[1];
    options = d[3];
    frame = d.subspan(kLongHeader);
    if (count == 0 || frame.size() != count) return bad();
    if ((options & kReaderAddsCrc) == 0) {
      return bitLevelTransfer(s, frame, d[2], d[4], static_cast<std::uint16_t>(d[5] << 8 | d[6]));
    }
  }
  if (count == 0 || frame.size() != count) return bad();
  CardTechnology* card = s.reachableCard();
  if (card == nullptr) return CommandOutcome::marker('N');
  const FrameKind kind = (options & 0x0F) == kVicinity ? FrameKind::Vicinity
                         : (options & kShortFrame) != 0 ? FrameKind::Short
                                                        : FrameKind::Standard;
  // A MIFARE login does not survive the card being addressed on its own.
  s.endLogin();
  auto answer = card->transceive(frame, kind);
  if (!answer) return CommandOutcome::marker('N');  // no card answered
  return CommandOutcome::ofBytes(std::move(*answer));
}

// "e": length (the data's own size), contact slot, function, speed (the PPS1 byte in use,
// kept, not checked), payload. Function 00h exchanges one T=1 block, 01h cold-resets the slot
// (the answer is the ATR), 02h sends a PPS request. The SAM sits in slot 0; the other slots
// are empty ("N").
Outcome rawReaderCode(ReaderState& s, Data d) {
  constexpr std::uint8_t kSlots = 4;
  if (d.size() < 4 || d[0] != d.size() || d[1] >= kSlots) return bad();
  if (d[1] != 0) return CommandOutcome::marker('N');
  const Data payload = d.subspan(4);
  switch (d[2]) {
    case 0x00:
      if (payload.empty()) return bad();
      return CommandOutcome::ofBytes(s.sam.exchange(payload));
    case 0x01:
      if (!payload.empty()) return bad();
      return CommandOutcome::ofBytes(s.sam.reset());
    case 0x02: {
      auto answer = s.sam.pps(payload);
      if (answer.empty()) return CommandOutcome::marker('N');
      return CommandOutcome::ofBytes(std::move(answer));
    }
    default: return bad();
  }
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
  s.endLogin();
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
      // The card loses its power: it comes back idle when the field returns.
      if (auto* card = s.field.card()) card->powerUp();
      return ok();
    case Action::LedGreen: s.led = 'g'; return ok();
    case Action::LedRed: s.led = 'r'; return ok();
    case Action::LedOff: s.led = 'n'; return ok();
    case Action::Login: return login(s, d);
    case Action::ReadBlock: return readBlock(s, d);
    case Action::WriteBlock: return writeBlock(s, d);
    case Action::ReadValue: return readValue(s, d);
    case Action::WriteValue: return writeValue(s, d);
    case Action::IncrementValue: return addToValue(s, d, true);
    case Action::DecrementValue: return addToValue(s, d, false);
    case Action::CopyValue: return copyValue(s, d);
    case Action::LockBlock: return lockBlock(s, d);
    case Action::TransferData: return transferData(s, d);
    case Action::BootloaderControl: return bootloaderControl(s, d);
    case Action::MyDAuthenticate: return myDAuthenticate(s, d);
    case Action::MyDCommand: return myDCommand(s, d);
    case Action::RawReaderCode: return rawReaderCode(s, d);
  }
  return bad();
}

}  // namespace tw::sim

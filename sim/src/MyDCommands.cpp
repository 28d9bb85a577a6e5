#include "sim/src/MyDCommands.h"

#include "sim/src/cards/MyDCard.h"

namespace tw::sim {

namespace {

using Data = std::span<const std::uint8_t>;

constexpr std::uint8_t kAddressed = 0x40;
constexpr std::uint8_t kMac = 0x80;
constexpr std::size_t kUidBytes = 8;

// "?" for what the firmware cannot take apart, "N" when no card answers, "F" when the card
// refuses, otherwise the card's answer.
CommandOutcome outcomeOf(const MyDCard::Answer& answer) {
  switch (answer.kind) {
    case MyDCard::Answer::Kind::Silent: return CommandOutcome::marker('N');
    case MyDCard::Answer::Kind::Refused: return CommandOutcome::marker('F');
    case MyDCard::Answer::Kind::Data: break;
  }
  return CommandOutcome::ofBytes(answer.bytes);
}

MyDCard* mydInField(ReaderState& s) {
  CardTechnology* card = s.reachableCard();
  return card != nullptr ? card->myd() : nullptr;
}

}  // namespace

std::optional<CommandOutcome> myDAuthenticate(ReaderState& s, Data d) {
  if (d.empty()) return CommandOutcome::marker('?');
  const std::size_t uidBytes = (d[0] & kAddressed) != 0 ? kUidBytes : 0;
  if (d.size() != 1 + uidBytes + MyDCard::kAuthenticationBytes) return CommandOutcome::marker('?');
  MyDCard* card = mydInField(s);
  if (card == nullptr) return CommandOutcome::marker('N');
  return outcomeOf(card->authenticate(d.subspan(1, uidBytes), d.subspan(1 + uidBytes)));
}

std::optional<CommandOutcome> myDCommand(ReaderState& s, Data d) {
  constexpr std::size_t kHeader = 2;   // L, flags
  constexpr std::size_t kCommand = 3;  // command byte, two address bytes
  if (d.size() < kHeader || d[0] != d.size() - kHeader) return CommandOutcome::marker('?');
  const std::uint8_t flags = d[1];
  const std::size_t uidBytes = (flags & kAddressed) != 0 ? kUidBytes : 0;
  if (d.size() < kHeader + uidBytes + kCommand) return CommandOutcome::marker('?');
  const Data uid = d.subspan(kHeader, uidBytes);
  const Data rest = d.subspan(kHeader + uidBytes);
  const unsigned first = rest[1];
  const unsigned second = rest[2];
  const auto address = static_cast<std::uint16_t>(s.binaryFraming() ? second << 8 | first : first << 8 | second);
  MyDCard* card = mydInField(s);
  if (card == nullptr) return CommandOutcome::marker('N');
  return outcomeOf(card->command(uid, (flags & kMac) != 0, rest[0], address, rest.subspan(kCommand)));
}

}  // namespace tw::sim

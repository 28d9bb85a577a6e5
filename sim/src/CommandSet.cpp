#include "sim/src/CommandSet.h"

#include <array>

namespace tw::sim {

namespace {

// Data lengths are those the host sends: register number (1), register number and value (2),
// block number (1), block number and 16 data bytes (17), immediate id and value (2), block
// number and a 4-byte value (5), source and destination block (2).
constexpr CommandEntry kDot{".", Action::Unknown, 0};
constexpr CommandEntry kBootloaderControl{"%", Action::BootloaderControl, kVariableData};

constexpr std::array kZwyn{
    kDot,
    kBootloaderControl,
    CommandEntry{"v", Action::Version, 0},
    CommandEntry{"g", Action::StationQuery, 0},
    CommandEntry{"x", Action::Reset, 0},
    CommandEntry{"s", Action::Select, 0},
    CommandEntry{"c", Action::ContinuousRead, 0},
    CommandEntry{"pon", Action::AntennaOn, 0},
    CommandEntry{"poff", Action::AntennaOff, 0},
    CommandEntry{"pr", Action::ReadUserPort, 0},
    CommandEntry{"pw", Action::WriteUserPort, 1},
    CommandEntry{"rp", Action::ReadRegister, 1},
    CommandEntry{"wp", Action::WriteRegister, 2},
    CommandEntry{"og", Action::SetRegisterNow, 2},
    CommandEntry{"of", Action::SetFlagNow, 2},
    CommandEntry{"l", Action::Login, kVariableData},
    CommandEntry{"rb", Action::ReadBlock, 1},
    CommandEntry{"wb", Action::WriteBlock, 17},
    CommandEntry{"rv", Action::ReadValue, 1},
    CommandEntry{"wv", Action::WriteValue, 5},
    CommandEntry{"+", Action::IncrementValue, 5},
    CommandEntry{"-", Action::DecrementValue, 5},
    CommandEntry{"=", Action::CopyValue, 2},
    CommandEntry{"t", Action::TransferData, kVariableData},
    CommandEntry{"k", Action::LockBlock, 1},
    CommandEntry{"dg", Action::LedGreen, 0},
    CommandEntry{"dr", Action::LedRed, 0},
    CommandEntry{"dn", Action::LedOff, 0},
    CommandEntry{"e", Action::RawReaderCode, kVariableData},
};

// Zwyn's codes and the my-d secure memory codes.
constexpr auto kPlenivox = [] {
  std::array<CommandEntry, kZwyn.size() + 2> set{};
  std::size_t i = 0;
  for (const CommandEntry& entry : kZwyn) set[i++] = entry;
  set[i++] = CommandEntry{"as", Action::MyDAuthenticate, kVariableData};
  set[i++] = CommandEntry{"z", Action::MyDCommand, kVariableData};
  return set;
}();

constexpr std::array kIso09{
    kDot,
    kBootloaderControl,
    CommandEntry{"v", Action::Version, 0},
    CommandEntry{"g", Action::StationQuery, 0},
    CommandEntry{"x", Action::Reset, 0},
    CommandEntry{"s", Action::Select, 0},
    CommandEntry{"c", Action::ContinuousRead, 0},
    CommandEntry{"pon", Action::AntennaOn, 0},
    CommandEntry{"poff", Action::AntennaOff, 0},
    CommandEntry{"pr", Action::ReadUserPort, 0},
    CommandEntry{"pw", Action::WriteUserPort, 1},
    CommandEntry{"rp", Action::ReadRegister, 1},
    CommandEntry{"WP", Action::WriteRegister, 2},
    CommandEntry{"r", Action::ReadBlock, 1},
    CommandEntry{"w", Action::WriteBlock, 17},
    CommandEntry{"t", Action::TransferData, kVariableData},
    CommandEntry{"k", Action::LockBlock, 1},
    CommandEntry{"dg", Action::LedGreen, 0},
    CommandEntry{"dr", Action::LedRed, 0},
    CommandEntry{"dn", Action::LedOff, 0},
};

constexpr std::array kQvr{
    kDot,
    kBootloaderControl,
    CommandEntry{"v", Action::Version, 0},
    CommandEntry{"g", Action::StationQuery, 0},
    CommandEntry{"x", Action::Reset, 0},
    CommandEntry{"s", Action::Select, 0},
    CommandEntry{"c", Action::ContinuousRead, 0},
    CommandEntry{"pon", Action::AntennaOn, 0},
    CommandEntry{"poff", Action::AntennaOff, 0},
    CommandEntry{"pr", Action::ReadUserPort, 0},
    CommandEntry{"pw", Action::WriteUserPort, 1},
    CommandEntry{"rp", Action::ReadRegister, 1},
    CommandEntry{"wp", Action::WriteRegister, 2},
    CommandEntry{"l", Action::Login, kVariableData},
    CommandEntry{"rb", Action::ReadBlock, 1},
    CommandEntry{"wb", Action::WriteBlock, 17},
    CommandEntry{"dg", Action::LedGreen, 0},
    CommandEntry{"dr", Action::LedRed, 0},
    CommandEntry{"dn", Action::LedOff, 0},
};

constexpr std::array kMifare015{
    kDot,
    kBootloaderControl,
    CommandEntry{"v", Action::Version, 0},
    CommandEntry{"g", Action::StationQuery, 0},
    CommandEntry{"x", Action::Reset, 0},
    CommandEntry{"s", Action::Select, 0},
    CommandEntry{"c", Action::ContinuousRead, 0},
    CommandEntry{"pon", Action::AntennaOn, 0},
    CommandEntry{"poff", Action::AntennaOff, 0},
    CommandEntry{"pr", Action::ReadUserPort, 0},
    CommandEntry{"pw", Action::WriteUserPort, 1},
    CommandEntry{"re", Action::ReadRegister, 1},
    CommandEntry{"we", Action::WriteRegister, 2},
    CommandEntry{"l", Action::Login, kVariableData},
    CommandEntry{"r", Action::ReadBlock, 1},
    CommandEntry{"w", Action::WriteBlock, 17},
    CommandEntry{"rv", Action::ReadValue, 1},
    CommandEntry{"wv", Action::WriteValue, 5},
    CommandEntry{"+", Action::IncrementValue, 5},
    CommandEntry{"-", Action::DecrementValue, 5},
    CommandEntry{"=", Action::CopyValue, 2},
    CommandEntry{"t", Action::TransferData, kVariableData},
};

constexpr std::array kMifare1{
    kDot,
    kBootloaderControl,
    CommandEntry{"v", Action::Version, 0},
    CommandEntry{"g", Action::StationQuery, 0},
    CommandEntry{"x", Action::Reset, 0},
    CommandEntry{"s", Action::Select, 0},
    CommandEntry{"c", Action::ContinuousRead, 0},
    CommandEntry{"pon", Action::AntennaOn, 0},
    CommandEntry{"poff", Action::AntennaOff, 0},
    CommandEntry{"pr", Action::ReadUserPort, 0},
    CommandEntry{"pw", Action::WriteUserPort, 1},
    CommandEntry{"re", Action::ReadRegister, 1},
    CommandEntry{"we", Action::WriteRegister, 2},
    CommandEntry{"l", Action::Login, kVariableData},
    CommandEntry{"rb", Action::ReadBlock, 1},
    CommandEntry{"wb", Action::WriteBlock, 17},
    CommandEntry{"rv", Action::ReadValue, 1},
    CommandEntry{"wv", Action::WriteValue, 5},
    CommandEntry{"+", Action::IncrementValue, 5},
    CommandEntry{"-", Action::DecrementValue, 5},
    CommandEntry{"=", Action::CopyValue, 2},
    CommandEntry{"t", Action::TransferData, kVariableData},
};

// The oldest firmware has no version command.
constexpr std::array kMifare014{
    kDot,
    kBootloaderControl,
    CommandEntry{"g", Action::StationQuery, 0},
    CommandEntry{"x", Action::Reset, 0},
    CommandEntry{"s", Action::Select, 0},
    CommandEntry{"c", Action::ContinuousRead, 0},
    CommandEntry{"pon", Action::AntennaOn, 0},
    CommandEntry{"poff", Action::AntennaOff, 0},
    CommandEntry{"pr", Action::ReadUserPort, 0},
    CommandEntry{"pw", Action::WriteUserPort, 1},
    CommandEntry{"re", Action::ReadRegister, 1},
    CommandEntry{"we", Action::WriteRegister, 2},
    CommandEntry{"l", Action::Login, kVariableData},
    CommandEntry{"r", Action::ReadBlock, 1},
    CommandEntry{"w", Action::WriteBlock, 17},
    CommandEntry{"rv", Action::ReadValue, 1},
    CommandEntry{"wv", Action::WriteValue, 5},
    CommandEntry{"+", Action::IncrementValue, 5},
    CommandEntry{"-", Action::DecrementValue, 5},
    CommandEntry{"=", Action::CopyValue, 2},
    CommandEntry{"t", Action::TransferData, kVariableData},
};

// 125 kHz firmware without registers, station query or user port; "p" switches the field off.
constexpr std::array kKorvatin0{
    kDot,
    CommandEntry{"v", Action::Version, 0},
    CommandEntry{"x", Action::Reset, 0},
    CommandEntry{"c", Action::ContinuousRead, 0},
    CommandEntry{"p", Action::AntennaOff, 0},
    CommandEntry{"l", Action::Login, kVariableData},
    CommandEntry{"r", Action::ReadBlock, 1},
    CommandEntry{"w", Action::WriteBlock, 17},
    CommandEntry{"dg", Action::LedGreen, 0},
    CommandEntry{"dr", Action::LedRed, 0},
    CommandEntry{"dn", Action::LedOff, 0},
};

bool fits(const CommandEntry& entry, std::size_t rest, int dataUnits) {
  if (entry.dataBytes == kVariableData) return true;
  return rest == static_cast<std::size_t>(entry.dataBytes) * static_cast<std::size_t>(dataUnits);
}

}  // namespace

CommandSet CommandSets::zwyn() { return kZwyn; }
CommandSet CommandSets::plenivox() { return kPlenivox; }
CommandSet CommandSets::iso09() { return kIso09; }
CommandSet CommandSets::qvr() { return kQvr; }
CommandSet CommandSets::mifare015() { return kMifare015; }
CommandSet CommandSets::mifare1() { return kMifare1; }
CommandSet CommandSets::mifare014() { return kMifare014; }
CommandSet CommandSets::korvatin0() { return kKorvatin0; }

const CommandEntry* findCommand(CommandSet set, std::string_view command, int dataUnits) {
  const CommandEntry* best = nullptr;
  for (const auto& entry : set) {
    if (!command.starts_with(entry.code)) continue;
    if (!fits(entry, command.size() - entry.code.size(), dataUnits)) continue;
    if (best == nullptr || entry.code.size() > best->code.size()) best = &entry;
  }
  return best;
}

const CommandEntry* longestPrefix(CommandSet set, std::string_view text) {
  const CommandEntry* best = nullptr;
  for (const auto& entry : set) {
    if (text.starts_with(entry.code) && (best == nullptr || entry.code.size() > best->code.size())) best = &entry;
  }
  return best;
}

const CommandEntry* findCode(CommandSet set, std::string_view code) {
  for (const auto& entry : set) {
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

bool startsLongerCode(CommandSet set, std::string_view text) {
  for (const auto& entry : set) {
    if (entry.code.size() > text.size() && entry.code.starts_with(text)) return true;
  }
  return false;
}

}  // namespace tw::sim

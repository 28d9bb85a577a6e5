#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace tw::sim {

// What a command code makes the firmware do.
enum class Action {
  Unknown,        // answered like a code the firmware does not know
  Version,
  StationQuery,
  Reset,
  ReadUserPort,
  WriteUserPort,
  ReadRegister,
  WriteRegister,
  SetRegisterNow,
  SetFlagNow,
  Select,
  ContinuousRead,
  AntennaOn,
  AntennaOff,
  LedGreen,
  LedRed,
  LedOff,
  Login,
  ReadBlock,
  WriteBlock,
  ReadValue,       // value block: block
  WriteValue,      // block, value (4 bytes, most significant first)
  IncrementValue,  // block, operand
  DecrementValue,  // block, operand
  CopyValue,       // source block, destination block
  LockBlock,       // block
  TransferData,    // "t": count, options, the card frame
  BootloaderControl,  // "%": probe (FFh), bootloader version (03h), activation (02h + PIN)
  MyDAuthenticate,    // "as": flags, optional UID, 12 authentication bytes
  MyDCommand,         // "z": length, flags, optional UID, my-d command, page address, data
  RawReaderCode,      // "e": length, contact slot, function, speed, payload (the SAM slot)
};

// Data that follows a code, counted in bytes (ASCII framing carries two hex digits per byte).
inline constexpr int kVariableData = -1;  // ends with the frame, or when the line goes quiet

struct CommandEntry {
  std::string_view code;
  Action action;
  int dataBytes;  // fixed count, or kVariableData
};

using CommandSet = std::span<const CommandEntry>;

// The command sets of the firmware families, as their firmware spells the codes.
struct CommandSets {
  static CommandSet zwyn();
  static CommandSet plenivox();  // Zwyn's codes and the my-d codes
  static CommandSet iso09();
  static CommandSet qvr();
  static CommandSet mifare015();
  static CommandSet mifare1();
  static CommandSet mifare014();
  static CommandSet korvatin0();
};

// The entry whose code starts `command` and whose data length fits the rest: the longest such
// code wins. `dataUnits` is the size of one data byte in `command` (1 binary, 2 ASCII hex).
// nullptr when nothing fits.
const CommandEntry* findCommand(CommandSet set, std::string_view command, int dataUnits);

// The entry with the longest code that starts `text`, or nullptr.
const CommandEntry* longestPrefix(CommandSet set, std::string_view text);

// The entry with exactly this code, or nullptr.
const CommandEntry* findCode(CommandSet set, std::string_view code);

// True when `text` is a proper start of some code of the set (more characters may complete it).
bool startsLongerCode(CommandSet set, std::string_view text);

}  // namespace tw::sim

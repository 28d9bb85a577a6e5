// The firmware families the library tells apart, and what differs between them apart from
// command spelling: identity registers, communication registers, answer handling.
#pragma once

#include <optional>
#include <string_view>

#include "readerlib/CommandEncoding.h"

namespace tw {

enum class FamilyId {
  Bootloader,
  Zwyn2,
  Iso09,
  Qvr,
  Mifare015,
  Mifare1,
  Korvatin0,
  Plenivox,
  Mifare014,
  Unknown,
};

struct FamilyTraits {
  FamilyId id;
  std::string_view name;
  TranslationSet translation;
  int stationRegister;      // -1: the firmware has no registers
  int serialRegisterCount;  // serial number registers 00h.. in ascending order
  int baudRegister;
  int protocolRegister;
  int highestBaudCode;      // -1: none
  bool multiselectSuffix;   // "multiselect" data get a carriage return appended
  bool clearsStatusFirst;   // last status set back to FFh before every read
  bool swappedLineEnds;     // answers end in LF CR and need normalising

  bool hasRegisters() const { return stationRegister >= 0; }
};

const FamilyTraits& TraitsOf(FamilyId id);

// The version-text tests in their fixed order; nullopt when none matches (the caller then
// probes for Mifare 0.14 or falls back to Unknown).
std::optional<FamilyId> MatchFamily(std::string_view versionText);

// Version text preset for a family hint, and whether the reader is still asked for its version.
struct HintPreset {
  std::string_view versionText;
  bool query;
};
HintPreset PresetForHint(int hint);

// Baud code 0..6 for a rate, or 0 (9600) for a rate the family cannot take.
int BaudCodeFor(const FamilyTraits& traits, int baudRate);

}  // namespace tw

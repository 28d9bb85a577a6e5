#pragma once

#include <string_view>

#include "sim/src/CommandSet.h"
#include "sim/src/RegisterLayout.h"

namespace tw::sim {

// Everything that differs between reader firmwares, chosen from the version text.
struct FirmwareProfile {
  std::string_view versionPrefix;  // the version texts this profile stands for
  int familyCode;                  // register layout 0..11
  CommandSet commands;
  std::string_view lineEnd;        // after every ASCII answer
  bool binaryCapable;              // can run binary framing at all
  bool answersUnknownInBinary;     // a binary frame with an unknown code gets "?"; else silence
  unsigned radios;                 // the air interfaces (Radio bits) its reader reaches cards on
  // "transfer data" to an ISO 15693 card: the byte after the count is the most answer bytes
  // the reader passes on, not an options byte.
  bool answerByteIsLength = false;

  const RegisterLayout& registers() const { return RegisterLayout::forFamilyCode(familyCode); }

  // The profile of a version text: the longest matching prefix wins. A text of no listed
  // family runs the newest firmware ("Plenivox 1") under its own name.
  static const FirmwareProfile& forVersion(std::string_view version);
  // The version texts of every listed firmware, one per profile.
  static std::span<const std::string_view> knownVersions();
};

}  // namespace tw::sim

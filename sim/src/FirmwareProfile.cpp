#include "sim/src/FirmwareProfile.h"

#include <array>

#include "sim/src/cards/CardTechnology.h"

namespace tw::sim {

namespace {

constexpr std::string_view kCrLf = "\r\n";
// The old 125 kHz firmware ends its lines the other way round.
constexpr std::string_view kLfCr = "\n\r";

// The air interfaces a firmware's reader reaches: the families that can be told to use
// ISO 14443-B or ISO 15693 reach such cards as well. The 125 kHz firmware reaches the
// MIFARE card of the simulator in place of its own transponders.
constexpr unsigned kA = static_cast<unsigned>(Radio::Iso14443A);
constexpr unsigned kAB = kA | static_cast<unsigned>(Radio::Iso14443B);
constexpr unsigned kAll = kAB | static_cast<unsigned>(Radio::Iso15693);

const std::array<FirmwareProfile, 13>& profiles() {
  static const std::array<FirmwareProfile, 13> table{
      FirmwareProfile{"Mifare 0.14", 1, CommandSets::mifare014(), kCrLf, true, false, kA},
      FirmwareProfile{"Mifare 0.15", 2, CommandSets::mifare015(), kCrLf, true, true, kAB},
      FirmwareProfile{"ISO 0.9v", 3, CommandSets::iso09(), kCrLf, true, true, kAll, true},
      FirmwareProfile{"Zwyn 2.0", 4, CommandSets::zwyn(), kCrLf, true, true, kAB},
      FirmwareProfile{"Zwyn 2.1", 7, CommandSets::zwyn(), kCrLf, true, true, kAB},
      FirmwareProfile{"Zwyn 2.2", 9, CommandSets::zwyn(), kCrLf, true, true, kAB},
      FirmwareProfile{"Zwyn 2", 10, CommandSets::zwyn(), kCrLf, true, true, kAB},
      FirmwareProfile{"KORVATIN 1", 5, CommandSets::qvr(), kCrLf, true, true, kA},
      FirmwareProfile{"QVR 1", 5, CommandSets::qvr(), kCrLf, true, true, kA},
      FirmwareProfile{"Plenivox 1.0", 6, CommandSets::plenivox(), kCrLf, true, true, kAll},
      FirmwareProfile{"Plenivox 1", 11, CommandSets::plenivox(), kCrLf, true, true, kAll},
      FirmwareProfile{"Mifare 1", 8, CommandSets::mifare1(), kCrLf, true, true, kA},
      FirmwareProfile{"KORVATIN 0", 0, CommandSets::korvatin0(), kLfCr, false, true, kA},
  };
  return table;
}

constexpr std::array<std::string_view, 14> kKnownVersions{
    "Mifare 0.14e/f", "Mifare 0.15d", "Mifare 0.15e", "ISO 0.9v",   "Zwyn 2.0",
    "Zwyn 2.1",       "Zwyn 2.2",     "Zwyn 2.3",     "KORVATIN 1.0", "QVR 1.0",
    "Plenivox 1.0",   "Plenivox 1.1", "Mifare 1.0",   "KORVATIN 0.12b"};

}  // namespace

const FirmwareProfile& FirmwareProfile::forVersion(std::string_view version) {
  const FirmwareProfile* best = nullptr;
  for (const auto& profile : profiles()) {
    if (!version.starts_with(profile.versionPrefix)) continue;
    if (best == nullptr || profile.versionPrefix.size() > best->versionPrefix.size()) best = &profile;
  }
  if (best != nullptr) return *best;
  for (const auto& profile : profiles()) {
    if (profile.versionPrefix == "Plenivox 1") return profile;
  }
  return profiles().front();
}

std::span<const std::string_view> FirmwareProfile::knownVersions() { return kKnownVersions; }

}  // namespace tw::sim

#include "readerlib/src/FamilyTable.h"

#include <array>

namespace tw {

namespace {

using enum FamilyId;

constexpr std::array<FamilyTraits, 10> kFamilies = {{
    // id, name, spelling, station reg, serial regs, baud reg, protocol reg, highest baud,
    // multiselect suffix, clears status, swapped line ends
    {Bootloader, "Bootloader", TranslationSet::Bootloader, -1, 0, -1, -1, -1, false, false, false},
    {Zwyn2, "Zwyn 2", TranslationSet::Zwyn, 0x0A, 5, 0x0C, 0x0B, 6, true, true, false},
    {Iso09, "ISO 0.9", TranslationSet::Iso09, 0x0A, 5, 0x0C, 0x0B, 3, false, false, false},
    {Qvr, "QVR", TranslationSet::Qvr, 0x0A, 5, 0x0C, 0x0B, 4, false, true, false},
    {Mifare015, "Mifare 0.15", TranslationSet::Mifare015, 0x04, 4, 0x06, 0x05, 3, false, false, false},
    {Mifare1, "Mifare 1", TranslationSet::Mifare1, 0x04, 4, 0x06, 0x05, 3, true, false, false},
    {Korvatin0, "KORVATIN 0", TranslationSet::Korvatin0, -1, 0, -1, -1, -1, false, false, true},
    {Plenivox, "Plenivox", TranslationSet::Plenivox, 0x0A, 5, 0x0C, 0x0B, 6, true, true, false},
    {Mifare014, "Mifare 0.14", TranslationSet::Mifare014, 0x04, 4, 0x06, 0x05, 3, false, false, false},
    {Unknown, "Unknown", TranslationSet::Unknown, -1, 0, -1, -1, -1, false, false, false},
}};

// A "shortened prefix" test looks only at the text before its first dot: it matches when that
// part is non-empty, no longer than the prefix, and equal to the prefix's start.
struct VersionTest {
  enum Kind { ShortenedPrefix, FixedLength } kind;
  std::string_view text;
  std::size_t length;  // FixedLength only
  FamilyId family;
};

constexpr std::array<VersionTest, 11> kVersionTests = {{
    {VersionTest::ShortenedPrefix, "Bootloader 0", 0, Bootloader},
    {VersionTest::ShortenedPrefix, "Bootloader 1", 0, Bootloader},
    {VersionTest::ShortenedPrefix, "Zwyn 2", 0, Zwyn2},
    {VersionTest::FixedLength, "ISO 0.9v", 8, Iso09},
    {VersionTest::ShortenedPrefix, "QVR 1", 0, Qvr},
    {VersionTest::FixedLength, "Mifare 0.15d", 12, Mifare015},
    {VersionTest::FixedLength, "Mifare 0.15e", 12, Mifare015},
    {VersionTest::ShortenedPrefix, "Mifare 1", 0, Mifare1},
    {VersionTest::ShortenedPrefix, "KORVATIN 0", 0, Korvatin0},
    {VersionTest::ShortenedPrefix, "KORVATIN 1", 0, Qvr},
    {VersionTest::ShortenedPrefix, "Plenivox 1", 0, Plenivox},
}};

bool Matches(const VersionTest& test, std::string_view text) {
  if (test.kind == VersionTest::FixedLength) {
    return text.size() >= test.length && text.substr(0, test.length) == test.text.substr(0, test.length);
  }
  const std::size_t k = std::min(text.find('.'), text.size());
  return k >= 1 && k <= test.text.size() && text.substr(0, k) == test.text.substr(0, k);
}

}  // namespace

const FamilyTraits& TraitsOf(FamilyId id) {
  for (const auto& traits : kFamilies) {
    if (traits.id == id) return traits;
  }
  return kFamilies.back();
}

std::optional<FamilyId> MatchFamily(std::string_view versionText) {
  for (const auto& test : kVersionTests) {
    if (Matches(test, versionText)) return test.family;
  }
  return std::nullopt;
}

HintPreset PresetForHint(int hint) {
  switch (hint) {
    case 0: return {"", true};
    case 2: return {"Mifare 0.14e/f", false};
    case 3: return {"Mifare 0.15d", true};
    case 4: return {"Mifare 1.0", true};
    case 6: return {"ISO 0.9v", true};
    case 8: return {"KORVATIN 0.10b", true};
    case 10: return {"KORVATIN 0.12a", true};
    case 11: return {"KORVATIN 0.12b", true};
    case 12: return {"Mifare 0.15e", true};
    case 15: return {"Bootloader 0.x/1.x", true};
    case 16: return {"Zwyn 2.x", true};
    case 18: return {"KORVATIN 1.x", true};
    case 19: return {"QVR 1.x", true};
    case 20: return {"Plenivox 1.x", true};
    default: return {"Unknown", false};
  }
}

int BaudCodeFor(const FamilyTraits& traits, int baudRate) {
  static constexpr std::array<int, 7> kRates = {9600, 19200, 38400, 57600, 115200, 230400, 460800};
  for (int code = 0; code < static_cast<int>(kRates.size()); ++code) {
    if (kRates[static_cast<std::size_t>(code)] == baudRate) {
      return code <= traits.highestBaudCode ? code : 0;
    }
  }
  return 0;
}

}  // namespace tw

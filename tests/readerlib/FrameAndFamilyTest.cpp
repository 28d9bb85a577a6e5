/*
 * Checks the byte layouts produced by the binary and text frame builders, then the family lookup:
 * version text to family, baud-rate codes per family, and the presets chosen by a numeric hint. A
 * binary frame, as the expected bytes show, is 0x02, the address, a length byte, the code, the
 * data, an XOR checksum over address through data, and 0x03.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "readerlib/src/FamilyTable.h"
#include "readerlib/src/FrameBuilder.h"

namespace tw {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(BinaryCommandFrame, MatchesTheDocumentedExamples) {
  // Checksum worked through: 0x01 ^ 0x01 ^ 0x76 = 0x76, and with address 0xFF it becomes 0xFF ^
  // 0x01 ^ 0x76 = 0x88.
  EXPECT_EQ(BuildBinaryFrame(0x01, "v", {}), (Bytes{0x02, 0x01, 0x01, 0x76, 0x76, 0x03}));
  EXPECT_EQ(BuildBinaryFrame(0xFF, "v", {}), (Bytes{0x02, 0xFF, 0x01, 0x76, 0x88, 0x03}));
  EXPECT_EQ(BuildBinaryFrame(0xFF, "g", {}), (Bytes{0x02, 0xFF, 0x01, 0x67, 0x99, 0x03}));
  // The length byte counts every code byte, so "pr" gives 0x02, and the checksum is 0xFF ^ 0x02 ^
  // 0x70 ^ 0x72 = 0xFF.
  EXPECT_EQ(BuildBinaryFrame(0xFF, "pr", {}), (Bytes{0x02, 0xFF, 0x02, 0x70, 0x72, 0xFF, 0x03}));
  const Bytes data = {0x0A, 0x05};
  // The length byte covers code and data together: 2 + 2 = 0x04.
  EXPECT_EQ(BuildBinaryFrame(0x03, "wp", data),
            (Bytes{0x02, 0x03, 0x04, 'w', 'p', 0x0A, 0x05, 0x03 ^ 0x04 ^ 'w' ^ 'p' ^ 0x0A ^ 0x05, 0x03}));
}

TEST(BinaryCommandFrame, EmptyOrUncountableCommandsAreNotFramed) {
  EXPECT_TRUE(BuildBinaryFrame(0x01, "", {}).empty());
  const Bytes data(255, 0x11);
  // An empty code with 255 data bytes still fits a one-byte length: 1 + 1 + 1 + 255 + 1 + 1 = 260
  // bytes.
  EXPECT_EQ(BuildBinaryFrame(0x01, "", data).size(), 260u);
  // One code byte plus 255 data bytes would need a length of 256, so no frame is produced.
  EXPECT_TRUE(BuildBinaryFrame(0x01, "t", data).empty());
}

TEST(AsciiCommandFrame, IsCodeFollowedByData) {
  // Text frames add no start byte, checksum or terminator.
  EXPECT_EQ(BuildAsciiFrame("rp", "0A"), (Bytes{'r', 'p', '0', 'A'}));
}

struct FamilyCase {
  const char* version;
  std::optional<FamilyId> family;
};

TEST(FamilyMatching, FollowsTheOrderOfTests) {
  const std::vector<FamilyCase> cases = {
      {"Bootloader 1.2", FamilyId::Bootloader},
      {"Bootloader", FamilyId::Bootloader},
      {"Zwyn 2.1", FamilyId::Zwyn2},
      {"ISO 0.9v", FamilyId::Iso09},
      {"ISO 0.9w", std::nullopt},
      {"QVR 1.0", FamilyId::Qvr},
      {"Mifare 0.15d", FamilyId::Mifare015},
      {"Mifare 0.15e7", FamilyId::Mifare015},
      {"Mifare 0.15f", std::nullopt},  // neither the 12-character test nor any other
      {"Mifare 1.0 extra words", FamilyId::Mifare1},
      {"Mi", FamilyId::Mifare1},  // a shortened form of a prefix still counts
      {"KORVATIN 0.12b", FamilyId::Korvatin0},
      {"KORVATIN 1.3", FamilyId::Qvr},
      {"Plenivox 1.1", FamilyId::Plenivox},
      {"Plenivox 2.0", std::nullopt},
      {"", std::nullopt},
      {".1", std::nullopt},
      {"?", std::nullopt},
  };
  for (const auto& c : cases) {
    // The version text is streamed so that a failure names the case that broke.
    EXPECT_EQ(MatchFamily(c.version), c.family) << '"' << c.version << '"';
  }
}

// A code of 0 marks a rate the family cannot use, either because it is above the family's limit
// or, as with 14400, because it has no code at all.
TEST(FamilyTraits, BaudCodesRespectTheFamilyLimit) {
  const auto& plenivox = TraitsOf(FamilyId::Plenivox);
  const auto& mifare = TraitsOf(FamilyId::Mifare1);
  const auto& qvr = TraitsOf(FamilyId::Qvr);
  EXPECT_EQ(BaudCodeFor(plenivox, 460800), 6);
  EXPECT_EQ(BaudCodeFor(mifare, 57600), 3);
  EXPECT_EQ(BaudCodeFor(mifare, 115200), 0);
  EXPECT_EQ(BaudCodeFor(qvr, 115200), 4);
  EXPECT_EQ(BaudCodeFor(qvr, 230400), 0);
  EXPECT_EQ(BaudCodeFor(plenivox, 14400), 0);
}

TEST(FamilyHints, PresetVersionTexts) {
  // Hint 0 gives no preset text and asks for a query, while an unlisted hint such as 7 gives
  // "Unknown" and no query.
  EXPECT_EQ(PresetForHint(0).versionText, "");
  EXPECT_TRUE(PresetForHint(0).query);
  EXPECT_EQ(PresetForHint(2).versionText, "Mifare 0.14e/f");
  EXPECT_FALSE(PresetForHint(2).query);
  EXPECT_EQ(PresetForHint(20).versionText, "Plenivox 1.x");
  EXPECT_EQ(PresetForHint(7).versionText, "Unknown");
  EXPECT_FALSE(PresetForHint(7).query);
}

}  // namespace
}  // namespace tw

// The reader model on its own, without a line: factory EEPROM, register semantics, command
// splitting and the card commands.
#include <gtest/gtest.h>

#include "sim/ReaderModel.h"

namespace tw::sim {
namespace {

// Views the characters of s as unsigned bytes without copying, so the span is only valid while the
// string it points into lives; the literals used here outlive every call.
std::span<const std::uint8_t> bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string text(const std::optional<Reply>& reply) {
  return reply ? std::string(reply->data.begin(), reply->data.end()) : std::string("<none>");
}

// Passes code and data as one run of text with text framing (false), so executeUnsplit itself must
// decide where the command code ends and its hex data begins.
std::optional<Reply> ascii(ReaderModel& m, std::string_view command) { return m.executeUnsplit(bytes(command), false); }

// Appends the raw data bytes after the code letters and runs them with binary framing; binary(m,
// "rp", {0x0A}) sends the three bytes 'r', 'p', 0Ah.
std::optional<Reply> binary(ReaderModel& m, std::string_view code, std::vector<std::uint8_t> data = {}) {
  std::vector<std::uint8_t> command(code.begin(), code.end());
  command.insert(command.end(), data.begin(), data.end());
  return m.executeUnsplit(command, true);
}

// Only the version is set; station, baud rate, framing and serial keep their ReaderSpec defaults.
ReaderModel model(std::string version) {
  ReaderSpec spec;
  spec.version = std::move(version);
  return ReaderModel(spec);
}

// One expected factory EEPROM byte: the version string, the family code the model must derive from
// it, and one register address with its value.
struct FactoryCell {
  const char* version;
  int familyCode;
  std::uint8_t address;
  std::uint8_t value;
};

// gtest prints a failing parameter this way, with the address in decimal.
void PrintTo(const FactoryCell& c, std::ostream* os) { *os << c.version << " @" << int(c.address); }

class FactoryEeprom : public ::testing::TestWithParam<FactoryCell> {};

// A wrong family code and a wrong register value are reported separately, so both show when the
// version string is misread.
TEST_P(FactoryEeprom, HoldsTheFamilyDefault) {
  const auto& p = GetParam();
  auto m = model(p.version);
  EXPECT_EQ(m.familyCode(), p.familyCode);
  EXPECT_EQ(m.eeprom(p.address), p.value) << p.version << " register " << int(p.address);
}

// Families listed twice pin two registers each; "QVR 1.0" and "KORVATIN 1.0" both expect family
// code 5.
INSTANTIATE_TEST_SUITE_P(
    Families, FactoryEeprom,
    ::testing::Values(FactoryCell{"Mifare 0.14e/f", 1, 0x05, 0x01}, FactoryCell{"Mifare 0.15d", 2, 0x05, 0x41},
                      FactoryCell{"Mifare 0.15e", 2, 0x07, 0xFF}, FactoryCell{"ISO 0.9v", 3, 0x0D, 0xFE},
                      FactoryCell{"ISO 0.9v", 3, 0x0E, 0x3F}, FactoryCell{"Zwyn 2.0", 4, 0x12, 0x23},
                      FactoryCell{"Zwyn 2.0", 4, 0x17, 0x05}, FactoryCell{"QVR 1.0", 5, 0x1B, 0xE3},
                      FactoryCell{"KORVATIN 1.0", 5, 0x16, 0xC0}, FactoryCell{"Plenivox 1.0", 6, 0x1A, 0x20},
                      FactoryCell{"Plenivox 1.0", 6, 0x0D, 0x20}, FactoryCell{"Zwyn 2.1", 7, 0x17, 0x10},
                      FactoryCell{"Mifare 1.0", 8, 0x09, 0xFF}, FactoryCell{"Mifare 1.0", 8, 0x07, 0x10},
                      FactoryCell{"Zwyn 2.2", 9, 0x18, 0x50}, FactoryCell{"Zwyn 2.3", 10, 0x12, 0x27},
                      FactoryCell{"Zwyn 2.3", 10, 0x18, 0x10}, FactoryCell{"Plenivox 1.1", 11, 0x12, 0x27},
                      FactoryCell{"Plenivox 1.1", 11, 0x0E, 0xFF}));

// In the Zwyn 2.0 layout the station goes to 0Ah, the baud code to 0Ch and the framing bit into
// 0Bh.
TEST(ReaderModelSpec, StationBaudAndFramingGoIntoTheirRegisters) {
  ReaderSpec spec;
  spec.version = "Zwyn 2.0";
  spec.stationId = 0x21;
  spec.baudRate = 115200;
  spec.binary = true;
  ReaderModel m(spec);
  EXPECT_EQ(m.eeprom(0x0A), 0x21);
  EXPECT_EQ(m.eeprom(0x0C), 0x04);
  EXPECT_EQ(m.eeprom(0x0B), 0x43);  // factory 41h plus the binary bit
  EXPECT_EQ(m.stationId(), 0x21);
  EXPECT_EQ(m.baudRate(), 115200);
  EXPECT_TRUE(m.binaryFraming());

  spec.version = "Mifare 1.0";  // highest rate 57600: 115200 cannot be kept
  ReaderModel old(spec);
  // In the Mifare 1.0 layout the station moves to 04h, and the rate it cannot keep leaves 00h at
  // 06h with 9600 as the running rate.
  EXPECT_EQ(old.eeprom(0x04), 0x21);
  EXPECT_EQ(old.eeprom(0x06), 0x00);
  EXPECT_EQ(old.baudRate(), 9600);
  // The protocol register of this layout is 05h, expected at 03h with binary framing asked for.
  EXPECT_EQ(old.eeprom(0x05), 0x03);
}

// The spec sets only the station (3), so the serial is made by the model and its last byte reads
// back as "03".
TEST(ReaderModelSpec, SerialNumberIsReadOnlyAndDiffersPerStation) {
  ReaderSpec spec;
  spec.stationId = 3;
  ReaderModel m(spec);
  EXPECT_EQ(text(ascii(m, "rp04")), "03");
  // A write to serial byte 00h is refused with "?", and the EEPROM still holds 20h there.
  EXPECT_EQ(text(ascii(m, "wp0011")), "?");
  EXPECT_EQ(m.eeprom(0x00), 0x20);

  // A serial given in the spec is used as is: its first byte sits at 00h and its fifth at 04h.
  spec.serial = {0xDE, 0xAD, 0xBE, 0xEF, 0x42};
  ReaderModel given(spec);
  EXPECT_EQ(text(ascii(given, "rp00")), "DE");
  EXPECT_EQ(text(ascii(given, "rp04")), "42");
}

TEST(ReaderModelRegisters, ImmediateChangesTouchOnlyTheRunningCopy) {
  auto m = model("Plenivox 1.1");
  EXPECT_EQ(text(ascii(m, "og0005")), "05");  // id 0: timeout value at 0Fh
  // The running copy takes the new value while the EEPROM keeps its 0Ah.
  EXPECT_EQ(m.runningRegister(0x0F), 0x05);
  EXPECT_EQ(m.eeprom(0x0F), 0x0A);
  EXPECT_EQ(text(ascii(m, "rp0F")), "0A");  // reads come from the EEPROM

  EXPECT_EQ(text(ascii(m, "of0803")), "03");  // id 8: two-bit field, bits 4 and 5 of 13h
  // The value 3 shifted into bits 4 and 5 gives 30h.
  EXPECT_EQ(m.runningRegister(0x13), 0x30);
  // 4 does not fit a two-bit field, so the command is refused and nothing changes.
  EXPECT_EQ(text(ascii(m, "of0804")), "?");
  EXPECT_EQ(text(ascii(m, "of0201")), "01");  // id 2: LED flag, bit 4 of 0Bh
  // 51h is the running value of 0Bh with bit 4 (10h) set.
  EXPECT_EQ(m.runningRegister(0x0B), 0x51);
  EXPECT_EQ(text(ascii(m, "og6301")), "?");  // no such id

  // Reset reloads the running copy from the EEPROM: 0Fh is back at 0Ah and 13h at 00h.
  m.reset();
  EXPECT_EQ(m.runningRegister(0x0F), 0x0A);
  EXPECT_EQ(m.runningRegister(0x13), 0x00);
}

TEST(ReaderModelRegisters, ImmediateIdsFollowTheFamilyTable) {
  auto zwyn20 = model("Zwyn 2.0");  // no AFI immediate id, no third protocol register
  EXPECT_EQ(text(ascii(zwyn20, "og0801")), "?");
  EXPECT_EQ(text(ascii(zwyn20, "of0B01")), "?");
  auto zwyn22 = model("Zwyn 2.2");  // flag 12 has no bit in this family, flag 13 has
  EXPECT_EQ(text(ascii(zwyn22, "of0C01")), "?");
  EXPECT_EQ(text(ascii(zwyn22, "of0D01")), "01");
  // The flag lands in running register 1Bh, which then reads 04h.
  EXPECT_EQ(zwyn22.runningRegister(0x1B), 0x04);
  auto qvr = model("QVR 1.0");  // no immediate commands at all
  EXPECT_EQ(text(ascii(qvr, "og0005")), "?");
}

TEST(ReaderModelSplitting, DataLengthDecidesBetweenCodesSharingAStart) {
  auto iso = model("ISO 0.9v");
  // "r" + block 70h ('p') is a block read, "rp" + 0Ah a register read.
  EXPECT_EQ(iso.codeLength(std::vector<std::uint8_t>{'r', 'p'}, true), 1u);
  // Three bytes fit "rp" plus one register number, so the longer code wins.
  EXPECT_EQ(iso.codeLength(std::vector<std::uint8_t>{'r', 'p', 0x0A}, true), 2u);
  EXPECT_EQ(text(binary(iso, "r", {0x70})), "?");  // a block read: there is no block 70h
  const auto reg = binary(iso, "rp", {0x0A});
  ASSERT_TRUE(reg);
  EXPECT_EQ(reg->data, std::vector<std::uint8_t>{0x01});
  // A byte that begins no code gives length 0.
  EXPECT_EQ(iso.codeLength(std::vector<std::uint8_t>{'q'}, true), 0u);
}

// completeTextCommand returns the length of the first whole text command, or 0 while more
// characters are still needed.
TEST(ReaderModelSplitting, TextCommandsCompleteOnceTheirDataIsIn) {
  auto iso = model("ISO 0.9v");
  EXPECT_EQ(iso.completeTextCommand("r"), 0u);     // could still become "rp"
  // '0' cannot continue "rp", so "r" with its two hex digits is complete at 3.
  EXPECT_EQ(iso.completeTextCommand("r0A"), 3u);
  EXPECT_EQ(iso.completeTextCommand("rp0"), 0u);
  EXPECT_EQ(iso.completeTextCommand("rp0A"), 4u);
  // "v" takes no data, so it is complete after one character and the "g" is left for the next
  // command.
  EXPECT_EQ(iso.completeTextCommand("vg"), 1u);
  EXPECT_EQ(iso.completeTextCommand("."), 1u);
  auto zwyn = model("Zwyn 2.0");
  EXPECT_EQ(zwyn.completeTextCommand("p"), 0u);
  EXPECT_EQ(zwyn.completeTextCommand("po"), 0u);
  EXPECT_EQ(zwyn.completeTextCommand("pon"), 3u);
  EXPECT_EQ(zwyn.completeTextCommand("l01AA"), 0u);  // login length varies: the line decides
  // An unknown start also gives 0 rather than a length.
  EXPECT_EQ(zwyn.completeTextCommand("zz"), 0u);
}

TEST(ReaderModelAnswers, BinaryStatusTellsFailureAndTextForm) {
  auto m = model("Zwyn 2.1");
  const auto version = binary(m, "v");
  ASSERT_TRUE(version);
  // The version answer carries status 04h, while the register read below carries 00h.
  EXPECT_EQ(version->status, 0x04);
  const auto reg = binary(m, "rp", {0x0A});
  ASSERT_TRUE(reg);
  EXPECT_EQ(reg->status, 0x00);
  const auto unknown = binary(m, "q");
  ASSERT_TRUE(unknown);
  // An unknown code still gets a reply: status 05h with the text "?".
  EXPECT_EQ(unknown->status, 0x05);
  EXPECT_EQ(text(unknown), "?");
  // A known code with data of the wrong length is not that command.
  EXPECT_EQ(text(binary(m, "rp", {0x0A, 0x0B})), "?");
}

TEST(ReaderModelAnswers, OldestFirmwareHasNoVersionCommand) {
  // The oldest family has no "v": text framing answers "?", while binary framing and execute give
  // no reply at all.
  auto m = model("Mifare 0.14e/f");
  EXPECT_EQ(text(ascii(m, "v")), "?");
  EXPECT_FALSE(binary(m, "v"));
  // Other commands still work on this firmware; "pr" answers the port value 00.
  EXPECT_EQ(text(ascii(m, "pr")), "00");
  const auto port = binary(m, "pr");
  ASSERT_TRUE(port);
  EXPECT_EQ(port->data, std::vector<std::uint8_t>{0x00});
  EXPECT_FALSE(m.execute("v", {}, true));
}

// execute gets the code already split off; its data is raw bytes with binary framing and hex text
// with text framing.
TEST(ReaderModelAnswers, ExecuteTakesSplitCodeAndData) {
  auto m = model("Zwyn 2.0");
  const std::vector<std::uint8_t> reg{0x0A};
  const auto answer = m.execute("rp", reg, true);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->data, std::vector<std::uint8_t>{0x01});
  EXPECT_EQ(text(m.execute("rp", bytes("0A"), false)), "01");
  // Two registers where one is expected is refused the same way as in binary framing.
  EXPECT_EQ(text(m.execute("rp", bytes("0A0B"), false)), "?");
}

TEST(ReaderModelUserPort, SevenBitValuesLeaveTheOutputLevel) {
  auto m = model("Plenivox 1.0");
  // Each "pw" write is echoed; 01h is then read back by "pr".
  EXPECT_EQ(text(ascii(m, "pw01")), "01");
  EXPECT_EQ(text(ascii(m, "pr")), "01");
  // 85h is echoed and kept in userPort(), yet the port read below still gives the earlier 01.
  EXPECT_EQ(text(ascii(m, "pw85")), "85");
  EXPECT_EQ(m.userPort(), 0x85);
  EXPECT_EQ(text(ascii(m, "pr")), "01");
}

// Each test starts with a Zwyn 2.2 reader holding a classic card with UID 11223344 made with
// Card::factoryKey().
class ReaderModelCard : public ::testing::Test {
 protected:
  ReaderModelCard() : m(model("Zwyn 2.2")) {
    m.placeCard(Card::classic({0x11, 0x22, 0x33, 0x44}, Card::factoryKey()));
  }
  ReaderModel m;
};

TEST_F(ReaderModelCard, SelectAnswersTheUidOnlyWithCardAndField) {
  // Select answers the UID only while a card is present and the field is on; "poff" and removing
  // the card both make it answer "N".
  EXPECT_EQ(text(ascii(m, "s")), "11223344");
  EXPECT_EQ(text(ascii(m, "poff")), "00");
  EXPECT_EQ(text(ascii(m, "s")), "N");
  EXPECT_EQ(text(ascii(m, "pon")), "00");
  m.removeCard();
  EXPECT_EQ(text(ascii(m, "s")), "N");
}

TEST_F(ReaderModelCard, BlocksNeedALoginToTheirSector) {
  // Block 04h is refused with "F" before any login.
  EXPECT_EQ(text(ascii(m, "rb04")), "F");
  // A wrong key is answered "X"; the right one, with key type AAh for sector 01h, gives "L".
  EXPECT_EQ(text(ascii(m, "l01AA000000000000")), "X");
  EXPECT_EQ(text(ascii(m, "l01AA5D2E91C7A03F")), "L");
  // The login covers only blocks 04h to 07h of sector 01h, so block 08h is still refused.
  EXPECT_EQ(text(ascii(m, "rb08")), "F");  // another sector
  const std::string data = "00112233445566778899AABBCCDDEEFF";
  // A block write echoes the 16 written bytes as hex.
  EXPECT_EQ(text(ascii(m, "wb05" + data)), data);
  EXPECT_EQ(text(ascii(m, "rb05")), data);
  // Key A never reads back; key B does.
  EXPECT_EQ(text(ascii(m, "rb07")), "000000000000FF0780695D2E91C7A03F");
  // The card's stored block 5 keeps the written bytes; its last byte is FFh.
  EXPECT_EQ(m.card()->blocks[5][15], 0xFF);
}

TEST_F(ReaderModelCard, StoredKeyLoginAndReadOnlyManufacturerBlock) {
  EXPECT_EQ(text(ascii(m, "l00\r")), "L");  // no key type, the reader's stored key
  // Block 0 starts with the UID; the first five bytes are the UID followed by 44h.
  EXPECT_EQ(text(ascii(m, "rb00")).substr(0, 10), "1122334444");
  // Block 0 cannot be written even after a login.
  EXPECT_EQ(text(ascii(m, "wb00" + std::string(32, '0'))), "F");
  EXPECT_EQ(text(ascii(m, "l40AA5D2E91C7A03F")), "?");  // no sector 40h
  EXPECT_EQ(text(ascii(m, "l01CC5D2E91C7A03F")), "?");  // no key type CCh
}

}  // namespace
}  // namespace tw::sim

// How device names, version texts and answers are classified, without pcscd.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "readerlib/Pcsc.h"

namespace tw {
namespace {

// The table expects these rules. A name is serial when it starts with COM in any case or with
// /dev/. It is a maker reader when its first 17 characters equal Kro RFID to PC/SC, ignoring case,
// so trailing text is ignored but a 16-character prefix or a leading space is not. Anything else,
// including an empty name, is another PC/SC reader.
TEST(PcscNames, DeviceTypeFromName) {
  const struct {
    const char* name;
    int type;
  } cases[] = {
      {"COM7", kDeviceSerial},
      {"com1", kDeviceSerial},
      {"cOm12", kDeviceSerial},
      {"/dev/ttyUSB0", kDeviceSerial},
      {"/dev/pts/3", kDeviceSerial},
      {"Kro RFID to PC/SC 7", kDeviceMakerPcsc},
      {"Kro RFID to PC/SC 00 00", kDeviceMakerPcsc},
      {"KRO rfid TO pc/sc", kDeviceMakerPcsc},
      {"Kro RFID to PC/SCX", kDeviceMakerPcsc},  // only the first 17 characters count
      {"Kro RFID to PC/S", kDeviceOtherPcsc},    // 16 characters
      {"Kro RFID to PC-SC 00 00", kDeviceOtherPcsc},
      {" Kro RFID to PC/SC 00 00", kDeviceOtherPcsc},
      {"Tagwright Sim Reader 01 00", kDeviceOtherPcsc},
      {"/devx/ttyS0", kDeviceOtherPcsc},
      {"co", kDeviceOtherPcsc},
      {"", kDeviceOtherPcsc},
  };
  // The quotes make an empty name or one with a leading space visible in a failure message.
  for (const auto& c : cases) EXPECT_EQ(DeviceTypeOf(c.name), c.type) << '"' << c.name << '"';
}

// The version number decides the family, case is ignored and text after it is too: 2.0 gives 4,
// 2.1 gives 7, 2.2 gives 9, and 2.3 or a bare 2 gives 10. Version 1.9, a missing number, another
// maker, Unknown and an empty text all give 0.
TEST(PcscNames, FamilyCodeFromVersionText) {
  const struct {
    const char* version;
    int family;
  } cases[] = {
      {"Zwyn 2.0", 4},   {"zwyn 2.0 beta", 4}, {"Zwyn 2.1", 7}, {"ZWYN 2.2x", 9},
      {"Zwyn 2.3", 10},  {"Zwyn 2", 10},       {"Zwyn 1.9", 0}, {"Zwyn ", 0},
      {"Plenivox 1.0", 0}, {"Unknown", 0},     {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(PcscFamilyCode(c.version), c.family) << c.version;
}

// Reader or service gone ends loops; a missing card or a refused request does not.
TEST(PcscNames, DeviceGoneResults) {
  // Every code in the first list must count as the device being gone. Every code in the second
  // list, success (0) included, must not. Hex output makes a failing code readable.
  for (long gone : {0x80100017L, 0x80100009L, 0x8010002EL, 0x8010001DL, 0x8010001EL, 0x80100013L, 0x80100003L}) {
    EXPECT_TRUE(IsPcscDeviceGone(gone)) << std::hex << gone;
  }
  for (long other : {0L, 0x80100014L, 0x80100069L, 0x8010000CL, 0x80100016L, 0x8010001FL, 0x80100008L}) {
    EXPECT_FALSE(IsPcscDeviceGone(other)) << std::hex << other;
  }
}

// An answer shorter than eight bytes gives Unknown. With eight or more bytes, the text runs up to
// the first zero byte or the end.
TEST(PcscNames, VersionTextNeedsEightBytesAndEndsAtZero) {
  const auto text = [](std::string bytes) {
    const std::vector<std::uint8_t> answer(bytes.begin(), bytes.end());
    return PcscVersionText(answer);
  };
  EXPECT_EQ(text(""), "Unknown");
  EXPECT_EQ(text("Zwyn 2."), "Unknown");
  EXPECT_EQ(text("Zwyn 2.1"), "Zwyn 2.1");
  // The explicit length 13 keeps the embedded zero and the junk after it, and the junk must be
  // dropped.
  EXPECT_EQ(text(std::string("Zwyn 2.1\0junk", 13)), "Zwyn 2.1");
  // Eight bytes arrived, so it is a version text even though it reads short.
  EXPECT_EQ(text(std::string("AB\0\0\0\0\0\0", 8)), "AB");
}

TEST(PcscNames, EscapeAnswerDataStaysInsideWhatArrived) {
  using Bytes = std::vector<std::uint8_t>;
  // Header as built here: a type byte, a 32-bit length with its low byte first, five filler bytes,
  // and the mark at byte 10. Data starts at byte 11.
  const auto header = [](std::uint8_t type, std::uint32_t length, std::uint8_t mark) {
    Bytes m = {type, static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
               static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24),
               0, 0, 0, 0, 0, mark};
    return m;
  };
  // Appends the data after the header.
  const auto with = [](Bytes m, Bytes data) {
    m.insert(m.end(), data.begin(), data.end());
    return m;
  };
  const struct {
    const char* what;
    Bytes received;
    Bytes data;
  } cases[] = {
      {"well formed", with(header(0x83, 3, 0xA0), {0x11, 0x22}), {0x11, 0x22}},
      {"status bytes ignored",
       [&] {
         Bytes m = with(header(0x83, 2, 0xA0), {0x33});
         // Nonzero bytes 7 and 8 show that these header bytes are not checked.
         m[7] = 0x40;
         m[8] = 0xFE;
         return m;
       }(),
       {0x33}},
      {"no data", header(0x83, 1, 0xA0), {}},
      {"wrong type", with(header(0x80, 3, 0xA0), {0x11, 0x22}), {}},
      {"no A0h", with(header(0x83, 3, 0x00), {0x11, 0x22}), {}},
      {"header cut short", Bytes{0x83, 0x03, 0x00, 0x00, 0x00}, {}},
      {"nothing", Bytes{}, {}},
      {"length 0", with(header(0x83, 0, 0xA0), {0x11}), {}},
      {"length beyond the bytes", with(header(0x83, 200, 0xA0), {0x11, 0x22}), {0x11, 0x22}},
      {"length near 2^32", with(header(0x83, 0xFFFFFFFF, 0xA0), {0x11}), {0x11}},
      {"trailing bytes beyond the length", with(header(0x83, 2, 0xA0), {0x11, 0x22}), {0x11}},
  };
  // Across the cases, the data is length minus one bytes, cut to what follows the 11-byte header.
  // Length 3 with two bytes gives both, and length 2 with two bytes gives one. Lengths 200 and
  // FFFFFFFFh give only what arrived. A wrong type, a missing A0h mark, a short header or length 0
  // give nothing.
  for (const auto& c : cases) {
    const auto data = EscapeAnswerData(c.received);
    EXPECT_EQ(Bytes(data.begin(), data.end()), c.data) << c.what;
  }
}

}  // namespace
}  // namespace tw

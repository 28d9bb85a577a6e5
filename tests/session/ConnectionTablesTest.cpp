/*
 * Checks the table-like lookups of the connection session, each fed with literal inputs and
 * expected outputs. It covers sorting a device name into serial, maker PC/SC or other PC/SC;
 * turning firmware version text into a family code, exactly for serial readers and ignoring case
 * for PC/SC; building PC/SC version text and device ids from raw answers; the manual-open dialog's
 * baud and protocol choice; the toolbar state for each connection; and the high baud rate
 * question. Failure messages quote the input so the failing row can be found.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "session/ConnectionControls.h"
#include "session/ConnectionMessages.h"
#include "session/DeviceType.h"
#include "session/FamilyCode.h"
#include "session/ManualOpenChoice.h"
#include "session/HighBaudQuestion.h"
#include "session/PcscIdentity.h"

namespace tw {
namespace {

// The rows fix the matching rules. "/dev/" must match exactly with its slash ("/devx" fails) and
// in lower case. "com" matches in any case with nothing after it ("Com"), while two letters fail.
// The maker name is a case-insensitive prefix that must reach "PC/SC" in full. Anything else, the
// empty name included, falls to kDeviceOtherPcsc.
TEST(DeviceTypeTest, SerialMakerPcscAndOtherReaders) {
  struct Case {
    std::string_view name;
    std::int32_t type;
  };
  const Case cases[] = {
      {"/dev/ttyUSB0", kDeviceSerial},
      {"/dev/pts/7", kDeviceSerial},
      {"/DEV/ttyS0", kDeviceOtherPcsc},  // not a path: paths are case-sensitive
      {"/devx", kDeviceOtherPcsc},
      {"com1", kDeviceSerial},
      {"COM7", kDeviceSerial},
      {"Com", kDeviceSerial},
      {"co", kDeviceOtherPcsc},
      {"Kro RFID to PC/SC 00 00", kDeviceMakerPcsc},
      {"kro rfid to pc/sc 01 00", kDeviceMakerPcsc},
      {"Kro RFID to PC/SC", kDeviceMakerPcsc},
      {"Kro RFID to PC/S", kDeviceOtherPcsc},
      {"Kro RFID to PC-SC 00 00", kDeviceOtherPcsc},
      {"Generic CCID Reader 00 00", kDeviceOtherPcsc},
      {"", kDeviceOtherPcsc},
  };
  // The quotes make an empty name visible in the failure output.
  for (const Case& c : cases) EXPECT_EQ(DeviceTypeOf(c.name), c.type) << '"' << c.name << '"';
}

// Prefixes are compared case for case and trailing text is ignored ("Mifare 0.15xyz" gives 2). A
// "Zwyn 2" that is not followed by .0, .1 or .2 gives 10, so "Zwyn 29" and a bare "Zwyn 2" both
// do. "Plenivox 1.0" is a prefix (so "1.01" gives 6), and any other "Plenivox 1" gives 11.
// Unrecognised text gives 0, and that includes "Bootloader".
TEST(FamilyCodeTest, SerialVersionTexts) {
  struct Case {
    std::string_view version;
    std::int32_t family;
  };
  const Case cases[] = {
      {"Mifare 0.14 2001-03-01", 1},
      {"Mifare 0.15", 2},
      {"Mifare 0.15xyz", 2},
      {"Mifare 0.1", 0},
      {"Mifare 0.16", 0},
      {"mifare 0.14", 0},  // the serial tests compare exactly
      {"ISO 0.9v", 3},
      {"ISO 0.9", 0},
      {"Zwyn 2.0 USB", 4},
      {"Zwyn 2.1", 7},
      {"Zwyn 2.2", 9},
      {"Zwyn 2.3", 10},
      {"Zwyn 29", 10},
      {"Zwyn 2", 10},
      {"ZWYN 2.0", 0},
      {"Zwyn 1.9", 0},
      {"KORVATIN 1.03", 5},
      {"Korvatin 1.03", 0},
      {"QVR 1.1", 5},
      {"QVR 2", 0},
      {"Plenivox 1.0", 6},
      {"Plenivox 1.01", 6},
      {"Plenivox 1.1", 11},
      {"Plenivox 1", 11},
      {"Plenivox 2", 0},
      {"Mifare 1", 8},
      {"Mifare 1.07 (C)", 8},
      {"Bootloader 1.2", 0},
      {"", 0},
      {"Unknown", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodeOf(FamilyCodeFromVersion(c.version)), c.family) << '"' << c.version << '"';
  }
}

// Only Zwyn texts are recognised here. Case is ignored ("zWyN 2.7" gives 10), but a bare "Zwyn "
// or "Zwyn 1" gives 0. Serial-only texts such as "Plenivox 1.0" also give 0.
TEST(FamilyCodeTest, PcscVersionTextsIgnoreCase) {
  struct Case {
    std::string_view version;
    std::int32_t family;
  };
  const Case cases[] = {
      {"Zwyn 2.0", 4}, {"zwyn 2.0 PC/SC", 4}, {"ZWYN 2.1", 7}, {"Zwyn 2.2", 9},
      {"zWyN 2.7", 10}, {"Zwyn 2", 10},         {"Zwyn 1", 0},   {"Mifare 0.14", 0},
      {"Plenivox 1.0", 0}, {"Unknown", 0},      {"", 0},
      {"zwyn 2.0 beta", 4}, {"ZWYN 2.2x", 9},    {"Zwyn 2.3", 10}, {"Zwyn 1.9", 0},
      {"Zwyn ", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CodeOf(FamilyCodeFromPcscVersion(c.version)), c.family) << '"' << c.version << '"';
  }
}

// Matching is case-sensitive and needs the whole word, so "bootloader" and "Boot" fail.
TEST(FamilyCodeTest, BootloaderIsRecognisedByItsExactPrefix) {
  EXPECT_TRUE(IsBootloaderVersion("Bootloader"));
  EXPECT_TRUE(IsBootloaderVersion("Bootloader 2.0"));
  EXPECT_FALSE(IsBootloaderVersion("bootloader"));
  EXPECT_FALSE(IsBootloaderVersion("Boot"));
  // kFamilyNone codes as -1, which keeps it apart from the 0 that unrecognised texts give.
  EXPECT_EQ(CodeOf(kFamilyNone), -1);
}

// Input shorter than eight bytes gives "Unknown". Otherwise the text ends at the first zero byte,
// so eight zero bytes give an empty string rather than "Unknown".
TEST(PcscIdentityTest, VersionTextNeedsEightBytesAndEndsAtZero) {
  auto bytes = [](std::string_view s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  EXPECT_EQ(PcscVersionText(bytes("")), "Unknown");
  EXPECT_EQ(PcscVersionText(bytes("Zwyn 2.")), "Unknown");  // 7 bytes
  EXPECT_EQ(PcscVersionText(bytes("Zwyn 2.0")), "Zwyn 2.0");
  // The explicit length of 16 keeps the embedded zero and the bytes after it. A string_view built
  // from the bare literal would stop at the zero.
  EXPECT_EQ(PcscVersionText(bytes(std::string_view("Zwyn 2.1\0garbage", 16))), "Zwyn 2.1");
  EXPECT_EQ(PcscVersionText(bytes(std::string_view("\0\0\0\0\0\0\0\0", 8))), "");
}

// Each answer gives its first byte as two upper-case hex digits (0xc3 becomes "C3"), and any
// further bytes are dropped. An empty answer gives "--", so five answers always give ten
// characters.
TEST(PcscIdentityTest, DeviceIdTakesTheFirstByteOfEachAnswer) {
  const std::vector<std::vector<std::uint8_t>> answers = {
      {0x00, 0x99}, {0x1A}, {0xFF, 0x00, 0x00}, {0xc3}, {0x07}};
  EXPECT_EQ(PcscDeviceId(answers), "001AFFC307");
  const std::vector<std::vector<std::uint8_t>> missing = {{0x12}, {}, {0x34}, {}, {0x56}};
  EXPECT_EQ(PcscDeviceId(missing), "12--34--56");
}

// A rate found in kBaudRates selects its own index. A rate not in the table, including 0 and -1,
// falls back to index 0, which is 9600. A protocol of 1 reads back as kBinary.
TEST(ManualOpenChoiceTest, OpensWithTheCurrentSettingsChecked) {
  for (std::size_t i = 0; i < ManualOpenChoice::kBaudRates.size(); ++i) {
    const ManualOpenChoice choice(ManualOpenChoice::kBaudRates[i], 1);
    EXPECT_EQ(choice.BaudIndex(), static_cast<int>(i));
    EXPECT_EQ(choice.BaudRate(), ManualOpenChoice::kBaudRates[i]);
    EXPECT_EQ(choice.Protocol(), ManualOpenChoice::kBinary);
  }
  for (std::int32_t odd : {0, 4800, 14400, 921600, -1}) {
    const ManualOpenChoice choice(odd, 0);
    EXPECT_EQ(choice.BaudIndex(), 0) << odd;
    EXPECT_EQ(choice.BaudRate(), 9600) << odd;
  }
}

// Index 6 is 460800, and indices 7 and -1 leave that rate in place. An unknown protocol value (5)
// does not keep kBinary but reads back as kAscii.
TEST(ManualOpenChoiceTest, ClicksTakeEffectAndStrayValuesAreIgnored) {
  ManualOpenChoice choice(9600, 0);
  choice.SelectBaudIndex(6);
  choice.SelectProtocol(ManualOpenChoice::kBinary);
  EXPECT_EQ(choice.BaudRate(), 460800);
  EXPECT_EQ(choice.Protocol(), 1);
  choice.SelectBaudIndex(7);
  choice.SelectBaudIndex(-1);
  EXPECT_EQ(choice.BaudRate(), 460800);
  choice.SelectProtocol(5);
  EXPECT_EQ(choice.Protocol(), ManualOpenChoice::kAscii);
}

// Each expectation holds the open button, the fast button and five flags. When closed, both
// buttons show their closed images whether or not the last open was fast. The third and fourth
// flags are true only for a closed serial reader. When open, the button for the mode not in use
// gets both flags false. The sixth flag is set only for an open serial reader, and the last one
// whenever a reader is open.
TEST(ConnectionControlsTest, ButtonsAndCommandsFollowTheConnection) {
  struct Case {
    const char* what;
    bool open;
    bool fast;
    std::int32_t type;
    ConnectionControls expected;
  };
  const ToolButtonState openIdle{kImageClosed, false, true};
  const ToolButtonState fastIdle{kImageFastClosed, false, true};
  const Case cases[] = {
      {"closed serial", false, false, kDeviceSerial,
       {openIdle, fastIdle, true, true, true, true, false}},
      {"closed serial after fast", false, true, kDeviceSerial,
       {openIdle, fastIdle, true, true, true, true, false}},
      {"closed PC/SC", false, false, kDeviceOtherPcsc,
       {openIdle, fastIdle, true, true, false, false, false}},
      {"open serial", true, false, kDeviceSerial,
       {{kImageOpened, true, true}, {kImageFastClosed, false, false}, false, false, false, true,
        true}},
      {"open fast serial", true, true, kDeviceSerial,
       {{kImageClosed, false, false}, {kImageFastOpened, true, true}, false, false, false, true,
        true}},
      {"open maker PC/SC", true, false, kDeviceMakerPcsc,
       {{kImageOpened, true, true}, {kImageFastClosed, false, false}, false, false, false, false,
        true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ConnectionControlsFor(c.open, c.fast, c.type), c.expected) << c.what;
  }
}

// The boundary is strict: 115200 itself asks nothing.
TEST(ConnectionMessagesTest, OnlyRatesAbove115200AskBeforeApplying) {
  EXPECT_FALSE(AsksHighBaudRateQuestion(115200));
  EXPECT_FALSE(AsksHighBaudRateQuestion(9600));
  EXPECT_TRUE(AsksHighBaudRateQuestion(230400));
  EXPECT_TRUE(AsksHighBaudRateQuestion(460800));
}

}  // namespace
}  // namespace tw

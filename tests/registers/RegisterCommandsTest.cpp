#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RegisterCommands.h"
#include "RegisterReaderState.h"

namespace tw {
namespace {

std::string Describe(RegisterFraming framing, const RegisterCommand& command) {
  if (framing == RegisterFraming::AsciiText) return command.name + " " + std::string(TextOf(command.data));
  return command.name + " [" + ToHex(CountedOf(command.data), " ") + "]";
}

TEST(RegisterCommandsTest, FramingFollowsDeviceTypeAndAsciiFlag) {
  EXPECT_EQ(RegisterCommands::FramingFor(kDeviceSerial, true), RegisterFraming::AsciiText);
  EXPECT_EQ(RegisterCommands::FramingFor(kDeviceSerial, false), RegisterFraming::BinaryCounted);
  EXPECT_EQ(RegisterCommands::FramingFor(kDeviceMakerPcsc, true), RegisterFraming::Pcsc);
  EXPECT_EQ(RegisterCommands::FramingFor(kDeviceOtherPcsc, false), RegisterFraming::Pcsc);
}

TEST(RegisterCommandsTest, CommandsPerFraming) {
  const struct {
    RegisterFraming framing;
    std::vector<std::string> expected;
  } rows[] = {
      {RegisterFraming::AsciiText,
       {"read register 0A", "write register 0AFE", "og 0A25", "of 0802"}},
      {RegisterFraming::BinaryCounted,
       {"read register [0A]", "write register [0A FE]", "og [0A 25]", "of [08 02]"}},
      {RegisterFraming::Pcsc, {"rp [0A]", "wp [0A FE]", "og [0A 25]", "of [08 02]"}},
  };
  for (const auto& row : rows) {
    const std::vector<std::string> actual = {
        Describe(row.framing, RegisterCommands::Read(row.framing, 0x0A)),
        Describe(row.framing, RegisterCommands::Write(row.framing, 0x0A, 0xFE)),
        Describe(row.framing, RegisterCommands::SetRegisterImmediately(row.framing, 0x0A, 0x25)),
        Describe(row.framing, RegisterCommands::SetFlagImmediately(row.framing, 0x08, 0x02)),
    };
    EXPECT_EQ(actual, row.expected);
  }
}

// Missing or malformed answers give what their bytes convert to, never more.
TEST(RegisterCommandsTest, ReadValueOfGoodMissingAndMalformedAnswers) {
  const auto text = RegisterFraming::AsciiText;
  EXPECT_EQ(RegisterCommands::ReadValue(text, TextData("3F")), 0x3F);
  EXPECT_EQ(RegisterCommands::ReadValue(text, TextData("")), 0x00);
  EXPECT_EQ(RegisterCommands::ReadValue(text, TextData("?")), 0x00);
  EXPECT_EQ(RegisterCommands::ReadValue(text, TextData("1G")), 0x10);
  EXPECT_EQ(RegisterCommands::ReadValue(text, TextData(std::string(600, 'F'))), 0xFF);

  for (auto counted : {RegisterFraming::BinaryCounted, RegisterFraming::Pcsc}) {
    EXPECT_EQ(RegisterCommands::ReadValue(counted, CountedData(std::vector<std::uint8_t>{0x05})), 0x05);
    EXPECT_EQ(RegisterCommands::ReadValue(counted, CountedData(std::vector<std::uint8_t>{0x07, 0x08})), 0x07);
    // An empty answer whose buffer still holds an older byte reads as 0.
    DataBuffer stale = CountedData(std::vector<std::uint8_t>{0xAA});
    ClearData(stale);
    EXPECT_EQ(RegisterCommands::ReadValue(counted, stale), 0x00);
  }
}

}  // namespace
}  // namespace tw

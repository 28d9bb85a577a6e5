/*
 * Checks the pure command builders: which framing a device type and ASCII flag select, how read,
 * write, immediate register and immediate flag commands are named and encoded under each framing,
 * and which answers ReadValue accepts as one register value. Describe renders a command the way
 * FakeRegisterConnection logs calls, so expected strings read the same in both test files.
 */
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "registers/RegisterCommands.h"
#include "registers/RegisterReaderState.h"

namespace tw {
namespace {

std::string Describe(RegisterFraming framing, const RegisterCommand& command) {
  if (framing == RegisterFraming::AsciiText) return command.name + " " + std::string(TextOf(command.data));
  // Counted data shows as spaced hex bytes in brackets, e.g. 0x0A, 0xFE gives [0A FE].
  return command.name + " [" + ToHex(CountedOf(command.data), " ") + "]";
}

// A serial device follows the ASCII flag; either PC/SC device type selects Pcsc whatever the flag
// says.
TEST(RegisterCommandsTest, FramingFollowsDeviceTypeAndAsciiFlag) {
  EXPECT_EQ(RegisterCommands::FramingFor(kDeviceSerial, true), RegisterFraming::AsciiText);
  EXPECT_EQ(RegisterCommands::FramingFor(kDeviceSerial, false), RegisterFraming::BinaryCounted);
  EXPECT_EQ(RegisterCommands::FramingFor(kDeviceMakerPcsc, true), RegisterFraming::Pcsc);
  EXPECT_EQ(RegisterCommands::FramingFor(kDeviceOtherPcsc, false), RegisterFraming::Pcsc);
}

// ASCII puts address and value side by side as hex digits (0A and FE give 0AFE); the other
// framings send the same bytes counted. Pcsc names read and write rp and wp, while og and of keep
// their names in all three framings.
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

// Only an answer that holds exactly one register value gives a value; anything else (no
// answer, an error mark, a status byte taken for data, a stale or overlong answer) gives none.
TEST(RegisterCommandsTest, ReadValueOfGoodMissingAndMalformedAnswers) {
  using Bytes = std::vector<std::uint8_t>;
  DataBuffer stale = CountedData(Bytes{0xAA});
  ClearData(stale);  // an empty answer whose buffer still holds an older byte
  // ASCII needs exactly two hex digits, either case ("a0" gives A0); BinaryCounted needs exactly
  // one byte; Pcsc takes the first of one or more bytes (07 08 gives 07). An empty answer gives
  // nothing, whatever its buffer still holds.
  const struct {
    RegisterFraming framing;
    DataBuffer answer;
    std::optional<std::uint8_t> value;
  } rows[] = {
      {RegisterFraming::AsciiText, TextData("3F"), 0x3F},
      {RegisterFraming::AsciiText, TextData("a0"), 0xA0},
      {RegisterFraming::AsciiText, TextData(""), std::nullopt},
      {RegisterFraming::AsciiText, TextData("?"), std::nullopt},
      {RegisterFraming::AsciiText, TextData("1G"), std::nullopt},
      {RegisterFraming::AsciiText, TextData("5"), std::nullopt},
      {RegisterFraming::AsciiText, TextData("0041"), std::nullopt},
      {RegisterFraming::AsciiText, TextData(std::string(600, 'F')), std::nullopt},
      {RegisterFraming::BinaryCounted, CountedData(Bytes{0x05}), 0x05},
      {RegisterFraming::BinaryCounted, CountedData(Bytes{0x00, 0x41}), std::nullopt},
      {RegisterFraming::BinaryCounted, stale, std::nullopt},
      {RegisterFraming::Pcsc, CountedData(Bytes{0x05}), 0x05},
      {RegisterFraming::Pcsc, CountedData(Bytes{0x07, 0x08}), 0x07},
      {RegisterFraming::Pcsc, stale, std::nullopt},
  };
  for (const auto& row : rows) {
    // On failure the framing is printed as its number together with the first four buffer bytes in
    // hex.
    EXPECT_EQ(RegisterCommands::ReadValue(row.framing, row.answer), row.value)
        << static_cast<int>(row.framing) << " " << ToHex(std::span(row.answer).first(4));
  }
}

}  // namespace
}  // namespace tw

// Each firmware family on a real pseudo-terminal: identity answers in both framings.
#include <gtest/gtest.h>

#include "tests/sim/SimLine.h"

namespace tw::sim::test {
namespace {

// What one firmware family is expected to answer; readRegister is the command prefix for reading a
// register, and lineEnd is the ASCII terminator, "\n\r" for the oldest family.
struct Family {
  const char* version;
  bool knowsVersion;        // "v"
  const char* readRegister; // "" when the firmware has no registers
  int stationRegister;
  int serialRegisters;
  bool binaryCapable;
  const char* lineEnd;
};

void PrintTo(const Family& f, std::ostream* os) { *os << f.version; }

class FirmwareFamily : public ::testing::TestWithParam<Family> {};

// Formats the low byte as two uppercase hex digits and drops higher bits: 10 gives "0A", 0x10A
// also gives "0A".
std::string hex2(int v) {
  static constexpr char d[] = "0123456789ABCDEF";
  return {d[(v >> 4) & 0xF], d[v & 0xF]};
}

TEST_P(FirmwareFamily, AnswersIdentityInAscii) {
  const auto& f = GetParam();
  SimLine line(oneReader(readerSpec(f.version, false, 7)));
  ASSERT_TRUE(line.ready());
  auto& c = *line.client;
  const auto ask = [&](std::string_view command) {
    c.write(command);
    return c.readLine(2000ms, f.lineEnd).value_or("<none>");
  };

  EXPECT_EQ(ask("v"), f.knowsVersion ? f.version : "?");
  // An empty readRegister marks a firmware without registers; it must then answer "?" to "g".
  const bool hasRegisters = f.readRegister[0] != '\0';
  EXPECT_EQ(ask("g"), hasRegisters ? "07" : "?");
  if (hasRegisters) {
    EXPECT_EQ(ask(std::string(f.readRegister) + hex2(f.stationRegister)), "07");
    std::string serial;
    // Registers 0 to n-1 each answer two characters: 5 registers give the 10-character
    // "2025070007", 4 give "20250707".
    for (int r = 0; r < f.serialRegisters; ++r) serial += ask(std::string(f.readRegister) + hex2(r));
    EXPECT_EQ(serial, f.serialRegisters == 5 ? "2025070007" : "20250707");
    EXPECT_EQ(ask("pr"), "00");
  }
  EXPECT_EQ(ask("."), "?");
  // After a reset the reader announces itself with its version line.
  EXPECT_EQ(ask("x"), f.version);
}

TEST_P(FirmwareFamily, AnswersIdentityInBinary) {
  const auto& f = GetParam();
  SimLine line(oneReader(readerSpec(f.version, true, 7)));
  ASSERT_TRUE(line.ready());
  auto& c = *line.client;
  // The table sets binaryCapable to false only for the family without registers, so the binary
  // path below always has a read prefix.
  if (!f.binaryCapable) {
    // Firmware without binary framing keeps talking ASCII whatever it was built with.
    c.write(binaryCommand(7, "v"));
    EXPECT_EQ(c.readLine(2000ms, f.lineEnd), "?");
    c.write("v");
    EXPECT_EQ(c.readLine(2000ms, f.lineEnd), f.version);
    return;
  }

  c.write(binaryCommand(7, "v"));
  if (f.knowsVersion) {
    EXPECT_EQ(c.readFrame(), textBytes(f.version));
  } else {
    EXPECT_TRUE(c.readQuiet().empty());  // unknown codes get no answer in binary
    c.write(binaryCommand(7, "pr"));
    EXPECT_EQ(c.readFrame(), (std::vector<std::uint8_t>{0x00}));
  }
  // The station is 7, yet a request to address 0xFF still gets an answer carrying 07.
  c.write(binaryCommand(0xFF, "g"));
  EXPECT_EQ(c.readFrame(), (std::vector<std::uint8_t>{0x07}));
  // In binary framing the register number is sent as a raw argument byte, not as two hex
  // characters.
  c.write(binaryCommand(7, f.readRegister, {static_cast<std::uint8_t>(f.stationRegister)}));
  EXPECT_EQ(c.readFrame(), (std::vector<std::uint8_t>{0x07}));
}

// Setting every family's station to 7 lets the expected "07" answers stay the same for each
// family.
INSTANTIATE_TEST_SUITE_P(
    Versions, FirmwareFamily,
    ::testing::Values(Family{"Zwyn 2.0", true, "rp", 0x0A, 5, true, "\r\n"},
                      Family{"Zwyn 2.1", true, "rp", 0x0A, 5, true, "\r\n"},
                      Family{"Zwyn 2.2", true, "rp", 0x0A, 5, true, "\r\n"},
                      Family{"Zwyn 2.3", true, "rp", 0x0A, 5, true, "\r\n"},
                      Family{"ISO 0.9v", true, "rp", 0x0A, 5, true, "\r\n"},
                      Family{"QVR 1.0", true, "rp", 0x0A, 5, true, "\r\n"},
                      Family{"KORVATIN 1.0", true, "rp", 0x0A, 5, true, "\r\n"},
                      Family{"Mifare 0.15d", true, "re", 0x04, 4, true, "\r\n"},
                      Family{"Mifare 0.15e", true, "re", 0x04, 4, true, "\r\n"},
                      Family{"Mifare 1.0", true, "re", 0x04, 4, true, "\r\n"},
                      Family{"Mifare 0.14e/f", false, "re", 0x04, 4, true, "\r\n"},
                      Family{"Plenivox 1.0", true, "rp", 0x0A, 5, true, "\r\n"},
                      Family{"Plenivox 1.1", true, "rp", 0x0A, 5, true, "\r\n"},
                      Family{"KORVATIN 0.12b", true, "", 0, 0, false, "\n\r"}),
    [](const ::testing::TestParamInfo<Family>& info) {
      // Keeps only letters and digits, because gtest names allow nothing else: "Mifare 0.14e/f"
      // becomes "Mifare014ef" and "ISO 0.9v" becomes "ISO09v".
      std::string name;
      for (const char* p = info.param.version; *p != '\0'; ++p) {
        if (std::isalnum(static_cast<unsigned char>(*p))) name.push_back(*p);
      }
      return name;
    });

}  // namespace
}  // namespace tw::sim::test

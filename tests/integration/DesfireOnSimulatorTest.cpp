// The DESFire command layer end to end: the library on a pseudo-terminal against the simulated
// reader with a simulated DESFire card and SAM, in both framings.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "SimReaderFixture.h"
#include "readerlib/Desfire.h"
#include "sim/CardTypes.h"

namespace tw::testing {
namespace {

std::string Repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

std::string Pattern(int bytes, int seed) {
  std::string text;
  for (int i = 0; i < bytes; ++i) text += ToHex(std::vector<std::uint8_t>{static_cast<std::uint8_t>(i * 13 + seed)});
  return text;
}

const std::string kZeroKey = Repeat("00", 16);
const std::string k3DesKey = "00112233445566778899AABBCCDDEEFF";

class DesfireOnSimulator : public SimReaderTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    binary_ = GetParam();
    startBus({Spec("Plenivox 1.1", binary_)});
    const sim::CardSpec card = sim::parseCardSpec("desfire");
    ASSERT_TRUE(card.valid && card.card);
    simulator_->reader(0).placeCard(*card.card);
    openManual(9600, binary_);
    SetTimeout(port_, 1000);
  }

  // Runs an operation with hex parameters; the answer in ASCII form whatever the framing
  // (markers as their letters, "S" followed by the status bytes in hex).
  std::string op(int operation, std::string_view params = "") {
    DataBuffer data{};
    if (binary_) {
      std::vector<std::uint8_t> bytes;
      for (std::size_t i = 0; i + 1 < params.size(); i += 2) bytes.push_back(HexPairValue(params.substr(i, 2)));
      data = CountedData(bytes);
    } else {
      data = TextData(params);
    }
    DataBuffer answer{};
    DesfireOperation(reader_, operation, data, answer);
    if (!binary_) return std::string(TextOf(answer));
    const auto bytes = CountedOf(answer);
    if (bytes.size() == 1 && (std::isupper(bytes[0]) || bytes[0] == '?')) return std::string(1, static_cast<char>(bytes[0]));
    if (bytes.size() == 3 && bytes[0] == 'S') return "S" + ToHex(bytes.subspan(1));
    return ToHex(bytes);
  }

  bool binary_ = false;
};

TEST_P(DesfireOnSimulator, ApplicationsFilesAndTransactions) {
  ASSERT_EQ(op(0, "00"), "00");
  ASSERT_EQ(op(1, "00" + kZeroKey), "00");
  ASSERT_EQ(op(10), "00");
  ASSERT_EQ(op(6, "563412" "0F" "02"), "00");
  EXPECT_EQ(op(8), "00563412");
  ASSERT_EQ(op(9, "563412"), "00");
  ASSERT_EQ(op(1, "00" + kZeroKey), "00");
  // Key 1 becomes a two-key triple-DES key; a wrong key is refused and leaves no session.
  ASSERT_EQ(op(4, "01" "00" + k3DesKey + kZeroKey), "00");
  EXPECT_EQ(op(1, "01" + kZeroKey), "S91AE");
  EXPECT_EQ(op(32, "00011111"), "00");
  EXPECT_EQ(op(26, "01000000"), "A");
  ASSERT_EQ(op(1, "01" + k3DesKey), "00");

  struct Comm {
    const char* setting;
    int file;
  };
  for (const Comm comm : {Comm{"00", 0}, Comm{"01", 1}, Comm{"03", 2}}) {
    SCOPED_TRACE(comm.setting);
    const auto file = [&](int offset) { return ToHex(std::vector<std::uint8_t>{static_cast<std::uint8_t>(comm.file + offset)}); };
    // Standard data file: 200 bytes written and read back, several frames each way.
    EXPECT_EQ(op(32, file(0) + comm.setting + "1111"), "00");
    EXPECT_EQ(op(15, "2C0100"), "00");
    const std::string data = Pattern(200, comm.file);
    EXPECT_EQ(op(23, "000000" + data), "00");
    EXPECT_EQ(op(21, "000000C80000"), "00" + data);
    EXPECT_EQ(op(21, "640000100000"), "00" + data.substr(200, 32));

    // Backup data file: the write counts after the commit.
    EXPECT_EQ(op(32, file(3) + comm.setting + "1111"), "00");
    EXPECT_EQ(op(16, "400000"), "00");
    const std::string backup = Pattern(64, 7);
    EXPECT_EQ(op(23, "000000" + backup), "00");
    EXPECT_EQ(op(30), "00");
    EXPECT_EQ(op(21, "000000400000"), "00" + backup);

    // Value file: credit, debit and limited credit with commit and abort.
    EXPECT_EQ(op(32, file(6) + comm.setting + "1111"), "00");
    EXPECT_EQ(op(17, "00000000" "E8030000" "64000000" "01"), "00");
    EXPECT_EQ(op(26, "32000000"), "00");
    EXPECT_EQ(op(30), "00");
    EXPECT_EQ(op(25), "0096000000");
    EXPECT_EQ(op(27, "1E000000"), "00");
    EXPECT_EQ(op(31), "00");
    EXPECT_EQ(op(25), "0096000000");
    EXPECT_EQ(op(27, "1E000000"), "00");
    EXPECT_EQ(op(30), "00");
    EXPECT_EQ(op(25), "0078000000");
    EXPECT_EQ(op(28, "0A000000"), "00");
    EXPECT_EQ(op(30), "00");
    EXPECT_EQ(op(25), "0082000000");

    // Record files.
    const std::string record = Pattern(16, 3);
    EXPECT_EQ(op(32, file(9) + comm.setting + "1111"), "00");
    EXPECT_EQ(op(18, "100000" "050000"), "00");
    EXPECT_EQ(op(24, "000000" "100000" + record), "00");
    EXPECT_EQ(op(30), "00");
    EXPECT_EQ(op(22, "000000" "010000" "100000"), "00" + record);
    EXPECT_EQ(op(29, file(9)), "00");
    EXPECT_EQ(op(30), "00");
    EXPECT_EQ(op(32, file(12) + comm.setting + "1111"), "00");
    EXPECT_EQ(op(19, "100000" "030000"), "00");
    EXPECT_EQ(op(24, "000000" "100000" + record), "00");
    EXPECT_EQ(op(30), "00");
    EXPECT_EQ(op(22, "000000" "010000" "100000"), "00" + record);

    EXPECT_EQ(op(20, file(0)), "00");
  }
  EXPECT_EQ(op(20, "00"), "S91F0");
  EXPECT_EQ(op(12).substr(0, 2), "00");
  EXPECT_EQ(op(13, "03").substr(0, 4), "0001");  // backup file, MACed
  EXPECT_EQ(op(32, "0300EEEE"), "00");
  EXPECT_EQ(op(14, "031111"), "00");
  EXPECT_EQ(op(13, "03").substr(0, 10), "0001031111");
  EXPECT_EQ(op(5, "01"), "0055");  // the version is kept in the key's parity bits

  // The application master key changed while authenticated with it, then used.
  ASSERT_EQ(op(1, "00" + kZeroKey), "00");
  EXPECT_EQ(op(3), "000F02");
  EXPECT_EQ(op(2, "0B"), "00");
  EXPECT_EQ(op(3), "000B02");
  const std::string desKey = Repeat("2468ACE013579BDF", 2);
  ASSERT_EQ(op(4, "00" "00" + desKey + kZeroKey), "00");
  EXPECT_EQ(op(1, "00" + kZeroKey), "S91AE");
  EXPECT_EQ(op(1, "00" + desKey), "00");

  ASSERT_EQ(op(9, "000000"), "00");
  ASSERT_EQ(op(1, "00" + kZeroKey), "00");
  EXPECT_EQ(op(11).size(), 2u + 28u * 2u);
  EXPECT_EQ(op(7, "563412"), "00");
  EXPECT_EQ(op(9, "563412"), "S91A0");
}

TEST_P(DesfireOnSimulator, EdgeCases) {
  EXPECT_EQ(op(9, "5634"), "?");
  EXPECT_EQ(op(66, "05"), "00");
  EXPECT_EQ(op(21, "000000E70000"), "R");
  // The card leaves the field half-way: the reader's "no card" comes back.
  ASSERT_EQ(op(1, "00" + kZeroKey), "00");
  simulator_->reader(0).removeCard();
  EXPECT_EQ(op(11), "N");
}

// The same card through the simulated SAM in slot 0: its key entry 0 holds the card's
// all-zero DES key. Mode 1 leaves the data cryptography to the SAM, mode 2 to the host.
TEST_P(DesfireOnSimulator, AuthenticationThroughTheSam) {
  const std::string data = Pattern(120, 5);
  for (const char* mode : {"01", "02"}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(op(0, mode), mode);
    EXPECT_EQ(op(54).substr(op(54).size() - 4), "9000");
    ASSERT_EQ(op(9, "000000"), "00");
    // Card key 0, AuthMode 0, SAM key entry 0 version 0.
    ASSERT_EQ(op(1, "00000000"), "00");
    ASSERT_EQ(op(10), "00");
    ASSERT_EQ(op(6, "332211" "0F" "01"), "00");
    ASSERT_EQ(op(9, "332211"), "00");
    EXPECT_EQ(op(56, "332211"), "9000");
    ASSERT_EQ(op(1, "00000000"), "00");
    for (const char* comm : {"01", "03"}) {
      SCOPED_TRACE(comm);
      const std::string file = std::string(comm) == "01" ? "01" : "03";
      EXPECT_EQ(op(32, file + comm + "0000"), "00");
      EXPECT_EQ(op(15, "800000"), "00");
      EXPECT_EQ(op(23, "000000" + data), "00");
      EXPECT_EQ(op(21, "000000780000"), "00" + data);
      EXPECT_EQ(op(32, "0" + std::to_string(std::string(comm) == "01" ? 5 : 7) + comm + "0000"), "00");
      EXPECT_EQ(op(17, "00000000" "E8030000" "0A000000" "00"), "00");
      EXPECT_EQ(op(26, "05000000"), "00");
      EXPECT_EQ(op(30), "00");
      EXPECT_EQ(op(25), "000F000000");
    }
    // A key version the SAM does not hold: its status word, and no session.
    EXPECT_EQ(op(1, "00000009"), "S6A82");
    EXPECT_EQ(op(25), "A");
    // The card still waits for the second frame of that authentication: the next command
    // ends it, reported as aborted.
    EXPECT_EQ(op(12), "S91CA");
    ASSERT_EQ(op(0, "00"), "00");
  }
  // The host authenticates to the SAM with its key entry 0.
  ASSERT_EQ(op(0, "03"), "03");
  EXPECT_EQ(op(55, "000000" + kZeroKey), "9000");
  EXPECT_NE(op(55, "000000" + k3DesKey), "9000");
  EXPECT_EQ(op(0, "00"), "00");
}

TEST_P(DesfireOnSimulator, SamSpeedFallsBackTo84h) {
  simulator_->reader(0).limitSamSpeeds({0x84});
  ASSERT_EQ(op(0, "01"), "01");
  EXPECT_EQ(op(54).substr(58), "9000");
  EXPECT_EQ(op(66, "01"), "01");
  EXPECT_EQ(op(54), "F");  // no SAM in slot 1
}

INSTANTIATE_TEST_SUITE_P(Framings, DesfireOnSimulator, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Binary" : "Ascii"; });

}  // namespace
}  // namespace tw::testing

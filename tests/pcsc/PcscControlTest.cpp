// Reader commands as control requests through the real pcscd to the simulated driver.
#include <unistd.h>
#include <winscard.h>

#include <fstream>
#include <ostream>

#include "tests/pcsc/PcscFixture.h"

namespace tw::test {
namespace {

// Sends reader commands as PC/SC control requests through a running pcscd and checks the bytes the
// simulated driver receives and returns, on both reader kinds. The Kro and the Neutral reader use
// different control codes and request layouts, and each refuses the other's form. The tests cover
// identity reads with and without a card, malformed escape answers, answers larger than the
// caller's buffer, the reader-mode value, and the driver's state file with a link planted beside
// it. Each test opens its own PcscConnection through the fixture's Connect and reads what the
// driver recorded through pcscd_.LastRequest.
TEST_F(PcscdTest, RequestEncodingsReachTheDriverByteForByte) {
  const struct {
    SimReader reader;
    const char* received;
  } cases[] = {
      {SimReader::Kro, "control 42000804 72703A03"},
      {SimReader::Neutral, "control 42000C1C 6B040000000000000000A0727003"},
  };
  for (const auto& c : cases) {
    PcscConnection connection;
    Connect(connection, c.reader);
    // rp with one data byte, 03; the driver's record must show exactly the control code and
    // request bytes that this reader kind sends.
    const Answer answer = Control(connection, "rp", {0x03});
    EXPECT_EQ(answer.status, SCARD_S_SUCCESS);
    EXPECT_EQ(pcscd_.LastRequest(c.reader), c.received);
  }
}

// One row per reader kind: the Kind value the connection reports and the version and device ID
// texts it reads.
struct IdentityCase {
  SimReader reader;
  int kind;
  const char* version;
  const char* deviceId;
};

// gtest calls PrintTo to show a parameter, so a failing case names its reader instead of printing
// raw bytes.
void PrintTo(const IdentityCase& c, std::ostream* os) { *os << ReaderNameOf(c.reader); }

class PcscIdentity : public PcscdTest, public testing::WithParamInterface<IdentityCase> {};

TEST_P(PcscIdentity, VersionAndDeviceIdWithAndWithoutCard) {
  const IdentityCase& c = GetParam();
  PcscConnection connection;
  Connect(connection, c.reader);
  EXPECT_EQ(connection.Kind(), c.kind);
  EXPECT_EQ(connection.ReaderName(), ReaderNameOf(c.reader));
  EXPECT_EQ(connection.PcscReadVersion(), c.version);
  EXPECT_EQ(connection.PcscReadDeviceId(), c.deviceId);

  // An APDU leaves the handle exclusive with T=1; reader commands must still get through,
  // with the card in the field and after it has gone.
  ASSERT_TRUE(pcscd_.SetCard(c.reader, true));
  EXPECT_EQ(Transmit(connection, {0x00, 0xA4, 0x04, 0x00, 0x00}).bytes, (Bytes{0x90, 0x00}));
  EXPECT_EQ(connection.PcscReadVersion(), c.version);
  ASSERT_TRUE(pcscd_.SetCard(c.reader, false));
  // The device ID is read after the card has gone, covering the no-card case on the same handle.
  EXPECT_EQ(connection.PcscReadDeviceId(), c.deviceId);
}

INSTANTIATE_TEST_SUITE_P(
    BothKinds, PcscIdentity,
    testing::Values(IdentityCase{SimReader::Kro, kDeviceMakerPcsc, "Zwyn 2.1", "123456789A"},
                    IdentityCase{SimReader::Neutral, kDeviceOtherPcsc, "Zwyn 2.2", "0A1B2C3D4E"}),
    [](const auto& info) { return info.param.reader == SimReader::Kro ? "Kro" : "Neutral"; });

// Each fault makes the simulated driver answer v in a broken way; the control request still
// succeeds and yields no bytes, except overlong, which keeps the bytes that did arrive.
TEST_F(PcscdTest, MalformedEscapeAnswersGiveAnEmptyAnswer) {
  const struct {
    const char* fault;
    Bytes data;
  } cases[] = {
      {"escape=wrong-type", {}},
      {"escape=no-mark", {}},
      {"escape=short", {}},
      {"escape=zero-length", {}},
      // Declares 100 bytes more than it sends: only what arrived is taken.
      {"escape=overlong", BytesOf("Zwyn 2.2")},
      {"escape=normal", BytesOf("Zwyn 2.2")},
  };
  PcscConnection connection;
  Connect(connection, SimReader::Neutral);
  for (const auto& c : cases) {
    ASSERT_TRUE(pcscd_.Set(SimReader::Neutral, c.fault));
    const Answer answer = Control(connection, "v");
    EXPECT_EQ(answer.status, SCARD_S_SUCCESS) << c.fault;
    EXPECT_EQ(answer.bytes, c.data) << c.fault;
  }
  // After a wrong-type answer, reading the version gives Unknown and reading the device ID gives
  // an empty text.
  ASSERT_TRUE(pcscd_.Set(SimReader::Neutral, "escape=wrong-type"));
  EXPECT_EQ(connection.PcscReadVersion(), "Unknown");
  EXPECT_EQ(connection.PcscReadDeviceId(), "");
}

TEST_F(PcscdTest, AnswerLongerThanTheCallersBufferIsRefusedWithoutOverrun) {
  for (SimReader reader : {SimReader::Kro, SimReader::Neutral}) {
    PcscConnection connection;
    Connect(connection, reader);
    // 16 marker bytes, with the 4-byte window at offsets 4 to 7 handed to the call; the answer
    // needs 8.
    std::array<std::uint8_t, 16> guarded;
    guarded.fill(0xEE);
    std::size_t length = 99;
    // "Zwyn 2.x" is 8 bytes; the caller offers 4.
    const long status =
        connection.PcscControl("v", {}, std::span(guarded).subspan(4, 4), length);
    EXPECT_EQ(status, SCARD_E_INSUFFICIENT_BUFFER);
    // A refused answer sets length to 0, and no byte outside the window changes.
    EXPECT_EQ(length, 0u);
    for (std::size_t i = 0; i < guarded.size(); ++i)
      if (i < 4 || i >= 8) {
        EXPECT_EQ(guarded[i], 0xEE) << "byte " << i;
      }

    // Exactly the answer's size is enough.
    std::array<std::uint8_t, 8> exact{};
    EXPECT_EQ(connection.PcscControl("v", {}, exact, length), SCARD_S_SUCCESS);
    EXPECT_EQ(length, 8u);
  }
}

TEST_F(PcscdTest, DriverNeverWritesThroughAPlantedLink) {
  // pcscd runs as root; a link beside the state file must not redirect its writes.
  const std::string victim = pcscd_.Folder() + "/victim";
  { std::ofstream(victim) << "untouched\n"; }
  const std::string last = pcscd_.Folder() + "/kro.state.last";
  // Plants a link named as the driver's temporary file for kro.state.last, pointing at victim;
  // victim must still hold its text after a request is made.
  ASSERT_EQ(symlink(victim.c_str(), (last + ".tmp").c_str()), 0);

  PcscConnection connection;
  Connect(connection, SimReader::Kro);
  EXPECT_EQ(connection.PcscReadVersion(), "Zwyn 2.1");
  std::ifstream file(victim);
  std::string text;
  std::getline(file, text);
  EXPECT_EQ(text, "untouched");
  // The request was still recorded in the driver's state.
  EXPECT_EQ(pcscd_.LastRequest(SimReader::Kro), "control 42000804 76");
}

TEST_F(PcscdTest, ReaderModeRequestTakesZeroAndOne) {
  PcscConnection neutral;
  Connect(neutral, SimReader::Neutral);
  // The Neutral reader takes reader mode 0 and 1, each recorded as four bytes with the value in
  // the first byte; 2 is refused as unsupported.
  EXPECT_EQ(neutral.PcscControlValue(kReaderModeFunction, 0), SCARD_S_SUCCESS);
  EXPECT_EQ(pcscd_.LastRequest(SimReader::Neutral), "control 42000C89 00000000");
  EXPECT_EQ(Control(neutral, "x").status, SCARD_S_SUCCESS);
  EXPECT_EQ(neutral.PcscControlValue(kReaderModeFunction, 1), SCARD_S_SUCCESS);
  EXPECT_EQ(pcscd_.LastRequest(SimReader::Neutral), "control 42000C89 01000000");
  EXPECT_EQ(neutral.PcscControlValue(kReaderModeFunction, 2), SCARD_E_UNSUPPORTED_FEATURE);
  // After the refused value the reader still answers version reads.
  EXPECT_EQ(neutral.PcscReadVersion(), "Zwyn 2.2");

  // Each reader speaks only its own control form.
  PcscConnection kro;
  Connect(kro, SimReader::Kro);
  // The Kro reader refuses both the reader-mode request and the escape form, and the Neutral
  // reader refuses the text control code.
  EXPECT_EQ(kro.PcscControlValue(kReaderModeFunction, 0), SCARD_E_UNSUPPORTED_FEATURE);
  const Bytes escape = BuildEscapeRequest("v", {});
  std::array<std::uint8_t, kEscapeAnswerSize> out{};
  std::size_t length = 0;
  EXPECT_EQ(kro.PcscControlCode(kEscapeFunction, escape, out, length),
            SCARD_E_UNSUPPORTED_FEATURE);
  EXPECT_EQ(neutral.PcscControlCode(kTextControlFunction, BytesOf("v"), out, length),
            SCARD_E_UNSUPPORTED_FEATURE);
}

}  // namespace
}  // namespace tw::test

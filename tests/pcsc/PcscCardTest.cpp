// APDUs to the simulated card and the card status, through the real pcscd.
#include <winscard.h>

#include "tests/pcsc/PcscFixture.h"

namespace tw::test {
namespace {

// Checks what a PC/SC caller gets back from the simulated card through a running pcscd: answers to
// APDUs on both simulated readers, the card status and ATR as the card comes and goes, and refusal
// of an answer too big for the caller's buffer. Each test uses the fixture's pcscd_ to put a card
// in or take it out and to read the last request the driver received, and talks to the card
// through a PcscConnection opened with Connect. kUid and kAtr hold the values the simulated card
// is expected to report.
constexpr std::uint8_t kUid[] = {0x04, 0xA2, 0x24, 0x1C, 0x5E, 0x31, 0x80};
const Bytes kAtr = {0x3B, 0x80, 0x80, 0x01, 0x01};

// Appends the two status bytes to a copy of data, building an expected answer such as the UID
// followed by 90 00.
Bytes WithStatus(Bytes data, std::uint8_t sw1, std::uint8_t sw2) {
  data.push_back(sw1);
  data.push_back(sw2);
  return data;
}

TEST_F(PcscdTest, ApduRoundTripOnBothReaders) {
  // Each case runs on both readers. The transmit itself must succeed and return exactly these
  // bytes; a refused command shows only in the status word, for example 6C 07 asking for an Le of
  // 7, the UID's length.
  const struct {
    const char* what;
    Bytes apdu;
    Bytes answer;
  } cases[] = {
      {"select", {0x00, 0xA4, 0x04, 0x00, 0x07, 0xA0, 0x00, 0x00, 0x00, 0x03, 0x10, 0x10},
       {0x90, 0x00}},
      {"get data UID", {0xFF, 0xCA, 0x00, 0x00, 0x00},
       WithStatus(Bytes(std::begin(kUid), std::end(kUid)), 0x90, 0x00)},
      {"get data UID, Le too short", {0xFF, 0xCA, 0x00, 0x00, 0x04}, {0x6C, 0x07}},
      {"unknown instruction", {0x00, 0x12, 0x00, 0x00}, {0x6D, 0x00}},
      {"unknown class", {0xC0, 0xA4, 0x04, 0x00}, {0x6E, 0x00}},
      {"too short", {0x00, 0xA4}, {0x67, 0x00}},
  };
  // A card is put in on each reader before connecting, because a transmit without one fails (see
  // the last test).
  for (SimReader reader : {SimReader::Kro, SimReader::Neutral}) {
    ASSERT_TRUE(pcscd_.SetCard(reader, true));
    PcscConnection connection;
    Connect(connection, reader);
    for (const auto& c : cases) {
      const Answer answer = Transmit(connection, c.apdu);
      EXPECT_EQ(answer.status, SCARD_S_SUCCESS) << c.what;
      EXPECT_EQ(answer.bytes, c.answer) << c.what;
    }
    // GET CHALLENGE for 8 bytes: the content is not compared, only the length (8 data bytes plus
    // the status word) and the trailing 90 00.
    const Answer challenge = Transmit(connection, {0x00, 0x84, 0x00, 0x00, 0x08});
    ASSERT_EQ(challenge.bytes.size(), 10u);
    EXPECT_EQ(Bytes(challenge.bytes.end() - 2, challenge.bytes.end()), (Bytes{0x90, 0x00}));
    // The driver records each APDU as hex, so the last request shows that the reader passed it on
    // unchanged.
    EXPECT_EQ(pcscd_.LastRequest(reader), "transmit 0084000008");
  }
}

TEST_F(PcscdTest, ApduAnswerLongerThanTheCallersBufferIsRefusedWithoutOverrun) {
  ASSERT_TRUE(pcscd_.SetCard(SimReader::Kro, true));
  PcscConnection connection;
  Connect(connection, SimReader::Kro);
  // 96 marker bytes, of which only the 64-byte window at offsets 16 to 79 goes to the call; every
  // byte outside it must still be 0xEE afterwards, proving nothing was written past either end.
  std::array<std::uint8_t, 96> guarded;
  guarded.fill(0xEE);
  // length starts at a non-zero value so the test sees that a refused answer resets it to 0.
  std::size_t length = 99;
  // GET CHALLENGE with Le 00: 256 bytes and the status word.
  const Bytes apdu = {0x00, 0x84, 0x00, 0x00, 0x00};
  EXPECT_EQ(connection.PcscTransmit(apdu, std::span(guarded).subspan(16, 64), length),
            SCARD_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(length, 0u);
  for (std::size_t i = 0; i < guarded.size(); ++i)
    if (i < 16 || i >= 80) {
      EXPECT_EQ(guarded[i], 0xEE) << "byte " << i;
    }

  // 256 data bytes plus 2 status bytes: a buffer of exactly 258 is enough.
  std::array<std::uint8_t, 258> exact{};
  EXPECT_EQ(connection.PcscTransmit(apdu, exact, length), SCARD_S_SUCCESS);
  EXPECT_EQ(length, 258u);
}

// With no card on the Neutral reader the query itself succeeds, reporting SCARD_ABSENT and an
// empty ATR.
TEST_F(PcscdTest, StatusShowsPresenceAndAtr) {
  PcscConnection connection;
  Connect(connection, SimReader::Neutral);
  PcscCardStatus status = connection.PcscQueryStatus();
  EXPECT_EQ(status.status, SCARD_S_SUCCESS);
  EXPECT_EQ(status.state, static_cast<std::uint32_t>(SCARD_ABSENT));
  EXPECT_TRUE(status.atr.empty());

  ASSERT_TRUE(pcscd_.SetCard(SimReader::Neutral, true));
  status = connection.PcscQueryStatus();
  EXPECT_EQ(status.status, SCARD_S_SUCCESS);
  // Once a card is in, the state reports present, powered and negotiable together.
  EXPECT_EQ(status.state, static_cast<std::uint32_t>(SCARD_PRESENT | SCARD_POWERED | SCARD_NEGOTIABLE));
  EXPECT_EQ(status.atr, kAtr);
}

TEST_F(PcscdTest, CardWithAnAtrStarting3Fh) {
  // Only presence and the ATR's first byte are checked for this card.
  ASSERT_TRUE(pcscd_.Set(SimReader::Kro, "atr=3F 80 80 01 01"));
  ASSERT_TRUE(pcscd_.SetCard(SimReader::Kro, true));
  PcscConnection connection;
  Connect(connection, SimReader::Kro);
  const PcscCardStatus status = connection.PcscQueryStatus();
  EXPECT_EQ(status.status, SCARD_S_SUCCESS);
  EXPECT_TRUE(status.state & SCARD_PRESENT);
  ASSERT_FALSE(status.atr.empty());
  EXPECT_EQ(status.atr.front(), 0x3F);
}

TEST_F(PcscdTest, CardPulledBetweenTwoApdus) {
  ASSERT_TRUE(pcscd_.SetCard(SimReader::Kro, true));
  PcscConnection connection;
  Connect(connection, SimReader::Kro);
  const Bytes select = {0x00, 0xA4, 0x04, 0x00, 0x00};
  EXPECT_EQ(Transmit(connection, select).bytes, (Bytes{0x90, 0x00}));

  // Pulling the card makes the existing handle's status query fail with SCARD_W_REMOVED_CARD, with
  // state 0 and no ATR.
  ASSERT_TRUE(pcscd_.SetCard(SimReader::Kro, false));
  PcscCardStatus status = connection.PcscQueryStatus();
  EXPECT_EQ(status.status, SCARD_W_REMOVED_CARD);
  EXPECT_EQ(status.state, 0u);
  EXPECT_TRUE(status.atr.empty());
  const Answer lost = Transmit(connection, select);
  EXPECT_NE(lost.status, SCARD_S_SUCCESS);
  EXPECT_TRUE(lost.bytes.empty());
  // The reader itself still answers.
  EXPECT_EQ(connection.PcscReadVersion(), "Zwyn 2.1");

  // Put back: the old handle still reports the removal until it reconnects.
  ASSERT_TRUE(pcscd_.SetCard(SimReader::Kro, true));
  EXPECT_EQ(connection.PcscQueryStatus().status, SCARD_W_REMOVED_CARD);
  // Reconnecting exclusively and touching the card clear the removal; after that, status and APDUs
  // work as they did before.
  EXPECT_EQ(connection.PcscReconnectExclusive(), SCARD_S_SUCCESS);
  EXPECT_EQ(connection.PcscTouchCard(), SCARD_S_SUCCESS);
  status = connection.PcscQueryStatus();
  EXPECT_EQ(status.status, SCARD_S_SUCCESS);
  EXPECT_TRUE(status.state & SCARD_PRESENT);
  EXPECT_EQ(status.atr, kAtr);
  EXPECT_EQ(Transmit(connection, select).bytes, (Bytes{0x90, 0x00}));
}

TEST_F(PcscdTest, ApduWithoutCardFailsCleanly) {
  PcscConnection connection;
  Connect(connection, SimReader::Neutral);
  const Answer answer = Transmit(connection, {0x00, 0xA4, 0x04, 0x00, 0x00});
  // Without a card the transmit fails with SCARD_E_NO_SMARTCARD and returns no bytes.
  EXPECT_EQ(answer.status, SCARD_E_NO_SMARTCARD);
  EXPECT_TRUE(answer.bytes.empty());
}

}  // namespace
}  // namespace tw::test

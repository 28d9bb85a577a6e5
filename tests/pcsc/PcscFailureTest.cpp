// Failures: no pcscd, pcscd going away, an unplugged reader, garbage sent to the driver.
#include <winscard.h>

#include <chrono>
#include <random>
#include <thread>

#include "tests/pcsc/PcscFixture.h"

namespace tw::test {
namespace {

// Runs without the fixture, so no simulated pcscd exists. Listing finds no readers, and connecting
// reports CannotOpenDevice rather than the CannotOpenReader of a missing reader. Every later call
// on the unconnected object must fail with SCARD_E_NOT_READY and report zero length.
TEST(PcscWithoutPcscd, EveryOperationFailsCleanly) {
  EXPECT_TRUE(ListPcscReaders().empty());
  PcscConnection connection;
  EXPECT_EQ(connection.PcscConnect(kKroReaderName), PcscOpenResult::CannotOpenDevice);
  EXPECT_EQ(PcscOpenMessage(PcscOpenResult::CannotOpenDevice), "Can not open communication device!");
  EXPECT_FALSE(connection.IsConnected());

  std::array<std::uint8_t, 8> answer{};
  // Starting at 99 proves that the failed call sets the length to 0 rather than leaving it alone.
  std::size_t length = 99;
  EXPECT_EQ(connection.PcscControl("v", {}, answer, length), SCARD_E_NOT_READY);
  EXPECT_EQ(length, 0u);
  // Set back to 99 so the transmit check does not depend on what the control call left.
  length = 99;
  EXPECT_EQ(connection.PcscTransmit(Bytes{0x00, 0xA4, 0x04, 0x00}, answer, length),
            SCARD_E_NOT_READY);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(connection.PcscControlValue(kReaderModeFunction, 0), SCARD_E_NOT_READY);
  EXPECT_EQ(connection.PcscQueryStatus().status, SCARD_E_NOT_READY);
  EXPECT_EQ(connection.PcscReconnectExclusive(), SCARD_E_NOT_READY);
  // With no connection the version falls back to the text Unknown, and the device id to an empty
  // string.
  EXPECT_EQ(connection.PcscReadVersion(), "Unknown");
  EXPECT_EQ(connection.PcscReadDeviceId(), "");
  // Disconnecting twice, on an object that never connected, must do no harm.
  connection.PcscDisconnect();
  connection.PcscDisconnect();
}

// With pcscd running, a made-up reader name, a serial-style name and an empty name each give
// CannotOpenReader, and none of them leaves the object connected.
TEST_F(PcscdTest, UnknownReaderIsRefused) {
  PcscConnection connection;
  for (const char* name : {"No Such Reader 00 00", "COM1", ""}) {
    EXPECT_EQ(connection.PcscConnect(name), PcscOpenResult::CannotOpenReader) << name;
    EXPECT_FALSE(connection.IsConnected());
  }
  EXPECT_EQ(PcscOpenMessage(PcscOpenResult::CannotOpenReader), "Can not open reader!");
  // A refused name leaves nothing behind that would stop a good one.
  EXPECT_EQ(connection.PcscConnect(kKroReaderName), PcscOpenResult::Connected);
  // The version text shows the connection reaches the Kro reader, whose simulated version is Zwyn
  // 2.1.
  EXPECT_EQ(connection.PcscReadVersion(), "Zwyn 2.1");
}

TEST_F(PcscdTest, PcscdStoppingWhileConnected) {
  // Only the Kro reader gets a card, so the one transmit before the stop succeeds. The fixture
  // leaves the neutral reader empty.
  ASSERT_TRUE(pcscd_.SetCard(SimReader::Kro, true));
  PcscConnection kro, neutral;
  Connect(kro, SimReader::Kro);
  Connect(neutral, SimReader::Neutral);
  EXPECT_EQ(Transmit(kro, {0x00, 0xA4, 0x04, 0x00, 0x00}).status, SCARD_S_SUCCESS);

  // pcscd stops while both connections are open. From then on every call on either must fail and
  // return no bytes, and PcscDisconnect must leave the object not connected.
  pcscd_.Stop();
  for (PcscConnection* connection : {&kro, &neutral}) {
    const Answer control = Control(*connection, "v");
    EXPECT_NE(control.status, SCARD_S_SUCCESS);
    EXPECT_TRUE(control.bytes.empty());
    const Answer apdu = Transmit(*connection, {0x00, 0xA4, 0x04, 0x00, 0x00});
    EXPECT_NE(apdu.status, SCARD_S_SUCCESS);
    EXPECT_TRUE(apdu.bytes.empty());
    EXPECT_NE(connection->PcscQueryStatus().status, SCARD_S_SUCCESS);
    EXPECT_EQ(connection->PcscReadVersion(), "Unknown");
    connection->PcscDisconnect();
    EXPECT_FALSE(connection->IsConnected());
  }

  // Back again: a new connection works.
  ASSERT_TRUE(pcscd_.Start()) << pcscd_.Error();
  // The same object that was disconnected connects again once pcscd has been restarted.
  Connect(kro, SimReader::Kro);
  EXPECT_EQ(kro.PcscReadVersion(), "Zwyn 2.1");
}

// Tries until pcscd has noticed that the reader is back (it polls every 400 ms).
bool AnswersAgain(PcscConnection& connection, std::string_view version) {
  // Ten seconds, polled every 50 ms, gives at most about 200 tries before giving up with false.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    // A matching version text needs both a working connection and a reader that answers again.
    if (connection.PcscReadVersion() == version) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// For each reader, marking it gone makes control and transmit fail on an open connection. After it
// is marked present, the same connection object, not reconnected, must answer again, and pcscd
// must still be running.
TEST_F(PcscdTest, ReaderUnpluggedWhileConnected) {
  const struct {
    SimReader reader;
    const char* version;
  } cases[] = {{SimReader::Kro, "Zwyn 2.1"}, {SimReader::Neutral, "Zwyn 2.2"}};
  for (const auto& c : cases) {
    PcscConnection connection;
    Connect(connection, c.reader);
    ASSERT_TRUE(pcscd_.Set(c.reader, "reader=gone"));
    const Answer control = Control(connection, "v");
    EXPECT_NE(control.status, SCARD_S_SUCCESS);
    EXPECT_TRUE(control.bytes.empty());
    EXPECT_NE(Transmit(connection, {0x00, 0xA4, 0x04, 0x00, 0x00}).status, SCARD_S_SUCCESS);

    ASSERT_TRUE(pcscd_.Set(c.reader, "reader=present"));
    EXPECT_TRUE(AnswersAgain(connection, c.version));
    EXPECT_TRUE(pcscd_.Running());
  }
}

TEST_F(PcscdTest, DriverSurvivesGarbageRequests) {
  ASSERT_TRUE(pcscd_.SetCard(SimReader::Kro, true));
  ASSERT_TRUE(pcscd_.SetCard(SimReader::Neutral, true));
  PcscConnection kro, neutral;
  Connect(kro, SimReader::Kro);
  Connect(neutral, SimReader::Neutral);

  // A fixed seed makes every run send the same sequence of requests, so a failure can be repeated.
  std::mt19937 random(20240611);
  // Besides the three named functions, the list holds two plain values, so some control requests
  // use codes outside the named ones.
  const unsigned functions[] = {kTextControlFunction, kEscapeFunction, kReaderModeFunction, 3400,
                                0};
  // Control calls get a random prefix of this buffer, from 0 to size minus 1 bytes, so short
  // answer buffers are exercised too.
  std::array<std::uint8_t, kEscapeAnswerSize> out{};
  for (int i = 0; i < 200; ++i) {
    // Odd iterations go to kro and even ones to neutral.
    PcscConnection& connection = i % 2 ? kro : neutral;
    // Between 0 and 699 bytes, each one random.
    Bytes input(random() % 700);
    for (auto& b : input) b = static_cast<std::uint8_t>(random());
    // Some well-framed escape messages with garbage payloads and lying lengths.
    if (i % 5 == 0 && input.size() > 11) {
      input[0] = 0x6B;
      input[10] = 0xA0;
    }
    std::size_t length = 0;
    // Every third request goes out as an APDU and the others as control calls. Their statuses are
    // ignored: only the reported length is checked.
    if (i % 3 == 0) {
      connection.PcscTransmit(input, out, length);
    } else {
      connection.PcscControlCode(functions[random() % std::size(functions)], input,
                                 std::span(out).first(random() % out.size()), length);
    }
    // ASSERT stops the loop at the first answer whose length exceeds the buffer that was passed.
    ASSERT_LE(length, out.size());
  }
  // After the flood, pcscd must still run and both readers must answer ordinary queries.
  EXPECT_TRUE(pcscd_.Running());
  EXPECT_EQ(kro.PcscReadVersion(), "Zwyn 2.1");
  EXPECT_EQ(neutral.PcscReadDeviceId(), "0A1B2C3D4E");
}

}  // namespace
}  // namespace tw::test

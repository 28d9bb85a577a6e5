// Behaviour of the API that needs no reader on the line: null handles, library-wide values,
// port fields and the byte trace (on an in-memory line).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "readerlib/ReaderApi.h"
#include "readerlib/src/MemoryLine.h"
#include "readerlib/src/ReaderImpl.h"
#include "readerlib/src/ReaderPortImpl.h"

namespace tw {
namespace {

// Every entry point takes a null handle without failing and gives a neutral result: 0, nullptr,
// false, an empty string or data, and 0xFF for the status. Port names that are not "com" followed
// by a number give nullptr.
TEST(NullHandles, GiveNeutralValues) {
  DataBuffer answer = TextData("stale");
  EXPECT_EQ(OpenReaderPort("lpt1", kScanStationQuery, {}), nullptr);
  EXPECT_EQ(OpenReaderPort("com", 0, {}), nullptr);
  EXPECT_EQ(OpenReaderPort("comX", 0, {}), nullptr);
  ClosePort(nullptr);
  EXPECT_TRUE(ScanStationIds(nullptr).empty());
  EXPECT_EQ(SetBinaryProtocol(nullptr, 1), 0);
  EXPECT_EQ(IsBinaryProtocol(nullptr), 0);
  EXPECT_EQ(GetBaudRate(nullptr), 0);
  FlushPort(nullptr);
  EXPECT_EQ(SetReceiveMode(nullptr, 2), nullptr);
  EXPECT_EQ(GetReceiveMode(nullptr), 0);
  EXPECT_EQ(IdentifyReader(nullptr, 1, 0), nullptr);
  ReleaseReader(nullptr);
  EXPECT_EQ(ResetReader(nullptr), 0);
  EXPECT_EQ(SendCommand(nullptr, "version", DataBuffer{}), 0);
  EXPECT_TRUE(IsEmptyData(Transceive(nullptr, "version", DataBuffer{}, answer)));
  answer = TextData("stale");
  EXPECT_TRUE(IsEmptyData(ReadAnswerTimeout(nullptr, answer, 10)));
  EXPECT_FALSE(IsCommandSupported(nullptr, "version"));
  EXPECT_FALSE(IsCommandTooLong(nullptr, "wb", CountedData(std::vector<std::uint8_t>(255, 0xAA))));
  ResyncReader(nullptr);
  EXPECT_EQ(GetFirmwareVersion(nullptr), "");
  EXPECT_EQ(GetSerialNumber(nullptr), "");
  EXPECT_EQ(SetBroadcast(nullptr, 1), nullptr);
  StartResponseTimer(nullptr);
  EXPECT_EQ(GetResponseTime(nullptr), 0.0);
  SetDebugTrace(nullptr, 1);
  EXPECT_EQ(TakeDebugTrace(nullptr), "");
  // 0xFF is also what a real handle returns once its status has been taken, as the fixture tests
  // show.
  EXPECT_EQ(TakeLastStatus(nullptr), 0xFF);
  EXPECT_FALSE(TakeAnswerTooLong(nullptr));
  EXPECT_EQ(GetStatusMode(nullptr), 0);
}

TEST(LibraryWide, VersionLookupAndDefaultTimeout) {
  EXPECT_EQ(GetLibraryVersion(), "3.3.0");
  // Command lookup ignores letter case but not spacing, so a doubled space gives 0.
  EXPECT_EQ(LookupCommand("rEaD bLoCk"), 25);
  EXPECT_EQ(LookupCommand("read  block"), 0);
  // With a null handle the timeout is library-wide, so setting it here changes it for everything
  // that follows. The last line restores the default so that later tests are not affected.
  EXPECT_EQ(GetTimeout(nullptr), 300u);
  SetTimeout(nullptr, 450);
  EXPECT_EQ(GetTimeout(nullptr), 450u);
  SetTimeout(nullptr, kDefaultTimeoutMs);
}

// Builds a port on an in-memory line and a Plenivox reader on that port. The line is owned by the
// port, and line_ keeps a raw pointer to it for queuing incoming bytes and reading written ones.
// reader_ is declared after port_, so it is destroyed while the port it was built on still exists.
class MemoryPortTest : public ::testing::Test {
 protected:
  MemoryPortTest() {
    auto line = std::make_unique<MemoryLine>();
    // The pointer has to be taken before the unique_ptr is moved into the port.
    line_ = line.get();
    port_ = std::make_unique<ReaderPort>("mem", "mem", std::move(line));
    port_->openLine();
    port_->timeoutMs = 20;  // the in-memory line never waits
    reader_ = CreateReader(FamilyId::Plenivox, *port_, "Plenivox 1.1", 1);
  }
  MemoryLine* line_;
  std::unique_ptr<ReaderPort> port_;
  std::unique_ptr<Reader> reader_;
};

TEST_F(MemoryPortTest, PortFieldsAndStatus) {
  EXPECT_EQ(SetBinaryProtocol(port_.get(), 2), 0);
  EXPECT_EQ(SetBinaryProtocol(port_.get(), 1), 1);
  // Binary protocol gives status mode 1, and binary with a status prefix gives 2.
  EXPECT_EQ(GetStatusMode(reader_.get()), 1);
  port_->statusPrefix = true;
  EXPECT_EQ(GetStatusMode(reader_.get()), 2);
  port_->lastStatus = 0x00;
  EXPECT_EQ(TakeLastStatus(reader_.get()), 0x00);
  // A status can be taken only once; the second take returns 0xFF.
  EXPECT_EQ(TakeLastStatus(reader_.get()), 0xFF);
  EXPECT_EQ(GetResponseTime(reader_.get()), 0.0);
}

TEST_F(MemoryPortTest, StatusPrefixIsSplitOff) {
  SetBinaryProtocol(port_.get(), 1);
  port_->statusPrefix = true;
  // The length is 2 because the payload is status 0x00 plus data 0x05, and the checksum is 0x00 ^
  // 0x02 ^ 0x00 ^ 0x05 = 0x07. The answer is counted data holding just 0x05, and the status goes
  // to lastStatus.
  const std::uint8_t frame[] = {0x02, 0x00, 0x02, 0x00, 0x05, 0x07, 0x03};
  line_->queue(frame);
  DataBuffer answer{};
  ReadAnswer(reader_.get(), answer);
  ASSERT_EQ(answer[0], 1);
  EXPECT_EQ(answer[1], 0x05);
  EXPECT_EQ(TakeLastStatus(reader_.get()), 0x00);
}

TEST_F(MemoryPortTest, TraceRecordsWritesAndReadsAndStopsWhenFull) {
  SetBinaryProtocol(port_.get(), 1);
  SetDebugTrace(reader_.get(), 1);
  SendCommand(reader_.get(), "version", DataBuffer{});
  const std::uint8_t frame[] = {0x02, 0x00, 0x01, 0x41, 0x40, 0x03};
  line_->queue(frame);
  DataBuffer answer{};
  ReadAnswer(reader_.get(), answer);
  // Written bytes follow ">>" and read bytes follow "<<", each written as two hex digits and a
  // space. Taking the trace empties it.
  EXPECT_EQ(TakeDebugTrace(reader_.get()), ">>02 01 01 76 76 03 <<02 00 01 41 40 03 ");
  EXPECT_EQ(TakeDebugTrace(reader_.get()), "");

  // Fill the trace to the brim: pieces that do not fit become "&" while there is room.
  for (int i = 0; i < 400; ++i) SendCommand(reader_.get(), "version", DataBuffer{});
  const std::string full = TakeDebugTrace(reader_.get());
  // 400 commands overflow the trace. It stops at exactly kTraceCapacity, with '&' standing in for
  // the piece that did not fit.
  EXPECT_EQ(full.size(), ReaderPort::kTraceCapacity);
  EXPECT_EQ(full.back(), '&');

  for (int i = 0; i < 400; ++i) SendCommand(reader_.get(), "version", DataBuffer{});
  const std::string before = port_->takeTrace();
  // With the trace refilled to exactly its capacity, there is no room left even for '&', so the
  // write and read below must leave it unchanged.
  port_->appendTrace(before);  // exactly full again
  SendCommand(reader_.get(), "version", DataBuffer{});
  line_->queue(frame);
  ReadAnswer(reader_.get(), answer);
  EXPECT_EQ(TakeDebugTrace(reader_.get()), before);
}

TEST_F(MemoryPortTest, CollectModeJoinsWaitingLines) {
  SetReceiveMode(port_.get(), kReceiveCollect);
  const std::string text = "A\r\nB\r\nC\r\n";
  line_->queue(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  DataBuffer answer{};
  ReadAnswer(reader_.get(), answer);
  // Collect mode joins every waiting line, keeping the inner CRLFs and dropping only the final
  // one.
  EXPECT_EQ(TextOf(answer), "A\r\nB\r\nC");
}

TEST_F(MemoryPortTest, CollectModeKeepsTheLineThatDoesNotFit) {
  SetReceiveMode(port_.get(), kReceiveCollect);
  const std::string line(300, 'L');
  const std::string text = line + "\r\n" + line + "\r\n";
  line_->queue(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  DataBuffer answer{};
  ReadAnswer(reader_.get(), answer);
  // Two 300-character lines together are too long for one answer, so the first is returned and the
  // second is held for the next read.
  EXPECT_EQ(TextOf(answer), line);
  ReadAnswer(reader_.get(), answer);
  EXPECT_EQ(TextOf(answer), line);

  // A receive-mode change forgets the held line: it would come later, out of order.
  line_->queue(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  ReadAnswer(reader_.get(), answer);
  EXPECT_EQ(TextOf(answer), line);
  // Setting the receive mode again, even to the same mode, drops the held line. With nothing left
  // on the line, the next read is empty.
  SetReceiveMode(port_.get(), kReceiveCollect);
  ReadAnswer(reader_.get(), answer);
  EXPECT_EQ(TextOf(answer), "");
}

// An exchange's answer is never one that was waiting before its command went out, and a
// command that never went out is not waited for.
TEST_F(MemoryPortTest, TransceiveTakesNothingThatCameBeforeItsCommand) {
  SetBinaryProtocol(port_.get(), 1);
  const std::uint8_t stale[] = {0x02, 0x00, 0x01, 0x41, 0x40, 0x03};
  DataBuffer answer{};
  line_->queue(stale);
  // The stale frame was queued before the command went out, so it is discarded and no answer
  // arrives on the memory line.
  Transceive(reader_.get(), "version", DataBuffer{}, answer);
  EXPECT_TRUE(IsEmptyData(answer));

  line_->queue(stale);
  const DataBuffer tooLong = CountedData(std::vector<std::uint8_t>(255, 0xAA));
  EXPECT_TRUE(IsCommandTooLong(reader_.get(), "wb", tooLong));
  const std::size_t writtenBefore = line_->written().size();
  Transceive(reader_.get(), "wb", tooLong, answer);
  EXPECT_TRUE(IsEmptyData(answer));
  // A command too long to frame is never written, and the stale frame queued before it is not
  // taken as its answer.
  EXPECT_EQ(line_->written().size(), writtenBefore);
}

TEST_F(MemoryPortTest, CommandTooLongForOneFrame) {
  // In binary mode the length byte must hold code plus data, so "wb" with 253 bytes gives 255 and
  // fits, while 254 does not. "iso apdu" is limited by its own wrapping in both modes.
  const struct {
    bool binary;
    const char* name;
    std::size_t dataBytes;
    bool tooLong;
  } cases[] = {
      {true, "wb", 253, false},  // LEN 255: code and data fit
      {true, "wb", 254, true},
      {true, "", 0, false},  // nothing to send
      {true, "use tagit", 0, false},  // a name the family does not spell, no data
      {true, "iso apdu", 252, false},  // wrapped with length and option byte: 254
      {true, "iso apdu", 253, true},
      {false, "iso apdu", 252, false},
      {false, "iso apdu", 253, true},
      {false, "wb", 257, false},  // text framing has no length byte
  };
  for (const auto& c : cases) {
    SetBinaryProtocol(port_.get(), c.binary ? 1 : 0);
    const std::vector<std::uint8_t> bytes(c.dataBytes, 0xAA);
    // Binary mode sends counted bytes, while text mode sends the same bytes as hex text.
    const DataBuffer data = c.binary ? CountedData(bytes) : TextData(ToHex(bytes));
    EXPECT_EQ(IsCommandTooLong(reader_.get(), c.name, data), c.tooLong)
        << c.name << " " << c.dataBytes << (c.binary ? " binary" : " ascii");
  }
  SetBinaryProtocol(port_.get(), 1);
  // A 256-character code alone already exceeds the one-byte length.
  EXPECT_TRUE(IsCommandTooLong(reader_.get(), std::string(256, 'w'), DataBuffer{}));
}

TEST_F(MemoryPortTest, RawModeTakesAtMost255Bytes) {
  SetReceiveMode(port_.get(), kReceiveRaw);
  const std::vector<std::uint8_t> bytes(300, 0x5A);
  line_->queue(bytes);
  DataBuffer answer{};
  ReadAnswer(reader_.get(), answer);
  EXPECT_EQ(answer[0], 255);
  ReadAnswer(reader_.get(), answer);
  // Raw mode takes at most 255 bytes per read, so 300 waiting bytes come back as 255 and then 45.
  EXPECT_EQ(answer[0], 45);
}

TEST_F(MemoryPortTest, TransceiveRestoresCollectMode) {
  SetReceiveMode(port_.get(), kReceiveCollect);
  DataBuffer answer{};
  Transceive(reader_.get(), "version", DataBuffer{}, answer);
  // Transceive may change the receive mode for its exchange, but it leaves collect mode set
  // afterwards.
  EXPECT_EQ(GetReceiveMode(port_.get()), kReceiveCollect);
}

}  // namespace
}  // namespace tw

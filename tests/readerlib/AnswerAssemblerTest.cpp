/*
 * Tests AnswerAssembler, which is fed one received byte at a time and hands out each finished
 * answer through an out parameter. A binary frame is 02h, address 00h, a length byte, the data, an
 * XOR check over the length byte and the data, and 03h. Length byte 0 means 256 bytes. Broken
 * frames are dropped silently, and the parser must still find the next good frame, even after
 * reset() cuts a frame. ASCII answers end at CR LF, or at LF CR when swapped is asked for, and
 * overlong lines come out in pieces of 512.
 */
#include "readerlib/src/AnswerAssembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tw {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Feeds a byte stream and returns every completed binary answer.
std::vector<Bytes> FeedBinary(AnswerAssembler& assembler, const Bytes& stream) {
  // answers gets a copy of data each time feedBinary reports a finished answer.
  std::vector<Bytes> answers;
  Bytes data;
  for (const auto b : stream) {
    if (assembler.feedBinary(b, data)) answers.push_back(data);
  }
  return answers;
}

// Builds a valid frame. For data 41h 42h the check is 02h^41h^42h = 01h, giving 02 00 02 41 42 01
// 03.
Bytes AnswerFrame(const Bytes& data) {
  // The cast turns a size of 256 into length byte 0, so this helper also builds the 256-byte
  // frames used below.
  Bytes frame = {0x02, 0x00, static_cast<std::uint8_t>(data.size())};
  std::uint8_t check = frame[2];
  for (const auto d : data) {
    frame.push_back(d);
    check ^= d;
  }
  frame.push_back(check);
  frame.push_back(0x03);
  return frame;
}

TEST(BinaryAnswerParser, AcceptsValidFrameAndReturnsToIdle) {
  AnswerAssembler assembler;
  const auto answers = FeedBinary(assembler, AnswerFrame({0x41, 0x42}));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], (Bytes{0x41, 0x42}));
  // State 0 at position 0 after a finished frame means the assembler is ready for the next 02h.
  EXPECT_EQ(assembler.parserState(), 0);
  EXPECT_EQ(assembler.position(), 0u);
}

TEST(BinaryAnswerParser, LengthZeroCarries256Bytes) {
  Bytes data(256);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  // The length byte is 0, so the check, which starts from the length byte, is the XOR of the data
  // alone.
  Bytes frame = {0x02, 0x00, 0x00};
  std::uint8_t check = 0;
  for (const auto d : data) {
    frame.push_back(d);
    check ^= d;
  }
  frame.push_back(check);
  frame.push_back(0x03);
  AnswerAssembler assembler;
  const auto answers = FeedBinary(assembler, frame);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], data);
}

struct BrokenFrameCase {
  const char* name;
  Bytes broken;
};

class BrokenFrames : public ::testing::TestWithParam<BrokenFrameCase> {};

// A broken frame is dropped silently, and the valid answer right after it still arrives.
TEST_P(BrokenFrames, AreDroppedWithoutLosingTheNextAnswer) {
  AnswerAssembler assembler;
  // The broken bytes come first, then one good frame. Exactly one answer, the good one, must come
  // out, so the broken input may neither swallow nor corrupt it.
  Bytes stream = GetParam().broken;
  const Bytes good = AnswerFrame({0x55, 0x01});
  stream.insert(stream.end(), good.begin(), good.end());
  const auto answers = FeedBinary(assembler, stream);
  ASSERT_EQ(answers.size(), 1u) << GetParam().name;
  EXPECT_EQ(answers[0], (Bytes{0x55, 0x01}));
}

// Deterministic noise: a linear congruential step, keeping bits 16 to 23 of each state. The fixed
// start gives the same 300 bytes on every run.
Bytes Noise(std::size_t n) {
  Bytes noise;
  std::uint32_t x = 12345;
  for (std::size_t i = 0; i < n; ++i) {
    x = x * 1103515245 + 12345;
    noise.push_back(static_cast<std::uint8_t>(x >> 16));
  }
  return noise;
}

// The check byte of 01 41 would be 40h, so 00h is wrong, and the address 01h case has the right
// check. In the header case, five data bytes are announced, so the start of the good frame is read
// as data, yet the good answer must still come out.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenFrames,
    ::testing::Values(
        BrokenFrameCase{"bad check byte", {0x02, 0x00, 0x01, 0x41, 0x00, 0x03}},
        BrokenFrameCase{"address 01h", {0x02, 0x01, 0x01, 0x41, 0x40, 0x03}},
        BrokenFrameCase{"missing ETX", {0x02, 0x00, 0x01, 0x41, 0x40, 0x04}},
        BrokenFrameCase{"STX then STX", {0x02}},
        BrokenFrameCase{"header swallowing the next frame", {0x02, 0x00, 0x05}},
        BrokenFrameCase{"300 bytes of noise", Noise(300)},
        BrokenFrameCase{"ASCII text", {'O', 'K', '\r', '\n'}}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so bad check byte becomes
      // bad_check_byte.
      std::string name = info.param.name;
      for (auto& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

// A receive-mode change or the end of an internal exchange resets the assembly wherever a frame
// was cut: the rest of that frame must never complete as an answer (nor break the parser), and
// the next whole frame still does.
TEST(BinaryAnswerParser, ResetMidFrameForgetsTheFrameWhereverItWasCut) {
  Bytes longData(256);
  for (std::size_t i = 0; i < longData.size(); ++i) longData[i] = static_cast<std::uint8_t>(i);
  // A four-byte frame, and a 256-byte frame whose length byte is 0 and whose data holds every byte
  // value, 02h and 03h included.
  for (const Bytes& data : {Bytes{0x5A, 0x77, 0x79, 0x6E}, longData}) {
    Bytes old = AnswerFrame(data);
    // Cuts run from 1 to size minus 1, from the lone 02h up to everything but the closing 03h.
    for (std::size_t cut = 1; cut < old.size(); ++cut) {
      AnswerAssembler assembler;
      EXPECT_TRUE(FeedBinary(assembler, Bytes(old.begin(), old.begin() + cut)).empty());
      assembler.reset();
      // After reset, the leftover bytes of the old frame come first, then a good one-byte frame.
      // Only that one-byte answer may come out.
      Bytes rest(old.begin() + cut, old.end());
      const Bytes good = AnswerFrame({0x01});
      rest.insert(rest.end(), good.begin(), good.end());
      const auto answers = FeedBinary(assembler, rest);
      ASSERT_EQ(answers.size(), 1u) << "cut at " << cut;
      EXPECT_EQ(answers[0], Bytes{0x01}) << "cut at " << cut;
    }
  }
}

TEST(BinaryAnswerParser, AnswerWithAddress01IsIgnored) {
  AnswerAssembler assembler;
  // The check 01h^41h = 40h is right, so only the address 01h keeps this frame from being
  // accepted.
  EXPECT_TRUE(FeedBinary(assembler, {0x02, 0x01, 0x01, 0x41, 0x40, 0x03}).empty());
}

TEST(BinaryAnswerParser, NeverStoresPastItsBuffer) {
  AnswerAssembler assembler;
  // A header announcing 256 bytes followed by endless data never completes or overflows.
  Bytes stream = {0x02, 0x00, 0x00};
  // The header is followed by 4997 bytes of 11h, far beyond 256 data bytes, with no 03h where one
  // is due.
  stream.resize(5000, 0x11);
  EXPECT_TRUE(FeedBinary(assembler, stream).empty());
  // The position may reach one past kMaxBinaryPosition, never further.
  EXPECT_LE(assembler.position(), AnswerAssembler::kMaxBinaryPosition + 1);
}

std::vector<std::string> FeedAscii(AnswerAssembler& assembler, const std::string& stream,
                                   bool swapped = false) {
  std::vector<std::string> lines;
  std::string line;
  for (const char c : stream) {
    if (assembler.feedAscii(static_cast<std::uint8_t>(c), line, swapped)) lines.push_back(line);
  }
  return lines;
}

TEST(AsciiAnswerAssembly, LeadingLineEndIsDropped) {
  AnswerAssembler assembler;
  // The CR LF before OK yields no empty line. Only OK comes out, without its line end.
  EXPECT_EQ(FeedAscii(assembler, "\r\nOK\r\n"), std::vector<std::string>{"OK"});
}

TEST(AsciiAnswerAssembly, OverlongLineComesInPiecesOf512) {
  AnswerAssembler assembler;
  // 1030 = 512 + 512 + 6: two full pieces come out as they fill, and the last 6 bytes come out at
  // CR LF.
  const std::string text(1030, 'A');
  const auto lines = FeedAscii(assembler, text + "\r\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].size(), 512u);
  EXPECT_EQ(lines[1].size(), 512u);
  EXPECT_EQ(lines[2], std::string(6, 'A'));
}

TEST(AsciiAnswerAssembly, SwappedLineEndOnlyWhenAsked) {
  AnswerAssembler plain;
  // Without swapped, LF CR never ends a line, so nothing comes out. With swapped, both lines come
  // out.
  EXPECT_TRUE(FeedAscii(plain, "OK\n\r").empty());
  AnswerAssembler swapped;
  EXPECT_EQ(FeedAscii(swapped, "OK\n\rNO\n\r", true), (std::vector<std::string>{"OK", "NO"}));
}

}  // namespace
}  // namespace tw

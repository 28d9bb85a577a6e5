/*
 * A shared fixture for the PC/SC tests: each test starts its own simulated pcscd in SetUp, with
 * both readers present and no card in either. The helpers connect by reader name and run one
 * control or transmit call. They collect the status and exactly the bytes the call reported. Tests
 * insert cards themselves through pcscd_.
 */
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "readerlib/Pcsc.h"
#include "tests/support/SimPcscd.h"

namespace tw::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A started pcscd with both simulated readers, no card in either.
class PcscdTest : public testing::Test {
 protected:
  // ASSERT in SetUp stops the test before its body when the simulator fails to start, and prints
  // its error.
  void SetUp() override { ASSERT_TRUE(pcscd_.Start()) << pcscd_.Error(); }

  // An ASSERT in a helper only returns from that helper, so the calling test goes on after a
  // failed connect.
  void Connect(PcscConnection& connection, SimReader reader) {
    ASSERT_EQ(connection.PcscConnect(ReaderNameOf(reader)), PcscOpenResult::Connected);
  }

  struct Answer {
    // Stays -1 unless the call sets it.
    long status = -1;
    Bytes bytes;
  };
  static Answer Control(PcscConnection& connection, std::string_view code, const Bytes& data = {}) {
    std::array<std::uint8_t, kControlAnswerSize> buffer{};
    std::size_t length = 0;
    Answer answer;
    answer.status = connection.PcscControl(code, data, buffer, length);
    // Only the first length bytes are kept, so unused buffer bytes never appear in the answer.
    answer.bytes.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
    return answer;
  }
  static Answer Transmit(PcscConnection& connection, const Bytes& apdu) {
    std::array<std::uint8_t, 300> buffer{};
    std::size_t length = 0;
    Answer answer;
    answer.status = connection.PcscTransmit(apdu, buffer, length);
    answer.bytes.assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
    return answer;
  }

  SimPcscd pcscd_;
};

}  // namespace tw::test

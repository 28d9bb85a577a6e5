/*
 * Checks SettingsWriter's exact bytes: a bracketed header line, "Key = value" lines ending in
 * CRLF, hex bytes as two upper-case digits, decimals with their sign, and EndSection adding one
 * empty line. Text values go out unchanged except CR and LF, which are dropped so a value can
 * never start a new line or header.
 */
#include <gtest/gtest.h>

#include "session/SettingsWriter.h"

namespace tw {
namespace {

TEST(SettingsWriterTest, WritesSectionsByteForByteWithCrLf) {
  SettingsWriter out;
  out.BeginSection("StandardOperations");
  out.WriteText("Key", "FFFFFFFFFFFF");
  // An empty value keeps the blank after "=", giving "Block = ".
  out.WriteText("Block", "");
  out.WriteDecimal("UserPort", 1);
  out.WriteEmptyLine();
  out.WriteText("UserPortValue", "0A");
  out.EndSection();
  out.BeginSection("Register");
  out.WriteHexByte("Register_0_0", 0x0A);
  out.WriteHexByte("Protocol_3", 0xFF);
  out.WriteDecimal("Negative", -56);
  out.EndSection();
  EXPECT_EQ(out.Content(),
            "[StandardOperations]\r\n"
            "Key = FFFFFFFFFFFF\r\n"
            "Block = \r\n"
            "UserPort = 1\r\n"
            "\r\n"
            "UserPortValue = 0A\r\n"
            "\r\n"
            "[Register]\r\n"
            "Register_0_0 = 0A\r\n"
            "Protocol_3 = FF\r\n"
            "Negative = -56\r\n"
            "\r\n");
}

TEST(SettingsWriterTest, TextIsWrittenVerbatimExceptLineBreaks) {
  SettingsWriter out;
  out.WriteText("Data", "00 11 [x]");
  out.WriteText("Evil", "1\r\n[Register]\r\nProtocol_0 = FF");
  EXPECT_EQ(out.Content(),
            "Data = 00 11 [x]\r\n"
            "Evil = 1[Register]Protocol_0 = FF\r\n");
}

}  // namespace
}  // namespace tw

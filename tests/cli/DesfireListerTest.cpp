// desfire ls against a scripted command layer in both framings: the tree printed from the
// card's answers, the operations asked with and without a key, and the ends of a listing (no
// answer, no card, a layer that refuses).
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands/DesfireLister.h"
#include "tests/support/ScriptedDesfireLink.h"

namespace tw::cli {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Call = testing::DesfireScript::Call;

Bytes FromHex(std::string_view hex) {
  Bytes bytes;
  // Hex is taken in pairs, and the loop needs two characters, so a trailing odd character is
  // ignored: "ABC" gives one byte.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(HexPairValue(hex.substr(i, 2)));
  return bytes;
}

// The parameter picks the framing: true runs every test with ASCII answers and requests, false
// with binary ones.
class DesfireList : public ::testing::TestWithParam<bool> {
 protected:
  bool Ascii() const { return GetParam(); }
  // An answer written as hex data or as a marker ("S91AE", "N", "?"), in the test's framing.
  void Answer(std::string_view answer) {
    // In ASCII framing the answer text goes to the script as it is written.
    if (Ascii()) {
      script_.Answer(answer);
    } else if (!answer.empty() && std::isxdigit(static_cast<unsigned char>(answer[0])) == 0) {
      Bytes bytes{static_cast<std::uint8_t>(answer[0])};
      const Bytes rest = FromHex(answer.substr(1));
      bytes.insert(bytes.end(), rest.begin(), rest.end());
      script_.Answer(bytes);
    } else {
      script_.Answer(FromHex(answer));
    }
  }
  Call Asked(int operation, std::string_view hex) const {
    // An expected request is the hex text itself in ASCII framing. In binary framing it is the
    // bytes preceded by their count, so "010203" becomes 03 01 02 03 and "" becomes the single
    // byte 00.
    if (Ascii()) return {operation, Bytes(hex.begin(), hex.end())};
    Bytes counted{static_cast<std::uint8_t>(hex.size() / 2)};
    const Bytes bytes = FromHex(hex);
    counted.insert(counted.end(), bytes.begin(), bytes.end());
    return {operation, counted};
  }
  DesfireListOutcome Run(const std::optional<DesfireKey>& key = std::nullopt) {
    // The script's framing is set before each link is built, and every Run writes into the shared
    // out_ stream.
    script_.ascii = Ascii();
    testing::ScriptedDesfireLink link(script_);
    return DesfireLister(link, Ascii(), out_).Run(key);
  }

  testing::DesfireScript script_;
  std::ostringstream out_;
};

INSTANTIATE_TEST_SUITE_P(Framings, DesfireList, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Ascii" : "Binary"; });

TEST_P(DesfireList, PrintsApplicationsAndTheirFiles) {
  // Answers are used in the order the lister asks, one per call in the expected call list below,
  // with the final marker answering the selection of A1A2A3.
  for (std::string_view answer :
       {"00", "00", "00010203A1A2A3", "00", "0001020304", "000003E412200000", "000201EEEE00000000E803000005000000" "01",
        "0003000E0F10000004000002000000", "000400E0E008000003000003000000", "S91A0"}) {
    Answer(answer);
  }
  const DesfireListOutcome outcome = Run();
  EXPECT_EQ(out_.str(),
            "card\n"
            "  application 010203\n"
            "    file 01: standard data file, 32 bytes, enciphered, access E412 (read key 1, write key 2, "
            "read&write free, change key 4)\n"
            "    file 02: value file, limits 0..1000, limited credit 5 (on), MACed, access EEEE (read free, write "
            "free, read&write free, change free)\n"
            "    file 03: linear record file, 2 of 4 records of 16 bytes, plain, access 0E0F (read key 0, write "
            "never, read&write key 0, change free)\n"
            "    file 04: cyclic record file, 3 of 3 records of 8 bytes, plain, access E0E0 (read free, write key "
            "0, read&write free, change key 0)\n"
            "  application A1A2A3\n"
            "    selection refused: S91A0\n");
  EXPECT_EQ(outcome.failure, DesfireListOutcome::Failure::kNone);
  // The one refusal counted is the refused selection of A1A2A3, and the listing still ends without
  // failure.
  EXPECT_EQ(outcome.refusals, 1);
  EXPECT_EQ(script_.calls,
            (std::vector<Call>{Asked(0, "00"), Asked(9, "000000"), Asked(8, ""), Asked(9, "010203"), Asked(12, ""),
                               Asked(13, "01"), Asked(13, "02"), Asked(13, "03"), Asked(13, "04"),
                               Asked(9, "A1A2A3")}));
}

TEST_P(DesfireList, AKeyAuthenticatesAtTheCardAndInEachApplication) {
  for (std::string_view answer : {"00", "00", "00", "00112233", "00", "S91AE", "00"}) Answer(answer);
  DesfireKey key;
  ASSERT_EQ(ParseDesfireKey("2:0011223344556677", key), "");
  const DesfireListOutcome outcome = Run(key);
  EXPECT_EQ(out_.str(),
            "card\n"
            "  authenticated with key 2\n"
            "  application 112233\n"
            "    authentication with key 2 refused: S91AE\n"
            "    (no files)\n");
  EXPECT_EQ(outcome.refusals, 1);
  // The DES key goes to the layer as a 16-byte key of two equal halves.
  const std::string_view keyed = "0200112233445566770011223344556677";
  // Calls 2 and 5 are the two authentications: the first at card level, the second inside
  // application 112233.
  EXPECT_EQ(script_.calls[2], Asked(1, keyed));
  EXPECT_EQ(script_.calls[5], Asked(1, keyed));
}

TEST_P(DesfireList, EndsOnNoAnswerNoCardOrARefusingLayer) {
  struct Case {
    std::vector<std::string_view> answers;
    DesfireListOutcome::Failure failure;
    std::string message;
    std::string printed;
  };
  const std::vector<Case> cases{
      {{"00"}, DesfireListOutcome::Failure::kNoAnswer, "No answer from the reader (selecting the card level).", ""},
      {{"00", "N"}, DesfireListOutcome::Failure::kNoCard, "No DESFire card in the reader's field.", ""},
      {{"?"}, DesfireListOutcome::Failure::kRefused, "The reader did not switch its SAM off: ?", ""},
      {{"00", "00", "00010203", "00"}, DesfireListOutcome::Failure::kNoAnswer,
       "No answer from the reader (file IDs).", "card\n  application 010203\n"},
      {{"00", "00", "S919D"}, DesfireListOutcome::Failure::kNone, "", "card\n  applications refused: S919D\n"},
      {{"00", "00", "00"}, DesfireListOutcome::Failure::kNone, "", "card\n  (no applications)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message + c.printed);
    // The script and the output are reset for each case, so neither answers nor calls carry over
    // from the case before.
    script_ = {};
    out_.str("");
    for (std::string_view answer : c.answers) Answer(answer);
    const DesfireListOutcome outcome = Run();
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(out_.str(), c.printed);
  }
}

TEST(DesfireKeyOption, TakesAKeyNumberAndADesOrTripleDesKey) {
  DesfireKey key;
  // The key number is read as hex, so "0D" is 13, and a 16-byte key is taken whole.
  EXPECT_EQ(ParseDesfireKey("0D:000102030405060708090A0B0C0D0E0F", key), "");
  EXPECT_EQ(key.number, 0x0D);
  EXPECT_EQ(key.key[15], 0x0F);
  // The rejected inputs are: no key, a 2-byte key, a number above one byte, a non-hex number, an
  // empty number, a non-hex key digit, and a 17-byte key. Each must produce a non-empty message,
  // while an empty message means the key parsed.
  for (std::string_view bad : {"0", "0:", "0:0011", "100:0011223344556677", "x:0011223344556677",
                               ":0011223344556677", "0:001122334455667G", "0:00112233445566778899AABBCCDDEEFF00"}) {
    EXPECT_NE(ParseDesfireKey(bad, key), "") << bad;
  }
}

}  // namespace
}  // namespace tw::cli

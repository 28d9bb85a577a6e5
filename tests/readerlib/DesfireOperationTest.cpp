// The DESFire command layer against scripted reader answers: the frames of every operation in
// both framings, the refusals, status reports, chaining, the SAM's T=1 transport and activation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "readerlib/BlockCipher.h"
#include "readerlib/Desfire.h"
#include "readerlib/ReaderApi.h"
#include "readerlib/src/MemoryLine.h"
#include "readerlib/src/ReaderImpl.h"
#include "readerlib/src/ReaderPortImpl.h"
#include "readerlib/src/desfire/DesfireEngine.h"
#include "readerlib/src/desfire/ScriptedLink.h"
#include "readerlib/src/desfire/T1Block.h"

namespace tw::desfire {
namespace {

// Joins times copies of piece. Zero or fewer gives an empty string.
std::string Repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// Bytes in the given framing from the ASCII form: hex text, or marker letters followed by hex.
DataBuffer InFraming(std::string_view ascii, bool binary) {
  // ASCII framing passes the text through unchanged. Binary framing takes plain hex as bytes.
  // Otherwise, leading characters are taken as letters until an even number remains: S91A0 becomes
  // the letter S and then bytes 91h A0h.
  if (!binary) return TextData(ascii);
  Bytes bytes;
  if (ParseHex(ascii, bytes)) return CountedData(bytes);
  std::size_t letters = 0;
  while (letters < ascii.size() && (ascii.size() - letters) % 2 != 0) ++letters;
  // An even-length text that is not hex becomes all letters.
  if (letters == 0) letters = ascii.size();
  Bytes all(ascii.begin(), ascii.begin() + static_cast<std::ptrdiff_t>(letters));
  Bytes rest;
  // The part after the letters must be hex, or the test fails here.
  EXPECT_TRUE(ParseHex(ascii.substr(letters), rest));
  all.insert(all.end(), rest.begin(), rest.end());
  return CountedData(all);
}

// requests holds what the link recorded. answer holds the layer's answer, already in the run's
// framing.
struct Exchange {
  std::vector<std::string> requests;
  DataBuffer answer{};
};

// Each run gets a fresh ScriptedLink and Engine but uses the caller's store. Session and SAM state
// therefore carry across calls, while the queued answers and the recorded requests belong to this
// run only. The link is also given the version text.
Exchange RunOperation(SessionStore& store, bool binary, int op, std::string_view params,
                 const std::vector<std::string>& answers, std::string version = "Plenivox 1.1") {
  ScriptedLink link(binary, std::move(version));
  for (const std::string& a : answers) link.queue(InFraming(a, binary));
  Engine engine(link, store);
  Bytes bytes;
  // params must be hex, or the test fails here.
  EXPECT_TRUE(ParseHex(params, bytes)) << params;
  Exchange run;
  run.answer = EncodeAnswer(engine.run(op, bytes), binary);
  run.requests = link.requests();
  return run;
}

// A non-empty prelude runs operation 32 in the same store first, so the operation's frame reflects
// those file parameters.
struct FrameCase {
  const char* name;
  int op;
  std::string params;
  std::vector<std::string> answers;   // the reader's answers, ASCII form
  std::vector<std::string> requests;  // code and data, ASCII form
  std::string answer;                 // the layer's answer, ASCII form
  std::string prelude = {};           // operation 32 parameters set before, if any
};

const std::string k50 = Repeat("A5", 50);
// The two-frame write sends these 100 bytes as 50 in its first frame and 50 after AFh.
const std::string k100 = Repeat("A5", 100);
// The 231-byte payload that the refusal cases expect to be refused with R.
const std::string k231 = Repeat("11", 231);

// Built once as a function-local static. Each row gives an op, hex params, the reader's queued
// answers, the requests expected in order, and the layer's answer, all in ASCII form.
const std::vector<FrameCase>& FrameCases() {
  // Rows without requests are answered without the reader. Operation 32 only stores parameters.
  // Slot 05 reads back as 00 while 02 stays 02. Change key settings without a session answers A.
  // In collected answers, while the card answers AFh the layer sends AF and appends the data:
  // 010203 then 040506 come back as 00010203040506.
  static const std::vector<FrameCase> cases = {
      {"change key settings needs a session", 2, "0F", {}, {}, "A"},
      {"get key settings", 3, "", {"02000F01"}, {"t 020F0245"}, "000F01"},
      {"get key version", 5, "00", {"020011"}, {"t 030F026400"}, "0011"},
      {"create application", 6, "0102030F02", {"0200"}, {"t 070F02CA0102030F02"}, "00"},
      {"delete application", 7, "010203", {"0200"}, {"t 050F02DA010203"}, "00"},
      {"get application IDs, collected", 8, "", {"02AF010203", "0200040506"},
       {"t 020F026A", "t 020F02AF"}, "00010203040506"},
      {"select application", 9, "010203", {"0200"}, {"t 050F025A010203"}, "00"},
      {"format card", 10, "", {"0200"}, {"t 020F02FC"}, "00"},
      {"get version, three frames", 11, "", {"02AF0401010100160501", "02AF0401010100160501", "0200AABBCC"},
       {"t 020F0260", "t 020F02AF", "t 020F02AF"}, "0004010101001605010401010100160501AABBCC"},
      {"get file IDs", 12, "", {"02000102"}, {"t 020F026F"}, "000102"},
      {"get file settings", 13, "01", {"020000000000200000"}, {"t 030F02F501"}, "0000000000200000"},
      {"change file settings", 14, "0100EE", {"0200"}, {"t 060F025F070100EE"}, "00", "07010000"},
      {"create standard data file", 15, "200000", {"0200"}, {"t 090F02CD0503E10E200000"}, "00", "0503E10E"},
      {"create backup data file", 16, "200000", {"0200"}, {"t 090F02CB0000EEEE200000"}, "00"},
      {"create value file", 17, "00000000E803000064000000" "01", {"0200"},
       {"t 130F02CC0000EEEE00000000E80300006400000001"}, "00"},
      {"create linear record file", 18, "100000050000", {"0200"}, {"t 0C0F02C10000EEEE100000050000"}, "00"},
      {"create cyclic record file", 19, "100000050000", {"0200"}, {"t 0C0F02C00000EEEE100000050000"}, "00"},
      {"delete file", 20, "01", {"0200"}, {"t 030F02DF01"}, "00"},
      {"read data", 21, "000000040000", {"020001020304"}, {"t 090F02BD02000000040000"}, "0001020304", "02000000"},
      {"read records", 22, "000000020000020000", {"0200AABBCCDD"}, {"t 090F02BB00000000020000"}, "00AABBCCDD"},
      {"write data", 23, "100000AABB", {"0200"}, {"t 0B0F023D00100000020000AABB"}, "00"},
      {"write data in two frames", 23, "000000" + k100, {"02AF", "0200"},
       {"t 3B0F023D00000000640000" + Repeat("A5", 50), "t 340F02AF" + Repeat("A5", 50)}, "00"},
      {"write record", 24, "000000020000AABB", {"0200"}, {"t 0B0F023B00000000020000AABB"}, "00"},
      {"get value", 25, "", {"020064000000"}, {"t 030F026C00"}, "0064000000"},
      {"credit", 26, "0A000000", {"0200"}, {"t 070F020C000A000000"}, "00"},
      {"debit", 27, "0A000000", {"0200"}, {"t 070F02DC000A000000"}, "00"},
      {"limited credit", 28, "0A000000", {"0200"}, {"t 070F021C000A000000"}, "00"},
      {"clear record file", 29, "01", {"0200"}, {"t 030F02EB01"}, "00"},
      {"commit transaction", 30, "", {"0200"}, {"t 020F02C7"}, "00"},
      {"abort transaction", 31, "", {"0200"}, {"t 020F02A7"}, "00"},
      {"set the file parameters", 32, "01034400", {}, {}, "00"},
      {"select slot 2", 66, "02", {}, {}, "02"},
      {"select slot 5 means 0", 66, "05", {}, {}, "00"},
      // SAM commands: "e" L slot function speed, then NAD PCB LEN APDU LRC.
      {"SAM disable crypto", 48, "0102", {"000002900092"}, {"e 0F00001100000780DC00000201025A"}, "9000"},
      {"SAM get key entry", 50, "05", {"000002900092"}, {"e 0D0000110000058064050000E4"}, "9000"},
      {"SAM change KUC entry", 51, "010203" "AABBCCDDEEFF", {"000002900092"},
       {"e 1300001100000B80CC020306AABBCCDDEEFF51"}, "9000"},
      {"SAM get KUC entry", 52, "05", {"000002900092"}, {"e 0D000011000005806C050000EC"}, "9000"},
      {"SAM change key PICC", 53, "0102030405", {"000002900092"}, {"e 1100001100000980C40100040203040548"}, "9000"},
      {"SAM get version", 54, "", {"000005010203900095"}, {"e 0D0000110000058060000000E5"}, "0102039000"},
      {"SAM select application", 56, "010203", {"000002900092"}, {"e 10000011000008805A000003010203D1"}, "9000"},
      {"SAM dump session key", 57, "", {"000002900092"}, {"e 0D00001100000580D500000050"}, "9000"},
      {"SAM load IV", 58, "0001020304050607", {"000002900092"},
       {"e 1500001100000D80710000080001020304050607F4"}, "9000"},
      {"SAM authenticate PICC 1", 59, "000102" "1122334455667788", {"000002900092"},
       {"e 1700001100000F800A00000A0102112233445566778804"}, "9000"},
      {"SAM authenticate PICC 2", 60, "1122334455667788", {"000002900092"},
       {"e 1500001100000D800A000008112233445566778807"}, "9000"},
      {"SAM verify MAC", 61, "AABB01020304", {"000002900092"}, {"e 1300001100000B805C000006AABB01020304C4"}, "9000"},
      {"SAM generate MAC", 62, "AABB", {"000002900092"}, {"e 0F000011000007807C000002AABBE8"}, "9000"},
      {"SAM decipher", 63, "080000" "0001020304050607", {"000002900092"},
       {"e 1800001100001080DD00000B08000000010203040506074E"}, "9000"},
      {"SAM encipher", 64, "AABB", {"000002900092"}, {"e 0F00001100000780ED000002AABB79"}, "9000"},
  };
  return cases;
}

// Every row runs in both framings, with a fresh store each time, so sessions and SAM sequence bits
// never leak from one row into the next.
TEST(DesfireFrames, EveryOperationInBothFramings) {
  for (const bool binary : {false, true}) {
    for (const FrameCase& c : FrameCases()) {
      SCOPED_TRACE(std::string(c.name) + (binary ? " (binary)" : " (ASCII)"));
      SessionStore store;
      if (!c.prelude.empty()) RunOperation(store, binary, 32, c.prelude, {});
      const Exchange run = RunOperation(store, binary, c.op, c.params, c.answers);
      EXPECT_EQ(run.requests, c.requests);
      // The expected answer goes through the same conversion, so one ASCII row covers both
      // framings.
      EXPECT_EQ(run.answer, InFraming(c.answer, binary));
    }
  }
}

struct RefusalCase {
  const char* name;
  int op;
  std::string params;
  std::string answer;
};

// Each refusal must come back before any request is sent. Malformed parameters and unknown
// operations answer ?, oversized data answers R, and a missing session answers A.
TEST(DesfireFrames, RefusalsSendNothing) {
  const std::vector<RefusalCase> cases = {
      {"select application with 2 bytes", 9, "0102", "?"},
      {"no such operation", 33, "", "?"},
      {"operation 65", 65, "", "?"},
      {"get version with data", 11, "00", "?"},
      {"create application with 6 bytes", 6, "010203040506", "?"},
      {"change key with 33 bytes", 4, Repeat("00", 33), "?"},
      {"change key SAM form without a SAM", 4, "000000000000", "?"},
      {"authenticate through a SAM that is off", 1, "00000000", "?"},
      {"authenticate with 16 bytes", 1, Repeat("00", 16), "?"},
      {"SAM mode 4", 0, "04", "?"},
      {"slot with two bytes", 66, "0500", "?"},
      {"read 231 bytes", 21, "000000E70000", "R"},
      {"read 2 records of 116 bytes", 22, "000000020000740000", "R"},
      {"write 231 bytes", 23, "000000" + k231, "R"},
      {"write a record without data", 24, "000000000000", "R"},
      {"write a record of 231 bytes", 24, "000000E70000" + k231, "R"},
      {"generate a MAC over 231 bytes", 62, k231, "R"},
      {"encipher 231 bytes", 64, k231, "R"},
      {"verify a MAC over 231 bytes", 61, k231 + "01020304", "R"},
      {"decipher 231 bytes", 63, "E70000" + k231, "R"},
      {"enciphered credit without a session", 26, "01000000", "A"},
  };
  for (const bool binary : {false, true}) {
    for (const RefusalCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (binary ? " (binary)" : " (ASCII)"));
      SessionStore store;
      // comm settings 3 and access bytes 00 00 make the credit case need a session, so it answers
      // A instead of sending.
      store.slot().commSettings = 3;
      store.slot().access = {0x00, 0x00};
      // One answer is queued, so an empty request list shows that the layer chose not to send.
      const Exchange run = RunOperation(store, binary, c.op, c.params, {"0200"});
      EXPECT_TRUE(run.requests.empty());
      EXPECT_EQ(run.answer, InFraming(c.answer, binary));
    }
  }
}

// A card status like A0h, AEh, 9Dh or BEh ends the operation at once and comes back as S91
// followed by that status. A missing card gives N, no answer gives an empty reply, and a lone 02
// is passed on unchanged.
TEST(DesfireFrames, CardStatusStopsTheOperation) {
  struct Case {
    const char* name;
    int op;
    std::string params;
    std::vector<std::string> answers;
    std::size_t requests;
    std::string answer;
  };
  // In the chained write, 9Dh stops the write after its first request, and the queued 0200 is
  // never read. In the next row the card accepts the first frame and refuses at the last.
  const std::vector<Case> cases = {
      {"error status", 7, "010203", {"02A0"}, 1, "S91A0"},
      {"error in the middle of a collected read", 8, "", {"02AF010203", "02AE"}, 2, "S91AE"},
      {"error in the middle of a chained write", 23, "000000" + k100, {"029D", "0200"}, 1, "S919D"},
      {"write refused at its last frame", 23, "000000" + k100, {"02AF", "02BE"}, 2, "S91BE"},
      {"no card", 3, "", {"N"}, 1, "N"},
      {"no answer", 3, "", {}, 1, ""},
      {"short card answer passed on", 3, "", {"02"}, 1, "02"},
  };
  for (const bool binary : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (binary ? " (binary)" : " (ASCII)"));
      SessionStore store;
      const Exchange run = RunOperation(store, binary, c.op, c.params, c.answers);
      EXPECT_EQ(run.requests.size(), c.requests);
      EXPECT_EQ(run.answer, InFraming(c.answer, binary));
    }
  }
}

// Forty AF answers of 58 zero bytes would collect 2320 bytes. The layer stops earlier and answers
// R.
TEST(DesfireFrames, CollectedReadsEndAtALimit) {
  SessionStore store;
  ScriptedLink link(false);
  for (int i = 0; i < 40; ++i) link.queue(TextData("02AF" + Repeat("00", 58)));
  Engine engine(link, store);
  EXPECT_EQ(EncodeAnswer(engine.run(8, {}), false), TextData("R"));
  // Fewer than 40 requests shows that the limit ended the chain, not an empty queue.
  EXPECT_LT(link.requests().size(), 40u);
}

// SAM blocks are NAD, PCB, LEN, data and LRC. In 00 00 02 90 00 92, the LRC 92h is the XOR of the
// five bytes before it, and the answer is 9000. A wrong LRC gives C. A short block, a length past
// the block, a receive-ready block or a missing SAM give F.
TEST(DesfireSam, BlockChecks) {
  struct Case {
    const char* name;
    std::string answer;
    std::string result;
  };
  const std::vector<Case> cases = {
      {"good block", "000002900092", "9000"},
      {"wrong check byte", "000002900093", "C"},
      {"four bytes", "00000290", "F"},
      {"length beyond the block", "000004900094", "F"},
      {"receive-ready block", "0081000081", "F"},
      {"slot without a SAM", "N", "F"},
  };
  for (const bool binary : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (binary ? " (binary)" : " (ASCII)"));
      SessionStore store;
      const Exchange run = RunOperation(store, binary, 54, "", {c.answer});
      EXPECT_EQ(run.answer, InFraming(c.result, binary));
    }
  }
}

// Each slot keeps its own sequence bit. Two calls on slot 0 send PCB 00h and then 40h, and slot 1
// starts at 00h. Back on slot 0 the bit alternates again to 00h.
TEST(DesfireSam, SequenceBitAlternatesPerSlot) {
  SessionStore store;
  // After e and a space come L, slot, function, speed and NAD, so characters 12 and 13 are the
  // PCB.
  const auto pcbOf = [](const Exchange& run) { return run.requests.at(0).substr(12, 2); };
  EXPECT_EQ(pcbOf(RunOperation(store, false, 54, "", {"000002900092"})), "00");
  EXPECT_EQ(pcbOf(RunOperation(store, false, 54, "", {"000002900092"})), "40");
  RunOperation(store, false, 66, "01", {});
  // Slot 1 answers N, but its request is still sent and can be checked.
  const Exchange other = RunOperation(store, false, 54, "", {"N"});
  EXPECT_EQ(other.requests.at(0).substr(2, 8), "0D010011");  // slot 1, its own sequence
  EXPECT_EQ(pcbOf(other), "00");
  RunOperation(store, false, 66, "00", {});
  EXPECT_EQ(pcbOf(RunOperation(store, false, 54, "", {"000002900092"})), "00");
}

struct ActivationCase {
  const char* name;
  std::string version;
  std::string params;
  std::vector<std::string> answers;
  std::vector<std::string> requests;
  std::string answer;
};

// Activation sends function 01 for the ATR. When TA1 is present, it sends a speed request with
// function 02, then the block-size exchange with function 00 at the agreed speed. The answer is
// the mode, or the ATR when no mode was given.
TEST(DesfireSam, Activation) {
  const std::string atr = "3B9596801FC78031E073FE211B63";  // T0 95h: TA1 present
  // The version text decides the speed asked for: 86h or 85h. The refusing reply FF01FE leads to a
  // retry at 84h. An ATR without TA1 skips the speed step and stays at 11h. A missing ATR or a
  // refused block exchange answers F, and mode 0 sends nothing.
  const std::vector<ActivationCase> cases = {
      {"Plenivox 1 asks for 86h", "Plenivox 1.1", "01", {atr, "FF118668", "00E101FE1E"},
       {"e 04000111", "e 08000211FF118668", "e 09000086" "00C101FE3E"}, "01"},
      {"other readers ask for 85h", "Zwyn 2.1", "02", {atr, "FF11856B", "00E101FE1E"},
       {"e 04000111", "e 08000211FF11856B", "e 09000085" "00C101FE3E"}, "02"},
      {"refused speed falls back to 84h", "Plenivox 1.1", "03", {atr, "FF01FE", "FF11846A", "00E101FE1E"},
       {"e 04000111", "e 08000211FF118668", "e 08000211FF11846A", "e 09000084" "00C101FE3E"}, "03"},
      {"no speed offered", "Plenivox 1.1", "01", {"3B00", "00E101FE1E"},
       {"e 04000111", "e 09000011" "00C101FE3E"}, "01"},
      {"activation alone answers the ATR", "Plenivox 1.1", "", {atr, "FF118668", "00E101FE1E"},
       {"e 04000111", "e 08000211FF118668", "e 09000086" "00C101FE3E"}, atr},
      {"no answer to reset", "Plenivox 1.1", "01", {"N"}, {"e 04000111"}, "F"},
      {"block size refused", "Plenivox 1.1", "01", {"3B00", "0081000081"},
       {"e 04000111", "e 09000011" "00C101FE3E"}, "F"},
      {"mode 0 switches off without a word", "Plenivox 1.1", "00", {}, {}, "00"},
  };
  for (const bool binary : {false, true}) {
    for (const ActivationCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (binary ? " (binary)" : " (ASCII)"));
      SessionStore store;
      // Passes each row's version text, since the speed asked for depends on it.
      const Exchange run = RunOperation(store, binary, 0, c.params, c.answers, c.version);
      EXPECT_EQ(run.requests, c.requests);
      EXPECT_EQ(run.answer, InFraming(c.answer, binary));
    }
  }
}

// The first SAM call moves the slot's sequence bit to 40h. Activation then sets mode 1 and speed
// 86h.
TEST(DesfireSam, ActivationRestartsTheSequenceAndKeepsTheSpeed) {
  SessionStore store;
  RunOperation(store, false, 54, "", {"000002900092"});  // sequence now 40h
  RunOperation(store, false, 0, "01", {"3B95", "FF118668", "00E101FE1E"});
  EXPECT_TRUE(store.slot().samActive);
  EXPECT_EQ(store.slot().samMode, 1);
  const Exchange run = RunOperation(store, false, 54, "", {"000002900092"});
  // The checked part covers L, slot, function, speed 86h and NAD.
  EXPECT_EQ(run.requests.at(0).substr(2, 10), "0D00008600");
  // Mode 0 switches the SAM off again.
  RunOperation(store, false, 0, "00", {});
  EXPECT_FALSE(store.slot().samActive);
}


// ---- against a card model written here from the card's side ---------------------------------

// A DESFire card with one key and one file, answering as the card does: it only ever runs the
// cipher's encryption direction (CBC to the host, and undoing the host's send mode).
class FakeCard final : public Link {
 public:
  // key_ is the card's only key. comm_ is the mode applied to file data and values: 1 adds a
  // 4-byte MAC, 3 enciphers with CRC and padding, and any other value sends plain data.
  FakeCard(Bytes key, std::uint8_t comm) : key_(std::move(key)), comm_(comm) {}
  bool binary() const override { return false; }
  std::string firmwareVersion() const override { return "Plenivox 1.1"; }
  // Each request must be a t command. The first two bytes are skipped, the next is the PCB, and
  // the rest goes to handle. Each answer is prefixed with 02h, as the scripted answers are.
  Reply exchange(std::string_view code, std::span<const std::uint8_t> request) override {
    EXPECT_EQ(code, "t");
    ++frames;
    const Bytes frame(request.begin() + 2, request.end());  // PCB onwards
    Bytes answer = handle(std::span(frame).subspan(1));
    answer.insert(answer.begin(), 0x02);
    return Reply::bytes(answer);
  }

  // Public so tests can inspect or alter them. fileData is the one file and value the value file,
  // starting at 100. frames counts every exchange, and session is empty until authentication.
  Bytes fileData;
  std::int32_t value = 100;
  int frames = 0;
  Bytes session;

 private:
  // Triple DES only for a 16-byte key whose halves differ. Equal halves, as in kDesKey, or 8 bytes
  // run as single DES (flag 0).
  int flags(bool sessionKey) const {
    const Bytes& k = sessionKey ? session : key_;
    return (k.size() == 16 && !std::equal(k.begin(), k.begin() + 8, k.begin() + 8)) ? kCipherTripleDes : 0;
  }
  // Enciphers forward with the session key, or with the card key when sessionKey is false.
  Bytes toHost(Bytes plain, bool sessionKey = true) const {
    const Bytes& k = sessionKey ? session : key_;
    CipherForward(flags(sessionKey), k, plain.data(), static_cast<int>(plain.size()), plain.data());
    return plain;
  }
  // Undoes the host's send mode using only encryption. Each 8-byte block goes through ECB forward,
  // then every byte from 8 on is XORed with the sent byte 8 places earlier, so the first block
  // gets no XOR.
  Bytes fromHost(std::span<const std::uint8_t> sent, bool sessionKey = true) const {
    const Bytes& k = sessionKey ? session : key_;
    Bytes plain(sent.begin(), sent.end());
    CipherForward(flags(sessionKey) | kCipherEcb, k, plain.data(), static_cast<int>(plain.size()), plain.data());
    for (std::size_t i = 8; i < plain.size(); ++i) plain[i] ^= sent[i - 8];
    return plain;
  }
  // Appends the CRC, low byte first, then zero-pads to a multiple of 8: 4 value bytes plus 2 CRC
  // bytes become 8.
  Bytes withCrc(Bytes data) const {
    const std::uint16_t crc = CrcA(data.data(), data.size());
    data.push_back(crc & 0xFF);
    data.push_back(crc >> 8);
    while (data.size() % 8) data.push_back(0);
    return data;
  }
  Bytes macOf(const Bytes& data) const {
    // Zero-pads to a multiple of 8, and to 8 when the data is empty. Only the first 4 of the 8 MAC
    // bytes are kept.
    Bytes padded = data;
    while (padded.empty() || padded.size() % 8) padded.push_back(0);
    std::array<std::uint8_t, 8> mac{};
    CipherMac(flags(true), session, padded.data(), static_cast<int>(padded.size()), mac);
    return Bytes(mac.begin(), mac.begin() + 4);
  }
  Bytes protect(const Bytes& data) const {
    if (comm_ == 1) {
      Bytes out = data;
      const Bytes mac = macOf(data);
      out.insert(out.end(), mac.begin(), mac.end());
      return out;
    }
    if (comm_ == 3) return toHost(withCrc(data));
    return data;
  }
  // The plain data of `length` bytes from what the host sent, or nothing when it fails a check.
  std::optional<Bytes> unprotect(std::span<const std::uint8_t> sent, std::size_t length) const {
    if (comm_ == 1) {
      if (sent.size() != length + 4) return std::nullopt;
      const Bytes data(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(length));
      if (macOf(data) != Bytes(sent.begin() + static_cast<std::ptrdiff_t>(length), sent.end())) return std::nullopt;
      return data;
    }
    if (comm_ == 3) {
      const Bytes plain = fromHost(sent);
      const Bytes data(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(length));
      if (withCrc(data) != plain) return std::nullopt;
      return data;
    }
    return Bytes(sent.begin(), sent.end());
  }
  // Dispatches on the command byte. Any other command answers 1Ch.
  Bytes handle(std::span<const std::uint8_t> c) {
    switch (c[0]) {
      case 0x0A:
        session.clear();
        expectAuth_ = true;
        // Each call enciphers the same rndB, so together the eight bytes are one ciphertext block.
        return {0xAF, toHost(rndB_, false)[0], toHost(rndB_, false)[1], toHost(rndB_, false)[2],
                toHost(rndB_, false)[3], toHost(rndB_, false)[4], toHost(rndB_, false)[5],
                toHost(rndB_, false)[6], toHost(rndB_, false)[7]};
      case 0xAF:
        // The host's reply deciphers to rndA and rndB rotated left by one byte. A mismatch answers
        // AEh. The answer is rndA rotated left by one. The session key is rndA 0..3, rndB 0..3,
        // rndA 4..7 and rndB 4..7, cut to 8 bytes for single DES.
        if (expectAuth_) {
          expectAuth_ = false;
          const Bytes plain = fromHost(c.subspan(1), false);
          const Bytes rndA(plain.begin(), plain.begin() + 8);
          const Bytes rotated{rndB_[1], rndB_[2], rndB_[3], rndB_[4], rndB_[5], rndB_[6], rndB_[7], rndB_[0]};
          if (!std::equal(rotated.begin(), rotated.end(), plain.begin() + 8)) return {0xAE};
          Bytes reply = toHost({rndA[1], rndA[2], rndA[3], rndA[4], rndA[5], rndA[6], rndA[7], rndA[0]}, false);
          session = {rndA[0], rndA[1], rndA[2], rndA[3], rndB_[0], rndB_[1], rndB_[2], rndB_[3],
                     rndA[4], rndA[5], rndA[6], rndA[7], rndB_[4], rndB_[5], rndB_[6], rndB_[7]};
          if (flags(false) == 0) session.resize(8);
          reply.insert(reply.begin(), 0x00);
          return reply;
        }
        // A later AF either fetches the next read part or continues a chained write.
        if (!readRest_.empty()) return nextReadPart();
        pending_.insert(pending_.end(), c.begin() + 1, c.end());
        return finishWrite();
      case 0x3D:
        // c[5] and c[6] give the length, low byte first, and c[7] is ignored. Data starts at c[8].
        writeLength_ = static_cast<std::size_t>(c[5] | c[6] << 8);
        pending_.assign(c.begin() + 8, c.end());
        return finishWrite();
      case 0xBD:
        // The whole file is protected and sent, whatever range was asked for.
        readRest_ = protect(fileData);
        return nextReadPart();
      case 0x6C: {
        const Bytes v{static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
        Bytes reply = protect(v);
        reply.insert(reply.begin(), 0x00);
        return reply;
      }
      case 0x0C: {
        // Skips the command byte and one more byte, then takes 4 value bytes, low byte first. A
        // failed check answers 1Eh and leaves value unchanged. 0A000000 adds 10, so 100 becomes
        // 110.
        const auto data = unprotect(c.subspan(2), 4);
        if (!data) return {0x1E};
        value += static_cast<std::int32_t>((*data)[0] | (*data)[1] << 8 | (*data)[2] << 16 | (*data)[3] << 24);
        return {0x00};
      }
      default:
        return {0x1C};
    }
  }
  // Up to 40 bytes per answer, with status AFh while more remain and 00h on the last part. 150
  // plain bytes arrive as 40, 40, 40 and 30.
  Bytes nextReadPart() {
    const std::size_t n = std::min<std::size_t>(40, readRest_.size());
    Bytes reply{static_cast<std::uint8_t>(readRest_.size() > n ? 0xAF : 0x00)};
    reply.insert(reply.end(), readRest_.begin(), readRest_.begin() + static_cast<std::ptrdiff_t>(n));
    readRest_.erase(readRest_.begin(), readRest_.begin() + static_cast<std::ptrdiff_t>(n));
    return reply;
  }
  Bytes finishWrite() {
    // Bytes the whole write needs: mode 3 rounds length + 2 up to 8 (150 gives 152), and mode 1
    // adds 4 (150 gives 154). Until that many have arrived, the card answers AFh.
    const std::size_t expected = comm_ == 3 ? (writeLength_ + 2 + 7) / 8 * 8 : writeLength_ + (comm_ == 1 ? 4 : 0);
    if (pending_.size() < expected) return {0xAF};
    const auto data = unprotect(pending_, writeLength_);
    if (!data) return {0x1E};
    fileData = *data;
    return {0x00};
  }

  Bytes key_;
  std::uint8_t comm_;
  // A fixed rndB gives the same challenge on every run.
  Bytes rndB_{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  // True only between a 0Ah command and the AF that answers it.
  bool expectAuth_ = false;
  // Collects write data across frames until finishWrite has enough.
  Bytes pending_;
  std::size_t writeLength_ = 0;
  Bytes readRest_;
};

// Fails the test on bad hex and returns what was parsed.
Bytes Hex(std::string_view text) {
  Bytes bytes;
  EXPECT_TRUE(ParseHex(text, bytes));
  return bytes;
}

// kDesKey is one 8-byte key written twice. k3DesKey has differing halves, so FakeCard runs it as
// triple DES.
const std::string kDesKey = "0011223344556677" "0011223344556677";
const std::string k3DesKey = "00112233445566778899AABBCCDDEEFF";

// Operation 1 with key number 00 and the key answers 00, and the store's session key matches the
// card's. A wrong key, thirty-two 1 characters giving 16 bytes of 11h, makes the card answer AEh,
// seen as S91AE, and the store's key is cleared to zeros.
TEST(DesfireCrypto, AuthenticationKeepsTheSessionKeyOnlyOnSuccess) {
  for (const std::string& key : {kDesKey, k3DesKey}) {
    SCOPED_TRACE(key);
    FakeCard card(Hex(key), 0);
    SessionStore store;
    Engine engine(card, store);
    EXPECT_EQ(EncodeAnswer(engine.run(1, Hex("00" + key)), false), TextData("00"));
    ASSERT_TRUE(store.slot().authenticated);
    EXPECT_EQ(store.slot().tripleDes, key == k3DesKey);
    // Compares only the card's key length: 8 bytes for single DES, 16 for triple DES.
    EXPECT_TRUE(std::equal(card.session.begin(), card.session.end(), store.slot().sessionKey.begin()));

    // A wrong key: the card refuses, and no session remains.
    EXPECT_EQ(EncodeAnswer(engine.run(1, Hex("00" + std::string(32, '1'))), false), TextData("S91AE"));
    EXPECT_FALSE(store.slot().authenticated);
    EXPECT_TRUE(std::all_of(store.slot().sessionKey.begin(), store.slot().sessionKey.end(),
                            [](std::uint8_t b) { return b == 0; }));
  }
}

// For both keys and modes 0, 1 and 3: after authenticating, operation 32 gets the mode as its
// second byte. Then a 150-byte write, two reads, a credit and a value read must all pass
// FakeCard's checks.
TEST(DesfireCrypto, ProtectedDataBothWays) {
  for (const std::string& key : {kDesKey, k3DesKey}) {
    for (const std::uint8_t comm : {0, 1, 3}) {
      SCOPED_TRACE(key + " comm " + std::to_string(comm));
      FakeCard card(Hex(key), comm);
      SessionStore store;
      Engine engine(card, store);
      ASSERT_EQ(EncodeAnswer(engine.run(1, Hex("00" + key)), false), TextData("00"));
      engine.run(32, Bytes{0x01, comm, 0x00, 0x00});

      // Write above one frame, read back through collected answers.
      Bytes data(150);
      for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
      Bytes write{0x00, 0x00, 0x00};
      write.insert(write.end(), data.begin(), data.end());
      EXPECT_EQ(EncodeAnswer(engine.run(23, write), false), TextData("00"));
      EXPECT_EQ(card.fileData, data);
      // Two authentication frames plus at least three write frames.
      EXPECT_GT(card.frames, 4);
      // Length 96h = 150, low byte first.
      Reply read = engine.run(21, Hex("000000960000"));
      ASSERT_TRUE(read.isData());
      // data[0] is the status byte, and the rest must equal the file.
      EXPECT_EQ(Bytes(read.data.begin() + 1, read.data.end()), data);
      // Length 0 reads the whole file: the padding is found from the CRC.
      read = engine.run(21, Hex("000000000000"));
      ASSERT_TRUE(read.isData());
      EXPECT_EQ(Bytes(read.data.begin() + 1, read.data.end()), data);

      EXPECT_EQ(EncodeAnswer(engine.run(26, Hex("0A000000")), false), TextData("00"));
      EXPECT_EQ(card.value, 110);
      // 110 = 6Eh, low byte first, after status 00.
      EXPECT_EQ(EncodeAnswer(engine.run(25, {}), false), TextData("006E000000"));

      // A changed byte of protected data is caught by its MAC or CRC.
      if (comm != 0) {
        card.session[0] ^= 0x02;  // not the parity bit
        // With the card's session key changed, the MAC or CRC on the returned value no longer
        // checks, and the layer answers S911E.
        EXPECT_EQ(EncodeAnswer(engine.run(25, {}), false), TextData("S911E"));
      }
    }
  }
}

// Through the public API over a MemoryLine, with debug trace on. An authentication writes to the
// line but leaves no trace text, and the port's trace flag is on again afterwards.
TEST(DesfireCrypto, DebugTraceIsOffDuringAnOperationAndRestored) {
  auto line = std::make_unique<MemoryLine>();
  MemoryLine* memory = line.get();
  ReaderPort port("mem", "mem", std::move(line));
  port.openLine();
  // A short timeout keeps unanswered exchanges brief.
  port.timeoutMs = 5;
  auto reader = CreateReader(FamilyId::Plenivox, port, "Plenivox 1.1", 1);
  SetDebugTrace(reader.get(), 1);
  DataBuffer answer{};
  DesfireOperation(reader.get(), 1, TextData("00" + k3DesKey), answer);
  EXPECT_FALSE(memory->written().empty());
  EXPECT_EQ(TakeDebugTrace(reader.get()), "");
  EXPECT_TRUE(port.traceOn);
  // Bad hex is refused before anything is sent.
  const std::size_t written = memory->written().size();
  // 01020G is not hex, so ? comes back and the written byte count does not change.
  DesfireOperation(reader.get(), 9, TextData("01020G"), answer);
  EXPECT_EQ(TextOf(answer), "?");
  EXPECT_EQ(memory->written().size(), written);
  // A null reader gives an empty result.
  EXPECT_TRUE(IsEmptyData(DesfireOperation(nullptr, 3, DataBuffer{}, answer)));
}

// ProgramSession is the store shared across the program. Closing the null handle from a failed
// open changes nothing. Closing a real port clears slot 0's session and key and sets current back
// to 0.
TEST(DesfireCrypto, ClosingAPortForgetsTheSessions) {
  SessionStore& store = ProgramSession();
  store.slot().authenticated = true;
  store.slot().sessionKey.fill(0x5A);
  store.current = 2;
  ClosePort(OpenReaderPort("/dev/null-desfire-none", 0, {}));  // null: nothing
  EXPECT_TRUE(store.slots[0].authenticated);
  auto line = std::make_unique<MemoryLine>();
  ClosePort(new ReaderPort("mem", "mem", std::move(line)));
  EXPECT_FALSE(store.slots[0].authenticated);
  EXPECT_EQ(store.slots[0].sessionKey, (std::array<std::uint8_t, 16>{}));
  EXPECT_EQ(store.current, 0);
}

// A SAM response block in ASCII form.
std::string SamBlock(std::uint8_t pcb, std::string_view responseHex) {
  // Wraps the response hex in an information block with the given PCB and returns its ASCII hex.
  return ToHex(InformationBlock(pcb, Hex(responseHex)));
}

// In modes 1 and 2, the card's AF challenge goes to the SAM and the SAM's 16 bytes go to the card
// after AF. The card's reply then goes to the SAM. Mode 2 then fetches the session key into the
// store, while mode 1 leaves the session in the SAM.
TEST(DesfireSam, AuthenticationThroughTheSam) {
  for (const int mode : {1, 2}) {
    SCOPED_TRACE(mode);
    SessionStore store;
    store.slot().samActive = true;
    store.slot().samMode = mode;
    ScriptedLink link(false);
    const std::string part1 = Repeat("C3", 16);
    link.queue(TextData("02AF1122334455667788"));
    link.queue(TextData(SamBlock(0x00, part1 + "90AF")));
    link.queue(TextData("020099AABBCCDDEEFF00"));
    link.queue(TextData(SamBlock(0x40, "9000")));
    // Only mode 2 asks for the extra block that returns the session key.
    if (mode == 2) link.queue(TextData(SamBlock(0x00, "00112233445566778899AABBCCDDEEFF9000")));
    Engine engine(link, store);
    // Tag key 3 through SAM key entry 5 version 1, diversified with a 7-byte UID.
    EXPECT_EQ(EncodeAnswer(engine.run(1, Hex("0301050104112233445566")), false), TextData("00"));
    const auto& r = link.requests();
    ASSERT_GE(r.size(), 4u);
    EXPECT_EQ(r[0], "t 030F020A03");
    // L is 1Eh on slot 0, function 00 and speed 11h. The block has PCB 00h, and the next SAM call
    // uses 40h as the bit alternates.
    EXPECT_EQ(r[1], "e " + ToHex(Bytes{0x1E, 0x00, 0x00, 0x11}) +
                        ToHex(InformationBlock(0x00, Hex("800A010011" "0501" "1122334455667788" "04112233445566"))));
    EXPECT_EQ(r[2], "t 120F02AF" + part1);
    EXPECT_EQ(r[3], "e 15000011" + ToHex(InformationBlock(0x40, Hex("800A000008" "99AABBCCDDEEFF00"))));
    EXPECT_TRUE(store.slot().authenticated);
    EXPECT_EQ(store.slot().samSession, mode == 1);
    if (mode == 2) {
      ASSERT_EQ(r.size(), 5u);
      EXPECT_EQ(r[4], "e 0D000011" + ToHex(InformationBlock(0x00, Hex("80D5000000"))));
      EXPECT_TRUE(store.slot().tripleDes);
      EXPECT_EQ(ToHex(store.slot().sessionKey), "00112233445566778899AABBCCDDEEFF");
    } else {
      EXPECT_EQ(r.size(), 4u);
      // Mode 1: the SAM enciphers the credit value (adding CRC and padding itself).
      engine.run(32, Bytes{0x02, 0x03, 0x00, 0x00});
      link.queue(TextData(SamBlock(0x00, Repeat("5A", 8) + "9000")));
      link.queue(TextData("0200"));
      EXPECT_EQ(EncodeAnswer(engine.run(26, Hex("0A000000")), false), TextData("00"));
      // The SAM gets the 4 plain value bytes, and the card frame carries the 8 bytes the SAM
      // returned.
      EXPECT_EQ(link.requests()[4], "e 11000011" + ToHex(InformationBlock(0x00, Hex("80ED0000040A000000"))));
      EXPECT_EQ(link.requests()[5], "t 0B0F020C02" + Repeat("5A", 8));
      // A whole-file read: the SAM is told each length the padding allows until one checks.
      link.queue(TextData("0200" + Repeat("77", 16)));
      link.queue(TextData(SamBlock(0x40, "901E")));
      link.queue(TextData(SamBlock(0x00, "901E")));
      link.queue(TextData(SamBlock(0x40, "0102030405060708090A0B0C9000")));
      EXPECT_EQ(EncodeAnswer(engine.run(21, Hex("000000000000")), false), TextData("000102030405060708090A0B0C"));
      // Ten requests: 4 for authentication, 2 for the credit, 1 card read and 3 SAM attempts.
      ASSERT_EQ(link.requests().size(), 10u);
      EXPECT_EQ(link.requests()[9].substr(16, 16), "80DD0000130C0000");
    }
    // Switching the SAM off forgets a session made through it.
    engine.run(0, Bytes{0x00});
    EXPECT_FALSE(store.slot().authenticated);
  }
}

// The SAM status 6A82, in place of its expected answer, ends authentication after two requests and
// comes back as S6A82.
TEST(DesfireSam, RefusedSamStepEndsTheAuthentication) {
  SessionStore store;
  store.slot().samActive = true;
  store.slot().samMode = 1;
  ScriptedLink link(true);
  link.queue(CountedData(Hex("02AF1122334455667788")));
  link.queue(CountedData(InformationBlock(0x00, Hex("6A82"))));
  Engine engine(link, store);
  EXPECT_EQ(EncodeAnswer(engine.run(1, Hex("03000501")), true), InFraming("S6A82", true));
  EXPECT_EQ(link.requests().size(), 2u);
  EXPECT_FALSE(store.slot().authenticated);
}

}  // namespace
}  // namespace tw::desfire

// The simulated DESFire card: its native commands and status codes through the reader's
// "transfer data", authentication with DES and two-key triple DES keys, protected and chained
// data, transactions, and the card file that keeps it.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "../../sim/src/cards/Crc16.h"
#include "../../sim/src/cards/DesfireCard.h"
#include "../../sim/src/cards/SimDes.h"
#include "sim/CardFile.h"
#include "sim/CardTypes.h"
#include "sim/ReaderModel.h"

namespace tw::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Block = ::sim::DesBlock;

Bytes hexBytes(std::string_view hex) {
  Bytes out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

std::string hexOf(std::span<const std::uint8_t> b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (auto v : b) {
    s.push_back(kDigits[v >> 4]);
    s.push_back(kDigits[v & 0x0F]);
  }
  return s;
}

Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes le24(std::uint32_t v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16)}; }
Bytes le32(std::int32_t s) {
  const auto v = static_cast<std::uint32_t>(s);
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 24)};
}

Block blockAt(const Bytes& b, std::size_t i) {
  Block out{};
  std::copy_n(b.begin() + static_cast<long>(8 * i), 8, out.begin());
  return out;
}

// The host's side of EV0 secure messaging, built here from the DES blocks alone.
struct HostCrypto {
  Bytes key;  // 8 or 16 bytes

  // Host to card in send mode: XOR with the previous result, then decipher.
  Bytes send(Bytes plain) const {
    Bytes out;
    Block previous{};
    for (std::size_t i = 0; i < plain.size() / 8; ++i) {
      Block x = blockAt(plain, i);
      for (int k = 0; k < 8; ++k) x[k] ^= previous[k];
      previous = ::sim::desDecryptBlock(key, x);
      out.insert(out.end(), previous.begin(), previous.end());
    }
    return out;
  }
  Bytes cbcEncrypt(const Bytes& plain) const {
    Bytes out;
    Block previous{};
    for (std::size_t i = 0; i < plain.size() / 8; ++i) {
      Block x = blockAt(plain, i);
      for (int k = 0; k < 8; ++k) x[k] ^= previous[k];
      previous = ::sim::desEncryptBlock(key, x);
      out.insert(out.end(), previous.begin(), previous.end());
    }
    return out;
  }
  Bytes cbcDecrypt(const Bytes& data) const {
    Bytes out;
    Block previous{};
    for (std::size_t i = 0; i < data.size() / 8; ++i) {
      const Block c = blockAt(data, i);
      Block p = ::sim::desDecryptBlock(key, c);
      for (int k = 0; k < 8; ++k) p[k] ^= previous[k];
      previous = c;
      out.insert(out.end(), p.begin(), p.end());
    }
    return out;
  }
  Bytes mac(Bytes data) const {
    data.resize((data.size() + 7) / 8 * 8, 0x00);
    const Bytes chained = cbcEncrypt(data);
    return Bytes(chained.end() - 8, chained.end() - 4);
  }
  static Bytes withCrcPadded(Bytes data, std::span<const std::uint8_t> crcOver) {
    const std::uint16_t crc = crcA(crcOver);
    data.push_back(static_cast<std::uint8_t>(crc));
    data.push_back(static_cast<std::uint8_t>(crc >> 8));
    data.resize((data.size() + 7) / 8 * 8, 0x00);
    return data;
  }
  Bytes encipher(const Bytes& data) const { return send(withCrcPadded(data, data)); }
  // Data read back enciphered: the plain bytes when CRC and padding check out.
  std::optional<Bytes> decipher(const Bytes& data, std::size_t length) const {
    const Bytes plain = cbcDecrypt(data);
    if (plain.size() < length + 2 || withCrcPadded(Bytes(plain.begin(), plain.begin() + static_cast<long>(length)),
                                                   std::span(plain).first(length)) != plain) {
      return std::nullopt;
    }
    return Bytes(plain.begin(), plain.begin() + static_cast<long>(length));
  }
};

// A reader with a DESFire card, driven through "t" (binary framing): the native command in,
// status and data out.
class DesfireReader {
 public:
  explicit DesfireReader(const char* version = "Plenivox 1") : model_(specOf(version)) {
    EXPECT_TRUE(model_.placeCard(*parseCardSpec("desfire:04112233445566").card));
  }
  explicit DesfireReader(Card card) : model_(specOf("Plenivox 1")) { EXPECT_TRUE(model_.placeCard(std::move(card))); }

  // Status and data, or empty for the "N" marker.
  Bytes run(const Bytes& native, std::uint8_t pcb = 0x02) {
    Bytes command{'t', static_cast<std::uint8_t>(native.size() + 1), 0x0F, pcb};
    command.insert(command.end(), native.begin(), native.end());
    const auto reply = model_.executeUnsplit(command, true);
    if (!reply || reply->data.empty()) return {};
    if ((reply->status & 0x04) != 0) return {};  // a marker
    EXPECT_EQ(reply->data[0], pcb);
    return Bytes(reply->data.begin() + 1, reply->data.end());
  }
  Bytes run(std::string_view hex) { return run(hexBytes(hex)); }

  // Native authentication with `key` (8 bytes DES, 16 bytes 2K3DES); the session's crypto.
  std::optional<HostCrypto> authenticate(std::uint8_t keyNo, const Bytes& key, bool sendMode = true) {
    const HostCrypto k{key};
    const Bytes first = run({0x0A, keyNo});
    if (first.size() != 9 || first[0] != 0xAF) return std::nullopt;
    const Bytes rndB = k.cbcDecrypt(Bytes(first.begin() + 1, first.end()));
    Bytes rndA(8);
    for (auto& b : rndA) b = static_cast<std::uint8_t>(random_() & 0xFF);
    Bytes rotatedB(rndB.begin() + 1, rndB.end());
    rotatedB.push_back(rndB[0]);
    const Bytes plain = cat(rndA, rotatedB);
    const Bytes second = run(cat({0xAF}, sendMode ? k.send(plain) : k.cbcEncrypt(plain)));
    if (second.size() != 9 || second[0] != 0x00) return std::nullopt;
    Bytes rotatedA(rndA.begin() + 1, rndA.end());
    rotatedA.push_back(rndA[0]);
    EXPECT_EQ(k.cbcDecrypt(Bytes(second.begin() + 1, second.end())), rotatedA);
    Bytes session = cat(Bytes(rndA.begin(), rndA.begin() + 4), Bytes(rndB.begin(), rndB.begin() + 4));
    if (key.size() == 16 && !std::equal(key.begin(), key.begin() + 8, key.begin() + 8)) {
      session = cat(session, cat(Bytes(rndA.begin() + 4, rndA.end()), Bytes(rndB.begin() + 4, rndB.end())));
    }
    return HostCrypto{session};
  }

  // Sends `head` then the data in frames of at most 59 bytes; the last answer.
  Bytes chainedWrite(Bytes head, const Bytes& data) {
    std::size_t at = std::min<std::size_t>(data.size(), 59 - (head.size() - 1));
    Bytes reply = run(cat(head, Bytes(data.begin(), data.begin() + static_cast<long>(at))));
    while (!reply.empty() && reply[0] == 0xAF && at < data.size()) {
      const std::size_t n = std::min<std::size_t>(59, data.size() - at);
      reply = run(cat({0xAF}, Bytes(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n))));
      at += n;
    }
    return reply;
  }
  // Status of the last frame and all data collected; counts the frames.
  std::pair<std::uint8_t, Bytes> collectedRead(const Bytes& command, int* frames = nullptr) {
    Bytes reply = run(command);
    Bytes data;
    int n = 1;
    while (!reply.empty() && reply[0] == 0xAF) {
      EXPECT_LE(reply.size() - 1, 59u);
      data.insert(data.end(), reply.begin() + 1, reply.end());
      reply = run(Bytes{0xAF});
      ++n;
    }
    if (frames != nullptr) *frames = n;
    if (reply.empty()) return {0xFF, data};
    data.insert(data.end(), reply.begin() + 1, reply.end());
    return {reply[0], data};
  }

  ReaderModel& model() { return model_; }

 private:
  static ReaderSpec specOf(const char* version) {
    ReaderSpec spec;
    spec.version = version;
    return spec;
  }
  ReaderModel model_;
  std::mt19937 random_{12345};
};

// Known answers of the native authentication: all-zero DES key, card challenge 00..77, host
// challenge 88..FF. The host's second frame is in send mode; the card's answer and the later
// ChangeKeySettings frame follow from the session key 8899AABB00112233.
TEST(Desfire, AuthenticationKnownAnswers) {
  Card image = DesfireCard::makeImage(hexBytes("04112233445566"));
  DesfireCard card(image);
  card.setNextChallenge({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77});
  EXPECT_EQ(hexOf(card.command(hexBytes("0A00"))), "AF74F4AE777AA431E8");
  EXPECT_EQ(hexOf(card.command(hexBytes("AF9CA4757B2414F4D7E87E30AD33669297"))), "0082A4498CB9ACFA3B");
  EXPECT_EQ(hexOf(card.command(hexBytes("54808413DD72D61F74"))), "00");
  EXPECT_EQ(hexOf(card.command(hexBytes("45"))), "000F01");
  // The same exchange with a wrong answer to the challenge: authentication error, no session.
  card.setNextChallenge({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77});
  EXPECT_EQ(hexOf(card.command(hexBytes("0A00"))), "AF74F4AE777AA431E8");
  EXPECT_EQ(hexOf(card.command(hexBytes("AF9CA4757B2414F4D7E87E30AD33669298"))), "AE");
  EXPECT_EQ(hexOf(card.command(hexBytes("54808413DD72D61F74"))), "AE");
}

TEST(Desfire, CrcAKnownAnswer) {
  const std::string text = "123456789";
  EXPECT_EQ(crcA(Bytes(text.begin(), text.end())), 0xBF05);
}

// The command table: each native frame and the card's status and data, through "t".
struct Exchange {
  const char* frame;   // PCB and native command, hex
  const char* answer;  // PCB, status, data; "N" for no answer
};

TEST(Desfire, CommandsAndStatusCodes) {
  const std::vector<Exchange> table{
      {"0260", "02AF04010100021805"},               // hardware version
      {"02AF", "02AF04010100061805"},               // software version
      {"02AF", "020004112233445566BA551E00002626"}, // UID, batch, week, year
      {"02AF", "021C"},                             // nothing to continue
      {"0260", "02AF04010100021805"},
      {"026A", "02CA"},                             // a chain left unfinished is aborted
      {"026A", "0200"},                             // no applications yet
      {"02CA5634120F02", "0200"},                   // create 123456 without a key (settings 0Fh)
      {"02CA5634120F02", "02DE"},                   // twice
      {"02CA0000000F02", "029E"},                   // AID 0
      {"02CA0100000F0F", "029E"},                   // 15 keys
      {"02CA01000F0F", "027E"},                     // a byte short
      {"026A", "0200563412"},
      {"025A010203", "02A0"},
      {"02CD0100EEEE200000", "029D"},               // files need an application
      {"025A563412", "0200"},
      {"0245", "02000F02"},
      {"0264", "027E"},
      {"026400", "020000"},
      {"026405", "0240"},                           // no such key
      {"02CD0100EEEE200000", "0200"},               // standard file 1, 32 bytes, plain, free
      {"02CD0100EEEE200000", "02DE"},
      {"02CD1000EEEE200000", "029E"},               // file 16
      {"02CD0202EEEE200000", "029E"},               // communication settings 2
      {"02CD0200EEEE001000", "020E"},               // more than the card holds
      {"02CD0200EEEE000000", "029E"},               // size 0
      {"026F", "020001"},
      {"02F501", "02000000EEEE200000"},
      {"02F502", "02F0"},
      {"023D01000000030000AABBCC", "0200"},
      {"02BD01000000030000", "0200AABBCC"},
      {"02BD011E0000030000", "02BE"},               // beyond the end
      {"02BD02000000030000", "02F0"},
      {"02CC0300EEEE00000000E8030000640000000100000000", "027E"},
      {"02CC0300EEEE00000000E80300006400000000", "0200"},  // value file, 0..1000, 100
      {"026C03", "020064000000"},
      {"026C01", "029E"},                           // not a value file
      {"02C7", "020C"},                             // nothing to commit
      {"020C03F4010000", "0200"},                   // credit 500
      {"026C03", "020064000000"},                   // not before the commit
      {"02C7", "0200"},
      {"026C03", "020058020000"},                   // 600
      {"020C03F4010000", "02BE"},                   // above the upper limit
      {"021C030A000000", "029D"},                   // limited credit not enabled
      {"02FC", "02AE"},                             // format needs the card master key
      {"0299", "021C"},                             // unknown command
      {"036F", "03000103"},                           // PCB 03h echoed
      {"025A0000", "027E"},
      {"02DF01", "0200"},
      {"026F", "020003"},
      {"025A000000", "0200"},
      {"02DA563412", "0200"},                       // deleted without a key (settings 0Fh)
      {"02DA563412", "02A0"},
      {"5000", "N"},                                // HLTA: the card stays silent from now on
      {"0260", "N"},
  };
  for (const char* version : {"Plenivox 1", "Zwyn 2"}) {
    SCOPED_TRACE(version);
    ReaderSpec spec;
    spec.version = version;
    ReaderModel m(spec);
    ASSERT_TRUE(m.placeCard(*parseCardSpec("desfire:04112233445566").card));
    for (const auto& step : table) {
      const Bytes frame = hexBytes(step.frame);
      Bytes command{'t', static_cast<std::uint8_t>(frame.size()), 0x0F};
      command.insert(command.end(), frame.begin(), frame.end());
      const auto reply = m.executeUnsplit(command, true);
      ASSERT_TRUE(reply.has_value());
      const bool marker = (reply->status & 0x04) != 0;
      EXPECT_EQ(marker ? std::string(reply->data.begin(), reply->data.end()) : hexOf(reply->data), step.answer)
          << step.frame;
    }
  }
  // ASCII framing carries the same frames as hex text.
  ReaderSpec spec;
  spec.version = "Plenivox 1";
  ReaderModel m(spec);
  ASSERT_TRUE(m.placeCard(*parseCardSpec("desfire:04112233445566").card));
  const std::string text = "t020F0245";
  const auto reply = m.executeUnsplit(Bytes(text.begin(), text.end()), false);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(std::string(reply->data.begin(), reply->data.end()), "02000F01");
}

// Authentication with DES and with 2-key triple DES keys, the key changes that lead there, and
// the keys' rights.
TEST(Desfire, AuthenticateWithDesAndTripleDesKeys) {
  DesfireReader r;
  const Bytes zero8(8, 0x00);
  ASSERT_TRUE(r.authenticate(0, zero8));
  EXPECT_EQ(hexOf(r.run("CA01")), "7E");  // short parameters
  // An application with settings 0Bh (keys changed by the master key, files need it) and 3 keys.
  ASSERT_EQ(hexOf(r.run("CA0100000B03")), "00");
  ASSERT_EQ(hexOf(r.run("5A010000")), "00");
  auto session = r.authenticate(0, zero8);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->key.size(), 8u);

  // Key 1 becomes a 2K3DES key, set by the master key: XORed with the old key, two CRCs.
  const Bytes tdes = hexBytes("00112233445566778899AABBCCDDEEFF");
  const Bytes oldKey(16, 0x00);
  Bytes x(16);
  for (int i = 0; i < 16; ++i) x[i] = tdes[i] ^ oldKey[i];
  Bytes plain = x;
  const std::uint16_t crc1 = crcA(x);
  const std::uint16_t crc2 = crcA(tdes);
  plain.insert(plain.end(), {static_cast<std::uint8_t>(crc1), static_cast<std::uint8_t>(crc1 >> 8),
                             static_cast<std::uint8_t>(crc2), static_cast<std::uint8_t>(crc2 >> 8)});
  plain.resize(24, 0x00);
  EXPECT_EQ(hexOf(r.run(cat({0xC4, 0x01}, session->send(plain)))), "00");
  Bytes corrupt = session->send(plain);
  corrupt[23] ^= 0x01;
  EXPECT_EQ(hexOf(r.run(cat({0xC4, 0x02}, corrupt))), "1E");

  EXPECT_FALSE(r.authenticate(1, zero8));   // the old key no longer works
  EXPECT_EQ(hexOf(r.run("CD0100EEEE080000")), "AE");  // and left no session
  auto tripleSession = r.authenticate(1, tdes);
  ASSERT_TRUE(tripleSession);
  EXPECT_EQ(tripleSession->key.size(), 16u);
  // Key version: the parity bits of the key's first half.
  EXPECT_EQ(hexOf(r.run("6401")), "00" + hexOf(Bytes{static_cast<std::uint8_t>(0x55)}));
  // Key 1 may not change key 2 (only the master key may), nor the key settings.
  EXPECT_EQ(hexOf(r.run(cat({0xC4, 0x02}, tripleSession->send(plain)))), "9D");
  EXPECT_EQ(hexOf(r.run(cat({0x54}, tripleSession->encipher({0x0F})))), "AE");
  // A host that enciphers its challenge answer in plain CBC is accepted too.
  EXPECT_TRUE(r.authenticate(1, tdes, false));
}

// A 100-byte file read and written in frames of at most 59 bytes: plain, MACed, enciphered.
TEST(Desfire, ChainedWriteAndReadInEveryCommunicationSetting) {
  for (const std::uint8_t comm : {0x00, 0x01, 0x03}) {
    SCOPED_TRACE(static_cast<int>(comm));
    DesfireReader r;
    ASSERT_EQ(hexOf(r.run("CA0200000F02")), "00");
    ASSERT_EQ(hexOf(r.run("5A020000")), "00");
    // Read, write, read&write and change all need key 1: bytes 11h 11h.
    ASSERT_EQ(hexOf(r.run(cat({0xCD, 0x04, comm, 0x11, 0x11}, le24(100)))), "00");
    Bytes data(100);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 1);
    const Bytes head = cat(cat({0x3D, 0x04}, le24(0)), le24(100));
    EXPECT_EQ(hexOf(r.chainedWrite(head, data)), "AE");  // no session yet
    auto session = r.authenticate(1, Bytes(8, 0x00));
    ASSERT_TRUE(session);
    const Bytes sent = comm == 1 ? cat(data, session->mac(data)) : comm == 3 ? session->encipher(data) : data;
    EXPECT_EQ(hexOf(r.chainedWrite(head, sent)), "00");
    int frames = 0;
    auto [status, back] = r.collectedRead(cat(cat({0xBD, 0x04}, le24(0)), le24(0)), &frames);
    EXPECT_EQ(status, 0x00);
    EXPECT_EQ(frames, 2);
    if (comm == 0) {
      EXPECT_EQ(back, data);
    }
    if (comm == 1) {
      EXPECT_EQ(back, cat(data, session->mac(data)));
    }
    if (comm == 3) {
      EXPECT_EQ(session->decipher(back, data.size()), data);
    }
    // A protected write whose MAC or CRC is wrong changes nothing.
    if (comm != 0) {
      Bytes bad = sent;
      bad.back() ^= 0x80;
      EXPECT_EQ(hexOf(r.chainedWrite(head, bad)), "1E");
      auto again = r.collectedRead(cat(cat({0xBD, 0x04}, le24(10)), le24(5)));
      EXPECT_EQ(again.first, 0x00);
      if (comm == 1) {
        EXPECT_EQ(Bytes(again.second.begin(), again.second.begin() + 5), Bytes(data.begin() + 10, data.begin() + 15));
      }
      if (comm == 3) {
        EXPECT_EQ(session->decipher(again.second, 5), Bytes(data.begin() + 10, data.begin() + 15));
      }
    }
    // Too many bytes in the chain: length error.
    EXPECT_EQ(hexOf(r.chainedWrite(head, cat(sent, Bytes(9, 0x00)))), "7E");
  }
}

// Backup, value and record files change on commit only; abort drops the changes.
TEST(Desfire, TransactionsCommitAndAbort) {
  DesfireReader r;
  ASSERT_EQ(hexOf(r.run("CA0300000F02")), "00");
  ASSERT_EQ(hexOf(r.run("5A030000")), "00");
  // Value file 1: MACed, every right key 0, limited credit on.
  ASSERT_EQ(hexOf(r.run(cat(cat(cat(cat({0xCC, 0x01, 0x01, 0x00, 0x00}, le32(-10)), le32(1000)), le32(50)), {0x01}))), "00");
  ASSERT_EQ(hexOf(r.run(cat(cat({0xCB, 0x02, 0x00, 0xEE, 0xEE}, le24(8)), {}))), "00");  // backup file, free
  ASSERT_EQ(hexOf(r.run(cat(cat({0xC1, 0x03, 0x00, 0xEE, 0xEE}, le24(4)), le24(2)))), "00");  // linear, 2 x 4
  ASSERT_EQ(hexOf(r.run(cat(cat({0xC0, 0x04, 0x00, 0xEE, 0xEE}, le24(2)), le24(3)))), "00");  // cyclic, 3 x 2
  EXPECT_EQ(hexOf(r.run("6C01")), "AE");
  auto s = r.authenticate(0, Bytes(8, 0x00));
  ASSERT_TRUE(s);
  const auto value = [&] {
    const Bytes reply = r.run("6C01");
    EXPECT_EQ(reply.size(), 9u);
    if (reply.size() != 9) return std::int32_t{-99999};
    const Bytes v(reply.begin() + 1, reply.begin() + 5);
    EXPECT_EQ(Bytes(reply.begin() + 5, reply.end()), s->mac(v));
    return static_cast<std::int32_t>(v[0] | v[1] << 8 | v[2] << 16 | static_cast<std::uint32_t>(v[3]) << 24);
  };
  const auto macd = [&](std::uint8_t cmd, std::int32_t amount) {
    return hexOf(r.run(cat(cat({cmd, 0x01}, le32(amount)), s->mac(le32(amount)))));
  };
  EXPECT_EQ(value(), 50);
  EXPECT_EQ(macd(0xDC, 60), "00");   // debit 60: -10, the lower limit
  EXPECT_EQ(macd(0xDC, 1), "BE");    // below it
  EXPECT_EQ(macd(0xDC, -1), "9E");
  EXPECT_EQ(hexOf(r.run(cat(cat({0xDC, 0x01}, le32(1)), Bytes(4, 0x00)))), "1E");  // wrong MAC
  EXPECT_EQ(value(), 50);
  EXPECT_EQ(hexOf(r.run("C7")), "00");
  EXPECT_EQ(value(), -10);
  EXPECT_EQ(macd(0x1C, 61), "BE");   // limited credit: at most what was debited
  EXPECT_EQ(macd(0x1C, 60), "00");
  EXPECT_EQ(hexOf(r.run("A7")), "00");
  EXPECT_EQ(value(), -10);
  EXPECT_EQ(macd(0x0C, 1011), "BE");  // above the upper limit
  EXPECT_EQ(macd(0x0C, 10), "00");
  EXPECT_EQ(hexOf(r.run("C7")), "00");
  EXPECT_EQ(value(), 0);
  EXPECT_EQ(macd(0x1C, 1), "BE");     // a credit used the limited credit up

  // Backup file: reads the committed data until the commit.
  EXPECT_EQ(hexOf(r.run("3D02000000040000A1A2A3A4")), "00");
  EXPECT_EQ(hexOf(r.run("BD02000000040000")), "0000000000");
  EXPECT_EQ(hexOf(r.run("A7")), "00");
  EXPECT_EQ(hexOf(r.run("A7")), "0C");
  EXPECT_EQ(hexOf(r.run("3D02000000040000A1A2A3A4")), "00");
  EXPECT_EQ(hexOf(r.run("C7")), "00");
  EXPECT_EQ(hexOf(r.run("BD02000000040000")), "00A1A2A3A4");

  // Linear records: two fit; reads go oldest first, record 0 the newest.
  EXPECT_EQ(hexOf(r.run("BB03000000000000")), "BE");  // empty
  EXPECT_EQ(hexOf(r.run("3B0300000004000011111111")), "00");
  EXPECT_EQ(hexOf(r.run("3B030200000200002222")), "00");  // same record, bytes 2..3
  EXPECT_EQ(hexOf(r.run("C7")), "00");
  EXPECT_EQ(hexOf(r.run("3B0300000004000033333333")), "00");
  EXPECT_EQ(hexOf(r.run("C7")), "00");
  EXPECT_EQ(hexOf(r.run("3B0300000004000044444444")), "BE");  // full
  EXPECT_EQ(hexOf(r.run("BB03000000000000")), "001111222233333333");
  EXPECT_EQ(hexOf(r.run("BB03000000010000")), "0033333333");
  EXPECT_EQ(hexOf(r.run("BB03010000010000")), "0011112222");
  EXPECT_EQ(hexOf(r.run("BB03010000020000")), "BE");
  EXPECT_EQ(hexOf(r.run("EB03")), "00");
  EXPECT_EQ(hexOf(r.run("BB03000000000000")), "001111222233333333");  // cleared on commit only
  EXPECT_EQ(hexOf(r.run("C7")), "00");
  EXPECT_EQ(hexOf(r.run("BB03000000000000")), "BE");

  // Cyclic records, 3 x 2: two stay, the oldest goes.
  for (const char* rec : {"A1A1", "B2B2", "C3C3"}) {
    EXPECT_EQ(hexOf(r.run(std::string("3B04000000020000") + rec)), "00");
    EXPECT_EQ(hexOf(r.run("C7")), "00");
  }
  EXPECT_EQ(hexOf(r.run("BB04000000000000")), "00B2B2C3C3");
  EXPECT_EQ(hexOf(r.run("F504")), "0004" "00EEEE" "020000" "030000" "020000");
}

// The card's structure goes to the card file and comes back the same; broken files are refused.
TEST(Desfire, CardFileRoundTripAndMalformedFiles) {
  DesfireReader r;
  ASSERT_EQ(hexOf(r.run("CA563412EF03")), "00");
  ASSERT_EQ(hexOf(r.run("5A563412")), "00");
  ASSERT_EQ(hexOf(r.run("CD0103EE1F100000")), "00");
  ASSERT_EQ(hexOf(r.run("CC0200EEEE00000000E80300000A00000001")), "00");
  ASSERT_EQ(hexOf(r.run("C00300EEEE020000030000")), "00");
  ASSERT_EQ(hexOf(r.run("3B0300000002000055AA")), "00");
  ASSERT_EQ(hexOf(r.run("C7")), "00");
  ASSERT_EQ(hexOf(r.run("3D01000000020000BEEF")), "00");
  const Card card = *r.model().card();
  ASSERT_TRUE(card.desfire);
  const std::string text = formatCardFile(card);
  std::string error;
  const auto back = parseCardFile(text, error);
  ASSERT_TRUE(back) << error << "\n" << text;
  EXPECT_EQ(*back, card);
  // A reader that keeps its card in a file hears every change, committed data only.
  DesfireReader kept;
  std::vector<std::string> stored;
  ASSERT_TRUE(kept.model().placeCard(card, [&](const Card& c) { stored.push_back(formatCardFile(c)); }));
  EXPECT_EQ(hexOf(kept.run("5A563412")), "00");
  EXPECT_EQ(hexOf(kept.run("3B0300000002000066BB")), "00");
  EXPECT_TRUE(stored.empty());  // not committed yet
  EXPECT_EQ(hexOf(kept.run("C7")), "00");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_NE(stored.back().find("55AA66BB"), std::string::npos) << stored.back();
  // A second reader with the stored card sees the same data.
  DesfireReader again(*back);
  EXPECT_EQ(hexOf(again.run("5A563412")), "00");
  EXPECT_EQ(hexOf(again.run("BD01000000020000")), "00BEEF");
  EXPECT_EQ(hexOf(again.run("BB03000000000000")), "0055AA");

  const std::string head = "tagwright card\ntype desfire\nuid 04112233445566\n";
  const std::string master = "desfire 0F 00000000000000000000000000000000\n";
  const std::string app = "app 123456 0F 00000000000000000000000000000000\n";
  for (const std::string& broken : {
           head,                                                        // no desfire line
           head + app,                                                  // app before it
           head + master + master,
           head + master + "desfire 0F 00\n",
           head + master + "file 1 0 0 EEEE 4 0 0 0 0 0 0 00000000\n",   // file without app
           head + master + app + "file 1 0 0 EEEE 4 0 0 0 0 0 0 000000\n",  // data shorter than the file
           head + master + app + "file 1 0 0 EEEE 4 0 0 0 0 0 0 00000000\nfile 1 0 0 EEEE 4 0 0 0 0 0 0 00000000\n",
           head + master + app + "file 1 2 0 EEEE 0 0 10 0 5 0 0 -\n",   // value above the upper limit
           head + master + app + "file 1 4 0 EEEE 2 1 0 0 0 0 0 -\n",    // cyclic with one record
           head + master + app + "file 1 0 2 EEEE 4 0 0 0 0 0 0 00000000\n",
           head + master + app + "file 1 0 0 EEEE 99999999 0 0 0 0 0 0 -\n",
           head + master + app + "file 1 0 0 EEEE 4 0 0 0 0 0 x 00000000\n",
           head + master + "app 000000 0F 00000000000000000000000000000000\n",
           head + master + "app 123456 0F\n",
           head + master + app + app,
           "tagwright card\ntype classic1k\nuid 01020304\n" + master,
       }) {
    std::string why;
    EXPECT_FALSE(parseCardFile(broken, why)) << broken;
    EXPECT_FALSE(why.empty());
  }
}

// ---- the SAM in contact slot 0 ----------------------------------------------------------------

std::uint8_t lrcOf(std::span<const std::uint8_t> b) {
  std::uint8_t x = 0;
  for (auto v : b) x ^= v;
  return x;
}

// "e" to the SAM: raw answer bytes, or the marker as text in `marker`.
struct SamLink {
  ReaderModel& model;
  bool sequence = false;

  Bytes raw(std::uint8_t slot, std::uint8_t function, const Bytes& payload, std::string* marker = nullptr) {
    Bytes command{'e', static_cast<std::uint8_t>(payload.size() + 4), slot, function, 0x11};
    command.insert(command.end(), payload.begin(), payload.end());
    const auto reply = model.executeUnsplit(command, true);
    if (!reply) return {};
    if ((reply->status & 0x04) != 0) {
      if (marker != nullptr) *marker = std::string(reply->data.begin(), reply->data.end());
      return {};
    }
    return reply->data;
  }
  static Bytes iBlock(bool seq, const Bytes& apdu) {
    Bytes b{0x00, static_cast<std::uint8_t>(seq ? 0x40 : 0x00), static_cast<std::uint8_t>(apdu.size())};
    b.insert(b.end(), apdu.begin(), apdu.end());
    b.push_back(lrcOf(b));
    return b;
  }
  // One APDU in an I-block with the alternating sequence bit; the response APDU.
  Bytes apdu(const Bytes& command) {
    const Bytes answer = raw(0, 0x00, iBlock(sequence, command));
    sequence = !sequence;
    EXPECT_GE(answer.size(), 5u);
    if (answer.size() < 5) return {};
    EXPECT_EQ(lrcOf(answer), 0x00);
    EXPECT_EQ(answer[2] + 4u, answer.size());
    return Bytes(answer.begin() + 3, answer.end() - 1);
  }
  Bytes apdu(std::string_view hex) { return apdu(hexBytes(hex)); }
};

TEST(DesfireSam, ActivationPpsIfsAndSlots) {
  ReaderSpec spec;
  spec.version = "Zwyn 2";
  ReaderModel m(spec);
  SamLink sam{m};
  const Bytes atr = sam.raw(0, 0x01, {});
  ASSERT_GE(atr.size(), 4u);
  EXPECT_EQ(atr[0], 0x3B);
  EXPECT_NE(atr[1] & 0x10, 0);                          // TA1: a faster speed is offered
  EXPECT_EQ(lrcOf(std::span(atr).subspan(1)), 0x00);    // TCK
  EXPECT_EQ(atr[3] & 0x0F, 0x01);                       // TD1: T=1
  for (const char* pps : {"FF11846A", "FF11856B", "FF118668"}) EXPECT_EQ(hexOf(sam.raw(0, 0x02, hexBytes(pps))), pps);
  m.limitSamSpeeds({0x84});
  EXPECT_EQ(hexOf(sam.raw(0, 0x02, hexBytes("FF118668"))), "FF01FE");
  EXPECT_EQ(hexOf(sam.raw(0, 0x02, hexBytes("FF11846A"))), "FF11846A");
  std::string marker;
  sam.raw(0, 0x02, hexBytes("FF11846B"), &marker);       // wrong PCK: no answer
  EXPECT_EQ(marker, "N");
  EXPECT_EQ(hexOf(sam.raw(0, 0x00, hexBytes("00C101FE3E"))), "00E101FE1E");
  marker.clear();
  sam.raw(1, 0x01, {}, &marker);
  EXPECT_EQ(marker, "N");                                // empty slot
  marker.clear();
  sam.raw(4, 0x01, {}, &marker);
  EXPECT_EQ(marker, "?");
  marker.clear();
  const auto wrongLength = m.executeUnsplit(Bytes{'e', 0x09, 0x00, 0x01, 0x11}, true);
  ASSERT_TRUE(wrongLength);
  EXPECT_EQ(std::string(wrongLength->data.begin(), wrongLength->data.end()), "?");
  // ASCII framing: the same bytes as hex text.
  const std::string text = "e0500000011" "00";
  const auto ascii = m.executeUnsplit(Bytes(text.begin(), text.end()), false);
  ASSERT_TRUE(ascii);
  EXPECT_EQ(std::string(ascii->data.begin(), ascii->data.end()), "?");  // an exchange needs a block
  const std::string reset = "e04000111";
  const auto atrText = m.executeUnsplit(Bytes(reset.begin(), reset.end()), false);
  ASSERT_TRUE(atrText);
  EXPECT_EQ(std::string(atrText->data.begin(), atrText->data.end()), hexOf(atr));
}

TEST(DesfireSam, T1BlocksSequenceBitsAndCheckByte) {
  ReaderSpec spec;
  spec.version = "Plenivox 1";
  ReaderModel m(spec);
  SamLink sam{m};
  sam.raw(0, 0x01, {});
  const Bytes first = sam.raw(0, 0x00, SamLink::iBlock(false, hexBytes("8060000000")));
  ASSERT_EQ(first.size(), 3u + 29u + 2u + 1u);
  EXPECT_EQ(first[0], 0x00);
  EXPECT_EQ(first[1], 0x00);                               // the SAM's first I-block: N(S) 0
  EXPECT_EQ(hexOf(Bytes(first.end() - 3, first.end() - 1)), "9000");
  EXPECT_EQ(lrcOf(first), 0x00);
  const Bytes second = sam.raw(0, 0x00, SamLink::iBlock(true, hexBytes("8064000000")));
  ASSERT_GE(second.size(), 5u);
  EXPECT_EQ(second[1], 0x40);                              // then N(S) 1
  // The same host block again (its answer was lost): the same answer, not a new exchange.
  EXPECT_EQ(sam.raw(0, 0x00, SamLink::iBlock(true, hexBytes("8064000000"))), second);
  Bytes corrupt = SamLink::iBlock(false, hexBytes("8060000000"));
  corrupt.back() ^= 0x01;
  EXPECT_EQ(hexOf(sam.raw(0, 0x00, corrupt)), "00810081");
  Bytes truncated = SamLink::iBlock(false, hexBytes("8060000000"));
  truncated.erase(truncated.end() - 2);
  EXPECT_EQ(hexOf(sam.raw(0, 0x00, truncated)), "00810081");
  const Bytes third = sam.raw(0, 0x00, SamLink::iBlock(false, hexBytes("8060000000")));
  ASSERT_GE(third.size(), 5u);
  EXPECT_EQ(third[1], 0x00);
  // A reset starts both sequences again.
  sam.raw(0, 0x01, {});
  EXPECT_EQ(sam.raw(0, 0x00, SamLink::iBlock(true, hexBytes("8060000000")))[1], 0x00);
}

TEST(DesfireSam, KeyEntriesCountersAndHostAuthentication) {
  ReaderSpec spec;
  spec.version = "Plenivox 1";
  ReaderModel m(spec);
  SamLink sam{m};
  sam.raw(0, 0x01, {});
  const std::string entry = std::string(32, '1') + std::string(32, '2') + std::string(32, '3') +
                            "563412" "01" "00" "00" "FF" "0000" "0A0B0C";
  EXPECT_EQ(hexOf(sam.apdu("80C105003C" + entry)), "9000");
  EXPECT_EQ(hexOf(sam.apdu("8064050000")), "0A0B0C563412010000FF00009000");  // never the keys
  EXPECT_EQ(hexOf(sam.apdu("80C105003B" + entry.substr(2))), "6700");
  EXPECT_EQ(hexOf(sam.apdu("8064800000")), "6A82");
  EXPECT_EQ(hexOf(sam.apdu("80CC030006000003E80502")), "9000");
  EXPECT_EQ(hexOf(sam.apdu("806C030000")), "000003E805020000000090" "00");
  EXPECT_EQ(hexOf(sam.apdu("80DC0000020000")), "9000");
  EXPECT_EQ(hexOf(sam.apdu("80FF000000")), "6D00");
  EXPECT_EQ(hexOf(sam.apdu("00A4000000")), "6E00");
  EXPECT_EQ(hexOf(sam.apdu("80D5000000")), "6985");  // no session yet

  // Host authentication with entry 5, version 0Bh (key B = 2222...).
  const HostCrypto k{hexBytes(std::string(32, '2'))};
  const Bytes step1 = sam.apdu("80A4000002050B00");
  ASSERT_EQ(step1.size(), 10u);
  EXPECT_EQ(hexOf(Bytes(step1.end() - 2, step1.end())), "90AF");
  const Bytes rndB = k.cbcDecrypt(Bytes(step1.begin(), step1.begin() + 8));
  const Bytes rndA = hexBytes("0102030405060708");
  Bytes rotatedB(rndB.begin() + 1, rndB.end());
  rotatedB.push_back(rndB[0]);
  const Bytes step2 = sam.apdu(cat(hexBytes("80A4000010"), k.send(cat(rndA, rotatedB))));
  ASSERT_EQ(step2.size(), 10u);
  EXPECT_EQ(hexOf(k.cbcDecrypt(Bytes(step2.begin(), step2.begin() + 8))), "0203040506070801");
  EXPECT_EQ(hexOf(Bytes(step2.end() - 2, step2.end())), "9000");
  // A wrong answer fails.
  sam.apdu("80A4000002050B00");
  EXPECT_EQ(hexOf(sam.apdu(cat(hexBytes("80A4000010"), Bytes(16, 0x00)))), "6982");
}

// The host authenticates to the card through the SAM (parts 1 and 2 from the SAM's key entry),
// with DES and 2-key 3DES, and lets the SAM encipher, decipher and MAC the data.
TEST(DesfireSam, AuthenticateToTheCardThroughTheSam) {
  DesfireReader r;
  SamLink sam{r.model()};
  sam.raw(0, 0x01, {});
  const auto throughSam = [&](std::uint8_t cardKey, std::uint8_t entry, std::uint8_t version) {
    const Bytes challenge = r.run({0x0A, cardKey});
    if (challenge.size() != 9) return false;
    Bytes part1{0x80, 0x0A, 0x00, 0x00, 0x0A, entry, version};
    part1.insert(part1.end(), challenge.begin() + 1, challenge.end());
    part1.push_back(0x00);
    const Bytes answer1 = sam.apdu(part1);
    EXPECT_EQ(answer1.size(), 18u);
    if (answer1.size() != 18) return false;
    const Bytes card = r.run(cat({0xAF}, Bytes(answer1.begin(), answer1.begin() + 16)));
    if (card.size() != 9 || card[0] != 0x00) return false;
    return hexOf(sam.apdu(cat(hexBytes("800A000008"), Bytes(card.begin() + 1, card.end())))) == "9000";
  };
  // DES: the card's master key and the SAM's factory entry 0 are both all zero.
  ASSERT_TRUE(throughSam(0, 0, 0));
  const Bytes session = sam.apdu("80D5000000");
  ASSERT_EQ(session.size(), 18u);
  EXPECT_EQ(hexOf(std::span(session).first(4)), hexOf(std::span(session).subspan(8, 4)));  // single DES
  EXPECT_EQ(hexOf(r.run("45")), "000F01");

  // 2K3DES: application key 0 becomes the key of SAM entry 1 (version 0).
  const Bytes tdes = hexBytes("00112233445566778899AABBCCDDEEFF");
  ASSERT_EQ(hexOf(sam.apdu("80C101003C" + hexOf(tdes) + std::string(64, '0') + "00000000000000" "0000" "000102")), "9000");
  ASSERT_EQ(hexOf(r.run("CA0300000F01")), "00");
  ASSERT_EQ(hexOf(r.run("5A030000")), "00");
  auto host = r.authenticate(0, Bytes(8, 0x00));
  ASSERT_TRUE(host);
  EXPECT_EQ(hexOf(r.run(cat({0xC4, 0x00}, host->send(HostCrypto::withCrcPadded(tdes, tdes))))), "00");
  EXPECT_FALSE(throughSam(0, 0, 0));          // the SAM's zero key no longer fits
  ASSERT_TRUE(throughSam(0, 1, 0));
  EXPECT_EQ(sam.apdu("80D5000000").size(), 18u);

  // Enciphered file, key 0 for everything: the SAM enciphers the write and deciphers the read.
  ASSERT_EQ(hexOf(r.run(cat({0xCD, 0x01, 0x03, 0x00, 0x00}, le24(10)))), "00");
  const Bytes data = hexBytes("0102030405060708090A");
  const Bytes enciphered = sam.apdu(cat(hexBytes("80ED00000A"), data));
  ASSERT_EQ(enciphered.size(), 16u + 2u);
  EXPECT_EQ(hexOf(r.run(cat(cat(cat({0x3D, 0x01}, le24(0)), le24(10)), Bytes(enciphered.begin(), enciphered.end() - 2)))), "00");
  const Bytes read = r.run(cat(cat({0xBD, 0x01}, le24(0)), le24(10)));
  ASSERT_EQ(read.size(), 17u);
  const Bytes plain = sam.apdu(cat(cat(hexBytes("80DD000013"), le24(10)), Bytes(read.begin() + 1, read.end())));
  EXPECT_EQ(hexOf(plain), hexOf(data) + "9000");
  Bytes tampered = cat(le24(10), Bytes(read.begin() + 1, read.end()));
  tampered.back() ^= 0x01;
  EXPECT_EQ(hexOf(sam.apdu(cat(hexBytes("80DD000013"), tampered))), "901E");
  // MAC: generated by the SAM, accepted by the card; verified by the SAM.
  ASSERT_EQ(hexOf(r.run(cat(cat(cat(cat({0xCC, 0x02, 0x01, 0x00, 0x00}, le32(0)), le32(100)), le32(5)), {0x00}))), "00");
  const Bytes mac = sam.apdu(cat(hexBytes("807C000004"), le32(7)));
  ASSERT_EQ(mac.size(), 6u);
  EXPECT_EQ(hexOf(r.run(cat(cat({0x0C, 0x02}, le32(7)), Bytes(mac.begin(), mac.begin() + 4)))), "00");
  const Bytes value = r.run("6C02");
  ASSERT_EQ(value.size(), 9u);
  EXPECT_EQ(hexOf(sam.apdu(cat(hexBytes("805C000008"), Bytes(value.begin() + 1, value.end())))), "9000");
  Bytes badMac(value.begin() + 1, value.end());
  badMac.back() ^= 0x01;
  EXPECT_EQ(hexOf(sam.apdu(cat(hexBytes("805C000008"), badMac))), "901E");
  // Part 2 without part 1.
  EXPECT_EQ(hexOf(sam.apdu("800A0000080000000000000000")), "6985");
}

}  // namespace
}  // namespace tw::sim

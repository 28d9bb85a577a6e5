// The Plenivox firmware's key store against the reader model, in both framings: the two-step
// login, the commands refused without it, and the key table after every change.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "../../sim/src/cards/SimDes.h"
#include "sim/ReaderModel.h"

namespace tw::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kFactoryLoginKey{0x7B, 0x2E, 0x05, 0xC9, 0xA1, 0xD4, 0x38, 0x6F,
                             0x0E, 0x5A, 0x92, 0xC7, 0xB1, 0x3D, 0x68, 0x4E};

std::string hexOf(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

std::optional<Bytes> bytesOfHex(const Bytes& text) {
  if (text.size() % 2 != 0) return std::nullopt;
  Bytes out;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const std::string pair(text.begin() + static_cast<std::ptrdiff_t>(i), text.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    if (pair.find_first_not_of("0123456789ABCDEF") != std::string::npos) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
  }
  return out;
}

::sim::DesBlock blockOf(const Bytes& bytes, std::size_t offset = 0) {
  ::sim::DesBlock block{};
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), 8, block.begin());
  return block;
}

Bytes enciphered(const Bytes& key, const Bytes& plain, bool chained) {
  Bytes out;
  ::sim::DesBlock previous{};
  for (std::size_t offset = 0; offset < plain.size(); offset += 8) {
    ::sim::DesBlock block = blockOf(plain, offset);
    if (chained) {
      for (std::size_t i = 0; i < 8; ++i) block[i] ^= previous[i];
    }
    previous = ::sim::desEncryptBlock(key, block);
    out.insert(out.end(), previous.begin(), previous.end());
  }
  return out;
}

Bytes checkValue(const Bytes& key) {
  const auto block = ::sim::desEncryptBlock(key, ::sim::DesBlock{});
  return {block[0], block[1]};
}

// A host on one framing: commands go in as the line carries them, answers come back as bytes
// (hex digits decoded in ASCII framing) or as a one-character marker.
class Host {
 public:
  Host(ReaderModel& model, bool binary) : model_(model), binary_(binary) {}

  struct Answer {
    Bytes bytes;
    std::string marker;  // "X", "F", "?" ... when the reader answered a character
  };

  Answer Send(std::string_view code, const Bytes& data) {
    const std::string hex = hexOf(data);
    const Bytes wire = binary_ ? data : Bytes(hex.begin(), hex.end());
    const auto reply = model_.execute(code, wire, binary_);
    if (!reply) return {};
    const bool text = binary_ ? (reply->status & 0x04) != 0 : !bytesOfHex(reply->data).has_value();
    if (text) return {{}, std::string(reply->data.begin(), reply->data.end())};
    return {binary_ ? reply->data : *bytesOfHex(reply->data), {}};
  }

  // The whole login; true when the reader proved the same key.
  bool Login(const Bytes& key, std::uint8_t type, std::uint8_t index) {
    const Answer ra = Send("ar", {0x01, type, index});
    if (ra.bytes.size() != 8) return false;
    const Bytes rb{0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
    const auto proof = ::sim::desEncryptBlock(key, blockOf(ra.bytes));
    Bytes step{0x02};
    step.insert(step.end(), rb.begin(), rb.end());
    step.insert(step.end(), proof.begin(), proof.end());
    const Answer answer = Send("ar", step);
    if (answer.bytes.size() != 8) return false;
    const auto back = ::sim::desDecryptBlock(key, blockOf(answer.bytes));
    return std::equal(back.begin(), back.end(), rb.begin());
  }

 private:
  ReaderModel& model_;
  bool binary_;
};

ReaderSpec plenivox(bool binary) {
  ReaderSpec spec;
  spec.version = "Plenivox 1.1";
  spec.binary = binary;
  return spec;
}

class KeyStoreTest : public ::testing::TestWithParam<bool> {
 protected:
  ReaderModel model{plenivox(GetParam())};
  Host host{model, GetParam()};
};

TEST_P(KeyStoreTest, LoginProvesBothSidesAndAWrongKeyGetsX) {
  EXPECT_TRUE(host.Login(kFactoryLoginKey, 1, 0));
  EXPECT_TRUE(model.keyStoreLoggedIn());
  EXPECT_EQ(host.Send("ar", {0x00}).bytes, Bytes{0x00});
  EXPECT_FALSE(model.keyStoreLoggedIn());

  // Every key type has the factory key at index 0; an 8-byte key at another index is single DES.
  const Bytes shortKey{0x13, 0x57, 0x9B, 0xDF, 0x02, 0x46, 0x8A, 0xCE};
  model.setLoginKey(3, 0x05, shortKey);
  EXPECT_TRUE(host.Login(shortKey, 3, 0x05));
  EXPECT_TRUE(host.Login(kFactoryLoginKey, 2, 0));

  Bytes wrong = kFactoryLoginKey;
  wrong[15] ^= 0x02;  // not the parity bit, which DES ignores
  const Host::Answer ra = host.Send("ar", {0x01, 1, 0});
  ASSERT_EQ(ra.bytes.size(), 8u);
  const auto proof = ::sim::desEncryptBlock(wrong, blockOf(ra.bytes));
  Bytes step(9, 0x00);
  step[0] = 0x02;
  step.insert(step.end(), proof.begin(), proof.end());
  EXPECT_EQ(host.Send("ar", step).marker, "X");
  EXPECT_FALSE(model.keyStoreLoggedIn());

  // A second step without a first one, an unknown index and malformed steps.
  EXPECT_EQ(host.Send("ar", step).marker, "F");
  EXPECT_EQ(host.Send("ar", {0x01, 1, 0x07}).marker, "F");
  EXPECT_EQ(host.Send("ar", {0x01, 4, 0}).marker, "?");
  EXPECT_EQ(host.Send("ar", {0x02, 0x00}).marker, "?");
}

TEST_P(KeyStoreTest, EveryCommandIsRefusedWithoutALoginAndAResetLogsOut) {
  const std::vector<std::pair<std::string, Bytes>> commands{
      {"it", {0x01}},
      {"rt", {}},
      {"uk", {0x02, 0x50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"uc", {0x01, 0x00, 0x02}},
      {"ia", {0x01, 0x00}},
      {"ua", {0x01, 0x00, 0x12, 0x34}},
  };
  for (const auto& [code, data] : commands) EXPECT_EQ(host.Send(code, data).marker, "F") << code;

  ASSERT_TRUE(host.Login(kFactoryLoginKey, 1, 0));
  EXPECT_EQ(host.Send("it", {0x01}).bytes, Bytes{0x00});
  model.reset();
  EXPECT_FALSE(model.keyStoreLoggedIn());
  EXPECT_EQ(host.Send("it", {0x01}).marker, "F");
}

TEST_P(KeyStoreTest, KeysAreAddedUpdatedChangedAndDeletedInTheTable) {
  ASSERT_TRUE(host.Login(kFactoryLoginKey, 1, 0));
  const Bytes mydKey{0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  const Bytes mydUser{0x01, 0x12, 0x34, 0x56, 0x02, 0x03};
  auto mydRecord = [&](std::uint8_t operation, const Bytes& key, bool withKey) {
    Bytes record{0x01, operation};
    record.insert(record.end(), mydUser.begin(), mydUser.end());
    const Bytes check = checkValue(key);
    record.insert(record.end(), check.begin(), check.end());
    if (withKey) {
      const Bytes sent = enciphered(kFactoryLoginKey, key, false);
      record.insert(record.end(), sent.begin(), sent.end());
    }
    return record;
  };
  // my-d S key B (A0h + 2) goes to the first index.
  EXPECT_EQ(host.Send("uk", mydRecord(0xA2, mydKey, true)).bytes, Bytes{0x00});
  // A wrong check value is refused and changes nothing.
  Bytes broken = mydRecord(0xA1, mydKey, true);
  broken[8] ^= 0xFF;
  EXPECT_EQ(host.Send("uk", broken).marker, "F");

  const Bytes mifareKey{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
  Bytes mifarePadded = mifareKey;
  mifarePadded.resize(16, 0x00);
  Bytes mifareRecord{0x03, 0xA0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const Bytes mifareSent = enciphered(kFactoryLoginKey, mifarePadded, true);
  mifareRecord.insert(mifareRecord.end(), mifareSent.begin(), mifareSent.end());
  EXPECT_EQ(host.Send("uk", mifareRecord).bytes, Bytes{0x01});

  std::vector<StoredKey> keys = model.storedKeys();
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].type, 1);
  EXPECT_EQ(keys[0].half, 'B');
  EXPECT_EQ(keys[0].key, mydKey);
  EXPECT_EQ(keys[0].userData, mydUser);
  EXPECT_EQ(keys[1].type, 3);
  EXPECT_EQ(keys[1].key, mifareKey);

  // The same user data updates the key in place.
  const Bytes newKey(8, 0x5A);
  EXPECT_EQ(host.Send("uk", mydRecord(0xA2, newKey, true)).bytes, Bytes{0x00});
  EXPECT_EQ(model.storedKeys()[0].key, newKey);

  EXPECT_EQ(host.Send("it", {0x03}).bytes, (Bytes{0x01, 0x01}));
  EXPECT_EQ(host.Send("uc", {0x03, 0x01, 0x02}).bytes, Bytes{0x00});
  EXPECT_EQ(host.Send("uc", {0x03, 0x01, 0x02}).marker, "F");  // no longer a Mifare key
  EXPECT_EQ(host.Send("it", {0x02}).bytes, (Bytes{0x01, 0x01}));
  EXPECT_EQ(host.Send("ua", {0x02, 0x01, 0xBE, 0xEF}).bytes, Bytes{0x00});
  EXPECT_EQ(host.Send("ia", {0x02, 0x01}).bytes, (Bytes{0xBE, 0xEF}));
  EXPECT_EQ(model.storedKeys()[1].access, 0xBEEF);

  // Deleting needs the matching check value and no key.
  EXPECT_EQ(host.Send("uk", mydRecord(0x52, mydKey, false)).marker, "F");
  EXPECT_EQ(host.Send("uk", mydRecord(0x52, newKey, false)).bytes, Bytes{0x00});
  ASSERT_EQ(model.storedKeys().size(), 1u);
  EXPECT_EQ(host.Send("rt", {}).bytes, Bytes{0x00});
  EXPECT_TRUE(model.storedKeys().empty());
}

TEST_P(KeyStoreTest, AKeyEncipheredUnderAnotherLoginKeyIsRefused) {
  const Bytes other(16, 0x24);
  model.setLoginKey(2, 1, other);
  ASSERT_TRUE(host.Login(other, 2, 1));
  Bytes padded{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
  padded.resize(16, 0x00);
  Bytes record{0x03, 0xA0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  const Bytes sent = enciphered(kFactoryLoginKey, padded, true);
  record.insert(record.end(), sent.begin(), sent.end());
  EXPECT_EQ(host.Send("uk", record).marker, "F");
  // Records of the wrong shape.
  EXPECT_EQ(host.Send("uk", {0x03, 0xA0, 1, 2}).marker, "?");
  EXPECT_EQ(host.Send("uk", {0x01, 0xA0, 1, 2, 3, 4, 5, 6, 0, 0}).marker, "?");  // my-d S needs A or B
  EXPECT_TRUE(model.storedKeys().empty());
}

INSTANTIATE_TEST_SUITE_P(Framings, KeyStoreTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Binary" : "Ascii"; });

}  // namespace
}  // namespace tw::sim

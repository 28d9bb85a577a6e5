#include "sim/src/KeyStore.h"

#include <algorithm>
#include <random>

#include "sim/src/cards/SimDes.h"

namespace tw::sim {

namespace {

using Data = std::span<const std::uint8_t>;
using Block = ::sim::DesBlock;

constexpr std::uint8_t kLogout = 0x00;
constexpr std::uint8_t kStepOne = 0x01;
constexpr std::uint8_t kStepTwo = 0x02;
constexpr std::uint8_t kAdd = 0xA0;
constexpr std::uint8_t kDelete = 0x50;
constexpr std::size_t kMyDUserData = 6;
constexpr std::size_t kOtherUserData = 10;
constexpr std::size_t kMifareKey = 6;

CommandOutcome ok() { return CommandOutcome::ofBytes({0x00}); }
CommandOutcome bad() { return CommandOutcome::marker('?'); }
CommandOutcome refused() { return CommandOutcome::marker('F'); }

bool validType(std::uint8_t type) { return type >= KeyStore::kFirstType && type <= KeyStore::kLastType; }
bool validKeyLength(std::size_t n) { return n == 8 || n == 16; }

Block blockAt(Data d, std::size_t offset) {
  Block b{};
  std::copy_n(d.begin() + static_cast<std::ptrdiff_t>(offset), b.size(), b.begin());
  return b;
}

// my-d S keys travel block by block; DESFire and Mifare keys chained from a zero vector.
std::vector<std::uint8_t> decipherKey(Data key, Data enciphered, bool chained) {
  std::vector<std::uint8_t> plain;
  Block previous{};
  for (std::size_t offset = 0; offset + 8 <= enciphered.size(); offset += 8) {
    const Block cipher = blockAt(enciphered, offset);
    Block block = ::sim::desDecryptBlock(key, cipher);
    if (chained) {
      for (std::size_t i = 0; i < block.size(); ++i) block[i] ^= previous[i];
    }
    previous = cipher;
    plain.insert(plain.end(), block.begin(), block.end());
  }
  return plain;
}

std::array<std::uint8_t, 2> checkValue(Data key) {
  const Block check = ::sim::desEncryptBlock(key, Block{});
  return {check[0], check[1]};
}

}  // namespace

KeyStore::KeyStore(std::span<const std::uint8_t> loginKey) {
  for (std::uint8_t type = kFirstType; type <= kLastType; ++type) {
    loginKeys_[{type, 0}] = std::vector<std::uint8_t>(loginKey.begin(), loginKey.end());
  }
}

void KeyStore::endSession() {
  challenge_.reset();
  session_.reset();
}

void KeyStore::setLoginKey(std::uint8_t type, std::uint8_t index, std::vector<std::uint8_t> key) {
  loginKeys_[{type, index}] = std::move(key);
}

std::vector<StoredKey> KeyStore::keys() const {
  std::vector<StoredKey> keys;
  for (const auto& entry : table_) {
    if (entry) keys.push_back(*entry);
  }
  return keys;
}

std::optional<StoredKey>* KeyStore::slotOf(std::uint8_t type, std::uint8_t slot) {
  if (slot >= table_.size() || !table_[slot] || table_[slot]->type != type) return nullptr;
  return &table_[slot];
}

// 00h logs out. 01h, type, index: the reader answers its challenge RA. 02h, RB, E(K, RA): the
// reader checks RA and proves its own key by answering E(K, RB); a wrong key gets "X".
CommandOutcome KeyStore::authenticate(Data d) {
  if (d.size() == 1 && d[0] == kLogout) {
    endSession();
    return ok();
  }
  if (d.size() == 3 && d[0] == kStepOne) {
    endSession();
    if (!validType(d[1])) return bad();
    const auto found = loginKeys_.find({d[1], d[2]});
    if (found == loginKeys_.end() || !validKeyLength(found->second.size())) return refused();
    Challenge challenge{found->second, {}};
    std::random_device random;
    for (auto& b : challenge.ra) b = static_cast<std::uint8_t>(random());
    challenge_ = challenge;
    return CommandOutcome::ofBytes({challenge.ra.begin(), challenge.ra.end()});
  }
  if (d.size() == 17 && d[0] == kStepTwo) {
    if (!challenge_) return refused();
    const Challenge challenge = std::move(*challenge_);
    challenge_.reset();
    const Block ra = ::sim::desDecryptBlock(challenge.key, blockAt(d, 9));
    if (!std::equal(ra.begin(), ra.end(), challenge.ra.begin())) return CommandOutcome::marker('X');
    session_ = Session{challenge.key};
    const Block answer = ::sim::desEncryptBlock(challenge.key, blockAt(d, 1));
    return CommandOutcome::ofBytes({answer.begin(), answer.end()});
  }
  return bad();
}

// Type: the number of keys of the type, then their indexes.
CommandOutcome KeyStore::status(Data d) {
  if (d.size() != 1 || !validType(d[0])) return bad();
  if (!session_) return refused();
  std::vector<std::uint8_t> answer{0};
  for (const auto& entry : table_) {
    if (entry && entry->type == d[0]) answer.push_back(entry->slot);
  }
  answer[0] = static_cast<std::uint8_t>(answer.size() - 1);
  return CommandOutcome::ofBytes(std::move(answer));
}

CommandOutcome KeyStore::resetTable(Data d) {
  if (!d.empty()) return bad();
  if (!session_) return refused();
  for (auto& entry : table_) entry.reset();
  return ok();
}

// Type, operation (A0h add or update, 50h delete; my-d S +1 key A, +2 key B), user data, for
// my-d S the key's check value, for adding the key enciphered under the login key. A key is
// known by its type, its user data and (my-d S) its half. Answers the key's index.
CommandOutcome KeyStore::updateKey(Data d) {
  if (d.size() < 2 || !validType(d[0])) return bad();
  const std::uint8_t type = d[0];
  const bool myd = type == static_cast<std::uint8_t>(StoredKeyType::MyDS);
  const std::uint8_t half = myd ? static_cast<std::uint8_t>(d[1] & 0x0F) : 0;
  const std::uint8_t operation = static_cast<std::uint8_t>(d[1] - half);
  if ((operation != kAdd && operation != kDelete) || (myd && half != 1 && half != 2)) return bad();
  const std::size_t userBytes = myd ? kMyDUserData : kOtherUserData;
  const std::size_t checkBytes = myd ? 2 : 0;
  if (d.size() < 2 + userBytes + checkBytes) return bad();
  const Data user = d.subspan(2, userBytes);
  const Data check = d.subspan(2 + userBytes, checkBytes);
  const Data enciphered = d.subspan(2 + userBytes + checkBytes);
  const bool adding = operation == kAdd;
  const bool mifare = type == static_cast<std::uint8_t>(StoredKeyType::Mifare);
  const bool keyFits = adding ? (mifare ? enciphered.size() == 16 : validKeyLength(enciphered.size()))
                              : enciphered.empty();
  if (!keyFits) return bad();
  if (!session_) return refused();
  const char halfName = myd ? (half == 1 ? 'A' : 'B') : 0;
  auto same = [&](const std::optional<StoredKey>& entry) {
    return entry && entry->type == type && entry->half == halfName &&
           std::equal(entry->userData.begin(), entry->userData.end(), user.begin(), user.end());
  };
  auto found = std::find_if(table_.begin(), table_.end(), same);

  if (!adding) {
    if (found == table_.end()) return refused();
    if (myd) {
      const auto expected = checkValue((*found)->key);
      if (!std::equal(expected.begin(), expected.end(), check.begin(), check.end())) return refused();
    }
    const std::uint8_t slot = (*found)->slot;
    found->reset();
    return CommandOutcome::ofBytes({slot});
  }

  std::vector<std::uint8_t> key = decipherKey(session_->key, enciphered, !myd);
  if (myd) {
    const auto expected = checkValue(key);
    if (!std::equal(expected.begin(), expected.end(), check.begin(), check.end())) return refused();
  } else if (mifare) {
    // Six key bytes, padded with zeros: anything else was enciphered under another key.
    if (!std::all_of(key.begin() + kMifareKey, key.end(), [](std::uint8_t b) { return b == 0; })) {
      return refused();
    }
    key.resize(kMifareKey);
  }
  if (found == table_.end()) {
    found = std::find_if(table_.begin(), table_.end(), [](const auto& entry) { return !entry.has_value(); });
    if (found == table_.end()) return refused();  // the table is full
    StoredKey entry;
    entry.slot = static_cast<std::uint8_t>(found - table_.begin());
    entry.type = type;
    entry.half = halfName;
    entry.userData.assign(user.begin(), user.end());
    *found = std::move(entry);
  }
  (*found)->key = std::move(key);
  return CommandOutcome::ofBytes({(*found)->slot});
}

CommandOutcome KeyStore::changeType(Data d) {
  if (d.size() != 3 || !validType(d[0]) || !validType(d[2])) return bad();
  if (!session_) return refused();
  auto* entry = slotOf(d[0], d[1]);
  if (entry == nullptr) return refused();
  (*entry)->type = d[2];
  if (d[2] != static_cast<std::uint8_t>(StoredKeyType::MyDS)) (*entry)->half = 0;
  return ok();
}

CommandOutcome KeyStore::readAccess(Data d) {
  if (d.size() != 2 || !validType(d[0])) return bad();
  if (!session_) return refused();
  auto* entry = slotOf(d[0], d[1]);
  if (entry == nullptr) return refused();
  const std::uint16_t access = (*entry)->access;
  return CommandOutcome::ofBytes({static_cast<std::uint8_t>(access >> 8), static_cast<std::uint8_t>(access & 0xFF)});
}

CommandOutcome KeyStore::writeAccess(Data d) {
  if (d.size() != 4 || !validType(d[0])) return bad();
  if (!session_) return refused();
  auto* entry = slotOf(d[0], d[1]);
  if (entry == nullptr) return refused();
  (*entry)->access = static_cast<std::uint16_t>(d[2] << 8 | d[3]);
  return ok();
}

}  // namespace tw::sim

#include "sim/src/SamSlot.h"

#include <algorithm>
#include <utility>

#include "sim/src/cards/DesfireCrypto.h"
#include "sim/src/cards/SimDes.h"

namespace tw::sim {

namespace {

using Bytes = SamSlot::Bytes;
using Challenge = std::array<std::uint8_t, 8>;

constexpr std::uint8_t kClass = 0x80;
constexpr std::uint8_t kIBlockSequence = 0x40;
constexpr std::uint8_t kIBlockMore = 0x20;
constexpr std::uint8_t kIfsRequest = 0xC1;
constexpr std::uint8_t kResynchRequest = 0xC0;

// Instructions.
constexpr std::uint8_t kAuthenticatePicc = 0x0A;
constexpr std::uint8_t kSelectApplication = 0x5A;
constexpr std::uint8_t kVerifyMac = 0x5C;
constexpr std::uint8_t kGetVersion = 0x60;
constexpr std::uint8_t kGetKeyEntry = 0x64;
constexpr std::uint8_t kGetKucEntry = 0x6C;
constexpr std::uint8_t kLoadIv = 0x71;
constexpr std::uint8_t kGenerateMac = 0x7C;
constexpr std::uint8_t kAuthenticateHost = 0xA4;
constexpr std::uint8_t kChangeKeyEntry = 0xC1;
constexpr std::uint8_t kChangeCardKey = 0xC4;
constexpr std::uint8_t kChangeKucEntry = 0xCC;
constexpr std::uint8_t kDumpSessionKey = 0xD5;
constexpr std::uint8_t kDisableCrypto = 0xDC;
constexpr std::uint8_t kDecipher = 0xDD;
constexpr std::uint8_t kEncipher = 0xED;

Bytes sw(std::uint8_t sw1, std::uint8_t sw2, Bytes data = {}) {
  data.push_back(sw1);
  data.push_back(sw2);
  return data;
}
Bytes ok(Bytes data = {}) { return sw(0x90, 0x00, std::move(data)); }
Bytes more(Bytes data) { return sw(0x90, 0xAF, std::move(data)); }
const Bytes kWrongLength{0x67, 0x00};
const Bytes kNotFound{0x6A, 0x82};
const Bytes kWrongParameters{0x6A, 0x86};
const Bytes kSecurity{0x69, 0x82};         // authentication failed or needed
const Bytes kConditions{0x69, 0x85};       // no session, no first part
const Bytes kIntegrity{0x90, 0x1E};        // MAC or CRC wrong
const Bytes kUnknownInstruction{0x6D, 0x00};
const Bytes kUnknownClass{0x6E, 0x00};

std::uint8_t lrc(std::span<const std::uint8_t> bytes) {
  std::uint8_t x = 0;
  for (auto b : bytes) x ^= b;
  return x;
}

Bytes block(std::uint8_t pcb, std::span<const std::uint8_t> inf) {
  Bytes b;
  b.reserve(inf.size() + 4);
  b.push_back(0x00);
  b.push_back(pcb);
  b.push_back(static_cast<std::uint8_t>(inf.size()));
  for (std::uint8_t x : inf) b.push_back(x);
  b.push_back(lrc(b));
  return b;
}

std::uint32_t be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}
void putBe32(Bytes& out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Challenge first8(std::span<const std::uint8_t> b) {
  Challenge c{};
  std::copy_n(b.begin(), 8, c.begin());
  return c;
}

}  // namespace

SamSlot::SamSlot() {
  // Entry 0 holds the all-zero DES key in all three versions (0, 1, 2) from the factory.
  entries_[0].versions = {0x00, 0x01, 0x02};
}

Bytes SamSlot::reset() {
  wipe();
  lastHostSequence_.reset();
  ownSequence_ = false;
  lastAnswer_.clear();
  // Direct convention; TA1 (a faster speed offered) and TD1 present, 5 historical bytes; TA1
  // Fi/Di 96h; TD1: TD2 follows, T=1; TD2: TA3 and TB3 follow, T=1; IFSC FEh; BWI 4, CWI 5.
  Bytes atr{0x3B, 0x95, 0x96, 0x81, 0x31, 0xFE, 0x45, 'T', 'W', 'S', 'A', 'M'};
  atr.push_back(lrc(std::span(atr).subspan(1)));  // TCK: T0..TCK XOR to zero
  return atr;
}

void SamSlot::wipe() {
  session_.reset();
  step_ = Step::None;
  hostAuthenticated_ = false;
  iv_ = {};
  stepKey_ = {};
}

Bytes SamSlot::pps(std::span<const std::uint8_t> request) {
  if (request.size() != 4 || request[0] != 0xFF || request[1] != 0x11 || lrc(request) != 0) return {};
  if (std::find(speeds_.begin(), speeds_.end(), request[2]) == speeds_.end()) return {0xFF, 0x01, 0xFE};
  return Bytes(request.begin(), request.end());
}

Bytes SamSlot::exchange(std::span<const std::uint8_t> b) {
  // A block whose length or check byte is wrong: R-block "parity/EDC error".
  if (b.size() < 4 || b.size() != 4u + b[2] || lrc(b) != 0) return {0x00, 0x81, 0x00, 0x81};
  const std::uint8_t pcb = b[1];
  const auto inf = b.subspan(3, b[2]);
  if ((pcb & 0x80) == 0) {
    if ((pcb & kIBlockMore) != 0) return {0x00, 0x82, 0x00, 0x82};  // no chaining
    const bool sequence = (pcb & kIBlockSequence) != 0;
    // The same sequence bit twice: the host missed the answer and sends again.
    if (lastHostSequence_ == sequence && !lastAnswer_.empty()) return lastAnswer_;
    lastHostSequence_ = sequence;
    const Bytes response = apdu(inf);
    lastAnswer_ = block(ownSequence_ ? kIBlockSequence : 0x00, response);
    ownSequence_ = !ownSequence_;
    return lastAnswer_;
  }
  if (pcb == kIfsRequest && inf.size() == 1 && inf[0] >= 1 && inf[0] <= 0xFE) return block(0xE1, inf);
  if (pcb == kResynchRequest && inf.empty()) {
    lastHostSequence_.reset();
    ownSequence_ = false;
    lastAnswer_.clear();
    return block(0xE0, {});
  }
  // An R-block asks for the last answer again.
  if ((pcb & 0xC0) == 0x80 && !lastAnswer_.empty()) return lastAnswer_;
  return {0x00, 0x82, 0x00, 0x82};
}

std::optional<SamSlot::Key> SamSlot::entryKey(std::uint8_t entry, std::uint8_t version) const {
  if (entry >= kKeyEntries) return std::nullopt;
  const KeyEntry& e = entries_[entry];
  for (std::size_t i = 0; i < 3; ++i) {
    if (e.versions[i] == version) return e.keys[i];
  }
  return std::nullopt;
}

Bytes SamSlot::apdu(std::span<const std::uint8_t> c) {
  if (c.size() < 4) return kWrongLength;
  if (c[0] != kClass) return kUnknownClass;
  const std::uint8_t ins = c[1];
  const std::uint8_t p1 = c[2];
  const std::uint8_t p2 = c[3];
  // Case 1/2: no data (an Le may follow); case 3/4: Lc, data, maybe Le.
  std::span<const std::uint8_t> data;
  if (c.size() > 5) {
    const std::size_t lc = c[4];
    if (c.size() != 5 + lc && c.size() != 6 + lc) return kWrongLength;
    data = c.subspan(5, lc);
  }
  const Step step = std::exchange(step_, Step::None);
  switch (ins) {
    case kGetVersion: {
      if (!data.empty()) return kWrongLength;
      Bytes v{0x04, 0x01, 0x01, 0x03, 0x02, 0x28, 0x01, 0x04, 0x01, 0x01, 0x03, 0x02, 0x28, 0x01};
      const Bytes production{0x04, 0x53, 0x41, 0x4D, 0x00, 0x00, 0x01, 0xBA, 0x55, 0x1E, 0x00, 0x00, 0x26, 0x26, 0xA1};
      v.insert(v.end(), production.begin(), production.end());
      return ok(v);
    }
    case kDisableCrypto:
      if (data.size() != 2) return kWrongLength;
      std::copy(data.begin(), data.end(), disabledCrypto_.begin());
      return ok();
    case kChangeKeyEntry: {
      if (p1 >= kKeyEntries) return kNotFound;
      if (data.size() != kKeyEntrySize) return kWrongLength;
      KeyEntry e;
      for (std::size_t i = 0; i < 3; ++i) std::copy_n(data.begin() + static_cast<long>(16 * i), 16, e.keys[i].begin());
      std::copy_n(data.begin() + 48, 3, e.aid.begin());
      e.cardKeyNo = data[51];
      e.changeKeyNo = data[52];
      e.changeKeyVersion = data[53];
      e.kucRef = data[54];
      e.set = {data[55], data[56]};
      e.versions = {data[57], data[58], data[59]};
      entries_[p1] = e;
      return ok();
    }
    case kGetKeyEntry: {
      if (p1 >= kKeyEntries) return kNotFound;
      if (!data.empty()) return kWrongLength;
      const KeyEntry& e = entries_[p1];
      // Never the keys: versions, application, card key number, change key, counter, settings.
      Bytes out(e.versions.begin(), e.versions.end());
      out.insert(out.end(), e.aid.begin(), e.aid.end());
      out.insert(out.end(), {e.cardKeyNo, e.changeKeyNo, e.changeKeyVersion, e.kucRef, e.set[0], e.set[1]});
      return ok(out);
    }
    case kChangeKucEntry: {
      if (p1 >= kKucEntries) return kNotFound;
      if (data.size() != 6 && data.size() != 10) return kWrongLength;
      KucEntry& k = kucs_[p1];
      k.limit = be32(data.data());
      k.keyNo = data[4];
      k.keyVersion = data[5];
      k.value = data.size() == 10 ? be32(data.data() + 6) : 0;
      return ok();
    }
    case kGetKucEntry: {
      if (p1 >= kKucEntries) return kNotFound;
      if (!data.empty()) return kWrongLength;
      const KucEntry& k = kucs_[p1];
      Bytes out;
      putBe32(out, k.limit);
      out.push_back(k.keyNo);
      out.push_back(k.keyVersion);
      putBe32(out, k.value);
      return ok(out);
    }
    case kAuthenticateHost: {
      if (step == Step::Host && data.size() == 16) {
        const Challenge expected = desfire::rotatedLeft(stepChallenge_);
        for (const Bytes& plain : desfire::fromHost(stepKey_, data)) {
          if (first8(std::span(plain).subspan(8)) != expected) continue;
          hostAuthenticated_ = true;
          const auto proof = ::sim::desEncryptBlock(stepKey_, desfire::rotatedLeft(first8(plain)));
          return ok(Bytes(proof.begin(), proof.end()));
        }
        hostAuthenticated_ = false;
        return kSecurity;
      }
      // First step: key entry and version.
      if (data.size() != 2) return kWrongLength;
      const auto key = entryKey(data[0], data[1]);
      if (!key) return kNotFound;
      hostAuthenticated_ = false;
      stepKey_ = *key;
      for (auto& b : stepChallenge_) b = static_cast<std::uint8_t>(random_() & 0xFF);
      step_ = Step::Host;
      const auto sent = ::sim::desEncryptBlock(stepKey_, stepChallenge_);
      return more(Bytes(sent.begin(), sent.end()));
    }
    case kSelectApplication:
      if (data.size() != 3) return kWrongLength;
      std::copy(data.begin(), data.end(), selectedAid_.begin());
      wipe();
      return ok();
    case kAuthenticatePicc: {
      if (p1 == 0x00 && data.size() == 8) {
        if (step != Step::Card) return kConditions;
        // Part 2: the card's answer, the host's challenge rotated.
        const auto answer = ::sim::desDecryptBlock(stepKey_, first8(data));
        if (answer != desfire::rotatedLeft(stepChallenge_)) {
          session_.reset();
          return kSecurity;
        }
        session_ = pendingSession_;
        return ok();
      }
      // Part 1: key entry, version, the card's enciphered challenge, a diversification input
      // when bit 0 of P1 is set.
      const bool diversify = (p1 & 0x01) != 0;
      if (data.size() != (diversify ? 18u : 10u)) return kWrongLength;
      auto key = entryKey(data[0], data[1]);
      if (!key) return kNotFound;
      if (diversify) {
        // Each half of the key enciphers the input (the second half its complement).
        Challenge input = first8(data.subspan(10));
        const bool single = std::equal(key->begin(), key->begin() + 8, key->begin() + 8);
        const auto a = ::sim::desEncryptBlock(*key, input);
        for (auto& b : input) b = static_cast<std::uint8_t>(~b);
        const auto b = single ? a : ::sim::desEncryptBlock(*key, input);
        std::copy(a.begin(), a.end(), key->begin());
        std::copy(b.begin(), b.end(), key->begin() + 8);
      }
      const auto cardChallenge = ::sim::desDecryptBlock(*key, first8(data.subspan(2)));
      for (auto& b : stepChallenge_) b = static_cast<std::uint8_t>(random_() & 0xFF);
      stepKey_ = *key;
      step_ = Step::Card;
      session_.reset();
      pendingSession_ = desfire::sessionKey(stepChallenge_, cardChallenge, *key);
      Bytes plain(stepChallenge_.begin(), stepChallenge_.end());
      const auto rotated = desfire::rotatedLeft(cardChallenge);
      plain.insert(plain.end(), rotated.begin(), rotated.end());
      return more(desfire::sendMode(*key, plain));
    }
    case kDumpSessionKey:
      if (!session_) return kConditions;
      return ok(Bytes(session_->begin(), session_->end()));
    case kLoadIv:
      if (data.size() != 8) return kWrongLength;
      std::copy(data.begin(), data.end(), iv_.begin());
      return ok();
    case kGenerateMac:
    case kVerifyMac: {
      if (!session_) return kConditions;
      if (ins == kVerifyMac && data.size() < 4) return kWrongLength;
      Bytes covered(data.begin(), data.end() - (ins == kVerifyMac ? 4 : 0));
      // A loaded IV starts the chain (it is used once).
      covered.resize(std::max<std::size_t>(8, (covered.size() + 7) / 8 * 8), 0x00);
      for (std::size_t i = 0; i < 8; ++i) covered[i] ^= iv_[i];
      iv_ = {};
      const Bytes mac = desfire::mac4(*session_, covered);
      if (ins == kGenerateMac) return ok(mac);
      return std::equal(mac.begin(), mac.end(), data.end() - 4) ? ok() : kIntegrity;
    }
    case kEncipher: {
      if (!session_) return kConditions;
      if (data.empty()) return kWrongLength;
      const Bytes plain(data.begin(), data.end());
      return ok(desfire::sendMode(*session_, desfire::withCrcPadded(plain, plain)));
    }
    case kDecipher: {
      if (!session_) return kConditions;
      // The plain length (3 bytes, low byte first), then what the card sent.
      if (data.size() < 3 + 8 || (data.size() - 3) % 8 != 0) return kWrongLength;
      const std::size_t length = data[0] | data[1] << 8 | data[2] << 16;
      const Bytes plain = desfire::cbcDecrypt(*session_, data.subspan(3));
      if (length + 2 > plain.size() || plain.size() - (length + 2) >= 8 ||
          !desfire::crcMatches(std::span(plain).first(length), &plain[length]) ||
          !desfire::allZero(std::span(plain).subspan(length + 2))) {
        return kIntegrity;
      }
      return ok(Bytes(plain.begin(), plain.begin() + static_cast<long>(length)));
    }
    case kChangeCardKey: {
      // The cryptogram of the card's ChangeKey: current key (entry, version), new key (entry,
      // version); P1 bit 0 set when the key changed is not the session's own.
      if (!session_) return kConditions;
      if (data.size() != 4) return kWrongLength;
      const auto current = entryKey(data[0], data[1]);
      const auto next = entryKey(data[2], data[3]);
      if (!current || !next) return kNotFound;
      Bytes plain(next->begin(), next->end());
      if ((p1 & 0x01) != 0) {
        for (std::size_t i = 0; i < 16; ++i) plain[i] ^= (*current)[i];
        plain = desfire::withCrcPadded(plain, plain);
        plain.resize(16 + 2);
        const Bytes tail = desfire::withCrcPadded({}, *next);
        plain.insert(plain.end(), tail.begin(), tail.begin() + 2);
      } else {
        plain = desfire::withCrcPadded(plain, plain);
      }
      plain.resize(24, 0x00);
      (void)p2;
      return ok(desfire::sendMode(*session_, plain));
    }
    default: return kUnknownInstruction;
  }
}

}  // namespace tw::sim

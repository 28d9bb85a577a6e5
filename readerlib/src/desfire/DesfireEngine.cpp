#include "readerlib/src/desfire/DesfireEngine.h"

#include <algorithm>
#include <array>

#include "readerlib/BlockCipher.h"
#include "readerlib/src/desfire/T1Block.h"

namespace tw::desfire {

namespace {

constexpr std::uint8_t kPcb = 0x02;
constexpr std::uint8_t kOptions = 0x0F;
constexpr std::uint8_t kSuccess = 0x00;
constexpr std::uint8_t kAdditionalFrame = 0xAF;
constexpr std::uint8_t kIntegrityError = 0x1E;
constexpr std::uint8_t kAuthenticationError = 0xAE;
constexpr std::uint8_t kSamClass = 0x80;
// A card that keeps answering "additional frame" is cut off after this much.
constexpr std::size_t kMostCollected = 1024;
// "e" data (L, slot, function, speed, block) must fit a counted string.
constexpr std::size_t kMostApdu = 255 - 4 - 4;

Reply Status(std::uint8_t native) { return Reply::mark("S", {0x91, native}); }
Reply Refused() { return Reply::mark("?"); }
Reply TooLong() { return Reply::mark("R"); }
Reply Failed() { return Reply::mark("F"); }
Reply NotAuthenticated() { return Reply::mark("A"); }
// A SAM response other than success, reported by its SW1 SW2.
Reply SamStatus(const Bytes& response) {
  if (response.size() < 2) return Failed();
  return Reply::mark("S", Bytes(response.end() - 2, response.end()));
}

std::uint32_t Le24(std::span<const std::uint8_t> b) {
  return static_cast<std::uint32_t>(b[0] | b[1] << 8 | b[2] << 16);
}

void Append(Bytes& to, std::span<const std::uint8_t> from) { to.insert(to.end(), from.begin(), from.end()); }

void AppendCrc(Bytes& to, std::span<const std::uint8_t> over) {
  const std::uint16_t crc = CrcA(over.data(), over.size());
  to.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  to.push_back(static_cast<std::uint8_t>(crc >> 8));
}

void PadToBlocks(Bytes& bytes) {
  while (bytes.empty() || bytes.size() % kCipherBlockSize != 0) bytes.push_back(0);
}

// Wipes key material when the operation ends, whichever way it ends.
class Wiped {
 public:
  explicit Wiped(Bytes& bytes) : bytes_(bytes) {}
  ~Wiped() { SecureWipe(bytes_.data(), bytes_.size()); }
  Wiped(const Wiped&) = delete;
  Wiped& operator=(const Wiped&) = delete;

 private:
  Bytes& bytes_;
};

bool RandomChallenge(std::array<std::uint8_t, 8>& challenge) {
  for (std::uint8_t& b : challenge) {
    const int r = RandomByte();
    if (r < 0) return false;
    b = static_cast<std::uint8_t>(r);
  }
  return true;
}

std::array<std::uint8_t, 8> RotateLeft(std::span<const std::uint8_t, 8> in) {
  std::array<std::uint8_t, 8> out{};
  for (std::size_t i = 0; i < 8; ++i) out[i] = in[(i + 1) % 8];
  return out;
}

// The key-based challenge exchange shared by card and SAM host authentication: `first` is the
// other side's enciphered challenge; returns the 16 bytes to send and keeps the two challenges.
struct ChallengeExchange {
  std::array<std::uint8_t, 8> own{};
  std::array<std::uint8_t, 8> theirs{};
  Bytes answer;
  ~ChallengeExchange() {
    SecureWipe(own.data(), own.size());
    SecureWipe(theirs.data(), theirs.size());
    SecureWipe(answer.data(), answer.size());
  }
  bool start(int flags, std::span<const std::uint8_t> key, std::span<const std::uint8_t> first) {
    if (first.size() != 8) return false;
    if (!CipherBackward(flags, key, first.data(), 8, theirs.data())) return false;
    if (!RandomChallenge(own)) return false;
    const auto rotated = RotateLeft(theirs);
    answer.assign(own.begin(), own.end());
    answer.insert(answer.end(), rotated.begin(), rotated.end());
    return CipherForward(flags | kCipherDecryptDirection, key, answer.data(), 16, answer.data()) != nullptr;
  }
  bool proves(int flags, std::span<const std::uint8_t> key, std::span<const std::uint8_t> last) {
    if (last.size() != 8) return false;
    std::array<std::uint8_t, 8> plain{};
    if (!CipherBackward(flags, key, last.data(), 8, plain.data())) return false;
    const bool same = plain == RotateLeft(own);
    SecureWipe(plain.data(), plain.size());
    return same;
  }
};

bool HalvesEqual(std::span<const std::uint8_t> key) {
  return key.size() == 16 && std::equal(key.begin(), key.begin() + 8, key.begin() + 8);
}

}  // namespace

bool Engine::SamAnswer::succeeded(std::uint8_t sw2) const {
  return !failure && response.size() >= 2 && response[response.size() - 2] == 0x90 &&
         response.back() == sw2;
}

Bytes Engine::SamAnswer::payload() const {
  if (response.size() < 2) return {};
  return Bytes(response.begin(), response.end() - 2);
}

// ---- card transport --------------------------------------------------------------------------

Engine::CardAnswer Engine::transfer(std::span<const std::uint8_t> payload) {
  Bytes request{static_cast<std::uint8_t>(payload.size() + 1), kOptions, kPcb};
  Append(request, payload);
  Reply reply = link_.exchange("t", request);
  CardAnswer answer;
  if (!reply.isData()) {
    answer.failure = std::move(reply);
  } else if (reply.data.size() < 2) {
    answer.failure = Reply::bytes(std::move(reply.data));
  } else {
    answer.status = reply.data[1];
    answer.data.assign(reply.data.begin() + 2, reply.data.end());
  }
  return answer;
}

Engine::CardAnswer Engine::collect(std::span<const std::uint8_t> payload) {
  CardAnswer answer = transfer(payload);
  if (answer.failure) return answer;
  Bytes all = std::move(answer.data);
  while (answer.status == kAdditionalFrame) {
    if (all.size() > kMostCollected) return {TooLong(), 0, {}};
    const std::uint8_t more[] = {kAdditionalFrame};
    answer = transfer(more);
    if (answer.failure) return answer;
    Append(all, answer.data);
  }
  answer.data = std::move(all);
  return answer;
}

Reply Engine::simple(std::span<const std::uint8_t> payload) {
  CardAnswer answer = collect(payload);
  if (answer.failure) return std::move(*answer.failure);
  if (answer.status != kSuccess) return Status(answer.status);
  Bytes result{kSuccess};
  Append(result, answer.data);
  return Reply::bytes(std::move(result));
}

Reply Engine::chainedWrite(const Bytes& header, const Bytes& data) {
  Bytes stream = header;
  Append(stream, data);
  std::size_t at = std::min(stream.size(), kMostFramePayload);
  CardAnswer answer = transfer(std::span(stream).first(at));
  while (true) {
    if (answer.failure) return std::move(*answer.failure);
    if (at == stream.size()) break;
    // The card stops the chain: report where it stopped and send nothing more.
    if (answer.status != kAdditionalFrame) {
      if (answer.status != kSuccess) return Status(answer.status);
      Bytes result{kSuccess};
      Append(result, answer.data);
      return Reply::bytes(std::move(result));
    }
    const std::size_t n = std::min(stream.size() - at, kMostFramePayload - 1);
    Bytes frame{kAdditionalFrame};
    Append(frame, std::span(stream).subspan(at, n));
    at += n;
    answer = transfer(frame);
  }
  if (answer.status != kSuccess) return Status(answer.status);
  Bytes result{kSuccess};
  Append(result, answer.data);
  return Reply::bytes(std::move(result));
}

// ---- SAM transport ---------------------------------------------------------------------------

Reply Engine::samRaw(std::uint8_t function, std::span<const std::uint8_t> payload) {
  Bytes request{static_cast<std::uint8_t>(payload.size() + 4), static_cast<std::uint8_t>(store_.current),
                function, slot().speed};
  Append(request, payload);
  return link_.exchange("e", request);
}

Engine::SamAnswer Engine::apdu(std::span<const std::uint8_t> command) {
  SamAnswer answer;
  if (command.size() > kMostApdu) {
    answer.failure = TooLong();
    return answer;
  }
  SlotState& s = slot();
  const Bytes block = InformationBlock(s.sequence, command);
  s.sequence ^= kSequenceBit;
  Reply reply = samRaw(0x00, block);
  if (reply.kind == Reply::Kind::None) {
    answer.failure = Reply::none();
    return answer;
  }
  if (!reply.isData()) {
    answer.failure = Failed();
    return answer;
  }
  switch (CheckBlock(reply.data)) {
    case BlockCheck::Short:
      answer.failure = Failed();
      return answer;
    case BlockCheck::BadCheck:
      answer.failure = Reply::mark("C");
      return answer;
    case BlockCheck::Good:
      break;
  }
  // Only an information block carries a response.
  if ((reply.data[1] & 0x80) != 0) {
    answer.failure = Failed();
    return answer;
  }
  const auto inf = BlockInf(reply.data);
  answer.response.assign(inf.begin(), inf.end());
  return answer;
}

bool Engine::speedChange(std::uint8_t pps1) {
  const Bytes request{0xFF, 0x11, pps1, static_cast<std::uint8_t>(0xFF ^ 0x11 ^ pps1)};
  const Reply reply = samRaw(0x02, request);
  if (!reply.isData() || reply.data != request) return false;
  slot().speed = pps1;
  return true;
}

Reply Engine::activate(std::optional<std::uint8_t> mode) {
  SlotState& s = slot();
  if (mode && *mode == 0) {
    s.samActive = false;
    s.samMode = 0;
    if (s.samSession || s.fromSam) s.dropAuthentication();
    return Reply::bytes({0x00});
  }
  s.samActive = false;
  s.sequence = 0;
  s.speed = kSpeedDefault;
  if (s.samSession || s.fromSam) s.dropAuthentication();
  const Reply atr = samRaw(0x01, {});
  if (!atr.isData() || atr.data.size() < 2) return Failed();
  // TA1 present: the SAM offers a speed change.
  if ((atr.data[1] & 0x10) != 0) {
    const std::uint8_t first = link_.firmwareVersion().starts_with("Plenivox 1") ? 0x86 : 0x85;
    if (!speedChange(first)) speedChange(0x84);
  }
  const Bytes ifsRequest{0x00, 0xC1, 0x01, 0xFE, 0x3E};
  const Reply ifs = samRaw(0x00, ifsRequest);
  if (!ifs.isData() || CheckBlock(ifs.data) != BlockCheck::Good || ifs.data[1] != 0xE1) return Failed();
  s.samActive = true;
  if (!mode) return atr;
  s.samMode = *mode;
  return Reply::bytes({*mode});
}

Reply Engine::samOperation(const OperationSpec& spec, std::span<const std::uint8_t> p) {
  const std::uint8_t ins = spec.command;
  const auto n = static_cast<std::uint8_t>(p.size());
  Bytes command{kSamClass, ins};
  switch (spec.op) {
    case 48:
    case 56:
    case 58:
    case 60:
      command.insert(command.end(), {0x00, 0x00, n});
      Append(command, p);
      break;
    case 50:
    case 52:
      command.insert(command.end(), {p[0], 0x00, 0x00});
      break;
    case 54:
    case 57:
      command.insert(command.end(), {0x00, 0x00, 0x00});
      break;
    case 49:
      command.insert(command.end(), {p[1], p[2], static_cast<std::uint8_t>(n - 2), p[0]});
      Append(command, p.subspan(3));
      break;
    case 51:
      command.insert(command.end(), {p[1], p[2], static_cast<std::uint8_t>(n - 3)});
      Append(command, p.subspan(3));
      break;
    case 53:
    case 59:
      command.insert(command.end(), {p[0], 0x00, static_cast<std::uint8_t>(n - 1)});
      Append(command, p.subspan(1));
      break;
    case 61:
      if (p.size() - 4 > kMostData) return TooLong();
      command.insert(command.end(), {0x00, 0x00, n});
      Append(command, p);
      break;
    case 63:
      if (p.size() - 3 > kMostData) return TooLong();
      command.insert(command.end(), {0x00, 0x00, n});
      Append(command, p);
      break;
    case 62:
    case 64:
      if (p.size() > kMostData) return TooLong();
      command.insert(command.end(), {0x00, 0x00, n});
      Append(command, p);
      break;
    default:
      return Refused();
  }
  SamAnswer answer = apdu(command);
  if (answer.failure) return std::move(*answer.failure);
  return Reply::bytes(std::move(answer.response));
}

Reply Engine::authenticateHost(std::span<const std::uint8_t> p) {
  const auto key = p.subspan(3, 16);
  const int flags = HalvesEqual(key) ? 0 : kCipherTripleDes;
  Bytes first{kSamClass, 0xA4, p[0], 0x00, static_cast<std::uint8_t>(2 + p.size() - 19), p[1], p[2]};
  Append(first, p.subspan(19));
  first.push_back(0x00);
  SamAnswer answer = apdu(first);
  if (answer.failure) return std::move(*answer.failure);
  if (!answer.succeeded(kAdditionalFrame)) return Reply::bytes(std::move(answer.response));
  ChallengeExchange exchange;
  if (!exchange.start(flags, key, answer.payload())) return Failed();
  Bytes second{kSamClass, 0xA4, 0x00, 0x00, 0x10};
  Append(second, exchange.answer);
  answer = apdu(second);
  if (answer.failure) return std::move(*answer.failure);
  if (!answer.succeeded()) return Reply::bytes(std::move(answer.response));
  if (!exchange.proves(flags, key, answer.payload())) return Status(kAuthenticationError);
  return Reply::bytes({0x90, 0x00});
}

// ---- DESFire authentication ------------------------------------------------------------------

Reply Engine::authenticate(std::span<const std::uint8_t> p) {
  SlotState& s = slot();
  if (p.size() == 17) return authenticateWithKey(p[0], p.subspan(1));
  if (p.size() > 12 || !s.samActive || (s.samMode != 1 && s.samMode != 2)) return Refused();
  return authenticateThroughSam(p);
}

Reply Engine::authenticateWithKey(std::uint8_t keyNo, std::span<const std::uint8_t> key) {
  SlotState& s = slot();
  s.dropAuthentication();
  const bool tripleDes = !HalvesEqual(key);
  const int flags = tripleDes ? kCipherTripleDes : 0;
  const std::uint8_t start[] = {0x0A, keyNo};
  CardAnswer answer = transfer(start);
  if (answer.failure) return std::move(*answer.failure);
  if (answer.status != kAdditionalFrame) return Status(answer.status);
  ChallengeExchange exchange;
  if (!exchange.start(flags, key, answer.data)) return Failed();
  Bytes second{kAdditionalFrame};
  Append(second, exchange.answer);
  answer = transfer(second);
  if (answer.failure) return std::move(*answer.failure);
  if (answer.status != kSuccess) return Status(answer.status);
  // A card that cannot prove the key is treated as an authentication error.
  if (!exchange.proves(flags, key, answer.data)) return Status(kAuthenticationError);
  for (std::size_t i = 0; i < 4; ++i) {
    s.sessionKey[i] = exchange.own[i];
    s.sessionKey[4 + i] = exchange.theirs[i];
    s.sessionKey[8 + i] = exchange.own[4 + i];
    s.sessionKey[12 + i] = exchange.theirs[4 + i];
  }
  s.authenticated = true;
  s.tripleDes = tripleDes;
  s.keyNo = keyNo;
  return Reply::bytes({kSuccess});
}

Reply Engine::authenticateThroughSam(std::span<const std::uint8_t> p) {
  SlotState& s = slot();
  s.dropAuthentication();
  const std::uint8_t start[] = {0x0A, p[0]};
  CardAnswer card = transfer(start);
  if (card.failure) return std::move(*card.failure);
  if (card.status != kAdditionalFrame) return Status(card.status);
  if (card.data.size() != 8) return Failed();
  // Authenticate card, first part: AuthMode, SAM key number and version, the card's challenge
  // and the diversification input.
  Bytes first{kSamClass, 0x0A, p[1], 0x00, static_cast<std::uint8_t>(2 + 8 + p.size() - 4), p[2], p[3]};
  Append(first, card.data);
  Append(first, p.subspan(4));
  SamAnswer sam = apdu(first);
  if (sam.failure) return std::move(*sam.failure);
  if (!sam.succeeded(kAdditionalFrame)) return SamStatus(sam.response);
  if (sam.response.size() != 18) return Failed();
  Bytes second{kAdditionalFrame};
  Append(second, std::span(sam.response).first(16));
  card = transfer(second);
  if (card.failure) return std::move(*card.failure);
  if (card.status != kSuccess) return Status(card.status);
  if (card.data.size() != 8) return Failed();
  Bytes last{kSamClass, 0x0A, 0x00, 0x00, 0x08};
  Append(last, card.data);
  sam = apdu(last);
  if (sam.failure) return std::move(*sam.failure);
  if (!sam.succeeded()) return Status(kAuthenticationError);
  if (s.samMode == 2) {
    // The SAM only keeps the keys: the host takes the session key for the data operations.
    const Bytes dump{kSamClass, 0xD5, 0x00, 0x00, 0x00};
    sam = apdu(dump);
    Wiped wipeDump(sam.response);
    if (sam.failure) return std::move(*sam.failure);
    Bytes key = sam.payload();
    Wiped wipeKey(key);
    if (!sam.succeeded() || (key.size() != 8 && key.size() != 16)) return Failed();
    if (key.size() == 8) Append(key, Bytes(key));
    std::copy(key.begin(), key.end(), s.sessionKey.begin());
    s.tripleDes = !HalvesEqual(key);
  } else {
    s.samSession = true;
  }
  s.fromSam = true;
  s.authenticated = true;
  s.keyNo = p[0];
  return Reply::bytes({kSuccess});
}

// ---- secure messaging ------------------------------------------------------------------------

Engine::Protection Engine::protection() {
  const SlotState& s = slot();
  if ((s.access[1] >> 4) == 0x0E) return Protection::Plain;
  if (s.commSettings == 1) return Protection::Mac;
  if (s.commSettings == 3) return Protection::Enciphered;
  return Protection::Plain;
}

std::optional<Reply> Engine::encipher(std::span<const std::uint8_t> plain, Bytes& out) {
  SlotState& s = slot();
  if (s.samSession) {
    // The SAM appends the CRC and the padding itself.
    Bytes command{kSamClass, 0xED, 0x00, 0x00, static_cast<std::uint8_t>(plain.size())};
    Append(command, plain);
    SamAnswer sam = apdu(command);
    Wiped wipeCommand(command);
    if (sam.failure) return std::move(*sam.failure);
    if (!sam.succeeded()) return SamStatus(sam.response);
    out = sam.payload();
    if (out.size() % kCipherBlockSize != 0 || out.size() < plain.size() + 2) return Failed();
    return std::nullopt;
  }
  out.assign(plain.begin(), plain.end());
  AppendCrc(out, plain);
  PadToBlocks(out);
  return encipherBlocks(out);
}

std::optional<Reply> Engine::encipherBlocks(Bytes& blocks) {
  SlotState& s = slot();
  if (s.samSession) return Refused();  // the SAM only enciphers data it adds the CRC to
  const int flags = (s.tripleDes ? kCipherTripleDes : 0) | kCipherDecryptDirection;
  if (!CipherForward(flags, s.sessionKey, blocks.data(), static_cast<int>(blocks.size()), blocks.data())) {
    return Failed();
  }
  return std::nullopt;
}

std::optional<Reply> Engine::mac(std::span<const std::uint8_t> data, Bytes& out) {
  SlotState& s = slot();
  if (s.samSession) {
    Bytes command{kSamClass, 0x7C, 0x00, 0x00, static_cast<std::uint8_t>(data.size())};
    Append(command, data);
    SamAnswer sam = apdu(command);
    if (sam.failure) return std::move(*sam.failure);
    if (!sam.succeeded()) return SamStatus(sam.response);
    const Bytes result = sam.payload();
    if (result.size() < 4) return Failed();
    out.assign(result.begin(), result.begin() + 4);
    return std::nullopt;
  }
  Bytes padded(data.begin(), data.end());
  PadToBlocks(padded);
  std::array<std::uint8_t, 8> full{};
  if (!CipherMac(s.tripleDes ? kCipherTripleDes : 0, s.sessionKey, padded.data(),
                 static_cast<int>(padded.size()), full)) {
    return Failed();
  }
  out.assign(full.begin(), full.begin() + 4);
  return std::nullopt;
}

std::optional<Reply> Engine::protect(Protection how, std::span<const std::uint8_t> data, Bytes& out) {
  out.assign(data.begin(), data.end());
  if (how == Protection::Plain) return std::nullopt;
  if (how == Protection::Mac) {
    Bytes code;
    if (auto failure = mac(data, code)) return failure;
    Append(out, code);
    return std::nullopt;
  }
  return encipher(data, out);
}

std::optional<Reply> Engine::unprotect(Protection how, const Bytes& in,
                                       std::optional<std::size_t> length, Bytes& out) {
  SlotState& s = slot();
  out.clear();
  if (how == Protection::Plain) {
    out = in;
    return std::nullopt;
  }
  if (how == Protection::Mac) {
    if (in.size() < 4) return Status(kIntegrityError);
    const std::span data = std::span(in).first(in.size() - 4);
    if (s.samSession) {
      Bytes command{kSamClass, 0x5C, 0x00, 0x00, static_cast<std::uint8_t>(in.size())};
      Append(command, in);
      SamAnswer sam = apdu(command);
      if (sam.failure) return std::move(*sam.failure);
      if (!sam.succeeded()) return Status(kIntegrityError);
    } else {
      Bytes code;
      if (auto failure = mac(data, code)) return failure;
      if (!std::equal(code.begin(), code.end(), in.end() - 4)) return Status(kIntegrityError);
    }
    out.assign(data.begin(), data.end());
    return std::nullopt;
  }
  if (in.empty() || in.size() % kCipherBlockSize != 0) return Status(kIntegrityError);
  Bytes plain(in.size());
  Wiped wipePlain(plain);
  if (s.samSession) {
    // The SAM checks the CRC and the padding of the length it is told; without a length
    // each one the padding allows is tried, the longest first.
    const std::size_t longest = in.size() - 2;
    const std::size_t shortest = in.size() > kCipherBlockSize + 1 ? in.size() - kCipherBlockSize - 1 : 0;
    for (std::size_t n = length.value_or(longest);; --n) {
      Bytes command{kSamClass, 0xDD, 0x00, 0x00, static_cast<std::uint8_t>(in.size() + 3),
                    static_cast<std::uint8_t>(n & 0xFF), static_cast<std::uint8_t>(n >> 8 & 0xFF),
                    static_cast<std::uint8_t>(n >> 16 & 0xFF)};
      Append(command, in);
      SamAnswer sam = apdu(command);
      if (sam.failure) return std::move(*sam.failure);
      if (sam.succeeded()) {
        out = sam.payload();
        if (out.size() != n) return Status(kIntegrityError);
        return std::nullopt;
      }
      if (length || n == shortest) return Status(kIntegrityError);
    }
  }
  if (!CipherBackward(s.tripleDes ? kCipherTripleDes : 0, s.sessionKey, in.data(),
                             static_cast<int>(in.size()), plain.data())) {
    return Failed();
  }
  // Data, CRC, zero padding: with an unknown length the shortest padding that checks wins.
  const auto fits = [&](std::size_t n) {
    if (n + 2 > plain.size() || plain.size() - (n + 2) >= kCipherBlockSize) return false;
    if (!std::all_of(plain.begin() + static_cast<std::ptrdiff_t>(n + 2), plain.end(),
                     [](std::uint8_t b) { return b == 0; })) {
      return false;
    }
    const std::uint16_t crc = CrcA(plain.data(), n);
    return plain[n] == (crc & 0xFF) && plain[n + 1] == (crc >> 8);
  };
  std::optional<std::size_t> found;
  if (length) {
    if (fits(*length)) found = *length;
  } else {
    for (std::size_t pad = 0; pad < kCipherBlockSize && pad + 2 <= plain.size(); ++pad) {
      if (fits(plain.size() - 2 - pad)) {
        found = plain.size() - 2 - pad;
        break;
      }
    }
  }
  if (!found) return Status(kIntegrityError);
  out.assign(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(*found));
  return std::nullopt;
}

// ---- operations ------------------------------------------------------------------------------

Reply Engine::changeKey(std::span<const std::uint8_t> p) {
  SlotState& s = slot();
  Bytes cryptogram;
  Wiped wipeCryptogram(cryptogram);
  if (p.size() == 34) {
    if (!s.authenticated) return NotAuthenticated();
    const auto newKey = p.subspan(2, 16);
    const auto oldKey = p.subspan(18, 16);
    if (p[0] == s.keyNo) {
      if (auto failure = encipher(newKey, cryptogram)) return std::move(*failure);
    } else {
      for (std::size_t i = 0; i < 16; ++i) cryptogram.push_back(newKey[i] ^ oldKey[i]);
      AppendCrc(cryptogram, std::span(cryptogram).first(16));
      AppendCrc(cryptogram, newKey);
      PadToBlocks(cryptogram);
      if (auto failure = encipherBlocks(cryptogram)) return std::move(*failure);
    }
  } else {
    if (!s.samActive || (s.samMode != 1 && s.samMode != 2)) return Refused();
    Bytes command{kSamClass, 0xC4, p[1], 0x00, static_cast<std::uint8_t>(p.size() - 2)};
    Append(command, p.subspan(2));
    SamAnswer sam = apdu(command);
    Wiped wipeResponse(sam.response);
    if (sam.failure) return std::move(*sam.failure);
    if (!sam.succeeded()) return SamStatus(sam.response);
    cryptogram = sam.payload();
    if (cryptogram.size() != 24) return Failed();
  }
  Bytes frame{0xC4, p[0]};
  Wiped wipeFrame(frame);
  Append(frame, cryptogram);
  const bool ownKey = s.authenticated && p[0] == s.keyNo;
  Reply reply = simple(frame);
  // Changing the key of the session ends the session on the card.
  if (ownKey && reply.isData()) s.dropAuthentication();
  return reply;
}

Reply Engine::changeKeySettings(std::span<const std::uint8_t> p) {
  if (!slot().authenticated) return NotAuthenticated();
  Bytes block;
  if (auto failure = encipher(p.first(1), block)) return std::move(*failure);
  Bytes frame{0x54};
  Append(frame, block);
  return simple(frame);
}

Reply Engine::dataOperation(int op, std::span<const std::uint8_t> p) {
  SlotState& s = slot();
  const Protection how = protection();
  Bytes header;
  std::optional<std::size_t> readLength;
  std::span<const std::uint8_t> sendData;
  bool reads = false;
  switch (op) {
    case 21: {
      const std::uint32_t length = Le24(p.subspan(3));
      if (length > kMostData) return TooLong();
      header = {0xBD, s.fileNo};
      Append(header, p);
      if (length > 0) readLength = length;
      reads = true;
      break;
    }
    case 22: {
      const std::uint64_t count = Le24(p.subspan(3));
      const std::uint64_t size = Le24(p.subspan(6));
      if (count * size > kMostData) return TooLong();
      header = {0xBB, s.fileNo};
      Append(header, p.first(6));
      if (count > 0) readLength = static_cast<std::size_t>(count * size);
      reads = true;
      break;
    }
    case 23: {
      sendData = p.subspan(3);
      if (sendData.size() > kMostData) return TooLong();
      const auto n = static_cast<std::uint32_t>(sendData.size());
      header = {0x3D, s.fileNo, p[0], p[1], p[2], static_cast<std::uint8_t>(n & 0xFF),
                static_cast<std::uint8_t>(n >> 8 & 0xFF), static_cast<std::uint8_t>(n >> 16 & 0xFF)};
      break;
    }
    case 24:
      sendData = p.subspan(6);
      if (sendData.empty() || sendData.size() > kMostData) return TooLong();
      header = {0x3B, s.fileNo};
      Append(header, p.first(6));
      break;
    case 25:
      header = {0x6C, s.fileNo};
      readLength = 4;
      reads = true;
      break;
    default:  // 26, 27, 28
      header = {FindOperation(op)->command, s.fileNo};
      sendData = p;
      break;
  }
  if (how != Protection::Plain && !s.authenticated) return NotAuthenticated();
  if (reads) {
    CardAnswer answer = collect(header);
    if (answer.failure) return std::move(*answer.failure);
    if (answer.status != kSuccess) return Status(answer.status);
    Bytes data;
    if (auto failure = unprotect(how, answer.data, readLength, data)) return std::move(*failure);
    Bytes result{kSuccess};
    Append(result, data);
    return Reply::bytes(std::move(result));
  }
  Bytes payload;
  Wiped wipePayload(payload);
  if (auto failure = protect(how, sendData, payload)) return std::move(*failure);
  return chainedWrite(header, payload);
}

Reply Engine::run(int op, std::span<const std::uint8_t> p) {
  const OperationSpec* spec = FindOperation(op);
  if (spec == nullptr || !SizeFits(*spec, p.size())) return Refused();
  SlotState& s = slot();
  switch (op) {
    case 0:
      if (!p.empty() && p[0] > 3) return Refused();
      return activate(p.empty() ? std::nullopt : std::optional<std::uint8_t>(p[0]));
    case 66:
      store_.current = p[0] > 3 ? 0 : p[0];
      return Reply::bytes({static_cast<std::uint8_t>(store_.current)});
    case 32:
      s.fileNo = p[0];
      s.commSettings = p[1];
      s.access = {p[2], p[3]};
      return Reply::bytes({kSuccess});
    case 55:
      return authenticateHost(p);
    case 1:
      return authenticate(p);
    case 2:
      return changeKeySettings(p);
    case 4:
      return changeKey(p);
    case 9: {
      // Selecting an application ends the authentication on the card.
      s.dropAuthentication();
      Bytes frame{spec->command};
      Append(frame, p);
      return simple(frame);
    }
    case 14: {
      Bytes frame{spec->command, s.fileNo};
      Append(frame, p);
      Reply reply = simple(frame);
      if (reply.isData()) {
        s.commSettings = p[0];
        s.access = {p[1], p[2]};
      }
      return reply;
    }
    case 15:
    case 16:
    case 17:
    case 18:
    case 19: {
      Bytes frame{spec->command, s.fileNo, s.commSettings, s.access[0], s.access[1]};
      Append(frame, p);
      return simple(frame);
    }
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
      return dataOperation(op, p);
    default:
      break;
  }
  if (spec->target == Target::Sam) return samOperation(*spec, p);
  Bytes frame{spec->command};
  Append(frame, p);
  return simple(frame);
}

}  // namespace tw::desfire

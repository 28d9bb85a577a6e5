#include "readerlib/src/UploadSession.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "readerlib/BlockCipher.h"
#include "readerlib/ReaderApi.h"

namespace tw {

namespace {

constexpr std::size_t kCheckBlockSize = 8;
constexpr std::size_t kSmallestImage = 16;
constexpr std::array<std::uint8_t, 7> kHeaderPattern{0xA3, 0x19, 0x5E, 0x0C, 0x77, 0xD2, 0x46};
constexpr std::string_view kBootloaderPrefix = "Bootloader";
constexpr std::uint8_t kFirstFrameMarker = 0x06;
constexpr std::uint8_t kFirstFrameMarkerWithEeprom = 0x07;

// One block per call: with a single block, chaining makes no difference.
constexpr int kImageCipherFlags = kCipherTripleDes;

bool StartsWithBootloader(std::span<const std::uint8_t> text) {
  return text.size() >= kBootloaderPrefix.size() &&
         std::equal(kBootloaderPrefix.begin(), kBootloaderPrefix.end(), text.begin());
}

std::uint8_t ResultOfAnswer(std::uint8_t letter) {
  switch (letter) {
    case 'R': return kUploadComplete;
    case 'W': return kUploadChunkAccepted;
    case 'E': return kUploadUpdateError;
    case 'F': return kUploadFrameError;
    case 'X': return kUploadWrongFirmwareType;
    default: return kUploadUnknownAnswer;
  }
}

}  // namespace

UploadSession::UploadSession(std::uint32_t answerTimeoutMs) : answerTimeoutMs_(answerTimeoutMs) {}

UploadSession::~UploadSession() { forget(); }

UploadSession& UploadSession::Process() {
  static UploadSession session;
  return session;
}

void UploadSession::forget() {
  SecureWipe(key_.data(), key_.size());
  SecureWipe(initialKey_.data(), initialKey_.size());
  image_ = nullptr;
  length_ = 0;
  position_ = 0;
  modeFlag_ = 0;
  firstChunk_ = true;
}

int UploadSession::prepare(Reader* reader, const std::uint8_t* image, std::size_t length,
                           std::span<const std::uint8_t, kFirmwareKeySize> key,
                           std::uint8_t modeFlag) {
  forget();
  if (reader == nullptr) return kPrepareNoReader;
  if (image == nullptr || length < kSmallestImage) return kPrepareNothingToUpload;

  std::array<std::uint8_t, kCheckBlockSize> check{};
  CipherBackward(kImageCipherFlags, key, image, static_cast<int>(check.size()), check.data());
  const bool matches = std::equal(kHeaderPattern.begin(), kHeaderPattern.end(), check.begin());
  SecureWipe(check.data(), check.size());
  if (!matches) return kPrepareHeaderMismatch;

  std::copy(key.begin(), key.end(), key_.begin());
  std::copy(key.begin(), key.end(), initialKey_.begin());
  image_ = image;
  length_ = length;
  position_ = kCheckBlockSize;
  modeFlag_ = modeFlag;
  firstChunk_ = true;
  const std::size_t chunks = (length - kCheckBlockSize) / kUploadChunkSize;
  return static_cast<int>(std::min<std::size_t>(chunks, std::numeric_limits<int>::max()));
}

void UploadSession::rewind() {
  SecureWipe(key_.data(), key_.size());
  key_ = initialKey_;
  position_ = kCheckBlockSize;
  firstChunk_ = true;
}

bool UploadSession::decipherChunk(std::span<std::uint8_t, kUploadFrameDataSize> frameData) {
  constexpr std::size_t kBlocks = kUploadChunkSize / kCipherBlockSize;
  std::array<std::uint8_t, kCipherBlockSize> plain{};
  bool whole = true;
  for (std::size_t block = 0; block < kBlocks; ++block) {
    if (image_ == nullptr || length_ < kCipherBlockSize || position_ > length_ - kCipherBlockSize) {
      whole = false;
      break;
    }
    CipherBackward(kImageCipherFlags, key_, image_ + position_, kCipherBlockSize, plain.data());
    // K1 takes the XOR of both halves, K2 the XOR of its old value and the plaintext.
    for (std::size_t j = 0; j < kCipherBlockSize; ++j) {
      key_[j] ^= key_[kCipherBlockSize + j];
      key_[kCipherBlockSize + j] ^= plain[j];
    }
    // The last seven bytes of a chunk only feed the key; the bootloader never sees them.
    for (std::size_t j = 0; j < kCipherBlockSize; ++j) {
      const std::size_t at = block * kCipherBlockSize + j;
      if (at < frameData.size()) frameData[at] = plain[j];
    }
    position_ += kCipherBlockSize;
  }
  SecureWipe(plain.data(), plain.size());
  return whole;
}

std::uint8_t UploadSession::sendNextChunk(Reader* reader) {
  if (reader == nullptr) return kUploadNoReader;
  // The bootloader speaks binary framing only; text sent down an ASCII line would reach a
  // reader's ordinary firmware as commands.
  if (IsBinaryProtocol(GetReaderPort(reader)) == 0) return kUploadNoBootloader;

  DataBuffer answer{};
  Transceive(reader, "v", DataBuffer{}, answer);
  if (!IsEmptyData(answer) && !StartsWithBootloader(CountedOf(answer))) return kUploadNoBootloader;

  DataBuffer frame{};
  frame[0] = static_cast<std::uint8_t>(kUploadFrameDataSize);
  const std::span<std::uint8_t, kUploadFrameDataSize> data(frame.data() + 1, kUploadFrameDataSize);
  if (!decipherChunk(data)) {
    SecureWipe(frame.data(), frame.size());
    return kUploadEndOfData;
  }
  if (firstChunk_) {
    data[0] = (modeFlag_ & 0x01) != 0 ? kFirstFrameMarkerWithEeprom : kFirstFrameMarker;
    firstChunk_ = false;
  }

  for (int send = 0; send < kSendsPerChunk; ++send) {
    TransceiveTimeout(reader, "", frame, answer, answerTimeoutMs_);
    if (!IsEmptyData(answer)) break;
  }
  SecureWipe(frame.data(), frame.size());
  if (IsEmptyData(answer)) return kUploadNoResponse;
  if (answer[0] != 1) return kUploadUnknownAnswer;
  return ResultOfAnswer(answer[1]);
}

}  // namespace tw

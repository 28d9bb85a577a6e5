// Feeds arbitrary bytes to the firmware-file loader as the content of a real file, and uploads
// whatever it accepts to a bootloader that takes every chunk. A file the loader accepts must
// upload to its end: every chunk whole, never "Unexpected end of data!". Bit 0 of the first
// byte replaces the check block with a valid one, so that the upload itself is reached.
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <span>
#include <memory>
#include <string>
#include <vector>

#include "readerlib/BlockCipher.h"
#include "readerlib/Bootloader.h"
#include "readerlib/FirmwareFile.h"
#include "readerlib/src/ByteLine.h"
#include "readerlib/src/ReaderImpl.h"
#include "readerlib/src/ReaderPortImpl.h"

namespace {

constexpr std::array<std::uint8_t, tw::kFirmwareKeySize> kKey{'f', 'u', 'z', 'z'};

// A bootloader that takes every chunk: each frame the host writes is answered at once, the
// version query with the bootloader's version, a chunk with "W" or, for the last one, "R".
class AcceptingBootloader final : public tw::ByteLine {
 public:
  explicit AcceptingBootloader(int chunks) : chunksLeft_(chunks) {}
  bool open(const std::string&, int) override { return true; }
  void close() override {}
  bool isOpen() const override { return true; }
  bool isAlive() const override { return true; }
  std::optional<std::uint8_t> readByte(int) override {
    if (incoming_.empty()) return std::nullopt;
    const std::uint8_t byte = incoming_.front();
    incoming_.pop_front();
    return byte;
  }
  int write(std::span<const std::uint8_t> bytes) override {
    constexpr std::size_t kChunkFrame = 2 + 1 + tw::kUploadFrameDataSize + 2;
    if (bytes.size() < kChunkFrame) {
      answer("Bootloader 1.2");
    } else {
      answer(--chunksLeft_ > 0 ? "W" : "R");
    }
    return static_cast<int>(bytes.size());
  }
  void purge() override { incoming_.clear(); }
  void setDtr(bool) override {}
  void setRts(bool) override {}

 private:
  // STX, the answer address 00h, LEN, data, BCC, ETX.
  void answer(std::string_view text) {
    std::uint8_t bcc = static_cast<std::uint8_t>(text.size());
    incoming_.insert(incoming_.end(), {0x02, 0x00, static_cast<std::uint8_t>(text.size())});
    for (char c : text) {
      incoming_.push_back(static_cast<std::uint8_t>(c));
      bcc ^= static_cast<std::uint8_t>(c);
    }
    incoming_.insert(incoming_.end(), {bcc, 0x03});
  }

  int chunksLeft_;
  std::deque<std::uint8_t> incoming_;
};

// The loader reads real files: the bytes go into an anonymous one.
tw::LoadedFirmware LoadThroughRealFile(const std::vector<std::uint8_t>& bytes) {
  const int fd = memfd_create("efw", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::abort();
  tw::LoadedFirmware loaded = tw::LoadFirmwareFile("/proc/self/fd/" + std::to_string(fd));
  close(fd);
  return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  if (size >= 8 && (data[0] & 1) != 0) {
    constexpr std::array<std::uint8_t, 8> kHeader{0xA3, 0x19, 0x5E, 0x0C, 0x77, 0xD2, 0x46, 0x00};
    tw::CipherForward(tw::kCipherTripleDes, kKey, kHeader.data(), 8, bytes.data());
  }
  const tw::LoadedFirmware loaded = LoadThroughRealFile(bytes);
  if (!loaded.ok()) {
    if (!loaded.image.empty()) std::abort();
    return 0;
  }
  if (loaded.image.size() != size || tw::CheckFirmwareLayout(size) != tw::FirmwareLayout::kWholeChunks) std::abort();

  const int wholeChunks = static_cast<int>((size - 8) / tw::kUploadChunkSize);
  tw::ReaderPort port("fuzz", "fuzz", std::make_unique<AcceptingBootloader>(wholeChunks));
  port.openLine();
  port.timeoutMs = 0;  // the in-memory line never waits
  port.binaryProtocol = true;
  auto reader = tw::CreateReader(tw::FamilyId::Bootloader, port, "Bootloader 1.2", 1);

  const int chunks = tw::PrepareUpload(reader.get(), reinterpret_cast<const std::uint8_t*>(loaded.image.data()),
                                       loaded.image.size(), kKey, data[0] >> 1);
  if (chunks == tw::kPrepareHeaderMismatch) return 0;
  if (chunks != wholeChunks) std::abort();
  int accepted = 0;
  std::uint8_t result = tw::kUploadChunkAccepted;
  while ((result = tw::SendNextChunk(reader.get())) == tw::kUploadChunkAccepted) ++accepted;
  tw::EndUpload();
  if (result != tw::kUploadComplete || accepted != chunks - 1) {
    std::fprintf(stderr, "result %d after %d of %d chunks\n", result, accepted, chunks);
    std::abort();
  }
  return 0;
}

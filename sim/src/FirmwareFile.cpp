#include "sim/FirmwareFile.h"

#include <algorithm>

#include "sim/src/TripleDes.h"

namespace tw::sim {

namespace {

constexpr TripleDes::Block kCheckBlock{0xA3, 0x19, 0x5E, 0x0C, 0x77, 0xD2, 0x46, 0x00};
constexpr std::size_t kBlock = 8;

void evolve(FirmwareKey& key, const TripleDes::Block& plain) {
  for (std::size_t j = 0; j < kBlock; ++j) {
    key[j] ^= key[kBlock + j];
    key[kBlock + j] ^= plain[j];
  }
}

TripleDes::Block blockAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  TripleDes::Block block{};
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), kBlock, block.begin());
  return block;
}

}  // namespace

std::optional<FirmwareKey> firmwareKeyOf(std::string_view password) {
  if (password.size() > 16) return std::nullopt;
  FirmwareKey key{};
  std::transform(password.begin(), password.end(), key.begin(),
                 [](char c) { return static_cast<std::uint8_t>(c); });
  return key;
}

std::vector<std::uint8_t> encryptFirmware(std::span<const std::uint8_t> image, const FirmwareKey& key) {
  std::vector<std::uint8_t> file;
  file.reserve(kFirmwareCheckBlockSize + image.size());
  const auto check = TripleDes::encipher(key, kCheckBlock);
  file.insert(file.end(), check.begin(), check.end());
  FirmwareKey current = key;
  std::size_t at = 0;
  for (; at + kBlock <= image.size(); at += kBlock) {
    const auto plain = blockAt(image, at);
    const auto cipher = TripleDes::encipher(current, plain);
    file.insert(file.end(), cipher.begin(), cipher.end());
    evolve(current, plain);
  }
  file.insert(file.end(), image.begin() + static_cast<std::ptrdiff_t>(at), image.end());
  return file;
}

std::optional<std::vector<std::uint8_t>> makeFirmwareFile(std::span<const std::uint8_t> image,
                                                          std::string_view password) {
  const auto key = firmwareKeyOf(password);
  if (!key) return std::nullopt;
  return encryptFirmware(image, *key);
}

std::optional<std::vector<std::uint8_t>> decryptFirmware(std::span<const std::uint8_t> file,
                                                         const FirmwareKey& key) {
  if (file.size() < kFirmwareCheckBlockSize) return std::nullopt;
  const auto check = TripleDes::decipher(key, blockAt(file, 0));
  if (!std::equal(check.begin(), check.begin() + 7, kCheckBlock.begin())) return std::nullopt;
  std::vector<std::uint8_t> image;
  image.reserve(file.size() - kFirmwareCheckBlockSize);
  FirmwareKey current = key;
  for (std::size_t at = kFirmwareCheckBlockSize; at + kBlock <= file.size(); at += kBlock) {
    const auto plain = TripleDes::decipher(current, blockAt(file, at));
    image.insert(image.end(), plain.begin(), plain.end());
    evolve(current, plain);
  }
  return image;
}

}  // namespace tw::sim

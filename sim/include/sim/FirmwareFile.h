#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tw::sim {

// Encrypted firmware files (.efw) as the firmware update reads them, made and read by the
// simulator's own cipher, so that tests never need a vendor file.
//
// Layout: an 8-byte check block, then the image in 256-byte chunks. Every 8-byte block is
// enciphered on its own with two-key triple DES (encryption direction) under a key that evolves
// block by block: after each block with plaintext P, K1 ^= K2 and then K2 ^= P. The check block
// is the header pattern A3h 19h 5Eh 0Ch 77h D2h 46h and a 00h, enciphered under the initial key
// (which does not evolve over it).
inline constexpr std::size_t kFirmwareChunkSize = 256;
inline constexpr std::size_t kFirmwareCheckBlockSize = 8;
using FirmwareKey = std::array<std::uint8_t, 16>;

// The key of a password: its characters, then zero bytes up to 16. nullopt for a password
// longer than 16 characters (the update cannot take one).
std::optional<FirmwareKey> firmwareKeyOf(std::string_view password);

// The file for a plaintext image. Whole 8-byte blocks are enciphered; a trailing part shorter
// than 8 bytes is appended as it is (the update never deciphers it). The image is not padded:
// tests choose lengths that are not whole chunks on purpose.
std::vector<std::uint8_t> encryptFirmware(std::span<const std::uint8_t> image, const FirmwareKey& key);
// Shorthand with the password's key; nullopt for a password longer than 16 characters.
std::optional<std::vector<std::uint8_t>> makeFirmwareFile(std::span<const std::uint8_t> image,
                                                          std::string_view password);

// The plaintext of the whole 8-byte blocks after the check block; nullopt when the file is
// shorter than the check block or the check block does not decipher to the header pattern.
std::optional<std::vector<std::uint8_t>> decryptFirmware(std::span<const std::uint8_t> file,
                                                         const FirmwareKey& key);

}  // namespace tw::sim

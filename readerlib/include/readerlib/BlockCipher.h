// Block cipher service: DES and two-key triple DES over byte buffers, the ISO/IEC 14443-3
// CRCs, and random bytes from the operating system.
//
// DES follows FIPS 46-3. Byte 0 of a block or key holds bits 1..8, bit 1 being its most
// significant bit; the low bit of every key byte is parity and is ignored.
// Triple DES takes a 16-byte key, K1 = bytes 0..7 and K2 = bytes 8..15: the encryption
// direction is E(K1) D(K2) E(K1), the decryption direction D(K1) E(K2) D(K1). With K1 == K2 it
// equals single DES under K1.
//
// Contract for the cipher operations:
//  - key schedules are derived from the key on every call and wiped before the call returns;
//  - only whole 8-byte blocks are processed; the bytes of a trailing partial block are left
//    untouched in the output;
//  - a key span shorter than the mode needs (8 bytes, 16 with kCipherTripleDes) is refused:
//    nothing is read past its end, nothing is written and the operation returns its failure
//    value; longer keys are fine, the extra bytes are not used;
//  - nothing throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tw {

// Mode flags; bits may be combined.
inline constexpr int kCipherEcb = 1;               // clear: CBC with an all-zero initial vector
inline constexpr int kCipherDecryptDirection = 2;  // forward and MAC operations only
inline constexpr int kCipherTripleDes = 4;         // clear: single DES with key bytes 0..7

inline constexpr int kCipherBlockSize = 8;

// Processes the blocks front to back: each input block is (in CBC) XORed with the previous
// output block, then run through the primitive in the encryption direction, or the decryption
// direction with kCipherDecryptDirection (the send chaining of DESFire secure messaging).
// `input` and `output` may be the same buffer; other overlaps are not supported.
// Returns `output`; nullptr when the key is too short, or input or output is null while
// count > 0. A count of 0 or less processes nothing and returns `output`.
std::uint8_t* CipherForward(int flags, std::span<const std::uint8_t> key,
                            const std::uint8_t* input, int count, std::uint8_t* output);

// CBC (or ECB) decryption: each block is run through the primitive in the decryption
// direction, then (in CBC) XORed with the previous input block. kCipherDecryptDirection has
// no effect. Works from the last block to the first, so `input` may equal `output`.
// Returns and refuses as CipherForward.
std::uint8_t* CipherBackward(int flags, std::span<const std::uint8_t> key,
                             const std::uint8_t* input, int count, std::uint8_t* output);

// Chaining MAC: the last block of CBC with a zero initial vector over the whole blocks of the
// input (direction per kCipherDecryptDirection; kCipherEcb is ignored). Returns false, and
// leaves `mac` untouched, when there is no whole block, the key is too short or input is null.
bool CipherMac(int flags, std::span<const std::uint8_t> key, const std::uint8_t* input,
               int count, std::span<std::uint8_t, 8> mac);

// CRC_A of ISO/IEC 14443-3 (initial 6363h, reflected polynomial 8408h, no final XOR).
// It goes on the air low byte first. A null pointer counts as no bytes.
std::uint16_t CrcA(const std::uint8_t* bytes, std::size_t count);

// CRC-16 of ISO/IEC 14443-3 type B (initial FFFFh, reflected polynomial 8408h, complemented).
// Low byte first on the air as well. A null pointer counts as no bytes.
std::uint16_t CrcB(const std::uint8_t* bytes, std::size_t count);

// Fills `bytes` from the kernel's random generator (getrandom). False when the generator
// cannot be read; the contents are then unspecified.
bool RandomBytes(std::span<std::uint8_t> bytes);

// One random byte 0..255 from RandomBytes, or -1 when the generator cannot be read.
int RandomByte();

// Overwrites `size` bytes with zeros in a way the compiler may not drop; for key material.
void SecureWipe(void* data, std::size_t size) noexcept;

}  // namespace tw

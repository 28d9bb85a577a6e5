// What a DESFire card keeps from one session to the next: the card master key and its
// settings, and the applications with their keys and files. Transactions that were not
// committed are no part of it. Numbers are host values here; the card sends them low byte first.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace tw::sim {

// Keys are held as 16 bytes; a single-DES key is one whose halves are equal.
using DesfireKey = std::array<std::uint8_t, 16>;

struct DesfireFile {
  enum Type : std::uint8_t { Standard = 0, Backup = 1, Value = 2, LinearRecord = 3, CyclicRecord = 4 };

  std::uint8_t number = 0;
  std::uint8_t type = Standard;
  std::uint8_t comm = 0;          // 0 plain, 1 MACed, 3 fully enciphered
  std::uint16_t access = 0xEEEE;  // read, write, read&write, change: one key number (Eh free, Fh never) each
  std::uint32_t size = 0;         // data files: the file size; record files: the record size
  std::uint32_t maxRecords = 0;   // record files
  std::int32_t lower = 0;         // value files: limits, value, the amount a limited credit may add
  std::int32_t upper = 0;
  std::int32_t value = 0;
  std::int32_t limitedCredit = 0;
  bool limitedCreditEnabled = false;
  std::vector<std::uint8_t> data;  // data files: the contents; record files: the records, oldest first

  std::size_t recordCount() const { return size == 0 ? 0 : data.size() / size; }
  bool operator==(const DesfireFile&) const = default;
};

struct DesfireApplication {
  std::uint32_t aid = 0;
  std::uint8_t keySettings = 0x0F;
  std::vector<DesfireKey> keys;  // 1..14
  std::vector<DesfireFile> files;
  bool operator==(const DesfireApplication&) const = default;
};

struct DesfireImage {
  static constexpr std::size_t kMaxApplications = 28;
  static constexpr std::size_t kMaxFiles = 16;  // file numbers 0..15 per application
  static constexpr std::size_t kMaxKeys = 14;
  static constexpr std::size_t kMemory = 4096;  // bytes for all files of all applications

  std::uint8_t keySettings = 0x0F;  // card level
  DesfireKey masterKey{};           // all-zero DES key from the factory
  std::vector<DesfireApplication> applications;

  std::size_t memoryUsed() const;
  bool operator==(const DesfireImage&) const = default;
};

}  // namespace tw::sim

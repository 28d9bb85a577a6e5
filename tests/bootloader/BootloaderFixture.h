// A simulated reader on a real pseudo-terminal, opened through the library, with firmware
// files made by the simulator's own cipher.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "readerlib/Bootloader.h"
#include "readerlib/ReaderApi.h"
#include "sim/FirmwareFile.h"
#include "sim/PtySimulator.h"

namespace tw::testing {

inline constexpr std::string_view kPassword = "Tagwright-42";
inline constexpr std::size_t kChunk = 256;
inline constexpr std::size_t kFrameData = 249;
inline constexpr std::size_t kCheckBlock = 8;

// Bytes that differ from chunk to chunk and block to block, so that a chunk sent twice or a
// block deciphered under the wrong key cannot pass for the right one.
inline std::vector<std::uint8_t> Plaintext(std::size_t size, std::uint32_t seed = 1) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t x = seed;
  for (auto& b : bytes) {
    x = x * 1103515245U + 12345U;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return bytes;
}

inline std::vector<std::uint8_t> FileOf(const std::vector<std::uint8_t>& plain,
                                        std::string_view password = kPassword) {
  return *sim::makeFirmwareFile(plain, password);
}

// What the bootloader should end up with: bytes 0..248 of each chunk, the marker first.
inline std::vector<std::uint8_t> FramesOf(const std::vector<std::uint8_t>& plain, std::size_t chunks,
                                          std::uint8_t marker) {
  std::vector<std::uint8_t> frames;
  for (std::size_t c = 0; c < chunks; ++c) {
    const auto first = plain.begin() + static_cast<std::ptrdiff_t>(c * kChunk);
    frames.insert(frames.end(), first, first + static_cast<std::ptrdiff_t>(kFrameData));
  }
  if (!frames.empty()) frames[0] = marker;
  return frames;
}

inline sim::ReaderSpec ReaderOf(std::string version, bool binary, int baud, bool statusPrefix = false) {
  sim::ReaderSpec spec;
  spec.version = std::move(version);
  spec.binary = binary;
  spec.baudRate = baud;
  spec.stationId = 1;
  spec.statusPrefix = statusPrefix;
  return spec;
}

class BootloaderTest : public ::testing::Test {
 protected:
  void TearDown() override { closeAll(); }

  // Everything a case of a table opened, so that the next case starts afresh.
  void closeAll() {
    EndUpload();  // the files die with the test
    ReleaseReader(reader_);
    reader_ = nullptr;
    ClosePort(port_);
    port_ = nullptr;
    simulator_.reset();
    SetTimeout(nullptr, kDefaultTimeoutMs);
  }

  void startSimulator(const sim::ReaderSpec& spec) {
    sim::BusOptions options;
    options.readers = {spec};
    simulator_ = std::make_unique<sim::PtySimulator>(options);
    ASSERT_TRUE(simulator_->start());
  }

  // A reader already in its bootloader that will take `expected`, opened in binary framing.
  void startBootloader(const std::vector<std::uint8_t>& expected,
                       const sim::ReaderSpec& spec = ReaderOf("Plenivox 1.1", true, 115200)) {
    startSimulator(spec);
    model().enterBootloader();
    ASSERT_TRUE(model().expectFirmware(expected, *sim::firmwareKeyOf(kPassword)));
    open(spec.baudRate, true);
    ASSERT_EQ(GetFamilyName(reader_), "Bootloader");
  }

  void open(int baud, bool binary) {
    // Opening waits one timeout for stray answers; a pseudo-terminal needs far less.
    SetTimeout(nullptr, 100);
    port_ = OpenReaderPort(simulator_->slavePath(), 0, PortSettings{baud, static_cast<std::uint8_t>(binary)});
    ASSERT_NE(port_, nullptr);
    reader_ = IdentifyReader(port_, binary ? 1 : kBroadcastStation, 0);
    ASSERT_NE(reader_, nullptr);
  }

  int prepare(const std::vector<std::uint8_t>& file, std::string_view password = kPassword,
              std::uint8_t modeFlag = 0) {
    std::array<std::uint8_t, kFirmwareKeySize> key{};
    FirmwareKeyFromPassword(password, key);
    return PrepareUpload(reader_, file.data(), file.size(), key, modeFlag);
  }

  sim::ReaderModel& model() { return simulator_->reader(0); }

  std::unique_ptr<sim::PtySimulator> simulator_;
  ReaderPort* port_ = nullptr;
  Reader* reader_ = nullptr;
};

}  // namespace tw::testing

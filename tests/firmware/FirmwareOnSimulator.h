// The Firmware page's logic against a simulated reader on a real pseudo-terminal, opened by the
// application's connection manager, with scripted dialogs and a host that reopens the reader
// as the program does.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "firmware/FirmwareLogic.h"
#include "session/ConnectionManager.h"
#include "session/ManualOpenChoice.h"
#include "sim/FirmwareFile.h"
#include "sim/PtySimulator.h"
#include "tests/support/RecordingLogSink.h"

namespace tw::testing {

inline constexpr std::string_view kFirmwarePassword = "Tagwright-42";
inline constexpr std::size_t kChunkBytes = 256;
inline constexpr std::size_t kFrameBytes = 249;

// Bytes that differ from chunk to chunk, so a chunk sent twice cannot pass for the next one.
inline std::vector<std::uint8_t> FirmwarePlaintext(std::size_t size, std::uint32_t seed = 7) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t x = seed;
  for (auto& b : bytes) {
    x = x * 1103515245U + 12345U;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return bytes;
}

// What the bootloader should end up with: bytes 0..248 of each chunk, the marker first.
inline std::vector<std::uint8_t> FirmwareFrames(const std::vector<std::uint8_t>& plain, std::uint8_t marker) {
  std::vector<std::uint8_t> frames;
  for (std::size_t c = 0; c < plain.size() / kChunkBytes; ++c) {
    const auto first = plain.begin() + static_cast<std::ptrdiff_t>(c * kChunkBytes);
    frames.insert(frames.end(), first, first + static_cast<std::ptrdiff_t>(kFrameBytes));
  }
  if (!frames.empty()) frames[0] = marker;
  return frames;
}

// Answers the page's questions from a script and records what it shows.
class ScriptedFirmwareDialogs final : public FirmwareDialogs {
 public:
  std::optional<std::string> password{std::string(kFirmwarePassword)};
  std::optional<std::string> pin;  // nullopt: Cancel; empty text: keep the preset
  bool confirm = true;

  std::vector<std::string> messages;
  std::vector<std::string> pinsOffered;
  int passwordQuestions = 0;
  int confirmations = 0;
  int progressRange = -1;
  std::vector<int> progress;
  std::chrono::milliseconds waited{0};
  // Runs after each progress step (with the position): lets a test act mid-upload.
  std::function<void(int)> onProgress;

  bool AskPassword(SecretText& text) override {
    ++passwordQuestions;
    if (!password) return false;
    text.Assign(*password);
    return true;
  }
  bool AskPin(SecretText& text) override {
    pinsOffered.emplace_back(text.View());
    if (!pin) return false;
    if (!pin->empty()) text.Assign(*pin);
    return true;
  }
  bool ConfirmUpdate() override {
    ++confirmations;
    return confirm;
  }
  void ShowMessage(const FirmwareMessage& message) override { messages.emplace_back(message.text); }
  void SetProgressRange(int chunks) override { progressRange = chunks; }
  void SetProgress(int position) override {
    progress.push_back(position);
    if (onProgress) onProgress(position);
  }
  void Wait(std::chrono::milliseconds duration) override { waited += duration; }
};

// The program's side of an update, on the connection manager.
class ManagerFirmwareHost final : public FirmwareHost {
 public:
  explicit ManagerFirmwareHost(ConnectionManager& manager) : manager_(manager) {}
  int pollingStops = 0;
  int pollingStarts = 0;
  int reopens = 0;
  int registerDefaults = 0;

  void StopPcscPolling() override {
    ++pollingStops;
    manager_.SetPcscPolling(false);
  }
  void StartPcscPolling() override {
    ++pollingStarts;
    manager_.SetPcscPolling(true);
  }
  void FramingSwitchedToBinary() override { manager_.FramingSwitchedToBinary(); }
  void ReopenReader() override {
    ++reopens;
    manager_.Reopen();
  }
  void ShowRegisterDefaults() override { ++registerDefaults; }

 private:
  ConnectionManager& manager_;
};

class CountingTick final : public TerminalTick {
 public:
  int stops = 0;
  int starts = 0;
  void StopTick() override { ++stops; }
  void StartTick() override { ++starts; }
};

class FirmwareOnSimulator : public ::testing::Test {
 protected:
  void TearDown() override {
    logic_.reset();
    manager_.CloseAtExit();
    simulator_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  void Open(std::string version, bool binary, bool statusPrefix = false, int baud = 115200) {
    sim::ReaderSpec spec;
    spec.version = std::move(version);
    spec.binary = binary;
    spec.baudRate = baud;
    spec.stationId = 1;
    spec.statusPrefix = statusPrefix;
    sim::BusOptions bus;
    bus.readers = {spec};
    simulator_ = std::make_unique<sim::PtySimulator>(bus);
    ASSERT_TRUE(simulator_->start());
    ASSERT_TRUE(manager_.SetDeviceName(simulator_->slavePath()));
    manager_.OpenManually(baud, binary ? ManualOpenChoice::kBinary : ManualOpenChoice::kAscii);
    ASSERT_TRUE(manager_.IsOpen());
    manager_.SetTimeoutMs(300);
  }

  // The simulator takes `plain` in a file under the test password; the file is on disk.
  std::string Expect(const std::vector<std::uint8_t>& plain) {
    const auto file = *sim::makeFirmwareFile(plain, kFirmwarePassword);
    EXPECT_TRUE(model().expectFirmware(file, *sim::firmwareKeyOf(kFirmwarePassword)));
    return WriteFile("firmware.efw", file);
  }

  std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(folder_);
    const std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  sim::ReaderModel& model() { return simulator_->reader(0); }
  FirmwareLogic& logic() { return *logic_; }

  std::string folder_ = ::testing::TempDir() + "/tagwright-firmware-" + std::to_string(::getpid());
  std::unique_ptr<sim::PtySimulator> simulator_;
  ConnectionManager manager_;
  RecordingLogSink log_;
  CountingTick tick_;
  ManagerFirmwareHost host_{manager_};
  ScriptedFirmwareDialogs dialogs_;
  std::unique_ptr<FirmwareLogic> logic_ = std::make_unique<FirmwareLogic>(manager_, log_, tick_, host_);
};

}  // namespace tw::testing

// A card page's logic against a simulated reader on a real pseudo-terminal, opened by the
// application's connection manager. The page reaches the reader through a connection that
// records what it hands over, and logs into a recording sink.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pages/common/CardPageLogic.h"
#include "readerlib/ReaderApi.h"
#include "session/ConnectionManager.h"
#include "session/ManualOpenChoice.h"
#include "sim/Card.h"
#include "sim/PtySimulator.h"
#include "tests/support/FakePageContext.h"
#include "tests/support/FixedAnswers.h"
#include "tests/support/RecordingConnection.h"

namespace tw::testing {

inline const std::vector<std::uint8_t> kCardUid{0x04, 0xA1, 0xB2, 0xC3};

enum class Framing { kAscii, kBinary };

inline std::string FramingName(const ::testing::TestParamInfo<Framing>& info) {
  return info.param == Framing::kAscii ? "Ascii" : "Binary";
}

class PageOnSimulator : public ::testing::Test {
 protected:
  void TearDown() override {
    manager_.CloseAtExit();
    simulator_.reset();
  }

  // Opens the reader at its own settings, with a MIFARE Classic card in the field.
  void Open(std::string version, Framing framing = Framing::kAscii) {
    sim::ReaderSpec spec;
    spec.version = std::move(version);
    spec.binary = framing == Framing::kBinary;
    spec.baudRate = spec.binary ? 460800 : 9600;
    sim::BusOptions bus;
    bus.readers = {spec};
    simulator_ = std::make_unique<sim::PtySimulator>(bus);
    ASSERT_TRUE(simulator_->start());
    model().placeCard(sim::Card::classic(kCardUid, sim::Card::factoryKey()));
    ASSERT_TRUE(manager_.SetDeviceName(simulator_->slavePath()));
    manager_.OpenManually(spec.baudRate, spec.binary ? ManualOpenChoice::kBinary : ManualOpenChoice::kAscii);
    ASSERT_TRUE(manager_.IsOpen());
    manager_.SetTimeoutMs(300);
  }

  sim::ReaderModel& model() { return simulator_->reader(0); }

  // The simulator acts on its own thread; a command sent without waiting for its answer takes
  // effect a little later.
  static bool Eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
  }

  // The command data as the page handed it over: text in ASCII framing, the counted string
  // (count byte first) in binary framing.
  static std::vector<std::uint8_t> Data(Framing framing, std::string_view ascii,
                                        std::vector<std::uint8_t> counted) {
    if (framing == Framing::kAscii) return RecordingConnection::Bytes(ascii);
    return counted;
  }

  // What the Terminal's idle poll collects for the command the page just sent: ASCII text, or
  // the counted string's bytes as hex; empty when nothing came within five seconds.
  std::string CollectAnswer() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    DataBuffer answer{};
    while (std::chrono::steady_clock::now() < deadline) {
      ReadAnswer(manager_.SerialReader(), answer);
      if (!IsEmptyData(answer)) {
        return manager_.IsAscii() ? std::string(TextOf(answer)) : ToHex(CountedOf(answer));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return {};
  }

  std::unique_ptr<sim::PtySimulator> simulator_;
  ConnectionManager manager_;
  RecordingConnection connection_{manager_};
  FakePageContext context_{connection_};
};

}  // namespace tw::testing

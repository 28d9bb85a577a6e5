#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <optional>

#include "sim/Card.h"
#include "sim/src/cards/Iso15693Tag.h"

namespace tw::sim {

// A KSW temperature logger: an ISO 15693 tag with a temperature sensor and a value memory of
// 80 blocks of 4 bytes (four to an image row). Besides inventory, select, stay quiet, reset to
// ready, read and write single block and get system information it takes three custom
// commands without a manufacturer byte: A0h stop logging, A1h start logging (peak flag, 00h,
// period code, raw low limit, raw high limit; 16-bit values low byte first), A2h logger status.
//
// Memory (block: bytes):
//   00h..3Fh  logged values: time index (2 bytes), raw temperature (2 bytes), low byte first
//   40h       flags (bit 0 logging, bit 1 peak only), value count N, period code (2)
//   41h       raw low limit (2), raw high limit (2)
//   42h       seconds since the start (4, low byte first): the logger's own clock
//   43h       calibration: c1 (2), c2 (2), the raw values at the range's two calibration points
//   44h       range code (byte 0), reported in the system information
//   45h       side of the excursion a peak logger is in (0 none, 1 above, 2 below)
//   48h..4Fh  user blocks (the host writes the start time to 48h); all others are read-only
//
// The logger's clock does not follow the wall clock: it moves by advanceClock() only (the
// tests' hook, and the "ksw advance SECONDS" line of tagwright-sim). Logging takes a sample
// every period (code + 1 seconds) from a temperature curve of its own, the first at the start.
// A sample outside the limits is stored with its sample number as the time index; with peak
// logging only the most extreme sample of each excursion beyond a limit is kept. Logging
// stops storing when the 64 value blocks are full or the sample number passes FFFFh.
class KswCard : public Iso15693Tag {
 public:
  static constexpr std::size_t kBlocks = 0x50;
  static constexpr std::size_t kRows = kBlocks / 4;
  static constexpr std::size_t kValueBlocks = 0x40;
  static constexpr std::uint8_t kStateBlock = 0x40;
  static constexpr std::uint8_t kLimitBlock = 0x41;
  static constexpr std::uint8_t kClockBlock = 0x42;
  static constexpr std::uint8_t kCalibrationBlock = 0x43;
  static constexpr std::uint8_t kRangeBlock = 0x44;
  static constexpr std::uint8_t kPeakSideBlock = 0x45;
  static constexpr std::uint8_t kStartTimeBlock = 0x48;
  // Range code 0: calibration points at -5 and +10 degrees Celsius.
  static constexpr std::uint16_t kC1 = 2000;
  static constexpr std::uint16_t kC2 = 2600;

  // A fresh logger: stopped, no values, calibrated for range code 0.
  static Card makeImage(std::vector<std::uint8_t> uid);
  // A stopped logger holding the values of a preload file (see sim/README.md): optional
  // "period SECONDS" and "start SECONDS-SINCE-1970" lines, then one temperature in degrees
  // Celsius per line. nullopt with `error` when the file cannot be read or is malformed.
  static std::optional<Card> loadValues(std::string_view path, std::string& error);
  static std::optional<Card> parseValues(std::string_view text, std::string& error);

  // The logger's own temperature curve, degrees Celsius, `seconds` after the start.
  static double temperatureAt(std::uint32_t seconds);
  // The raw value of a temperature for calibration c1, c2 of range code 0.
  static std::uint16_t rawOf(double celsius);

  explicit KswCard(Card& image) : Iso15693Tag(image, kBlocks) {}

  // The reader's select finds the logger and leaves it selected.
  std::vector<std::uint8_t> select() override {
    state_ = State::Selected;
    return image_.uid;
  }
  bool advanceClock(std::uint32_t seconds) override;

 protected:
  // Only the plain inventory is answered.
  bool takesMaskedInventory() const override { return false; }
  // Only the user blocks are writable.
  std::uint8_t lockStatus(std::size_t index) const override { return index >= kStartTimeBlock ? 0x00 : 0x01; }
  bool writable(std::size_t index) const override { return index >= kStartTimeBlock; }
  // Memory size and IC reference; the IC reference is the sensor's range code.
  SystemInformation systemInformation() override {
    return {.dsfidAndAfi = false, .icReference = block(kRangeBlock)[0]};
  }
  // A0h stop, A1h start, A2h status.
  CardAnswer custom(std::uint8_t command, CardFrame params) override;

 private:
  std::uint16_t word(std::size_t block, std::size_t byte);
  void setWord(std::size_t block, std::size_t byte, std::uint16_t value);
  std::uint32_t clock();
  void setClock(std::uint32_t seconds);
  CardAnswer start(CardFrame params);
  CardAnswer status();
  void sample(std::uint32_t number);
};

}  // namespace tw::sim

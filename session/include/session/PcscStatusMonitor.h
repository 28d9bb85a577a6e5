// What the "PC/SC State" window shows: whether a card is in the reader and its ATR, polled
// every 500 ms while a PC/SC reader is open.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "session/PcscCardAccess.h"

namespace tw {

inline constexpr std::string_view kPcscStatusNone = "N/A";
inline constexpr std::string_view kPcscStatusNoCard = "No card found";
inline constexpr std::string_view kPcscStatusCardPresent = "Card present";
inline constexpr std::string_view kPcscStatusUnknown = "Unknown State";

class PcscStatusMonitor {
 public:
  static constexpr int kPollIntervalMs = 500;

  struct Update {
    bool statusChanged = false;
    bool atrChanged = false;  // only then may the view replace the box text
  };

  // After every open and close: closed stops polling and clears both texts; an open PC/SC
  // reader starts polling; an open serial reader shows "N/A" and is not polled.
  Update Refresh(bool readerOpen, std::int32_t deviceType);

  // Reset-and-reconnect pauses the polling around its own requests.
  void StartPolling() { polling_ = true; }
  void StopPolling() { polling_ = false; }
  bool Polling() const { return polling_; }

  // One poll of the card. A removed card (also one put back since) is reconnected before it
  // can be queried again; a card that is in place but not powered, or that reports no ATR,
  // is reconnected so that its ATR can be read.
  Update Tick(PcscCardAccess& card);

  const std::string& StatusText() const { return status_; }
  const std::string& AtrText() const { return atr_; }

  // "Card present" for any of the present bits, "No card found" for absent, else unknown.
  static std::string_view StatusTextOf(std::uint32_t state);
  // Empty unless the ATR starts with 3Bh; else "%02X " per byte.
  static std::string FormatAtr(std::span<const std::uint8_t> atr);

 private:
  Update Show(std::string_view status, std::string atr);

  std::string status_{kPcscStatusNone};
  std::string atr_;
  bool polling_ = false;
};

}  // namespace tw

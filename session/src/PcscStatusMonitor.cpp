#include "session/PcscStatusMonitor.h"

#include <cstdio>

#include "session/AsciiText.h"
#include "session/DeviceType.h"

namespace tw {

namespace {

constexpr std::uint32_t kStateMask = 0xFFFF;
constexpr std::uint32_t kPresentBits =
    kPcscStatePresent | kPcscStatePowered | kPcscStateNegotiable | kPcscStateSpecific;

}  // namespace

PcscStatusMonitor::Update PcscStatusMonitor::Refresh(bool readerOpen, std::int32_t deviceType) {
  if (!readerOpen) {
    polling_ = false;
    return Show(kPcscStatusNone, {});
  }
  if (deviceType == kDeviceSerial) {
    polling_ = false;
    Update update;
    update.statusChanged = status_ != kPcscStatusNone;
    status_ = std::string(kPcscStatusNone);
    return update;
  }
  polling_ = true;
  return {};
}

PcscStatusMonitor::Update PcscStatusMonitor::Tick(PcscCardAccess& card) {
  PcscCardReading status = card.QueryStatus();
  if (status.result == kPcscRemovedCard && card.Reconnect() == kPcscSuccess) {
    status = card.QueryStatus();
  }
  if (status.result != kPcscSuccess) {
    return Show(status.result == kPcscRemovedCard ? kPcscStatusNoCard : kPcscStatusUnknown, {});
  }

  const std::uint32_t bits = status.state & kStateMask;
  std::string_view text = StatusTextOf(bits);
  if ((bits & kPcscStateAbsent) == 0 && (bits & kPcscStateSwallowed) != 0) {
    if (card.Reconnect() == kPcscSuccess) {
      PcscCardReading again = card.QueryStatus();
      if (again.result == kPcscSuccess) status = std::move(again);
    }
    text = kPcscStatusCardPresent;
  }
  if (text == kPcscStatusCardPresent && status.atr.empty() &&
      card.Reconnect() == kPcscSuccess) {
    if (card.BeginTransaction() == kPcscSuccess) card.EndTransaction();
    PcscCardReading again = card.QueryStatus();
    if (again.result == kPcscSuccess) status.atr = std::move(again.atr);
  }
  return Show(text, FormatAtr(status.atr));
}

std::string_view PcscStatusMonitor::StatusTextOf(std::uint32_t state) {
  const std::uint32_t bits = state & kStateMask;
  if (bits & kPcscStateAbsent) return kPcscStatusNoCard;
  if (bits & (kPresentBits | kPcscStateSwallowed)) return kPcscStatusCardPresent;
  return kPcscStatusUnknown;
}

std::string PcscStatusMonitor::FormatAtr(std::span<const std::uint8_t> atr) {
  std::string text;
  if (atr.empty() || atr.front() != 0x3B) return text;
  for (std::uint8_t byte : atr) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X ", static_cast<unsigned>(byte));
    text += digits;
  }
  return text;
}

PcscStatusMonitor::Update PcscStatusMonitor::Show(std::string_view status, std::string atr) {
  Update update;
  update.statusChanged = status_ != status;
  status_ = std::string(status);
  // Compared ignoring case so that a selection the user made in the box survives.
  if (!EqualsIgnoreCase(atr_, atr)) {
    atr_ = std::move(atr);
    update.atrChanged = true;
  }
  return update;
}

}  // namespace tw

// The "Open Reader manual" dialog's state: one baud rate and one protocol, each a radio group
// whose click takes effect at once.
#pragma once

#include <array>
#include <cstdint>

namespace tw {

class ManualOpenChoice {
 public:
  static constexpr std::array<std::int32_t, 7> kBaudRates = {9600,   19200,  38400, 57600,
                                                             115200, 230400, 460800};
  static constexpr std::int32_t kAscii = 0;
  static constexpr std::int32_t kBinary = 1;

  // A rate that is not offered checks "9600", and 9600 is then also what OK gives: the
  // choice is always the checked button.
  ManualOpenChoice(std::int32_t baudRate, std::int32_t protocol);

  static int BaudIndexOf(std::int32_t baudRate);

  void SelectBaudIndex(int index);  // outside the list: no change
  void SelectProtocol(std::int32_t protocol);

  int BaudIndex() const { return baudIndex_; }
  std::int32_t BaudRate() const { return kBaudRates[static_cast<std::size_t>(baudIndex_)]; }
  std::int32_t Protocol() const { return protocol_; }

 private:
  int baudIndex_ = 0;
  std::int32_t protocol_ = kAscii;
};

}  // namespace tw

#include "session/ManualOpenChoice.h"

namespace tw {

ManualOpenChoice::ManualOpenChoice(std::int32_t baudRate, std::int32_t protocol)
    : baudIndex_(BaudIndexOf(baudRate)) {
  SelectProtocol(protocol);
}

int ManualOpenChoice::BaudIndexOf(std::int32_t baudRate) {
  for (std::size_t i = 0; i < kBaudRates.size(); ++i) {
    if (kBaudRates[i] == baudRate) return static_cast<int>(i);
  }
  return 0;
}

void ManualOpenChoice::SelectBaudIndex(int index) {
  if (index >= 0 && static_cast<std::size_t>(index) < kBaudRates.size()) baudIndex_ = index;
}

void ManualOpenChoice::SelectProtocol(std::int32_t protocol) {
  protocol_ = protocol == kBinary ? kBinary : kAscii;
}

}  // namespace tw

#include "registers/PcscRegisterConnection.h"

#include <algorithm>
#include <array>
#include <span>

namespace tw {

void PcscRegisterConnection::Exchange(std::string_view name, const DataBuffer& data,
                                      DataBuffer& answer) {
  std::array<std::uint8_t, kControlAnswerSize> received{};
  std::size_t length = 0;
  connection_.PcscControl(name, CountedOf(data), received, length);
  answer = CountedData(std::span(received).first(std::min(length, received.size())));
}

void PcscRegisterConnection::Send(std::string_view name, const DataBuffer& data) {
  DataBuffer ignored{};
  Exchange(name, data, ignored);
}

}  // namespace tw
